// The cache of loaded profiles, loading profile folders and saving a profile.
#include "profiles/tbprofilemanager.h"

#include <algorithm>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QVector>

#include "profiles/tbprofilemanager_p.h"
#include "utilities.h"

using namespace TBProfilePaths;

// ---- Cache -----------------------------------------------------------------------

int TBProfileManager::cacheIndex(const QString& profileName, const QString& profilePath) const
{
    // Just the argument is normalised here. The stored paths must already be in this form, which
    // fillFromManifest sees to: "/p/x/../a.sdProfile/" is looked up as "/p/a.sdProfile". The
    // caller has to hold m_mutex, as for the other cache helpers.
    const QString path = nativeClean(profilePath);
    for (int i = 0; i < m_profiles.size(); ++i) {
        const ProfileData& p = m_profiles.at(i);
        if (p.profileName == profileName && p.profilePath == path)
            return i;
    }
    return -1;
}

void TBProfileManager::cacheStore(const ProfileData& profile)
{
    // Replacing in place keeps one record for a pair of name and path. The record should have gone
    // through fillFromManifest first, or a differently written path would never be found again.
    const int index = cacheIndex(profile.profileName, profile.profilePath);
    if (index >= 0)
        m_profiles[index] = profile;
    else
        m_profiles.append(profile);
}

// Needed after a folder was moved, replaced or restored on disk: getProfileData answers from the
// cache and would go on returning the old manifest.
void TBProfileManager::cacheDropBelow(const QString& folder)
{
    const QString path = nativeClean(folder);
    // The separator at the end keeps siblings apart: for "/p/a", "/p/a/profiles/b" matches but
    // "/p/ab" does not.
    const QString below = path + QDir::separator();
    // Runs from the end because removeAt() shifts the later records down by one.
    for (int i = m_profiles.size() - 1; i >= 0; --i) {
        const QString p = m_profiles.at(i).profilePath;
        if (p == path || p.startsWith(below))
            m_profiles.removeAt(i);
    }
}

void TBProfileManager::fillFromManifest(ProfileData& profile)
{
    const QJsonObject root = profile.manifest.object();
    // This is the form cacheIndex compares against, so it has to be set before the record is
    // stored.
    profile.profilePath = nativeClean(profile.profilePath);
    profile.deviceModel = root.value(QStringLiteral("DeviceModel")).toString();
    profile.deviceUUID = root.value(QStringLiteral("DeviceUUID")).toString();
    profile.name = root.value(QStringLiteral("Name")).toString();
    profile.version = root.value(QStringLiteral("Version")).toString();

    // A page or folder child lives in <profiles>/<main>/profiles/<child>.
    const QString profilesRoot = nativeClean(Utilities::getProfilesPath());
    const QString path = profile.profilePath;
    const QString parentFolder = nativeClean(QFileInfo(QDir::fromNativeSeparators(path)).path());
    // With the root "/p", "/p/A.sdProfile" has the root as its parent and is a main profile.
    // "/p/A.sdProfile/profiles/B.sdProfile" lies deeper, so it is a child and its parent name is
    // the first part below the root, "A.sdProfile". A folder outside the root is not a child
    // either.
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
    // Null for a file that cannot be read, does not parse or is not a manifest. The empty record
    // returned then is how callers notice the failure.
    const QJsonDocument manifest = readManifestFile(manifestPath);
    if (manifest.isNull())
        return profile;
    // Registers the ids so that getNewActionID cannot hand one of them out again.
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
    // Oldest first, by creation time (else modification time), then by name.
    // Each folder's time is worked out once: every comparison of two local
    // times would look the time zone up again.
    QVector<QPair<qint64, QString>> folders;
    for (const QFileInfo& info : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The suffix test also leaves out the staging folders of an import, which end in
        // ".unpack".
        if (!info.fileName().endsWith(ProfileSuffix) || info.isSymLink())
            continue;
        const QDateTime birth = info.birthTime();
        folders.append({(birth.isValid() ? birth : info.lastModified()).toMSecsSinceEpoch(), info.fileName()});
    }
    std::sort(folders.begin(), folders.end());
    QStringList names;
    for (const auto& folder : qAsConst(folders))
        names.append(folder.second);
    return names;
}

ProfileData TBProfileManager::loadProfile(const QString& folderName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(folderName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return ProfileData();
    // Reads the disk even when the profile is cached, and so refreshes the cached record. A failed
    // read returns an empty record and leaves the cache as it was.
    const ProfileData profile = readProfileFolder(folderName, folder);
    if (profile.isEmpty())
        return ProfileData();
    cacheStore(profile);
    return profile;
}

ProfileData TBProfileManager::getProfileData(const QString& profileName, const QString& profilePath)
{
    QMutexLocker locker(&m_mutex);
    const int index = cacheIndex(profileName, profilePath);
    // A cached record is returned without a look at the disk.
    if (index >= 0)
        return m_profiles.at(index);
    if (!profileName.isEmpty() && !profilePath.isEmpty()) {
        const ProfileData profile = readProfileFolder(profileName, profilePath);
        if (!profile.isEmpty()) {
            cacheStore(profile);
            return profile;
        }
    }
    // Reached when the name or path is empty or the folder has no usable manifest.
    // getProfileDataQuiet does the same lookup without this message.
    qCritical() << "Can not find profile" << profileName << profilePath;
    return ProfileData();
}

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
    // The file is written before the cache is touched, so after a failed write the cache does not
    // hold a state that never reached the disk.
    if (!writeManifestFile(profile.manifestPath, profile.manifest))
        return false;
    collectActionIds(profile.manifest.object());
    ProfileData stored = profile;
    // The derived fields are read from the manifest again. A caller who changes profile.name but
    // not "Name" in the manifest loses that change here.
    fillFromManifest(stored);
    cacheStore(stored);
    return true;
}

ProfileData TBProfileManager::getProfileDataQuiet(const QString& profileName,
                                                  const QString& profilePath)
{
    QMutexLocker locker(&m_mutex);
    const int index = cacheIndex(profileName, profilePath);
    if (index >= 0)
        return m_profiles.at(index);
    const ProfileData profile = readProfileFolder(profileName, profilePath);
    // A failed read is not remembered, so the next call tries the disk again.
    if (!profile.isEmpty())
        cacheStore(profile);
    return profile;
}
