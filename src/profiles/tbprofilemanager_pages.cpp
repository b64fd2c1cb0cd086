// Pages and folder children of a profile. Both are profile folders of their own
// below <profile>/profiles/; their names come from manifests, so every path built
// from one goes through Utilities::safeChild.
#include "profiles/tbprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QPoint>

#include "core/tbbuiltinactions.h"
#include "profiles/tbprofilemanager_p.h"
#include "utilities.h"

using namespace TBProfilePaths;

namespace {

// Folder actions nest; a manifest that names its own ancestors must not make a
// copy recurse without end.
constexpr int MaxFolderDepth = 16;


// The record of a new page or folder child in folder, before it is saved.
ProfileData childRecord(const QString& name, const QString& folder, const QString& deviceUUID,
                        const QJsonObject& actions)
{
    // The manifest carries everything a new child starts with. The record itself gets only its
    // name, paths and manifest, which is why the callers hand back the cached entry after saving
    // and not this record.
    QJsonObject root;
    root.insert(QStringLiteral("Actions"), actions);
    root.insert(QStringLiteral("DeviceModel"), QStringLiteral("20GBA9901"));
    root.insert(QStringLiteral("DeviceUUID"), deviceUUID);
    root.insert(QStringLiteral("Name"), QString());
    root.insert(QStringLiteral("Version"), QStringLiteral("1.0"));
    ProfileData record;
    record.profileName = name;
    record.profilePath = QDir::toNativeSeparators(folder);
    record.manifestPath = joinPath(folder, QStringLiteral("manifest.json"));
    record.manifest = QJsonDocument(root);
    return record;
}


}  // namespace

// Validates device, profile name and parent folder before anything is written, then names the
// page, gives its actions their own ids and saves it. Each failure returns an empty ProfileData,
// so callers test isEmpty(). The method does not enter the page into the parent's Pages list; that
// is a separate step through updateProfilePages.
ProfileData TBProfileManager::createPageProfile(const QString& deviceUUID, const QString& profileName,
                                                const QJsonObject& actions)
{
    QMutexLocker locker(&m_mutex);
    if (!Utilities::isKnownDevice(deviceUUID)) {
        qWarning() << "TBProfileManager::createPageProfile: unknown model" << deviceUUID;
        return ProfileData();
    }
    if (profileName.isEmpty() || !profileName.endsWith(QLatin1String(".sdProfile"))) {
        qWarning() << "TBProfileManager::createPageProfile: not a profile name" << profileName;
        return ProfileData();
    }
    // The parent must already exist as a directory, otherwise the save would be asked to build a
    // page below a profile that is not there.
    const QString parent = profileFolder(profileName);
    if (parent.isEmpty() || !QFileInfo(parent).isDir()) {
        qWarning() << "TBProfileManager::createPageProfile: no such profile" << profileName;
        return ProfileData();
    }
    const QString pageName = getNewTBProfileName(profileName);
    if (pageName.isEmpty())
        return ProfileData();
    const QString folder = joinPath(joinPath(parent, QStringLiteral("profiles")), pageName);

    // A pasted page brings the actions of another page: give them their own ids,
    // or two keys would share one plugin context.
    QJsonObject ownActions = actions;
    giveFreshActionIds(ownActions);

    const ProfileData page = childRecord(pageName, folder, deviceUUID, ownActions);
    if (!saveProfile(page)) {
        // A failed save may leave part of the folder behind. The profiles root is passed as the
        // boundary the deletion has to stay within.
        Utilities::deleteInside(Utilities::getProfilesPath(), folder);
        return ProfileData();
    }
    // This relies on saveProfile having entered the page into m_profiles: at() needs a valid
    // index, so the lookup may only follow a successful save.
    return m_profiles.at(cacheIndex(pageName, folder));
}

// Returns the outer Pages object, not the list of names. For a manifest with {"Pages": {"Pages":
// ["a", "b"]}} the result is {"Pages": ["a", "b"]}; an unknown profile or a missing key gives an
// empty object.
QJsonObject TBProfileManager::getPages(const QString& profileName, const QString& profilePath)
{
    QMutexLocker locker(&m_mutex);
    return getProfileData(profileName, profilePath)
        .manifest.object()
        .value(QStringLiteral("Pages"))
        .toObject();
}

// Replaces the whole Pages object, so a caller changing one entry must pass the others back too,
// usually by starting from getPages.
void TBProfileManager::updateProfilePages(const QJsonObject& pages, const QString& profileName,
                                          const QString& profilePath)
{
    QMutexLocker locker(&m_mutex);
    ProfileData profile = getProfileData(profileName, profilePath);
    if (profile.isEmpty())
        return;
    QJsonObject root = profile.manifest.object();
    root.insert(QStringLiteral("Pages"), pages);
    profile.manifest = QJsonDocument(root);
    saveProfile(profile);
    // The count comes from the inner array. A missing or empty array still counts as one page,
    // since the profile itself is a page; three entries give 3.
    selectedProfilePageCount = qMax(1, pages.value(QStringLiteral("Pages")).toArray().size());
}

// Reads the current profile's manifest from disk and not from m_profiles, so the result reflects
// what was last saved. Unparsable JSON or a missing key ends in an empty array and so in an empty
// list.
QStringList TBProfileManager::getAllPageTBProfileNames()
{
    QMutexLocker locker(&m_mutex);
    const QString name = getCurrentProfileName();
    const QString manifestPath = joinPath(getCurrentProfilePath(), QStringLiteral("manifest.json"));
    QFile file(manifestPath);
    // An empty current path is tested on its own, because a path built from it could still point
    // at some existing manifest.json.
    if (getCurrentProfilePath().isEmpty() || !file.exists()) {
        qCritical() << "文件不存在：" << name;
        return QStringList();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "无法打开文件：" << name;
        return QStringList();
    }
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll())
                                   .object()
                                   .value(QStringLiteral("Pages"))
                                   .toObject()
                                   .value(QStringLiteral("Pages"))
                                   .toArray();
    QStringList names;
    for (const QJsonValue& entry : entries) {
        if (entry.isString())
            names.append(entry.toString());
    }
    return names;
}

// Entry 0 is the profile's own folder and the rest are page folders. Names [p0, p1, p2] give
// [base, base/profiles/p1, base/profiles/p2]; with no names or a single one, only base is
// returned.
QStringList TBProfileManager::getAllPageProfilePaths()
{
    // The call to getAllPageTBProfileNames below locks m_mutex again on the same thread, so the
    // mutex has to be recursive. The outer lock keeps the path and the names from the same state
    // of the store.
    QMutexLocker locker(&m_mutex);
    const QString base = QDir::toNativeSeparators(getCurrentProfilePath());
    QStringList paths{base};
    const QStringList names = getAllPageTBProfileNames();
    const QString pagesFolder = joinPath(base, QStringLiteral("profiles"));
    // Starts at 1 because the first name stands for the main profile, which is already in the list
    // as base.
    for (int i = 1; i < names.size(); ++i) {
        // A page id that is not a plain folder name yields "" so that entry i
        // still stands for page i.
        paths.append(base.isEmpty() ? QString() : Utilities::safeChild(pagesFolder, names.at(i)));
    }
    return paths;
}

// Returns the profile that holds the action opening childName, not the child itself. Only profiles
// already in the cache are searched, and the first match wins.
ProfileData TBProfileManager::getFolderProfileData(const QString& childName,
                                                   const QString& mainProfilePath)
{
    QMutexLocker locker(&m_mutex);
    if (!childName.isEmpty()) {
        const QString main = QDir::toNativeSeparators(mainProfilePath);
        for (const ProfileData& profile : qAsConst(m_profiles)) {
            // Lets through the main profile as well as the pages and folder children below it,
            // since their paths all contain its path.
            if (!profile.profilePath.contains(main))
                continue;
            const QList<ActionData> actions = profile.actionList();
            for (const ActionData& action : actions) {
                if (action.UUID == TBBuiltInActions::OpenChild
                    && action.Settings.value(QStringLiteral("ProfileUUID")).toString() == childName)
                    return profile;
            }
        }
    }
    qCritical() << "Can not find profile" << childName << mainProfilePath;
    return ProfileData();
}

// Builds a child folder whose one action is the key leading back to the parent. It does not write
// the opening action into the parent; the caller needs the returned name for that action's
// ProfileUUID.
ProfileData TBProfileManager::createFolderActionProfile(const QString& deviceUUID,
                                                        const QString& parentProfileName)
{
    QMutexLocker locker(&m_mutex);
    // A name without the suffix is turned into an empty path, so it takes the same error exit as a
    // parent that has no folder.
    const QString parent = parentProfileName.endsWith(QLatin1String(".sdProfile"))
                               ? profileFolder(parentProfileName)
                               : QString();
    if (parent.isEmpty()) {
        qCritical() << "配置文件夹路径为空的！" << parentProfileName;
        return ProfileData();
    }
    const QString childrenFolder = joinPath(parent, QStringLiteral("profiles"));
    if (!QDir().mkpath(childrenFolder)) {
        qCritical() << "无法创建文件夹：" << childrenFolder;
        return ProfileData();
    }
    const QString childName = getNewTBProfileName(parentProfileName);
    if (childName.isEmpty())
        return ProfileData();
    const QString folder = joinPath(childrenFolder, childName);

    // The back key shows the built-in back-to-parent plugin's image, copied into
    // the child so the child stands on its own.
    QString imageName;
    const QDir images(joinPath(joinPath(joinPath(Utilities::getProgramPath(), QStringLiteral("plugins")),
                                        TBBuiltInActions::BackToParentFolder),
                               QStringLiteral("Images")));
    // Sorting by name makes the choice of the first image repeatable. If the folder is missing or
    // empty, imageName stays empty and the back key is still created.
    const QFileInfoList sources = images.entryInfoList(QDir::Files, QDir::Name);
    if (!sources.isEmpty()) {
        const QFileInfo source = sources.first();
        imageName = getNewImageFileName(folder, source.suffix());
        const QString target = joinPath(joinPath(folder, QStringLiteral("Images")), imageName);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!Utilities::copyFile(source.filePath(), target, true)) {
            qWarning() << "TBProfileManager: cannot copy the back image" << source.filePath();
            // Clearing the name keeps the manifest from referring to an image that was not copied.
            imageName.clear();
        }
    }
    // No model table names a back key: a folder's back key is the model's first
    // key (the top-left one on every deck that has a grid).
    ActionData back;
    // A negative x means the model gave no position for key 1, and "0,0" is used instead. A
    // position of (2, 0) becomes "2,0".
    const QPoint firstKey = Utilities::getKeyPosition(deviceUUID, 1);
    back.coordinates = firstKey.x() < 0 ? QStringLiteral("0,0")
                                        : QStringLiteral("%1,%2").arg(firstKey.x()).arg(firstKey.y());
    back.ActionID = getNewActionID();
    back.UUID = TBBuiltInActions::BackToParent;
    back.Controller = QStringLiteral("Keypad");
    back.States = QJsonArray{QJsonObject{{QStringLiteral("Image"), imageName}}};
    QJsonObject actions;
    // Actions are keyed by their coordinates, so the position is stored both as the key and in the
    // action.
    actions.insert(back.coordinates, Utilities::actionDataToJson(back));

    const ProfileData child = childRecord(childName, folder, deviceUUID, actions);
    if (!saveProfile(child)) {
        qCritical() << "无法打开文件：" << child.manifestPath;
        // Also takes away the back image, which was copied into the folder before the save.
        Utilities::deleteInside(Utilities::getProfilesPath(), folder);
        return ProfileData();
    }
    return m_profiles.at(cacheIndex(childName, folder));
}

// Deletes a folder child and then the children it opens. Nested children lie side by side in the
// main profile's profiles folder, not inside each other, so deleting one folder leaves them in
// place and each needs its own call with the same parent name.
bool TBProfileManager::removeFolderActionProfile(const QString& profileName,
                                                 const QString& parentProfileName)
{
    QMutexLocker locker(&m_mutex);
    if (profileName.isEmpty() || parentProfileName.isEmpty())
        return false;
    const QString parent = profileFolder(parentProfileName);
    if (parent.isEmpty())
        return false;
    const QString folder = Utilities::safeChild(joinPath(parent, QStringLiteral("profiles")), profileName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (folder.isEmpty())
            qWarning() << "TBProfileManager: refused folder child name" << profileName;
        return false;
    }
    // The manifest has to be read before the folder goes, because its actions name the nested
    // children to remove afterwards.
    const ProfileData child = getProfileDataQuiet(profileName, folder);
    if (!Utilities::deleteInside(parent, folder))
        qWarning() << "TBProfileManager: could not delete" << folder;
    cacheDropBelow(folder);
    const QList<ActionData> actions = child.actionList();
    for (const ActionData& action : actions) {
        const QString nested = action.Settings.value(QStringLiteral("ProfileUUID")).toString();
        // Deleting before descending also ends a cycle: if A opens B and B opens A, the second
        // visit to A finds its folder gone and returns false.
        if (action.UUID == TBBuiltInActions::OpenChild && !nested.isEmpty())
            removeFolderActionProfile(nested, parentProfileName);
    }
    return true;
}

// Copies a folder child and all children below it, innermost first, giving each a new name and new
// action ids. A level creates its own target only after its nested copies succeeded; one nested
// failure makes every level above return false.
bool TBProfileManager::copyFolderActionProfile(const QString& sourceMainPath, const QString& childName,
                                               const QString& targetMainPath, const QString& newName)
{
    QMutexLocker locker(&m_mutex);
    if (sourceMainPath.isEmpty() || childName.isEmpty() || targetMainPath.isEmpty()
        || newName.isEmpty())
        return false;
    // The outermost call sees depth 0 and the sixteenth sees 15; a seventeenth sees 16 and is
    // refused, which fails the whole copy.
    if (m_copyDepth >= MaxFolderDepth) {
        qWarning() << "TBProfileManager: folder actions nest too deep at" << childName;
        return false;
    }
    const QString source = Utilities::safeChild(joinPath(sourceMainPath, QStringLiteral("profiles")), childName);
    const QString targetChildren = joinPath(targetMainPath, QStringLiteral("profiles"));
    const QString target = Utilities::safeChild(targetChildren, newName);
    if (source.isEmpty() || target.isEmpty() || !isInsideProfiles(target))
        return false;
    if (!QFileInfo(source).isDir() || !QFileInfo::exists(joinPath(source, QStringLiteral("manifest.json"))))
        return false;
    ProfileData profile = getProfileDataQuiet(childName, source);
    if (profile.isEmpty())
        return false;

    // A nested child is drawn below the main profile it is copied into.
    const QString profilesRoot = QDir::cleanPath(QDir::fromNativeSeparators(Utilities::getProfilesPath()));
    // Both paths are brought to forward slashes and cleaned, so that a trailing separator or a
    // native backslash cannot spoil the comparison with the profiles root. A target of
    // root/A.sdProfile yields "A.sdProfile"; a target deeper down falls back to the current
    // profile's name.
    const QFileInfo targetMain(QDir::cleanPath(QDir::fromNativeSeparators(targetMainPath)));
    const QString nestedParent =
        targetMain.path() == profilesRoot ? targetMain.fileName() : getCurrentProfileName();

    // Raised only after the early returns. The loop below leaves by break and not by return, so
    // the matching decrement is reached on success and failure alike.
    ++m_copyDepth;
    bool ok = true;
    QJsonObject root = profile.manifest.object();
    QJsonObject actions = root.value(QStringLiteral("Actions")).toObject();
    giveFreshActionIds(actions);
    for (auto it = actions.begin(); ok && it != actions.end(); ++it) {
        QJsonObject action = it.value().toObject();
        if (action.value(QStringLiteral("UUID")).toString() != TBBuiltInActions::OpenChild)
            continue;
        QJsonObject settings = action.value(QStringLiteral("Settings")).toObject();
        const QString nested = settings.value(QStringLiteral("ProfileUUID")).toString();
        if (nested.isEmpty())
            continue;
        const QString nestedName = getNewTBProfileName(nestedParent);
        if (nestedName.isEmpty()
            || !copyFolderActionProfile(sourceMainPath, nested, targetMainPath, nestedName)) {
            // A nested copy can fail after writing files, so the level that chose the name removes
            // that folder.
            if (!nestedName.isEmpty())
                Utilities::deleteInside(Utilities::getProfilesPath(), joinPath(targetChildren, nestedName));
            ok = false;
            break;
        }
        // JSON values are copies, so the new name must be written back at each level: settings
        // into action, action into actions, and actions into root after the loop.
        settings.insert(QStringLiteral("ProfileUUID"), nestedName);
        action.insert(QStringLiteral("Settings"), settings);
        it.value() = action;
    }
    --m_copyDepth;
    if (!ok)
        return false;

    root.insert(QStringLiteral("Actions"), actions);
    profile.manifest = QJsonDocument(root);
    profile.profileName = newName;
    profile.profilePath = target;
    profile.manifestPath = joinPath(target, QStringLiteral("manifest.json"));
    // Files are copied before the save so that the manifest left in target is the one with the new
    // ids and child names, not the source's.
    if (!Utilities::copyDirectory(source, target, false))
        qWarning() << "TBProfileManager: not every file of" << source << "was copied";
    // The source's backups hold its old ids; the copy starts its own.
    removeBackupsBelow(target);
    return saveProfile(profile);
}
