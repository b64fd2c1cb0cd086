// Manifest files and their two backups. A manifest is only ever replaced whole,
// and a backup is only ever taken of a manifest that is one.
#include "profiles/tbprofilemanager.h"

#include <algorithm>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QMutexLocker>

#include "profiles/tbprofilemanager_p.h"
#include "utilities.h"

using namespace TBProfilePaths;

namespace {

// A backup is taken when the newest one is older than this, so a burst of saves
// (every key edit saves) keeps one good state from before the burst.
constexpr qint64 BackupIntervalSeconds = 600;

QByteArray readBytes(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

// A manifest is an object holding at least one of the keys the store reads, each
// of the type it is read as. Anything else that parses (an array, a stray object,
// "Actions" as a list) is as broken as a cut file: the store would make an empty
// profile of it.
QJsonDocument parseManifest(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonDocument();
    static const QList<QPair<QString, QJsonValue::Type>> readKeys{
        {QStringLiteral("Actions"), QJsonValue::Object},
        {QStringLiteral("Pages"), QJsonValue::Object},
        {QStringLiteral("DeviceUUID"), QJsonValue::String},
        {QStringLiteral("Name"), QJsonValue::String}};
    const QJsonObject root = doc.object();
    bool known = false;
    for (const auto& key : readKeys) {
        if (!root.contains(key.first))
            continue;
        if (root.value(key.first).type() != key.second)
            return QJsonDocument();
        known = true;
    }
    return known ? doc : QJsonDocument();
}

bool isManifest(const QByteArray& bytes)
{
    return !parseManifest(bytes).isNull();
}

// Beside every manifest, the newer backup first.
const QStringList BackupSuffixes{QStringLiteral(".bak0"), QStringLiteral(".bak1")};

// The backups beside a manifest, the newest first; on equal times the newer
// by name.
QList<QFileInfo> backupsNewestFirst(const QString& manifestPath)
{
    QList<QFileInfo> backups;
    for (const QString& suffix : BackupSuffixes) {
        const QFileInfo backup(manifestPath + suffix);
        if (backup.isFile())
            backups.append(backup);
    }
    std::stable_sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    return backups;
}

// The newest backup of a manifest that is a manifest, and its file name; a null
// array when there is none.
QByteArray newestGoodBackup(const QString& manifestPath, QString* backupName)
{
    const QList<QFileInfo> backups = backupsNewestFirst(manifestPath);
    for (const QFileInfo& backup : qAsConst(backups)) {
        bool ok = false;
        const QByteArray saved = readBytes(backup.filePath(), &ok);
        if (ok && isManifest(saved)) {
            *backupName = backup.fileName();
            return saved;
        }
    }
    return QByteArray();
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (Utilities::saveFile(path, bytes, &error))
        return true;
    qWarning().noquote() << "TBProfileManager: cannot write" << path << "-" << error;
    return false;
}

// The newest good backup in place of a manifest that is not one; true when done.
bool restoreManifest(const QString& manifestPath)
{
    if (isManifest(readBytes(manifestPath)))
        return false;
    QString backupName;
    const QByteArray saved = newestGoodBackup(manifestPath, &backupName);
    if (saved.isNull()) {
        qWarning() << "TBProfileManager: no usable backup for" << manifestPath;
        return false;
    }
    if (!writeAtomically(manifestPath, saved)) {
        qWarning() << "TBProfileManager: cannot restore" << manifestPath << "from" << backupName;
        return false;
    }
    qWarning() << "TBProfileManager: restored" << manifestPath << "from" << backupName;
    return true;
}

}  // namespace

// ---- Manifest files ------------------------------------------------------------

QJsonDocument TBProfileManager::readManifestFile(const QString& manifestPath)
{
    return parseManifest(readBytes(manifestPath));
}

void TBProfileManager::rotateBackups(const QString& manifestPath)
{
    const QString newer = manifestPath + BackupSuffixes.at(0);
    const QString older = manifestPath + BackupSuffixes.at(1);
    const QFileInfo newerInfo(newer);
    if (newerInfo.exists()) {
        const qint64 age = newerInfo.lastModified().secsTo(QDateTime::currentDateTime());
        if (age >= 0 && age < BackupIntervalSeconds)
            return;
    }
    bool ok = false;
    const QByteArray current = readBytes(manifestPath, &ok);
    // A broken manifest is never rotated in: it would push out a good backup.
    if (!ok || !isManifest(current))
        return;
    if (newerInfo.exists()) {
        const QByteArray previous = readBytes(newer, &ok);
        // The newer backup is replaced only once it stands in the older one's
        // place: else a failed write would lose it.
        if (ok && isManifest(previous) && !writeAtomically(older, previous))
            return;
    }
    writeAtomically(newer, current);
}

bool TBProfileManager::writeManifestFile(const QString& manifestPath, const QJsonDocument& manifest,
                                         bool withBackup)
{
    const QFileInfo info(manifestPath);
    if (!QDir().mkpath(info.absolutePath())) {
        qCritical() << "无法创建文件夹：" << info.absolutePath();
        return false;
    }
    if (withBackup)
        rotateBackups(manifestPath);
    return writeAtomically(manifestPath, manifest.toJson(QJsonDocument::Indented));
}

// ---- Backups -------------------------------------------------------------------

void TBProfileManager::restoreBackup(const QString& profileName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(profileName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Pages and folder children are profile folders of their own below
    // <profile>/profiles, each with its manifest and backups.
    QStringList manifests{joinPath(folder, ManifestFileName)};
    QDirIterator it(joinPath(folder, QStringLiteral("profiles")), {QLatin1Char('*') + ProfileSuffix},
                    QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString child = it.next();
        if (!it.fileInfo().isSymLink())
            manifests.append(joinPath(child, ManifestFileName));
    }
    bool restored = false;
    for (const QString& manifestPath : qAsConst(manifests))
        restored = restoreManifest(manifestPath) || restored;
    if (restored)
        cacheDropBelow(folder);
}

QString TBProfileManager::quarantineProfile(const QString& profileName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(profileName);
    if (folder.isEmpty()) {
        qWarning() << "TBProfileManager: not a profile folder name" << profileName;
        return QString();
    }
    const QString manifestPath = joinPath(folder, ManifestFileName);
    QString backupName;
    const QByteArray backup = newestGoodBackup(manifestPath, &backupName);
    QString entry;
    if (!Utilities::moveToQuarantine(Utilities::getProfilesPath(), folder, &entry) || entry.isEmpty())
        return QString();
    cacheDropBelow(folder);
    qWarning() << "TBProfileManager: the profile" << profileName << "was moved to" << entry;
    if (backup.isNull())
        return entry;
    // The copy goes back with only the backups older than the one used: should
    // that backup be what breaks the load, the next quarantine takes the one
    // before it, and a profile whose every load crashes runs out of backups and
    // stays in the quarantine instead of coming back without end.
    if (!Utilities::copyDirectory(entry, folder, false))
        qWarning() << "TBProfileManager: not every file of" << entry << "was copied back";
    bool older = false;
    for (const QFileInfo& kept : backupsNewestFirst(joinPath(entry, ManifestFileName))) {
        if (!older)
            QFile::remove(joinPath(folder, kept.fileName()));
        older = older || kept.fileName() == backupName;
    }
    if (writeAtomically(manifestPath, backup))
        qWarning() << "TBProfileManager: restored" << folder << "from" << backupName << "of" << entry;
    else
        qWarning() << "TBProfileManager: cannot restore" << folder << "from" << entry;
    return entry;
}
