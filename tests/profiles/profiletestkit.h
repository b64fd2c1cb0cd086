#pragma once

// Shared by the profile-store tests: a fresh data root per case and small
// helpers for the manifests on disk.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "profiles/tbprofilemanager.h"
#include "testfiles.h"
#include "utilities.h"

namespace ProfileTestKit {

// Two deck models of the catalogue; the brackets of the first end up in folder
// and settings group names.
inline QString modelA() { return QStringLiteral("TessaBoard[428]"); }
inline QString modelB() { return QStringLiteral("428V8"); }

// The store is a singleton: each case starts it afresh on an empty data root.
inline void freshStart()
{
    TBProfileManager::release();
    QDir(Utilities::getAppDataPath()).removeRecursively();
    QDir().mkpath(Utilities::getProfilesPath());
    QDir().mkpath(Utilities::getConfigPath());
}

using TestFiles::readJson;
using TestFiles::writeJson;

inline bool parses(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

inline QString manifestOf(const ProfileData& profile)
{
    return profile.profilePath + QStringLiteral("/manifest.json");
}

// Every ActionID in the manifests below folder, sub-actions included.
inline void collectIds(const QJsonValue& value, QStringList& ids)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(QStringLiteral("ActionID")))
            ids.append(object.value(QStringLiteral("ActionID")).toString());
        for (const QJsonValue& v : object)
            collectIds(v, ids);
    } else if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            collectIds(v, ids);
    }
}

inline QStringList actionIdsBelow(const QString& folder)
{
    QStringList ids;
    QDirIterator it(folder, {QStringLiteral("manifest.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        collectIds(readJson(it.next()), ids);
    return ids;
}

inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// An action of a multi-action kind with two sub-actions.
inline ActionData multiAction(const QString& coordinates, const QString& id)
{
    ActionData action;
    action.coordinates = coordinates;
    action.ActionID = id;
    action.UUID = QStringLiteral("com.velmora.tessaboard.multiactions.routine");
    action.Name = QStringLiteral("routine");
    action.Settings = QJsonObject{{QStringLiteral("key"), coordinates}};
    action.Actions = QJsonArray{
        QJsonObject{{QStringLiteral("ActionID"), id + QStringLiteral("-s1")},
                    {QStringLiteral("UUID"), QStringLiteral("com.velmora.tessaboard.system.hotkey")}},
        QJsonObject{{QStringLiteral("ActionID"), id + QStringLiteral("-s2")},
                    {QStringLiteral("UUID"), QStringLiteral("com.velmora.tessaboard.system.text")}}};
    return action;
}

}  // namespace ProfileTestKit
