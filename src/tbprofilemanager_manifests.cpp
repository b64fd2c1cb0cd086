// Manifest files and their two backups. A manifest is only ever replaced whole,
// and a backup is only ever taken of a manifest that parses.
#include "tbprofilemanager.h"

#include <algorithm>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QMutexLocker>

#include "tbprofilemanager_p.h"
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

bool parsesAsObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (Utilities::saveFile(path, bytes, &error))
        return true;
    qWarning().noquote() << "TBProfileManager: cannot write" << path << "-" << error;
    return false;
}

}  // namespace

// ---- Manifest files ------------------------------------------------------------

QJsonDocument TBProfileManager::readManifestFile(const QString& manifestPath)
{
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

void TBProfileManager::rotateBackups(const QString& manifestPath)
{
    const QString newer = manifestPath + QStringLiteral(".bak0");
    const QString older = manifestPath + QStringLiteral(".bak1");
    const QFileInfo newerInfo(newer);
    if (newerInfo.exists()) {
        const qint64 age = newerInfo.lastModified().secsTo(QDateTime::currentDateTime());
        if (age >= 0 && age < BackupIntervalSeconds)
            return;
    }
    bool ok = false;
    const QByteArray current = readBytes(manifestPath, &ok);
    // A broken manifest is never rotated in: it would push out a good backup.
    if (!ok || !parsesAsObject(current))
        return;
    if (newerInfo.exists()) {
        const QByteArray previous = readBytes(newer, &ok);
        // The newer backup is replaced only once it stands in the older one's
        // place: else a failed write would lose it.
        if (ok && parsesAsObject(previous) && !writeAtomically(older, previous))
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

void TBProfileManager::restoreBackup(const QString& profileName)
{
    QMutexLocker locker(&m_mutex);
    const QString folder = profileFolder(profileName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString manifestPath = joinPath(folder, ManifestFileName);
    bool ok = false;
    const QByteArray bytes = readBytes(manifestPath, &ok);
    if (ok && !bytes.trimmed().isEmpty() && parsesAsObject(bytes))
        return;

    // The newest backup that parses wins.
    QList<QFileInfo> backups;
    for (const QString& suffix : {QStringLiteral(".bak0"), QStringLiteral(".bak1")}) {
        const QFileInfo backup(manifestPath + suffix);
        if (backup.isFile())
            backups.append(backup);
    }
    std::sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    for (const QFileInfo& backup : qAsConst(backups)) {
        const QByteArray saved = readBytes(backup.filePath(), &ok);
        if (!ok || !parsesAsObject(saved))
            continue;
        if (writeAtomically(manifestPath, saved)) {
            qWarning() << "TBProfileManager: restored" << manifestPath << "from" << backup.fileName();
            cacheDropBelow(folder);
        }
        return;
    }
    qWarning() << "TBProfileManager: no usable backup for" << manifestPath;
}
