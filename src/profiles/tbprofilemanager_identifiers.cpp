// Fresh identifiers: action ids unique over every profile on disk, profile
// folder names and image file names.
#include "profiles/tbprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>

#include "profiles/tbprofilemanager_p.h"
#include "utilities.h"

using namespace TBProfilePaths;

// ---- Identifiers -------------------------------------------------------------------

QString TBProfileManager::randomGroups()
{
    // The groups of 8, 4, 4, 4 and 12 give the usual UUID shape: 32 characters and four hyphens.
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(Utilities::getRandomId(8, true, false), Utilities::getRandomId(4, true, false),
             Utilities::getRandomId(4, true, false), Utilities::getRandomId(4, true, false),
             Utilities::getRandomId(12, true, false));
}

void TBProfileManager::collectActionIds(const QJsonValue& value)
{
    // Walks the whole tree, so an "ActionID" is found at any depth, such as in the sub-actions of
    // an action. An id collected needlessly does no harm, as it merely rules out one random value.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QStringLiteral("ActionID"));
        if (id.isString() && !id.toString().isEmpty())
            m_actionIds.insert(id.toString());
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.value().isObject() || it.value().isArray())
                collectActionIds(it.value());
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& item : array)
            collectActionIds(item);
    }
}

void TBProfileManager::ensureActionIdsScanned()
{
    if (m_actionIdsScanned)
        return;
    // The walk over the disk runs once per manager. Ids that turn up later are added by
    // readProfileFolder and saveProfile.
    m_actionIdsScanned = true;
    // Subdirectories takes in pages and folder children. The name filter matches the whole file
    // name, so backups such as "manifest.json.bak0" are not read.
    QDirIterator it(Utilities::getProfilesPath(), {ManifestFileName}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QJsonDocument doc = readManifestFile(it.next());
        if (doc.isObject())
            collectActionIds(doc.object());
    }
}

QString TBProfileManager::getNewActionID()
{
    QMutexLocker locker(&m_mutex);
    // Has to come before the loop, which can only rule out ids already in the set.
    ensureActionIdsScanned();
    QString id;
    do {
        id = randomGroups();
    } while (m_actionIds.contains(id));
    // Handed out once: two callers never get the same id before either saves.
    m_actionIds.insert(id);
    return id;
}

// Works in place on the object passed in, which is a copy of the manifest's part; the caller has
// to insert it into the manifest again, as finishImport does. An action with three sub-actions,
// one of them empty, takes three new ids: its own and two for the sub-actions.
void TBProfileManager::giveFreshActionIds(QJsonObject& actions)
{
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        QJsonObject action = it.value().toObject();
        // Empty objects and values that are no object are left alone, so an empty place does not
        // become an action holding nothing but an id.
        if (action.isEmpty())
            continue;
        action.insert(QStringLiteral("ActionID"), getNewActionID());
        if (action.value(QStringLiteral("Actions")).isArray()) {
            QJsonArray subActions = action.value(QStringLiteral("Actions")).toArray();
            for (int i = 0; i < subActions.size(); ++i) {
                QJsonObject sub = subActions.at(i).toObject();
                if (sub.isEmpty())
                    continue;
                sub.insert(QStringLiteral("ActionID"), getNewActionID());
                // Written back at the same index, so the order and the empty places of the list
                // stay as they were.
                subActions[i] = sub;
            }
            action.insert(QStringLiteral("Actions"), subActions);
        }
        it.value() = action;
    }
}

QString TBProfileManager::getNewTBProfileName(const QString& parentName)
{
    QMutexLocker locker(&m_mutex);
    const QString root = Utilities::getProfilesPath();
    QString parentProfiles;
    if (!parentName.isEmpty()) {
        const QString parent = profileFolder(parentName);
        // Refused before anything is created, so a bad parent name leaves no folder behind.
        if (parent.isEmpty()) {
            qCritical() << "无法创建配置文件夹：" << parentName;
            return QString();
        }
        parentProfiles = joinPath(parent, QStringLiteral("profiles"));
    }
    QString name;
    QString target;
    for (;;) {
        name = randomGroups() + ProfileSuffix;
        const QString top = joinPath(root, name);
        const QString child = parentProfiles.isEmpty() ? QString() : joinPath(parentProfiles, name);
        // A page's name must be free in the profiles root as well as below its parent, so it never
        // equals the name of an existing main profile.
        if (QFileInfo::exists(top) || (!child.isEmpty() && QFileInfo::exists(child)))
            continue;
        target = child.isEmpty() ? top : child;
        break;
    }
    // Creating the folder is what reserves the name: the next call finds it on disk and draws
    // another. finishImport removes this empty folder again before it moves the unpacked profile
    // there. For a page, mkpath also creates the parent's "profiles" folder when it is missing.
    if (!QDir().mkpath(target)) {
        qCritical() << "无法创建配置文件夹：" << target;
        return QString();
    }
    return name;
}

QString TBProfileManager::getNewImageFileName(const QString& profilePath, const QString& suffix)
{
    // The Images folder need not exist yet; the first name drawn is then free.
    const QString images = QDir::toNativeSeparators(profilePath + QDir::separator()
                                                    + QStringLiteral("Images") + QDir::separator());
    QString name;
    do {
        // The suffix is passed without its dot: "png" gives a name ending in ".png". No file is
        // created, so the name is not reserved until the caller writes the image.
        name = Utilities::getRandomId(27, true, false) + QLatin1Char('.') + suffix;
    } while (QFileInfo::exists(images + name));
    return name;
}
