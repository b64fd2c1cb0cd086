// Saving, copying and deleting. Deletion is the dangerous half: a path built from a
// stored name ("../..") or an empty one (QDir("") is the working folder) must
// never reach outside what the program owns, so every removal is checked first.
#include "utilities.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUrl>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtDebug>

#include <cstdio>

namespace {

// Where a path really is, without following a link at its end: the nearest
// existing folder resolved through links, with the rest appended. "" for a
// relative path.
QString resolvedLocation(const QString& path)
{
    // The cleaning is textual and comes before any look at the disk: "/data/x/../y" becomes
    // "/data/y" whether or not x is a link.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (clean.isEmpty() || QDir::isRelativePath(clean))
        return QString();
    QString existing = clean;
    QStringList rest;
    for (;;) {
        const QFileInfo info(existing);
        // Only the last component is kept as a link. Once rest holds something, a link met on the
        // way up counts as an existing folder and is resolved below.
        if (info.isSymLink() && rest.isEmpty()) {
            // The link itself is what a removal touches: resolve only its folder.
            rest.prepend(info.fileName());
            existing = info.path();
            continue;
        }
        if (info.exists())
            break;
        // The path of a root is that root again, so without this stop the climb would never end.
        if (info.isRoot() || existing == QLatin1String("/"))
            break;
        rest.prepend(info.fileName());
        existing = info.path();
    }
    // Example: with "/data/link" pointing to "/mnt/x" and nothing yet in there,
    // "/data/link/new/a.txt" stops at the link with rest "new", "a.txt" and gives
    // "/mnt/x/new/a.txt".
    QString base = QFileInfo(existing).canonicalFilePath();
    if (base.isEmpty())
        base = existing;
    for (const QString& part : qAsConst(rest))
        base = (base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/')) + part;
    return base;
}

// A plain text comparison, so both arguments must have been resolved the same way first. The added
// slash keeps "/data-old" from counting as inside "/data", and a folder is not inside itself.
bool isInside(const QString& location, const QString& root)
{
    if (location.isEmpty() || root.isEmpty())
        return false;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return location.startsWith(prefix);
}

// The folders no removal may touch: "/", the home folder, and every folder on
// the way down to the data root (the data root itself may go: the full reset).
bool isProtectedLocation(const QString& location)
{
    // An empty location means the path could not be placed, as with a relative one, and is refused
    // like a root.
    if (location.isEmpty() || QFileInfo(location).isRoot() || location == QLatin1String("/"))
        return true;
    if (location == resolvedLocation(QDir::homePath()))
        return true;
    // The data root is taken both resolved and as written, so that when it is reached through a
    // link the folders above either spelling are protected.
    const QStringList roots{resolvedLocation(Utilities::getAppDataPath()),
                            QDir::cleanPath(QDir::fromNativeSeparators(Utilities::getAppDataPath()))};
    for (const QString& root : roots) {
        // The arguments are turned round on purpose: the question is whether the data root lies
        // below the location. With the root at "/home/u/app/data", "/home/u/app" is protected, but
        // "/home/u/app/data" and what it holds are not.
        if (isInside(root, location))
            return true;
    }
    return false;
}

// Why path may not be taken out of root, or nullptr: root is the data root or
// inside it, and path lies strictly inside root once links are resolved.
const char* outsideOwnFolder(const QString& root, const QString& path)
{
    const QString rootLocation = resolvedLocation(root);
    const QString dataRoot = resolvedLocation(Utilities::getAppDataPath());
    // An unresolvable data root ends here too, since nothing is inside an empty location.
    if (rootLocation.isEmpty() || (rootLocation != dataRoot && !isInside(rootLocation, dataRoot)))
        return "(the folder is not inside the data root)";
    if (!isInside(resolvedLocation(path), rootLocation))
        return "(outside its folder)";
    return nullptr;
}

bool refuseRemoval(const QString& path, const char* reason)
{
    // The result is always false, so that a caller can log and refuse in one return statement.
    qWarning() << "refusing to delete" << path << reason;
    return false;
}

void makeOwnerWritable(const QString& path)
{
    // The bits are added to those already set. A folder needs the execute bit to be entered, not
    // just read and write.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner
                                    | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Removes a file, a link or a folder tree without following links. Folders
// that cannot be listed or changed are made accessible to their owner first.
bool removeTree(const QString& path)
{
    const QFileInfo info(path);
    // The link test must come first: isDir() follows links, so a link to a folder would otherwise
    // be walked and its target emptied. It also catches a dangling link, for which exists() is
    // false.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (QFile::remove(path))
            return true;
        makeOwnerWritable(path);
        return QFile::remove(path);
    }
    // Something already gone counts as removed, so a repeated removal succeeds.
    if (!info.exists())
        return true;
    if (!info.isWritable() || !info.isExecutable() || !info.isReadable())
        makeOwnerWritable(path);
    bool ok = true;
    const QDir dir(path);
    // Hidden and system entries, dangling links among them, have to be listed as well, or the
    // folder would not be empty when rmdir() is reached.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The recursive call stands before "&& ok" so that one failure does not stop the remaining
    // entries from being removed.
    for (const QFileInfo& entry : entries)
        ok = removeTree(entry.filePath()) && ok;
    // rmdir() takes only an empty folder, so a folder with an entry that could not be removed
    // stays as well.
    return QDir().rmdir(path) && ok;
}

bool checkedRemoval(const QString& path)
{
    if (path.isEmpty())
        return refuseRemoval(path, "(empty path)");
    if (QDir::isRelativePath(QDir::fromNativeSeparators(path)))
        return refuseRemoval(path, "(relative path)");
    if (isProtectedLocation(resolvedLocation(path)))
        return refuseRemoval(path, "(a root, the home folder or a folder holding the data)");
    return true;
}

QList<qlonglong> versionParts(const QString& version)
{
    QList<qlonglong> parts;
    const QStringList texts = version.trimmed().split(QLatin1Char('.'));
    // A part that is not a whole number counts as 0: "1.2b" gives 1 and 0.
    for (const QString& text : texts)
        parts << text.trimmed().toLongLong();
    return parts;
}

} // namespace

bool Utilities::saveFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed save
    // leaves the earlier contents as they were.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        // Setting this variable makes saves fail as on a full disk for paths that contain its
        // value. The test for empty is needed because every path contains the empty string.
        const QString failing = qEnvironmentVariable("TB_FAIL_WRITES");
        const bool full = !failing.isEmpty() && QDir::fromNativeSeparators(path).contains(failing);
        if (full || file.write(bytes) != bytes.size()) {
            reason = full ? QStringLiteral("No space left on device") : file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            reason = file.errorString();
        }
    }
    // Also written on success, when it clears whatever the caller's string held.
    if (error)
        *error = reason;
    return reason.isEmpty();
}

bool Utilities::copyFile(const QString& from, const QString& to, bool overwrite)
{
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (source.isEmpty() || target.isEmpty())
        return false;
    if (resolvedLocation(source) == resolvedLocation(target))
        return true;
    if (!QFileInfo(source).isFile())
        return false;
    // exists() follows links, so a dangling link at the target needs its own test. It is treated
    // like an existing file and replaced only with overwrite.
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists() && !targetInfo.isSymLink())
        return QFile::copy(source, target);
    if (!overwrite)
        return false;

    // Replace the old target only once the new copy is complete, so a failed
    // copy never leaves the caller with neither file.
    QString partial;
    // The partial copy lies beside the target, so the rename stays within one folder and need not
    // move data between file systems.
    do {
        partial = target + QStringLiteral(".part-")
                  + QString::number(QRandomGenerator::global()->generate(), 16);
    } while (QFileInfo::exists(partial));
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        return false;
    }
    // QFile::rename() refuses a target that exists, whereas the POSIX rename replaces it in one
    // step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool Utilities::copyDirectory(const QString& from, const QString& to, bool overwrite)
{
    const QFileInfo source(from);
    if (!source.isDir()) {
        qWarning() << "cannot copy a missing folder" << from;
        return false;
    }
    const QString sourceLocation = resolvedLocation(from);
    const QString targetLocation = resolvedLocation(to);
    if (sourceLocation == targetLocation)
        return true;
    // Otherwise the walk could meet the folder it is filling and copy its own output. Resolved
    // locations are compared so that a link cannot hide the nesting.
    if (isInside(targetLocation, sourceLocation)) {
        qWarning() << "cannot copy a folder into itself" << from << to;
        return false;
    }
    if (!QDir().mkpath(to)) {
        qWarning() << "cannot create the folder" << to;
        return false;
    }
    bool ok = true;
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir::toNativeSeparators(to + QLatin1Char('/') + entry.fileName());
        if (entry.isDir()) {
            // A linked folder is left out with a warning but does not make the copy fail.
            // Following it could lead outside the source or round in a circle.
            if (entry.isSymLink()) {
                qWarning() << "not following the linked folder" << entry.filePath();
                continue;
            }
            // As in removeTree(), the call comes first so that the other entries are still copied
            // after a failure. Without overwrite, a file already present in the target makes the
            // result false.
            ok = copyDirectory(entry.filePath(), target, overwrite) && ok;
        } else if (!copyFile(entry.filePath(), target, overwrite)) {
            qWarning() << "cannot copy" << entry.filePath() << "to" << target;
            ok = false;
        }
    }
    return ok;
}

// Removes the folder itself along with its contents, so a caller that wants it empty has to create
// it again. Failures are only logged.
void Utilities::clearDirectory(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!checkedRemoval(path))
        return;
    if (!removeTree(path))
        qWarning() << "could not remove everything in" << path;
}

// True also when there was nothing at the path, as removeTree() counts that as done.
bool Utilities::deletePath(const QString& path)
{
    if (!checkedRemoval(path))
        return false;
    return removeTree(path);
}

// Unlike deletePath(), this gives false for a missing file, and for a folder.
bool Utilities::deleteFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    return QFile::remove(path);
}

QString Utilities::safeChild(const QString& root, const QString& name)
{
    if (root.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name) {
        // Both separators are refused on every platform, because fromNativeSeparators() converts a
        // backslash only on Windows.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return QString();
    }
    const QString rootLocation = resolvedLocation(root);
    if (rootLocation.isEmpty())
        return QString();
    // Built from the root as the caller wrote it, so the result keeps that spelling; the resolved
    // root serves only for the check below.
    const QString child = QDir::cleanPath(QDir::fromNativeSeparators(root)) + QLatin1Char('/') + name;
    const QFileInfo info(child);
    // A name not yet taken passes, so the result can be used to create a file. A dangling link has
    // no canonical path and is therefore refused.
    if (info.exists() || info.isSymLink()) {
        // A link may point anywhere: it passes only when its target stays inside.
        const QString target = info.canonicalFilePath();
        if (!isInside(target, rootLocation))
            return QString();
    }
    return QDir::toNativeSeparators(child);
}

QString Utilities::canonicalFileInside(const QString& root, const QString& path)
{
    // Unlike resolvedLocation(), a canonical path exists only for what is on the disk, so a
    // missing root or file gives an empty result.
    const QString rootLocation = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
    if (rootLocation.isEmpty() || path.isEmpty())
        return QString();
    // A relative path is taken from the root and an absolute one stays as it is; either must end
    // up inside the root after links are followed.
    const QFileInfo info(QDir(rootLocation).absoluteFilePath(QDir::fromNativeSeparators(path)));
    const QString location = info.canonicalFilePath();
    if (!info.isFile() || !isInside(location, rootLocation))
        return QString();
    return location;
}

bool Utilities::deleteInside(const QString& root, const QString& path)
{
    // Two checks apply: this one ties the path to its folder, then deletePath() tests it against
    // the protected locations.
    if (const char* reason = outsideOwnFolder(root, path))
        return refuseRemoval(path, reason);
    return deletePath(path);
}

bool Utilities::moveToQuarantine(const QString& root, const QString& path, QString* entry)
{
    // Cleared first, so that true with an empty entry tells the caller there was nothing to move.
    if (entry)
        entry->clear();
    if (const char* reason = outsideOwnFolder(root, path)) {
        qWarning() << "refusing to move" << path << "to the quarantine" << reason;
        return false;
    }
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    const QString quarantine = getQuarantinePath();
    const QString base = QDir::fromNativeSeparators(quarantine) + QLatin1Char('/')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                         + QLatin1Char('-') + QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    QString target = base;
    // Names already taken are passed over: after base come base-2, base-3 and so on.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    target = QDir::toNativeSeparators(target);
    // A rename inside the data root: the entry moves whole or not at all.
    if (!QDir().mkpath(quarantine) || !QDir().rename(path, target)) {
        qWarning() << "cannot move" << path << "to the quarantine" << target;
        return false;
    }
    if (entry)
        *entry = target;
    return true;
}

QJsonObject Utilities::readJsonFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Invalid JSON, or a top level that is not an object, gives an empty object, the same as a
    // file that cannot be opened.
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString Utilities::readJsonFileValue(const QString& file, const QString& key)
{
    // Only a string value comes through: a number or a missing key gives an empty string.
    return readJsonFile(file).value(key).toString();
}

QString Utilities::readJsonFileSubValue(const QString& file, const QString& objectKey,
                                        const QString& key)
{
    return readJsonFile(file).value(objectKey).toObject().value(key).toString();
}

// True only when other is the newer version. Parts are compared as numbers, so "1.9" against
// "1.10" is true, since 10 > 9.
bool Utilities::compareVersion(const QString& current, const QString& other)
{
    if (current.trimmed().isEmpty() || other.trimmed().isEmpty())
        return false;
    const QList<qlonglong> a = versionParts(current);
    const QList<qlonglong> b = versionParts(other);
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        // Missing parts count as 0, which makes "1.2" and "1.2.0" equal and the result false.
        const qlonglong x = a.value(i, 0);
        const qlonglong y = b.value(i, 0);
        if (x != y)
            return y > x;
    }
    return false;
}

QString Utilities::localFileOfDrag(const QMimeData* data)
{
    // The first local file wins; further files in the same drag are ignored.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    const QString text = data->text();
    if (text.startsWith(QLatin1String("file:///")))
        return QUrl(text.trimmed()).toLocalFile();
    return QString();
}
