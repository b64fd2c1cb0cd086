// Editing the actions of a profile, and the pending edits of the inspector.
#include "profiles/tbprofilemanager.h"

#include <QDebug>
#include <QJsonArray>
#include <QMutexLocker>

#include "utilities.h"

// ---- Actions -------------------------------------------------------------------------

bool TBProfileManager::onInsertAction(const QString& profileName, const QString& profilePath,
                                      const ActionData& actionData)
{
    // The lock covers load, edit and save, so no other thread can change the manifest between the
    // read and the write. getProfileData and saveProfile lock m_mutex again, so it has to be a
    // recursive mutex.
    QMutexLocker locker(&m_mutex);
    ProfileData profile;
    if (actionData.Controller == QLatin1String("btn")) {
        // The extra function buttons of a model live in its "btn_" profile, which
        // the action's Icon names.
        const QString folder = profileFolder(actionData.Icon);
        // An Icon that yields no folder leaves the record empty, and the insert then ends at the
        // isEmpty() test below.
        if (!folder.isEmpty())
            profile = getProfileData(actionData.Icon, folder);
    } else {
        profile = getProfileData(profileName, profilePath);
    }
    if (profile.isEmpty()) {
        qDebug() << "TBProfileManager::onInsertAction" << "profile data is empty" << profileName
                 << profilePath;
        return false;
    }
    QJsonObject root = profile.manifest.object();
    // A manifest can be valid without "Actions", holding just "Name" or "Pages" for example. Then
    // nothing is added or written and the result is still true.
    if (root.contains(QStringLiteral("Actions"))) {
        // QJsonObject hands out copies, so the edited object has to be put back at each level:
        // actions into root, root into the manifest. Leaving out one of these steps would save the
        // old content.
        QJsonObject actions = root.value(QStringLiteral("Actions")).toObject();
        // The coordinates are the key, so an action already stored at that place is replaced.
        actions.insert(actionData.coordinates, Utilities::actionDataToJson(actionData));
        root.insert(QStringLiteral("Actions"), actions);
        profile.manifest = QJsonDocument(root);
        return saveProfile(profile);
    }
    return true;
}

bool TBProfileManager::onRemoveAction(const QString& profileName, const QString& profilePath,
                                      int column, int row)
{
    QMutexLocker locker(&m_mutex);
    ProfileData profile = getProfileData(profileName, profilePath);
    if (profile.isEmpty()) {
        qDebug() << "配置文件数据为空的";
        return false;
    }
    QJsonObject root = profile.manifest.object();
    // The key has to be built in the same form onGetAction uses: column 2, row 1 gives "2,1".
    const QString key = QStringLiteral("%1,%2").arg(column).arg(row);
    QJsonObject actions = root.value(QStringLiteral("Actions")).toObject();
    // A place that holds no action counts as removed: the result is true, and the manifest file is
    // not rewritten.
    if (root.contains(QStringLiteral("Actions")) && actions.contains(key)) {
        actions.remove(key);
        root.insert(QStringLiteral("Actions"), actions);
        profile.manifest = QJsonDocument(root);
        return saveProfile(profile);
    }
    return true;
}

ActionData TBProfileManager::onGetAction(const QString& profileName, const QString& profilePath,
                                         int column, int row)
{
    QMutexLocker locker(&m_mutex);
    ActionData action;
    // Set before the profile is looked up, so the caller gets the coordinates back even when the
    // load fails.
    action.coordinates = QStringLiteral("%1,%2").arg(column).arg(row);
    const ProfileData profile = getProfileData(profileName, profilePath);
    if (profile.isEmpty()) {
        qCritical() << "配置文件数据为空的";
        return action;
    }
    // A missing level reads as an undefined value, which toObject() turns into an empty object. An
    // unused place therefore needs no test of its own: it comes back with its coordinates, empty
    // strings and State 0.
    const QJsonObject stored = profile.manifest.object()
                                   .value(QStringLiteral("Actions"))
                                   .toObject()
                                   .value(action.coordinates)
                                   .toObject();
    action.ActionID = stored.value(QStringLiteral("ActionID")).toString();
    action.Settings = stored.value(QStringLiteral("Settings")).toObject();
    action.Controller = stored.value(QStringLiteral("Controller")).toString();
    action.Name = stored.value(QStringLiteral("Name")).toString();
    action.State = stored.value(QStringLiteral("State")).toInt(0);
    action.States = stored.value(QStringLiteral("States")).toArray();
    action.UUID = stored.value(QStringLiteral("UUID")).toString();
    return action;
}

// ---- Pending inspector edits ------------------------------------------------------------

void TBProfileManager::setActionTmpSettings(const QMap<QString, QJsonObject>& settings)
{
    QMutexLocker locker(&m_mutex);
    // The map given replaces the pending edits as a whole; entries missing from it are gone, not
    // merged.
    m_actionTmpSettings = settings;
}

void TBProfileManager::setActionTmpPageIndex(const QMap<QString, int>& pageIndex)
{
    QMutexLocker locker(&m_mutex);
    m_actionTmpPageIndex = pageIndex;
}

QMap<QString, QJsonObject> TBProfileManager::actionTmpSettings()
{
    QMutexLocker locker(&m_mutex);
    // The copy is made while the lock is still held, so the caller can read it later without
    // locking, and a later setActionTmpSettings does not change it.
    return m_actionTmpSettings;
}

QMap<QString, int> TBProfileManager::actionTmpPageIndex()
{
    QMutexLocker locker(&m_mutex);
    return m_actionTmpPageIndex;
}
