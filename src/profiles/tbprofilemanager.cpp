// The profile store's singleton, the paths it writes to, creating and removing
// profiles, and the current profile of a model.
#include "profiles/tbprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>

#include "languageutilities.h"
#include "profiles/tbprofilemanager_p.h"
#include "utilities.h"

// Read and written only under instanceMutex().
TBProfileManager* TBProfileManager::s_instance = nullptr;

using namespace TBProfilePaths;

namespace {

// A function-local static is built on first use, so instance() works even when called during the
// start-up of other static objects. The mutex is not recursive: nothing run by the constructor or
// destructor may call instance() or release().
QMutex& instanceMutex()
{
    static QMutex mutex;
    return mutex;
}

// Written into the manifest of every profile created here, whatever the deviceUUID.
const QString DeviceModelValue = QStringLiteral("20GBA9901");

}  // namespace

// ---- Singleton ---------------------------------------------------------------

TBProfileManager::TBProfileManager(QObject* parent) : QObject(parent)
{
    // sigImportProfile may cross threads (queued connections need the type).
    qRegisterMetaType<ProfileInformation>();
}

TBProfileManager::~TBProfileManager() = default;

// Creates the store on first use. The object belongs to the thread of that first caller, which
// decides where queued slots of this object run.
TBProfileManager* TBProfileManager::instance()
{
    QMutexLocker locker(&instanceMutex());
    if (!s_instance)
        s_instance = new TBProfileManager(nullptr);
    return s_instance;
}

// Pointers obtained from instance() earlier dangle after this call. A later instance() starts
// again with an empty cache and registry.
void TBProfileManager::release()
{
    QMutexLocker locker(&instanceMutex());
    delete s_instance;
    s_instance = nullptr;
}

// ---- Paths -------------------------------------------------------------------

QString TBProfileManager::profileFolder(const QString& profileName) const
{
    // Callers take an empty result as a refused name and touch nothing on disk.
    return Utilities::safeChild(Utilities::getProfilesPath(), profileName);
}

bool TBProfileManager::isInsideProfiles(const QString& path) const
{
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(Utilities::getProfilesPath()));
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // The paths are cleaned first so that ".." cannot pass this prefix test, and the added slash
    // keeps a sibling such as "profiles2" from matching "profiles". The root itself is not
    // accepted.
    if (!clean.startsWith(root + QLatin1Char('/')))
        return false;
    // Links inside may lead out: compare the resolved folder too. The nearest
    // existing folder of the path is what a write would go through.
    const QFileInfo file(clean);
    // A link is judged by its target, anything else by the folder that holds it.
    QString existing = file.isSymLink() ? file.canonicalFilePath() : file.absolutePath();
    if (existing.isEmpty())
        return false;  // a dangling link
    // For root/a/b/file with only root/a present, this climbs from root/a/b to root/a. The length
    // test ends the climb at the root, even if the root does not exist.
    while (!QFileInfo(existing).isDir() && existing.size() > root.size())
        existing = QFileInfo(existing).absolutePath();
    const QString folder = QFileInfo(existing).canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!folder.isEmpty() && !canonicalRoot.isEmpty())
        return folder == canonicalRoot || folder.startsWith(canonicalRoot + QLatin1Char('/'));
    // Reached when one of the folders cannot be resolved, for instance before the root exists; the
    // textual test above then decides alone.
    return true;
}

// ---- Creating profiles ------------------------------------------------------------

ProfileData TBProfileManager::createProfile(const QString& deviceUUID, const QString& serialNumber)
{
    // The mutex is recursive, which lets getOrCreateCurrentProfile call this while already holding
    // it.
    QMutexLocker locker(&m_mutex);
    const QString name = getNewTBProfileName(QString());
    if (name.isEmpty())
        return ProfileData();
    const QString folder = joinPath(Utilities::getProfilesPath(), name);

    // With two profiles registered for the model, the new one is labelled 3. The number is for
    // display only; the folder name identifies the profile.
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
    // A new profile is its own first and current page, so the page list starts with one entry.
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
    profile.serialNumber = serialNumber;
    // Nothing is registered until the manifest is on disk; a failed save also removes the new
    // folder, leaving no half-made profile behind.
    if (!saveProfile(profile)) {
        Utilities::deleteInside(Utilities::getProfilesPath(), folder);
        return ProfileData();
    }
    // The cached record replaces the local one, which never had its deviceUUID set. at() needs a
    // valid index, so this relies on saveProfile having stored the record.
    profile = m_profiles.at(cacheIndex(name, folder));
    insertManifestProfileName(informationFromProfile(profile));
    return profile;
}

// Returns the model's one "btn_" profile, making it on the first call; repeated calls find the
// same folder because the name is derived from deviceUUID. Unlike createProfile, it writes no
// pages or application identifiers and does not register the result.
ProfileData TBProfileManager::createBtnProfile(const QString& deviceUUID, const QString& serialNumber)
{
    QMutexLocker locker(&m_mutex);
    const QString name = QStringLiteral("btn_") + deviceUUID;
    const QString folder = profileFolder(name);
    if (folder.isEmpty()) {
        qWarning() << "TBProfileManager::createBtnProfile: unusable model id" << deviceUUID;
        return ProfileData();
    }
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
    if (!saveProfile(profile))
        return ProfileData();
    return m_profiles.at(cacheIndex(name, folder));
}

void TBProfileManager::removeProfile(const QString& profileName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(profileName);
    if (folder.isEmpty()) {
        qWarning() << "TBProfileManager::removeProfile: refused" << profileName;
        return;
    }
    // The cache is emptied for the whole folder, children included, before the files go, so no
    // later lookup is answered with a deleted profile.
    cacheDropBelow(folder);
    const QString path = nativeClean(folder);
    for (auto it = m_profileInformation.begin(); it != m_profileInformation.end();) {
        QList<ProfileInformation>& list = it.value();
        // Walking backwards keeps the remaining indexes valid after takeAt. Name and path must
        // both match.
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).profileName == profileName && nativeClean(list.at(i).profilePath) == path) {
                const ProfileInformation removed = list.takeAt(i);
                if (hasMonitoredApplication(removed))
                    monitorRemove(removed);
            }
        }
        // A model whose last profile went is dropped from the registry; erase returns the next
        // entry, so the iterator stays usable.
        it = list.isEmpty() ? m_profileInformation.erase(it) : std::next(it);
    }
    // A folder that is already gone counts as success. When deletion fails, the profile still
    // stays out of the cache and registry, and only a warning is logged.
    if (QFileInfo::exists(folder) && !Utilities::deleteInside(Utilities::getProfilesPath(), folder))
        qWarning() << "TBProfileManager::removeProfile: could not delete" << folder;
}

void TBProfileManager::renameProfile(const ProfileInformation& profileInformation)
{
    QMutexLocker locker(&m_mutex);
    // The argument carries the new display name, while its profileName and profilePath say which
    // profile to change. The folder keeps its name.
    ProfileData profile = getProfileData(profileInformation.profileName, profileInformation.profilePath);
    if (profile.isEmpty())
        return;
    QJsonObject root = profile.manifest.object();
    root.insert(QStringLiteral("Name"), profileInformation.name);
    profile.manifest = QJsonDocument(root);
    saveProfile(profile);
    QList<ProfileInformation>& list = m_profileInformation[profile.deviceUUID];
    for (ProfileInformation& information : list) {
        if (information == profileInformation)
            information.name = profileInformation.name;
    }
    // The [] lookup above inserts an empty list for a model that had none; it is taken out again
    // here.
    if (list.isEmpty())
        m_profileInformation.remove(profile.deviceUUID);
}

// ---- The current profile of a model ------------------------------------------------

QString TBProfileManager::getCurrentProfileName()
{
    QString name, path;
    // Only reads the stored entry: unlike getOrCreateCurrentProfile, it neither checks the folder
    // nor picks a replacement.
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
    // The pair passed in is used as it is only if its folder exists, loads as a profile and
    // belongs to this model. The stored entry is not written on this path.
    if (!profileName.isEmpty() && !profilePath.isEmpty() && QFileInfo(profilePath).isDir()) {
        const ProfileData profile = getProfileDataQuiet(profileName, profilePath);
        if (!profile.isEmpty() && profile.deviceUUID == deviceUUID)
            return profile;
    }
    // Cleared before the search, so if no replacement can be found or made, the unusable entry
    // does not stay behind.
    Utilities::setDeviceCurrentProfile(deviceUUID, QString(), QString());
    // A settings file that lost its entry (cut, unreadable, or naming a folder
    // that is gone) must not hide the profiles the model has: the first of them
    // is taken before an empty one is made.
    ProfileData profile;
    for (const QString& folderName : listProfileFolders()) {
        const ProfileData found = getProfileDataQuiet(folderName, profileFolder(folderName));
        if (!found.isEmpty() && found.deviceUUID == deviceUUID) {
            qWarning() << "TBProfileManager: no usable current profile of" << deviceUUID
                       << "in the settings file; taking" << found.profileName << "found on disk";
            profile = found;
            break;
        }
    }
    if (profile.isEmpty())
        profile = createProfile(deviceUUID, QString());
    // On failure the caller's profileName and profilePath keep their old values; on success both
    // are overwritten and stored as the model's current profile.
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
            // Counted before the page is checked, so the count is updated even when the requested
            // page does not exist.
            selectedProfilePageCount = qMax(1, entries.size());
            // Pages are numbered from 1: with three entries, page 2 selects entries.at(1), while 0
            // or 4 changes nothing and writes no file. The returned record is the main profile,
            // not that of the page.
            if (page >= 1 && page <= entries.size()) {
                pages.insert(QStringLiteral("Current"), entries.at(page - 1));
                // Qt's JSON objects are values, so the changed copy must be put back at each level
                // before saving.
                root.insert(QStringLiteral("Pages"), pages);
                profile.manifest = QJsonDocument(root);
                saveProfile(profile);
                profile = m_profiles.at(cacheIndex(profile.profileName, profile.profilePath));
            }
            return profile;
        }
    }
    // The page number is not used on this path.
    return getOrCreateCurrentProfile(deviceUUID, profileName, profilePath);
}

QJsonDocument TBProfileManager::loadCurrentDeviceManifest()
{
    QMutexLocker locker(&m_mutex);
    const QString device = Utilities::getCurrentDevice();
    QString name, path;
    Utilities::getDeviceCurrentProfile(device, name, path);
    // More than a read: with no usable current profile, this stores another one or creates it on
    // disk. The local name and path can be dropped because the callee has stored them.
    return getOrCreateCurrentProfile(device, name, path).manifest;
}
