/*
 * Sets up devices, scenes and saved settings through the application's own classes and reads them
 * back for comparison. freshStart comes first in a case, since it drops the profile store and
 * wipes the data that the other helpers work on. The remaining helpers either make state (scenes,
 * the remembered scene, the saved order) or turn state into plain lists and objects a test can
 * compare.
 */
#pragma once

// Shared by the scene tests: a fresh data root per case and scenes made by the
// profile store as the window makes them.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/tbcoreconfiguration.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

namespace SceneKit {

inline QString model() { return QStringLiteral("TessaBoard[428]"); }
inline QString otherModel() { return QStringLiteral("TessaBoard[428S]"); }

inline void freshStart(const QString& current = model())
{
    // Order matters: the store is released before the data under it is deleted, and the folders
    // exist again before the device is set.
    TBProfileManager::release();
    // Deletes the whole application data folder, so tests that use this must run on a data root
    // that may be lost.
    QDir(Utilities::getAppDataPath()).removeRecursively();
    QDir().mkpath(Utilities::getProfilesPath());
    QDir().mkpath(Utilities::getConfigPath());
    Utilities::setCurrentDevice(current);
}

// A new scene of the model with that display name, as the store lists it.
inline ProfileInformation scene(const QString& deviceUUID, const QString& name)
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData created = store->createProfile(deviceUUID, QString());
    // Creation does not give the ProfileInformation that renaming takes, so the new scene is
    // looked up by its profileName. The loop variable is a copy, as its name is changed before it
    // is passed on and returned.
    for (ProfileInformation information : store->getProfileInformationList(deviceUUID)) {
        if (information.profileName == created.profileName) {
            information.name = name;
            store->renameProfile(information);
            return information;
        }
    }
    // The store does not list the new scene: callers get an empty record, not an error.
    return {};
}

inline QList<ProfileInformation> scenes(const QString& deviceUUID, const QStringList& names)
{
    QList<ProfileInformation> made;
    for (const QString& name : names)
        made << scene(deviceUUID, name);
    return made;
}

inline void remember(const ProfileInformation& information)
{
    Utilities::setDeviceCurrentProfile(information.deviceUUID, information.profileName, information.profilePath);
}

// Reads with the same pair of keys, software and device, that saveOrder writes with; change them
// together.
inline QStringList savedOrder(const QString& deviceUUID)
{
    return Utilities::getProfileSortList(TBCoreConfiguration::getSoftwareUUID(), deviceUUID, {});
}

inline void saveOrder(const QString& deviceUUID, const QStringList& names)
{
    Utilities::setProfileSortList(TBCoreConfiguration::getSoftwareUUID(), deviceUUID, names);
}

inline QStringList namesOf(const QList<ProfileInformation>& list)
{
    QStringList names;
    for (const ProfileInformation& information : list)
        names << information.name;
    return names;
}

// Uses profileName, which scene finds a scene by; namesOf uses the display name, which renaming
// changes.
inline QStringList folderNamesOf(const QList<ProfileInformation>& list)
{
    QStringList names;
    for (const ProfileInformation& information : list)
        names << information.profileName;
    return names;
}

inline QJsonObject manifest(const ProfileInformation& information)
{
    QFile file(information.profilePath + QStringLiteral("/manifest.json"));
    // An unreadable file gives an empty object, and so does content that is not JSON; a test
    // cannot tell the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The lines of the dialog log (or of the message-box log) written so far.
inline QStringList logLines(const char* variable)
{
    // The argument is the name of an environment variable that holds the log's path. Before the
    // log exists the result is an empty list.
    QFile file(qEnvironmentVariable(variable));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace SceneKit
