#pragma once

// File names and small path helpers shared by the files of TBProfileManager.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace TBProfilePaths {

inline const QString ManifestFileName = QStringLiteral("manifest.json");
inline const QString ProfileSuffix = QStringLiteral(".sdProfile");

inline QString joinPath(const QString& a, const QString& b)
{
    return QDir::toNativeSeparators(QDir::fromNativeSeparators(a) + QLatin1Char('/') + b);
}

inline QString nativeClean(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

// Backups hold a profile's history on this machine, with its old ids: a copy or
// an unpacked package starts without them.
inline void removeBackupsBelow(const QString& folder)
{
    QDirIterator it(folder, {QStringLiteral("manifest.json.bak*")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

}  // namespace TBProfilePaths
