// Profile packages (zip files) in and out, and the default profiles that ship
// in the program folder.
//
// An imported profile always lands in a fresh folder with fresh ActionIDs:
// importing one package twice must give two profiles whose keys do not share a
// plugin context. The archive itself is checked by ZipManager (no absolute,
// "..", link or device entries, capped size and entry count) and unpacked into a
// staging folder first, so a refused package leaves nothing behind.
#include "profiles/tbprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>
#include <QPointer>
#include <QTemporaryDir>

#include "profiles/tbprofilemanager_p.h"
#include "utilities.h"
#include "zipmanager.h"

using namespace TBProfilePaths;

namespace {

const QStringList PackageSuffixes{QStringLiteral("tessaBoardProfile"), QStringLiteral("TBProfile"),
                                  QStringLiteral("tromvaldeckProfile")};
// A profile is a manifest and some key images: far below these.
constexpr int MaxPackageEntries = 10000;
constexpr qint64 MaxPackageBytes = qint64(512) << 20;



bool isPackage(const QFileInfo& info)
{
    return info.isFile() && PackageSuffixes.contains(info.suffix());
}

QString findUnpackedProfile(const QString& staging, const QString& topName)
{
    if (QFileInfo(joinPath(staging, QStringLiteral("manifest.json"))).isFile())
        return staging;
    const QString top = Utilities::safeChild(staging, topName);
    if (!top.isEmpty() && QFileInfo(joinPath(top, QStringLiteral("manifest.json"))).isFile())
        return top;
    const QFileInfoList folders = QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString found;
    for (const QFileInfo& folder : folders) {
        if (QFileInfo(joinPath(folder.filePath(), QStringLiteral("manifest.json"))).isFile()) {
            if (!found.isEmpty())
                return QString();  // two profiles in one package: not ours
            found = folder.filePath();
        }
    }
    return found;
}

}  // namespace

bool TBProfileManager::prepareImport(const QString& packagePath, bool removeSource, PendingImport* job)
{
    QMutexLocker locker(&m_mutex);
    const QString root = Utilities::getProfilesPath();
    job->newName = getNewTBProfileName(QString());
    if (job->newName.isEmpty())
        return false;
    job->zipCopy = joinPath(root, job->newName + QStringLiteral(".zip"));
    job->staging = joinPath(root, QLatin1Char('.') + job->newName + QStringLiteral(".unpack"));
    if (!Utilities::copyFile(packagePath, job->zipCopy, true) || !QDir().mkpath(job->staging)) {
        qWarning() << "TBProfileManager: cannot stage the package" << packagePath;
        abandonImport(*job);
        return false;
    }
    // The store's download is consumed; a file the user chose is left alone.
    if (removeSource && !Utilities::deleteFile(packagePath))
        qWarning() << "TBProfileManager: cannot remove the downloaded package" << packagePath;
    return true;
}

void TBProfileManager::abandonImport(const PendingImport& job)
{
    QMutexLocker locker(&m_mutex);
    const QString root = Utilities::getProfilesPath();
    for (const QString& path : {job.staging, job.zipCopy, joinPath(root, job.newName)}) {
        if (!job.newName.isEmpty() && QFileInfo::exists(path))
            Utilities::deleteInside(root, path);
    }
}

ProfileData TBProfileManager::finishImport(const PendingImport& job, const QString& topName,
                                           const QString& onlyDeviceUUID, bool rememberAsCurrent)
{
    ProfileData profile;
    {
        QMutexLocker locker(&m_mutex);
        const QString root = Utilities::getProfilesPath();
        const QString content = findUnpackedProfile(job.staging, topName);
        const QJsonDocument manifest =
            content.isEmpty() ? QJsonDocument() : readManifestFile(joinPath(content, QStringLiteral("manifest.json")));
        if (manifest.isNull()) {
            qWarning() << "TBProfileManager: the package holds no profile" << job.zipCopy;
            abandonImport(job);
            return ProfileData();
        }
        const QString deviceUUID = manifest.object().value(QStringLiteral("DeviceUUID")).toString();
        if (!onlyDeviceUUID.isEmpty() && deviceUUID != onlyDeviceUUID) {
            abandonImport(job);
            return ProfileData();
        }

        const QString target = joinPath(root, job.newName);
        const QString oldName = content == job.staging ? QString() : QFileInfo(content).fileName();
        QDir().rmdir(target);
        if (!QDir().rename(content, target)) {
            qWarning() << "TBProfileManager: cannot move the unpacked profile to" << target;
            abandonImport(job);
            return ProfileData();
        }
        Utilities::deleteInside(root, job.staging);
        Utilities::deleteInside(root, job.zipCopy);
        removeBackupsBelow(target);
        cacheDropBelow(target);

        // Fresh ids in the profile and in every page and folder child, and the
        // page list pointed at the new folder name.
        const QString pagesFolder = joinPath(target, QStringLiteral("profiles"));
        QStringList manifests;
        QDirIterator it(target, {QStringLiteral("manifest.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            manifests.append(it.next());
        for (const QString& path : qAsConst(manifests)) {
            QJsonDocument doc = readManifestFile(path);
            if (doc.isNull())
                continue;
            QJsonObject object = doc.object();
            QJsonObject actions = object.value(QStringLiteral("Actions")).toObject();
            giveFreshActionIds(actions);
            if (object.contains(QStringLiteral("Actions")))
                object.insert(QStringLiteral("Actions"), actions);
            if (QFileInfo(path).absolutePath() == QFileInfo(target).absoluteFilePath()
                && object.value(QStringLiteral("Pages")).isObject()) {
                QJsonObject pages = object.value(QStringLiteral("Pages")).toObject();
                QJsonArray entries = pages.value(QStringLiteral("Pages")).toArray();
                QStringList selfNames;
                for (int i = 0; i < entries.size(); ++i) {
                    const QString entry = entries.at(i).toString();
                    // The profile's own entry: its old folder name, or a first
                    // entry that names no page folder.
                    if ((!oldName.isEmpty() && entry == oldName)
                        || (i == 0 && !QFileInfo(joinPath(pagesFolder, entry)).isDir())) {
                        selfNames.append(entry);
                        entries[i] = job.newName;
                    }
                }
                if (selfNames.contains(pages.value(QStringLiteral("Current")).toString()))
                    pages.insert(QStringLiteral("Current"), job.newName);
                pages.insert(QStringLiteral("Pages"), entries);
                object.insert(QStringLiteral("Pages"), pages);
            }
            writeManifestFile(path, QJsonDocument(object), false);
        }

        profile = loadProfile(job.newName);
        if (profile.isEmpty()) {
            Utilities::deleteInside(root, target);
            return ProfileData();
        }
        if (rememberAsCurrent) {
            // A model whose remembered profile is gone starts on its default.
            QString name, path;
            Utilities::getDeviceCurrentProfile(profile.deviceUUID, name, path);
            if (name.isEmpty() || path.isEmpty() || !QFileInfo(path).isDir())
                Utilities::setDeviceCurrentProfile(profile.deviceUUID, profile.profileName,
                                                   profile.profilePath);
        }
    }
    insertManifestProfileName(informationFromProfile(profile));
    return profile;
}

bool TBProfileManager::importProfile(const QString& packagePath, bool fromStore)
{
    if (packagePath.isEmpty()) {
        qCritical() << "需要导入的配置文件路径为空";
        return false;
    }
    const QFileInfo info(packagePath);
    if (!isPackage(info)) {
        qWarning() << "TBProfileManager::importProfile: not a profile package" << packagePath;
        return false;
    }
    PendingImport job;
    if (!prepareImport(info.absoluteFilePath(), fromStore, &job))
        return false;

    auto* zip = new ZipManager(this);
    zip->setLimits(MaxPackageEntries, MaxPackageBytes);
    QPointer<ZipManager> guard(zip);
    connect(zip, &ZipManager::unPackageFinish, this, [this, job, guard](QString, QString topName) {
        const ProfileData profile = finishImport(job, topName, QString(), false);
        if (!profile.isEmpty()) {
            qInfo() << "TBProfileManager: imported" << profile.profileName;
            // Only the model shown gets a button for it; the others find it in
            // their list when they are shown.
            if (profile.deviceUUID == Utilities::getCurrentDevice())
                emit sigImportProfile(profile.deviceUUID, informationFromProfile(profile));
        }
        if (guard)
            guard->deleteLater();
    });
    connect(zip, &ZipManager::unPackageError, this, [this, job, guard](QString error) {
        qWarning() << "TBProfileManager: cannot unpack the profile package:" << error;
        abandonImport(job);
        if (guard)
            guard->deleteLater();
    });
    zip->unPackage(job.zipCopy, job.staging, "utf-8", QString(), false);
    return true;
}

bool TBProfileManager::exportProfile(const QString& profilePath, const QString& targetFile)
{
    const QFileInfo folder(profilePath);
    if (!folder.isDir() || targetFile.isEmpty())
        return false;
    QTemporaryDir staging;
    if (!staging.isValid())
        return false;
    const QString copy = joinPath(staging.path(), folder.fileName());
    {
        QMutexLocker locker(&m_mutex);
        if (!Utilities::copyDirectory(folder.absoluteFilePath(), copy, true)) {
            qWarning() << "TBProfileManager::exportProfile: cannot copy" << profilePath;
            return false;
        }
    }
    // Backups are this machine's history, not part of the profile.
    removeBackupsBelow(copy);
    ZipManager zip;
    QString error;
    if (!zip.package(copy, targetFile, &error)) {
        qWarning() << "TBProfileManager::exportProfile:" << error;
        return false;
    }
    return true;
}

// ---- Default profiles ----------------------------------------------------------------

int TBProfileManager::installDefaultSet(const QString& folder, const QString& onlyDeviceUUID)
{
    const QFileInfoList packages = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    int installed = 0;
    for (const QFileInfo& package : packages) {
        if (!isPackage(package))
            continue;
        PendingImport job;
        if (!prepareImport(package.absoluteFilePath(), false, &job))
            continue;
        ZipManager zip;
        zip.setLimits(MaxPackageEntries, MaxPackageBytes);
        QString topName, error;
        if (!zip.unPackageSync(job.zipCopy, job.staging, "utf-8", QString(), false, &topName, &error)) {
            qWarning() << "TBProfileManager: cannot unpack the default profile" << package.filePath()
                       << error;
            abandonImport(job);
            continue;
        }
        if (!finishImport(job, topName, onlyDeviceUUID, true).isEmpty())
            ++installed;
    }
    return installed;
}

namespace {

QString defaultProfilesFolder()
{
    return joinPath(Utilities::getDefaultDataPath(), QStringLiteral("defaultProfiles"));
}

}  // namespace

void TBProfileManager::installDefaultProfiles()
{
    if (!Utilities::isDefaultProfileCopied()) {
        const int count = installDefaultSet(defaultProfilesFolder(), QString());
        qInfo() << "TBProfileManager: installed" << count << "default profiles";
        // The edition's set already holds the W8 models' profiles.
        Utilities::setDefaultProfileCopied(true);
        Utilities::setDefaultW8ProfileCopied(true);
    } else if (!Utilities::isDefaultW8ProfileCopied()) {
        const int count =
            installDefaultSet(joinPath(defaultProfilesFolder(), QStringLiteral("W8")), QString());
        qInfo() << "TBProfileManager: installed" << count << "default profiles of the W8 models";
        Utilities::setDefaultW8ProfileCopied(true);
    }
}

void TBProfileManager::reinstallDefaultProfiles()
{
    if (!Utilities::isResetCurrentData())
        return;
    // The reset removed the profiles of the device type shown; only that type's
    // defaults come back, the other models' profiles are still there.
    const QString device = Utilities::getCurrentDevice();
    int count = installDefaultSet(defaultProfilesFolder(), device);
    if (count == 0)
        count = installDefaultSet(joinPath(defaultProfilesFolder(), QStringLiteral("W8")), device);
    qInfo() << "TBProfileManager: reinstalled" << count << "default profiles for" << device;
    // Cleared whatever came of it: left set, every start would delete the listed
    // folders and install the defaults again.
    Utilities::clearResetCurrentData();
}
