// The profile store's core: the cache, manifest files with their backups,
// identifiers, actions and the current profile of a model.
#include "tbprofilemanager.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include "languageutilities.h"
#include "tbprofilemanager_p.h"
#include "utilities.h"

// Stores each profile as a manifest.json in its own folder and mirrors the loaded ones in
// m_profiles. Lookups try that cache first and fall back to disk. An edit works on a copy of the
// ProfileData, replaces its JSON and hands it to saveProfile, which checks the path, rotates
// backups, writes the file and refreshes the cached copy. Action ids met while reading or saving
// collect in m_actionIds, which keeps new ids unique. Many methods lock m_mutex and then call
// others that lock it again, so it must allow repeated locking by one thread.
TBProfileManager* TBProfileManager::s_instance = nullptr;

using namespace TBProfilePaths;

namespace {

QMutex& instanceMutex()
{
    // A function-local static is built on first use, so the mutex exists even if instance() is
    // called while other static objects are still being set up.
    static QMutex mutex;
    return mutex;
}

// A backup is taken when the newest one is older than this, so a burst of saves
// (every key edit saves) keeps one good state from before the burst.
constexpr qint64 BackupIntervalSeconds = 600;

const QString ManifestFileName = QStringLiteral("manifest.json");
const QString ProfileSuffix = QStringLiteral(".sdProfile");
const QString DeviceModelValue = QStringLiteral("20GBA9901");



// A failed open and an empty file both give an empty array; only the ok flag tells them apart.
QByteArray readBytes(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

// Empty input fails to parse, and valid JSON with another root, such as [], is rejected as well,
// because a manifest must be an object.
bool parsesAsObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). Until then
    // the old manifest stays intact, so an interrupted save does not leave half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write, for example on a full disk, must not reach commit(), or a truncated manifest
    // would replace the good one.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

// ---- Singleton ---------------------------------------------------------------

TBProfileManager::TBProfileManager(QObject* parent) : QObject(parent)
{
    // sigImportProfile may cross threads (queued connections need the type).
    qRegisterMetaType<ProfileInformation>();
}

TBProfileManager::~TBProfileManager() = default;

TBProfileManager* TBProfileManager::instance()
{
    // The lock covers both the test and the creation, so two threads calling at once get the same
    // object.
    QMutexLocker locker(&instanceMutex());
    if (!s_instance)
        s_instance = new TBProfileManager(nullptr);
    return s_instance;
}

// Pointers obtained from instance() before this call are dangling afterwards. A later instance()
// builds a new manager with an empty cache.
void TBProfileManager::release()
{
    QMutexLocker locker(&instanceMutex());
    delete s_instance;
    s_instance = nullptr;
}

// ---- Paths -------------------------------------------------------------------

QString TBProfileManager::profileFolder(const QString& profileName) const
{
    return Utilities::safeChild(Utilities::getProfilesPath(), profileName);
}

// Checks the path twice: first as cleaned text, which removes ".." steps, then with links
// resolved. With the root C:/p, the path C:/p/../x/manifest.json cleans to C:/x/manifest.json and
// fails the first test.
bool TBProfileManager::isInsideProfiles(const QString& path) const
{
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(Utilities::getProfilesPath()));
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // The added slash keeps a sibling such as C:/p2 from passing as a child of C:/p. The root
    // itself is refused too.
    if (!clean.startsWith(root + QLatin1Char('/')))
        return false;
    // Links inside may lead out: compare the resolved folder too. The nearest
    // existing folder of the path is what a write would go through.
    const QFileInfo file(clean);
    // A link is judged by its target. For any other path the containing folder is used, since the
    // file itself may not exist before its first save.
    QString existing = file.isSymLink() ? file.canonicalFilePath() : file.absolutePath();
    if (existing.isEmpty())
        return false;  // a dangling link
    // Climbs one level at a time until a real folder is found, because canonicalFilePath() gives
    // an empty string for a path that does not exist.
    while (!QFileInfo(existing).isDir() && existing.size() > root.size())
        existing = QFileInfo(existing).absolutePath();
    const QString folder = QFileInfo(existing).canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // If either folder cannot be resolved, for instance before the profiles root has been created,
    // the text comparison above decides.
    if (!folder.isEmpty() && !canonicalRoot.isEmpty())
        return folder == canonicalRoot || folder.startsWith(canonicalRoot + QLatin1Char('/'));
    return true;
}

// ---- Manifest files ------------------------------------------------------------

QJsonDocument TBProfileManager::readManifestFile(const QString& manifestPath)
{
    // A null document stands for an unreadable file, broken JSON and a root that is not an object
    // alike. Callers only need to test for that.
    bool ok = false;
    const QByteArray bytes = readBytes(manifestPath, &ok);
    if (!ok)
        return QJsonDocument();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonDocument();
    return doc;
}

// Keeps two generations, .bak0 the newer and .bak1 the older. Take saves of an existing manifest
// at 0, 100 and 700 seconds: the first creates .bak0, the second finds it 100 seconds old and
// leaves it, the third moves it to .bak1 and writes a new .bak0.
void TBProfileManager::rotateBackups(const QString& manifestPath)
{
    const QString newer = manifestPath + QStringLiteral(".bak0");
    const QString older = manifestPath + QStringLiteral(".bak1");
    const QFileInfo newerInfo(newer);
    if (newerInfo.exists()) {
        const qint64 age = newerInfo.lastModified().secsTo(QDateTime::currentDateTime());
        // A negative age means the clock was set back. It counts as expired, otherwise no backup
        // would be taken until the clock caught up.
        if (age >= 0 && age < BackupIntervalSeconds)
            return;
    }
    bool ok = false;
    const QByteArray current = readBytes(manifestPath, &ok);
    // A broken manifest is never rotated in: it would push out a good backup.
    if (!ok || !parsesAsObject(current))
        return;
    // The older copy is written before .bak0 is replaced, so the previous state is not lost in
    // between. A damaged .bak0 is not passed on and leaves .bak1 as it was.
    if (newerInfo.exists()) {
        const QByteArray previous = readBytes(newer, &ok);
        if (ok && parsesAsObject(previous))
            writeAtomically(older, previous);
    }
    if (!writeAtomically(newer, current))
        qWarning() << "TBProfileManager: cannot write the backup" << newer;
}

bool TBProfileManager::writeManifestFile(const QString& manifestPath, const QJsonDocument& manifest,
                                         bool withBackup)
{
    const QFileInfo info(manifestPath);
    // mkpath also succeeds for an existing folder, so the first save of a new profile and later
    // saves share this path.
    if (!QDir().mkpath(info.absolutePath())) {
        qCritical() << "无法创建文件夹：" << info.absolutePath();
        return false;
    }
    // Must run before the write below: the backup is made from the manifest still on disk, which
    // the write replaces. A failed backup is logged but does not stop the save.
    if (withBackup)
        rotateBackups(manifestPath);
    if (!writeAtomically(manifestPath, manifest.toJson(QJsonDocument::Indented))) {
        qCritical() << "无法打开文件：" << manifestPath;
        return false;
    }
    return true;
}

void TBProfileManager::restoreBackup(const QString& profileName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(profileName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString manifestPath = joinPath(folder, ManifestFileName);
    bool ok = false;
    const QByteArray bytes = readBytes(manifestPath, &ok);
    // A manifest that parses is left alone, even if a backup is newer. Only a missing, unreadable,
    // blank or broken one is replaced.
    if (ok && !bytes.trimmed().isEmpty() && parsesAsObject(bytes))
        return;

    // The newest backup that parses wins.
    QList<QFileInfo> backups;
    for (const QString& suffix : {QStringLiteral(".bak0"), QStringLiteral(".bak1")}) {
        const QFileInfo backup(manifestPath + suffix);
        if (backup.isFile())
            backups.append(backup);
    }
    // Order follows the modification time and not the suffix, so .bak1 is tried first if it
    // happens to be the more recent file.
    std::sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    for (const QFileInfo& backup : qAsConst(backups)) {
        const QByteArray saved = readBytes(backup.filePath(), &ok);
        if (!ok || !parsesAsObject(saved))
            continue;
        if (writeAtomically(manifestPath, saved)) {
            qWarning() << "TBProfileManager: restored" << manifestPath << "from" << backup.fileName();
            // Cached records of this folder and its children may not match the restored file, so
            // they are dropped and the next lookup reads the disk.
            cacheDropBelow(folder);
        }
        return;
    }
    qWarning() << "TBProfileManager: no usable backup for" << manifestPath;
}

// ---- Cache -----------------------------------------------------------------------

int TBProfileManager::cacheIndex(const QString& profileName, const QString& profilePath) const
{
    // Cached paths are stored in this normalised form, so the argument must be converted before
    // comparing. Name and path together form the key. The caller holds m_mutex, and the returned
    // index is valid only until the list changes.
    const QString path = nativeClean(profilePath);
    for (int i = 0; i < m_profiles.size(); ++i) {
        const ProfileData& p = m_profiles.at(i);
        if (p.profileName == profileName && p.profilePath == path)
            return i;
    }
    return -1;
}

// Replaces the entry with the same name and path or appends a new one, which keeps the cache at
// one entry per profile.
void TBProfileManager::cacheStore(const ProfileData& profile)
{
    const int index = cacheIndex(profile.profileName, profile.profilePath);
    if (index >= 0)
        m_profiles[index] = profile;
    else
        m_profiles.append(profile);
}

// Removes the profile in this folder together with the pages and folder children cached from
// beneath it.
void TBProfileManager::cacheDropBelow(const QString& folder)
{
    const QString path = nativeClean(folder);
    // The trailing separator limits the prefix test to real children: without it, dropping "ab"
    // would also drop a neighbour called "abc".
    const QString below = path + QDir::separator();
    // Runs backwards because removeAt shifts later entries down; a forward loop would skip the one
    // after each removal.
    for (int i = m_profiles.size() - 1; i >= 0; --i) {
        const QString p = m_profiles.at(i).profilePath;
        if (p == path || p.startsWith(below))
            m_profiles.removeAt(i);
    }
}

// Recomputes the fields that follow from the manifest and the path, so they cannot drift from an
// edited JSON. Fields that come from elsewhere, such as serialNumber, keep their value.
void TBProfileManager::fillFromManifest(ProfileData& profile)
{
    const QJsonObject root = profile.manifest.object();
    profile.profilePath = nativeClean(profile.profilePath);
    profile.deviceModel = root.value(QStringLiteral("DeviceModel")).toString();
    profile.deviceUUID = root.value(QStringLiteral("DeviceUUID")).toString();
    profile.name = root.value(QStringLiteral("Name")).toString();
    profile.version = root.value(QStringLiteral("Version")).toString();

    // A page or folder child lives in <profiles>/<main>/profiles/<child>.
    const QString profilesRoot = nativeClean(Utilities::getProfilesPath());
    const QString path = profile.profilePath;
    const QString parentFolder = nativeClean(QFileInfo(QDir::fromNativeSeparators(path)).path());
    // With the root C:\p, the path C:\p\A.sdProfile\profiles\B.sdProfile has the parent
    // C:\p\A.sdProfile\profiles, which is not the root, so it is a child. Cutting the root and its
    // separator leaves A.sdProfile as the first section, the main profile. C:\p\A.sdProfile sits
    // directly in the root and is not a child.
    profile.isSubProfile = parentFolder != profilesRoot && path.startsWith(profilesRoot + QDir::separator());
    profile.parentProfileName = profile.isSubProfile
                                    ? path.mid(profilesRoot.size() + 1).section(QDir::separator(), 0, 0)
                                    : QString();
}

ProfileData TBProfileManager::readProfileFolder(const QString& profileName, const QString& folder)
{
    ProfileData profile;
    const QString path = nativeClean(folder);
    const QString manifestPath = joinPath(path, ManifestFileName);
    const QJsonDocument manifest = readManifestFile(manifestPath);
    // The still empty record tells callers that reading failed; they test it with isEmpty().
    // Storing a good result in the cache is left to them.
    if (manifest.isNull())
        return profile;
    // Registers the ids of a profile that arrived after the one-time scan, so getNewActionID does
    // not hand them out again.
    collectActionIds(manifest.object());

    profile.profileName = profileName;
    profile.profilePath = path;
    profile.manifestPath = manifestPath;
    profile.manifest = manifest;
    fillFromManifest(profile);
    return profile;
}

QStringList TBProfileManager::listProfileFolders()
{
    QMutexLocker locker(&m_mutex);
    const QDir root(Utilities::getProfilesPath());
    QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Not every file system records a creation time. The modification time then stands in for it.
    auto createdAt = [](const QFileInfo& info) {
        const QDateTime birth = info.birthTime();
        return birth.isValid() ? birth : info.lastModified();
    };
    std::sort(folders.begin(), folders.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = createdAt(a);
        const QDateTime tb = createdAt(b);
        // Equal times fall back to the folder name, which keeps the order the same from one call
        // to the next.
        if (ta != tb)
            return ta < tb;
        return a.fileName() < b.fileName();
    });
    QStringList names;
    for (const QFileInfo& info : qAsConst(folders)) {
        // The suffix test leaves out other folders here, such as the "btn_" ones from
        // createBtnProfile. Linked folders are skipped because they may lead outside the profiles
        // root.
        if (info.fileName().endsWith(ProfileSuffix) && !info.isSymLink())
            names.append(info.fileName());
    }
    return names;
}

ProfileData TBProfileManager::loadProfile(const QString& folderName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(folderName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return ProfileData();
    // Goes to disk even when the profile is cached and replaces the cached entry, unlike
    // getProfileData, which prefers the cache. If reading fails, an existing cache entry stays.
    const ProfileData profile = readProfileFolder(folderName, folder);
    if (profile.isEmpty())
        return ProfileData();
    cacheStore(profile);
    return profile;
}

ProfileData TBProfileManager::getProfileData(const QString& profileName, const QString& profilePath)
{
    QMutexLocker locker(&m_mutex);
    // A hit returns a copy without touching the disk, so changes to the result take effect only
    // through saveProfile.
    const int index = cacheIndex(profileName, profilePath);
    if (index >= 0)
        return m_profiles.at(index);
    if (!profileName.isEmpty() && !profilePath.isEmpty()) {
        const ProfileData profile = readProfileFolder(profileName, profilePath);
        if (!profile.isEmpty()) {
            cacheStore(profile);
            return profile;
        }
    }
    qCritical() << "Can not find profile" << profileName << profilePath;
    return ProfileData();
}

// Returns false without touching the cache if the record is incomplete, the path is refused or the
// write fails, so the cache keeps matching the last successful save.
bool TBProfileManager::saveProfile(const ProfileData& profile)
{
    QMutexLocker locker(&m_mutex);
    if (profile.manifestPath.isEmpty() || !profile.manifest.isObject())
        return false;
    // Manifests are written only below the profiles folder, whatever path a
    // record carries.
    if (!isInsideProfiles(profile.manifestPath)) {
        qWarning() << "TBProfileManager: refusing to write outside the profiles folder"
                   << profile.manifestPath;
        return false;
    }
    if (!writeManifestFile(profile.manifestPath, profile.manifest))
        return false;
    collectActionIds(profile.manifest.object());
    // The derived fields are refreshed in this copy, not in the caller's record. Callers that need
    // them, such as createProfile, read the record back from the cache.
    ProfileData stored = profile;
    fillFromManifest(stored);
    cacheStore(stored);
    return true;
}

// ---- Identifiers -------------------------------------------------------------------

QString TBProfileManager::randomGroups()
{
    // The five groups have the layout of a UUID. Nothing here checks that the result is unused;
    // getNewActionID and getNewTBProfileName do that for their own purpose.
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(Utilities::getRandomId(8, true, false), Utilities::getRandomId(4, true, false),
             Utilities::getRandomId(4, true, false), Utilities::getRandomId(4, true, false),
             Utilities::getRandomId(12, true, false));
}

// Walks the whole JSON tree, so ids of sub-actions nested in "Actions" arrays are found as well.
// Ids are only added, so the id of a deleted action stays reserved while the manager lives.
void TBProfileManager::collectActionIds(const QJsonValue& value)
{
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
    // One scan per manager is enough, since manifests read or saved later add their ids through
    // readProfileFolder and saveProfile.
    m_actionIdsScanned = true;
    // The search includes subfolders because pages and folder children keep their manifests below
    // the main profile.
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
    ensureActionIdsScanned();
    QString id;
    do {
        id = randomGroups();
    } while (m_actionIds.contains(id));
    // Handed out once: two callers never get the same id before either saves.
    m_actionIds.insert(id);
    return id;
}

// Gives new ids to the entries of an "Actions" object and to the direct sub-actions in each one.
// Deeper levels keep theirs, and empty or non-object entries are left as they are. The change
// stays in memory until the caller saves it.
void TBProfileManager::giveFreshActionIds(QJsonObject& actions)
{
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        QJsonObject action = it.value().toObject();
        if (action.isEmpty())
            continue;
        action.insert(QStringLiteral("ActionID"), getNewActionID());
        if (action.value(QStringLiteral("Actions")).isArray()) {
            // toArray() and toObject() return copies, so each changed level has to be put back
            // into the one above it.
            QJsonArray subActions = action.value(QStringLiteral("Actions")).toArray();
            for (int i = 0; i < subActions.size(); ++i) {
                QJsonObject sub = subActions.at(i).toObject();
                if (sub.isEmpty())
                    continue;
                sub.insert(QStringLiteral("ActionID"), getNewActionID());
                subActions[i] = sub;
            }
            action.insert(QStringLiteral("Actions"), subActions);
        }
        it.value() = action;
    }
}

// Returns a free folder name and creates the folder at once, which reserves the name. An empty
// result means failure. A caller that then gives up has to delete the folder, as createProfile
// does.
QString TBProfileManager::getNewTBProfileName(const QString& parentName)
{
    QMutexLocker locker(&m_mutex);
    const QString root = Utilities::getProfilesPath();
    QString parentProfiles;
    if (!parentName.isEmpty()) {
        const QString parent = profileFolder(parentName);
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
        // A child name is also compared with the top-level folders, so it does not repeat the name
        // of a main profile.
        if (QFileInfo::exists(top) || (!child.isEmpty() && QFileInfo::exists(child)))
            continue;
        target = child.isEmpty() ? top : child;
        break;
    }
    if (!QDir().mkpath(target)) {
        qCritical() << "无法创建配置文件夹：" << target;
        return QString();
    }
    return name;
}

QString TBProfileManager::getNewImageFileName(const QString& profilePath, const QString& suffix)
{
    const QString images = QDir::toNativeSeparators(profilePath + QDir::separator()
                                                    + QStringLiteral("Images") + QDir::separator());
    QString name;
    do {
        // The suffix is passed without a dot: "png" gives a random part followed by ".png". The
        // name is only checked, not reserved, so it stays free only until someone creates the
        // file.
        name = Utilities::getRandomId(27, true, false) + QLatin1Char('.') + suffix;
    } while (QFileInfo::exists(images + name));
    return name;
}

// ---- Creating profiles ------------------------------------------------------------

ProfileData TBProfileManager::createProfile(const QString& deviceUUID, const QString& serialNumber)
{
    QMutexLocker locker(&m_mutex);
    const QString name = getNewTBProfileName(QString());
    if (name.isEmpty())
        return ProfileData();
    const QString folder = joinPath(Utilities::getProfilesPath(), name);

    // An unknown model has an empty list and starts with 1; with two listed profiles the new one
    // is called number 3.
    const int number = m_profileInformation.value(deviceUUID).size() + 1;
    QJsonObject root;
    root.insert(QStringLiteral("Actions"), QJsonObject());
    root.insert(QStringLiteral("DeviceModel"), DeviceModelValue);
    root.insert(QStringLiteral("DeviceUUID"), deviceUUID);
    root.insert(QStringLiteral("Name"),
                LanguageUtilities::instance()->translate(QStringLiteral("DefaultSceneName"),
                                                         QStringLiteral("场景"))
                    + QLatin1Char(' ') + QString::number(number));
    root.insert(QStringLiteral("Version"), QStringLiteral("1.0"));
    // A new main profile is its own first page, so the list has one entry and "Current" names the
    // profile itself.
    root.insert(QStringLiteral("Pages"),
                QJsonObject{{QStringLiteral("Current"), name},
                            {QStringLiteral("Pages"), QJsonArray{name}}});
    root.insert(QStringLiteral("AppIdentifier"), QString());
    for (int i = 0; i < 3; ++i)
        root.insert(QStringLiteral("AppIdentifier%1").arg(i), QString());

    ProfileData profile;
    profile.profileName = name;
    profile.profilePath = nativeClean(folder);
    profile.manifestPath = joinPath(folder, ManifestFileName);
    profile.manifest = QJsonDocument(root);
    // The manifest has no field for the serial number, so it lives only in the cached record and
    // is not recovered by reading the folder.
    profile.serialNumber = serialNumber;
    if (!saveProfile(profile)) {
        // Removes the folder that getNewTBProfileName created, or it would stay behind without a
        // manifest.
        Utilities::deleteInside(Utilities::getProfilesPath(), folder);
        return ProfileData();
    }
    // saveProfile has just stored this record, so the index is valid. The cached copy has the
    // model, name and version filled in from the manifest.
    profile = m_profiles.at(cacheIndex(name, folder));
    insertManifestProfileName(informationFromProfile(profile));
    return profile;
}

ProfileData TBProfileManager::createBtnProfile(const QString& deviceUUID, const QString& serialNumber)
{
    QMutexLocker locker(&m_mutex);
    // The name is derived from the model and not random, so every call for the same model leads to
    // the same profile, and an existing one is returned unchanged.
    const QString name = QStringLiteral("btn_") + deviceUUID;
    const QString folder = profileFolder(name);
    if (folder.isEmpty()) {
        qWarning() << "TBProfileManager::createBtnProfile: unusable model id" << deviceUUID;
        return ProfileData();
    }
    // A missing profile is normal on the first call for a model, hence the lookup that does not
    // log an error.
    ProfileData profile = getProfileDataQuiet(name, folder);
    if (!profile.isEmpty())
        return profile;

    QJsonObject root;
    root.insert(QStringLiteral("Actions"), QJsonObject());
    root.insert(QStringLiteral("DeviceModel"), DeviceModelValue);
    root.insert(QStringLiteral("DeviceUUID"), deviceUUID);
    root.insert(QStringLiteral("Name"), QStringLiteral("btn"));
    root.insert(QStringLiteral("Version"), QStringLiteral("1.0"));
    profile = ProfileData();
    profile.profileName = name;
    profile.profilePath = nativeClean(folder);
    profile.manifestPath = joinPath(folder, ManifestFileName);
    profile.manifest = QJsonDocument(root);
    profile.serialNumber = serialNumber;
    // No folder has been made up to this point; writeManifestFile creates it during the save.
    if (!saveProfile(profile))
        return ProfileData();
    return m_profiles.at(cacheIndex(name, folder));
}

ProfileData TBProfileManager::getProfileDataQuiet(const QString& profileName,
                                                  const QString& profilePath)
{
    // The same cache and disk lookup as getProfileData, for callers that expect a miss and then
    // create the profile themselves.
    QMutexLocker locker(&m_mutex);
    const int index = cacheIndex(profileName, profilePath);
    if (index >= 0)
        return m_profiles.at(index);
    const ProfileData profile = readProfileFolder(profileName, profilePath);
    if (!profile.isEmpty())
        cacheStore(profile);
    return profile;
}

void TBProfileManager::removeProfile(const QString& profileName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(profileName);
    if (folder.isEmpty()) {
        qWarning() << "TBProfileManager::removeProfile: refused" << profileName;
        return;
    }
    // The memory side is cleared before the folder is deleted, so later lookups do not find a
    // record whose files are gone.
    cacheDropBelow(folder);
    const QString path = nativeClean(folder);
    for (auto it = m_profileInformation.begin(); it != m_profileInformation.end();) {
        QList<ProfileInformation>& list = it.value();
        for (int i = list.size() - 1; i >= 0; --i) {
            // The path is compared as well as the name, so an entry with the same name in another
            // folder survives.
            if (list.at(i).profileName == profileName && nativeClean(list.at(i).profilePath) == path) {
                const ProfileInformation removed = list.takeAt(i);
                // An application watch tied to the removed entry has to end with it, or it would
                // go on for a profile that no longer exists.
                if (hasMonitoredApplication(removed))
                    monitorRemove(removed);
            }
        }
        // erase() returns the next valid iterator, while advancing an erased one would be
        // undefined. Models left without entries disappear from the map.
        it = list.isEmpty() ? m_profileInformation.erase(it) : std::next(it);
    }
    if (QFileInfo::exists(folder) && !Utilities::deleteInside(Utilities::getProfilesPath(), folder))
        qWarning() << "TBProfileManager::removeProfile: could not delete" << folder;
}

void TBProfileManager::renameProfile(const ProfileInformation& profileInformation)
{
    QMutexLocker locker(&m_mutex);
    ProfileData profile = getProfileData(profileInformation.profileName, profileInformation.profilePath);
    if (profile.isEmpty())
        return;
    QJsonObject root = profile.manifest.object();
    // Only the display name changes. The folder and profileName stay, so references by folder,
    // including the page list, remain valid.
    root.insert(QStringLiteral("Name"), profileInformation.name);
    profile.manifest = QJsonDocument(root);
    saveProfile(profile);
    // operator[] adds an empty list for a model not yet in the map; the check at the end removes
    // it again.
    QList<ProfileInformation>& list = m_profileInformation[profile.deviceUUID];
    for (ProfileInformation& information : list) {
        if (information == profileInformation)
            information.name = profileInformation.name;
    }
    if (list.isEmpty())
        m_profileInformation.remove(profile.deviceUUID);
}

// ---- Actions -------------------------------------------------------------------------

bool TBProfileManager::onInsertAction(const QString& profileName, const QString& profilePath,
                                      const ActionData& actionData)
{
    QMutexLocker locker(&m_mutex);
    ProfileData profile;
    if (actionData.Controller == QLatin1String("btn")) {
        // The extra function buttons of a model live in its "btn_" profile, which
        // the action's Icon names.
        const QString folder = profileFolder(actionData.Icon);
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
    if (root.contains(QStringLiteral("Actions"))) {
        QJsonObject actions = root.value(QStringLiteral("Actions")).toObject();
        // insert() replaces an action already stored at these coordinates, so a key holds at most
        // one.
        actions.insert(actionData.coordinates, Utilities::actionDataToJson(actionData));
        root.insert(QStringLiteral("Actions"), actions);
        profile.manifest = QJsonDocument(root);
        saveProfile(profile);
    }
    // True means that the profile was found. It does not report whether the manifest was written.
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
    // Keys are column first, then row: column 2 and row 1 give "2,1". onGetAction builds the same
    // form.
    const QString key = QStringLiteral("%1,%2").arg(column).arg(row);
    QJsonObject actions = root.value(QStringLiteral("Actions")).toObject();
    // Removing from an empty position counts as success but skips the save, so no file or backup
    // is touched.
    if (root.contains(QStringLiteral("Actions")) && actions.contains(key)) {
        actions.remove(key);
        root.insert(QStringLiteral("Actions"), actions);
        profile.manifest = QJsonDocument(root);
        saveProfile(profile);
    }
    return true;
}

ActionData TBProfileManager::onGetAction(const QString& profileName, const QString& profilePath,
                                         int column, int row)
{
    QMutexLocker locker(&m_mutex);
    ActionData action;
    // Set before the lookup, so the result carries its position even if the profile or the action
    // is missing.
    action.coordinates = QStringLiteral("%1,%2").arg(column).arg(row);
    const ProfileData profile = getProfileData(profileName, profilePath);
    if (profile.isEmpty()) {
        qCritical() << "配置文件数据为空的";
        return action;
    }
    // Each missing level turns into an empty object, so an empty position needs no special case
    // and yields blank fields with State 0.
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

// ---- The current profile of a model ------------------------------------------------

QString TBProfileManager::getCurrentProfileName()
{
    QString name, path;
    Utilities::getDeviceCurrentProfile(Utilities::getCurrentDevice(), name, path);
    return name;
}

QString TBProfileManager::getCurrentProfilePath()
{
    QString name, path;
    Utilities::getDeviceCurrentProfile(Utilities::getCurrentDevice(), name, path);
    return path;
}

ProfileData TBProfileManager::getOrCreateCurrentProfile(const QString& deviceUUID,
                                                        QString& profileName, QString& profilePath)
{
    QMutexLocker locker(&m_mutex);
    // The two strings are input and output. The profile they name is reused only if its folder
    // exists, its manifest can be read and it belongs to this model; otherwise they are
    // overwritten with those of a new one.
    if (!profileName.isEmpty() && !profilePath.isEmpty() && QFileInfo(profilePath).isDir()) {
        const ProfileData profile = getProfileDataQuiet(profileName, profilePath);
        if (!profile.isEmpty() && profile.deviceUUID == deviceUUID)
            return profile;
    }
    // Clears the stored choice first, so a failed creation does not leave the model pointing at a
    // profile that was just rejected.
    Utilities::setDeviceCurrentProfile(deviceUUID, QString(), QString());
    const ProfileData profile = createProfile(deviceUUID, QString());
    if (profile.isEmpty())
        return profile;
    profileName = profile.profileName;
    profilePath = profile.profilePath;
    Utilities::setDeviceCurrentProfile(deviceUUID, profileName, profilePath);
    return profile;
}

ProfileData TBProfileManager::getOrCreateCurrentProfilePage(const QString& deviceUUID,
                                                            QString& profileName,
                                                            QString& profilePath, int page)
{
    QMutexLocker locker(&m_mutex);
    if (!profileName.isEmpty() && !profilePath.isEmpty() && QFileInfo(profilePath).isDir()) {
        ProfileData profile = getProfileDataQuiet(profileName, profilePath);
        if (!profile.isEmpty() && profile.deviceUUID == deviceUUID) {
            QJsonObject root = profile.manifest.object();
            QJsonObject pages = root.value(QStringLiteral("Pages")).toObject();
            const QJsonArray entries = pages.value(QStringLiteral("Pages")).toArray();
            // A manifest without a page list still counts as one page, the profile itself.
            selectedProfilePageCount = qMax(1, entries.size());
            // Pages count from 1: with three entries, page 2 selects entries.at(1). A number
            // outside 1 to 3 changes nothing, and the profile is returned with its present page.
            if (page >= 1 && page <= entries.size()) {
                pages.insert(QStringLiteral("Current"), entries.at(page - 1));
                root.insert(QStringLiteral("Pages"), pages);
                profile.manifest = QJsonDocument(root);
                // The chosen page becomes part of the manifest, so it is still selected after a
                // restart.
                saveProfile(profile);
                profile = m_profiles.at(cacheIndex(profile.profileName, profile.profilePath));
            }
            return profile;
        }
    }
    // Reached when the named profile cannot be reused. The requested page is not passed on, as a
    // newly created profile has only its own page.
    return getOrCreateCurrentProfile(deviceUUID, profileName, profilePath);
}

QJsonDocument TBProfileManager::loadCurrentDeviceManifest()
{
    QMutexLocker locker(&m_mutex);
    const QString device = Utilities::getCurrentDevice();
    QString name, path;
    Utilities::getDeviceCurrentProfile(device, name, path);
    // This load can write to disk: if the model has no usable profile, one is created and made
    // current. The document is null if that fails.
    return getOrCreateCurrentProfile(device, name, path).manifest;
}

// ---- Pending inspector edits ------------------------------------------------------------

void TBProfileManager::setActionTmpSettings(const QMap<QString, QJsonObject>& settings)
{
    QMutexLocker locker(&m_mutex);
    // The whole map is replaced, not merged, so entries missing from the new one are gone. These
    // edits stay in memory and are not written to a manifest here.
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
    // The copy is made while the lock is still held, so the caller can read it freely while
    // another thread sets a new map. Qt shares the data until one side changes it, which keeps the
    // copy cheap.
    return m_actionTmpSettings;
}

QMap<QString, int> TBProfileManager::actionTmpPageIndex()
{
    QMutexLocker locker(&m_mutex);
    return m_actionTmpPageIndex;
}
