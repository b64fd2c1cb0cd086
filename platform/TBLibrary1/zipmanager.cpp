/*
 * Unpacks archives in two passes and packs folders. runUnpack first lists and checks the entries,
 * then writes them into a staging folder inside the target, and finally moves the staged tree into
 * place with mergeMove. Both passes must meet the entries in the same order, because the second
 * looks each one up by its index. unPackage runs this on a worker thread with its own copy of the
 * settings, unPackageSync in the caller's thread. package writes a temporary file beside the
 * destination and renames it at the end.
 */
#include "zipmanager.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QtConcurrent>
#include <QtDebug>

#include <cstdio>

namespace {

// All that runUnpack needs, held by value so that a worker shares nothing with the ZipManager. The
// zero limits let no entry through, so makeJob has to fill them in.
struct UnpackJob
{
    QString zipFile;
    QString target;
    QByteArray codec;
    QByteArray password;
    bool overwrite = true;
    int maxEntries = 0;
    qint64 maxTotalBytes = 0;
};

// topName is filled only on success, error only on failure.
struct UnpackResult
{
    bool ok = false;
    QString topName;
    QString error;
};

// What the first pass learned about one entry. An empty path stands for an entry such as "./" that
// names the target itself; it keeps its place in the list so that the indexes still match.
struct Entry
{
    QString path; // relative, clean, '/'-separated
    bool isDir = false;
    qint64 size = 0;
    QFile::Permissions permissions;
};

// File-type bits of a Unix mode as stored in the upper half of the external
// attributes.
constexpr quint32 TypeMask = 0170000;
constexpr quint32 TypeDir = 0040000;
constexpr quint32 TypeFile = 0100000;

// The clean relative path of an entry name, or an empty string with `why` set
// when the entry may not be unpacked.
QString cleanEntryPath(QString name, QString* why)
{
    // Backslashes are converted first, so that the checks below have one separator to deal with
    // and "a\..\b" is caught like "a/../b".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.contains(QChar(0))) {
        *why = QStringLiteral("an entry without a usable name");
        return {};
    }
    // The second test catches drive letters: "C:/x" has its colon at index 1.
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':'))) {
        *why = QStringLiteral("the absolute entry \"%1\"").arg(name);
        return {};
    }
    QStringList parts;
    // "a//./b/" becomes "a/b". "./" gives an empty path without setting why, so callers must test
    // why and not the result. Parts are compared whole, so a name such as "a..b" passes.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))  {
            *why = QStringLiteral("the entry \"%1\" that leaves the target").arg(name);
            return {};
        }
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

UnpackResult fail(const QString& text)
{
    qWarning().noquote() << "ZipManager:" << text;
    UnpackResult result;
    result.error = text;
    return result;
}

// The first path (relative to `staged`) that already exists in `target` in a
// way only overwriting could resolve; empty when there is none.
QString firstConflict(const QString& staged, const QString& target, const QString& rel = {})
{
    const QDir dir(staged);
    for (const QFileInfo& src : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                  | QDir::System)) {
        const QString relPath = rel.isEmpty() ? src.fileName() : rel + QLatin1Char('/') + src.fileName();
        const QFileInfo dst(target + QLatin1Char('/') + src.fileName());
        // exists() follows links and is false for a dangling one, so isSymLink is asked as well.
        if (!dst.exists() && !dst.isSymLink())
            continue;
        // Two real folders can be merged, so only their contents can conflict. With pack/a.txt on
        // both sides the result is "pack/a.txt"; a file facing a folder, or a link in the target,
        // is a conflict itself.
        if (src.isDir() && dst.isDir() && !dst.isSymLink()) {
            const QString inner = firstConflict(src.filePath(), dst.filePath(), relPath);
            if (!inner.isEmpty())
                return inner;
            continue;
        }
        return relPath;
    }
    return {};
}

// A link to a folder is removed as a link. Treating it as a folder would delete the contents of
// the folder it points to.
bool removeAny(const QFileInfo& info)
{
    if (info.isDir() && !info.isSymLink())
        return QDir(info.filePath()).removeRecursively();
    return QFile::remove(info.filePath());
}

// Moves the content of `staged` into `target`, merging folders; what is in
// the way is replaced. Links already in the target are replaced, never
// followed, so nothing is written outside it.
bool mergeMove(const QString& staged, const QString& target, QString* error)
{
    const QDir dir(staged);
    for (const QFileInfo& src : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                  | QDir::System)) {
        const QFileInfo dst(target + QLatin1Char('/') + src.fileName());
        if (dst.exists() || dst.isSymLink()) {
            // Only a folder meeting a real folder is merged. In the other cases what is in the
            // target goes first, because QDir::rename does not replace an existing file.
            if (src.isDir() && dst.isDir() && !dst.isSymLink()) {
                if (!mergeMove(src.filePath(), dst.filePath(), error))
                    return false;
                continue;
            }
            if (!removeAny(dst)) {
                *error = QStringLiteral("cannot replace %1").arg(dst.filePath());
                return false;
            }
        }
        // A folder that meets nothing in the target moves whole, with all it holds, so the
        // recursion only goes where both sides have the folder.
        if (!QDir().rename(src.filePath(), dst.filePath())) {
            *error = QStringLiteral("cannot move %1 into place").arg(dst.filePath());
            return false;
        }
    }
    return true;
}

UnpackResult runUnpack(const UnpackJob& job)
{
    if (job.target.isEmpty())
        return fail(QStringLiteral("no target folder for %1").arg(job.zipFile));
    QTextCodec* codec = QTextCodec::codecForName(job.codec.isEmpty() ? QByteArray("UTF-8") : job.codec);
    if (!codec)
        return fail(QStringLiteral("unknown file-name encoding \"%1\"").arg(QString::fromLatin1(job.codec)));

    QuaZip zip(job.zipFile);
    // Set before the first entry is read, because names are decoded with this codec as the entries
    // are listed.
    zip.setFileNameCodec(codec);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("cannot open the archive %1 (error %2)").arg(job.zipFile).arg(zip.getZipError()));

    // First pass: check every entry before anything is written.
    QList<Entry> entries;
    qint64 total = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(QStringLiteral("cannot read the entries of %1").arg(job.zipFile));
        // Tested before the entry is added, so the limit itself is still allowed: with a limit of
        // 2, the third entry is refused.
        if (entries.size() >= job.maxEntries)
            return fail(QStringLiteral("%1 holds more than %2 entries").arg(job.zipFile).arg(job.maxEntries));
        QString why;
        Entry entry;
        entry.path = cleanEntryPath(info.name, &why);
        if (!why.isEmpty())
            return fail(QStringLiteral("%1 holds %2").arg(job.zipFile, why));
        // A mode of 0100755 leaves 0100000, a regular file. 0120777 leaves 0120000, a symbolic
        // link, which is refused. Zero means that no Unix file type was stored, and such an entry
        // is accepted.
        const quint32 type = (info.externalAttr >> 16) & TypeMask;
        if (info.isSymbolicLink() || (type != 0 && type != TypeDir && type != TypeFile))
            return fail(QStringLiteral("%1 holds the link or special file \"%2\"").arg(job.zipFile, info.name));
        // Archives without Unix modes mark a folder only by the separator at the end of its name.
        // info.name is still the raw name here, so both separators are tested.
        entry.isDir = type == TypeDir || info.name.endsWith(QLatin1Char('/'))
                      || info.name.endsWith(QLatin1Char('\\'));
        // The stored size is unsigned; one too large for qint64 turns negative here and is refused
        // below.
        entry.size = entry.isDir ? 0 : qint64(info.uncompressedSize);
        entry.permissions = info.getPermissions();
        total += entry.size;
        if (entry.size < 0 || total > job.maxTotalBytes)
            return fail(QStringLiteral("%1 unpacks to more than %2 bytes").arg(job.zipFile).arg(job.maxTotalBytes));
        entries << entry;
    }
    // goToNextFile returns false at the end of the list as well as on a read error. The error code
    // tells the two apart.
    if (zip.getZipError() != UNZ_OK)
        return fail(QStringLiteral("the archive %1 is damaged (error %2)").arg(job.zipFile).arg(zip.getZipError()));

    // The folder the archive is about: its first top-level entry, passing over
    // the resource-fork folder that archivers on macOS put next to it.
    QString topName;
    // With "__MACOSX/x" followed by "pack/a.txt" the name is "pack". It can also be a file's name,
    // when a file comes first at the top level.
    for (const Entry& e : entries) {
        const QString top = e.path.section(QLatin1Char('/'), 0, 0);
        if (!top.isEmpty() && top != QLatin1String("__MACOSX")) {
            topName = top;
            break;
        }
    }
    if (topName.isEmpty())
        return fail(QStringLiteral("the archive %1 is empty").arg(job.zipFile));

    // A disk filled half-way would leave the user's other programs short too:
    // the whole size must fit before the first byte is written.
    QString existing = QDir::cleanPath(QFileInfo(job.target).absoluteFilePath());
    // The target may not exist yet, so the free space is asked of its nearest existing parent: for
    // /data/new/sub with only /data present, that is /data. The root is its own parent, which ends
    // the loop.
    while (!QFileInfo(existing).isDir() && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const qint64 available = QStorageInfo(existing).bytesAvailable();
    // QStorageInfo gives -1 when it cannot tell the free space; the check is then skipped.
    if (available >= 0 && total > available)
        return fail(QStringLiteral("%1 unpacks to %2 bytes, more than the %3 bytes free in %4")
                        .arg(job.zipFile)
                        .arg(total)
                        .arg(available)
                        .arg(existing));
    if (!QDir().mkpath(job.target))
        return fail(QStringLiteral("cannot create the folder %1").arg(job.target));
    // Must follow mkpath, since canonicalFilePath is empty for a path that does not exist.
    const QString target = QFileInfo(job.target).canonicalFilePath();
    // QTemporaryDir deletes the folder when it goes out of scope, so each return below cleans up
    // by itself. Being inside the target normally keeps the final moves within one filesystem.
    QTemporaryDir staging(target + QStringLiteral("/.tb-unpack-XXXXXX"));
    if (!staging.isValid())
        return fail(QStringLiteral("cannot write into %1").arg(job.target));
    const QString root = staging.path();

    // Second pass, in the same order: write every entry below the staging folder.
    qint64 written = 0;
    int index = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        // The file is read a second time and may have been altered meanwhile; without this test
        // at() would run past the list.
        if (index >= entries.size())
            return fail(QStringLiteral("the archive %1 changed while unpacking").arg(job.zipFile));
        const Entry& entry = entries.at(index);
        if (entry.path.isEmpty())
            continue;
        const QString outPath = root + QLatin1Char('/') + entry.path;
        // A second barrier behind cleanEntryPath. The slash after root matters: without it "/t/ab"
        // would pass as lying inside "/t/a".
        if (!QDir::cleanPath(outPath).startsWith(root + QLatin1Char('/')))
            return fail(QStringLiteral("%1 holds an entry outside the target").arg(job.zipFile));
        if (entry.isDir) {
            if (!QDir().mkpath(outPath))
                return fail(QStringLiteral("cannot create %1 from %2").arg(entry.path, job.zipFile));
            continue;
        }
        // An archive may hold a file without an entry for its folder, or list the folder later.
        if (!QDir().mkpath(QFileInfo(outPath).path()))
            return fail(QStringLiteral("cannot create the folder of %1 from %2").arg(entry.path, job.zipFile));

        QuaZipFile in(&zip);
        const bool opened = job.password.isEmpty() ? in.open(QIODevice::ReadOnly)
                                                   : in.open(QIODevice::ReadOnly, job.password.constData());
        if (!opened)
            return fail(QStringLiteral("cannot read %1 in %2").arg(entry.path, job.zipFile));
        QFile out(outPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write %1").arg(outPath));
        qint64 entryBytes = 0;
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n < 0)
                return fail(QStringLiteral("cannot read %1 in %2").arg(entry.path, job.zipFile));
            if (n == 0)
                break;
            // The stored sizes may lie; the limits hold for what really comes out.
            entryBytes += n;
            written += n;
            // Tested before the write: if an entry claims 100 bytes and the first read yields 101,
            // none of them reach the disk.
            if (entryBytes > entry.size || written > job.maxTotalBytes)
                return fail(QStringLiteral("%1 in %2 is larger than it claims").arg(entry.path, job.zipFile));
            if (out.write(buffer.constData(), n) != n)
                return fail(QStringLiteral("cannot write %1").arg(outPath));
        }
        in.close();
        // The checksum is compared when the entry is closed, so the error code is read only after
        // that. The byte count catches an entry that ended early.
        if (in.getZipError() != UNZ_OK || entryBytes != entry.size)
            return fail(QStringLiteral("%1 in %2 is damaged").arg(entry.path, job.zipFile));
        out.close();
        // The stored permissions are not copied, apart from whether the owner may execute, which
        // is then granted to all. A stored 0700 becomes 0755 and 0400 becomes 0644, so the owner
        // can still change or replace the file later.
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                   | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        if (entry.permissions & QFile::ExeOwner)
            perms |= QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
        out.setPermissions(perms);
    }
    zip.close();

    // Asked for the whole tree before the first move, so that a refusal leaves the target's files
    // as they were.
    if (!job.overwrite) {
        const QString conflict = firstConflict(root, target);
        if (!conflict.isEmpty())
            return fail(QStringLiteral("%1 is already in %2").arg(conflict, job.target));
    }
    QString error;
    if (!mergeMove(root, target, &error))
        return fail(error);

    UnpackResult result;
    result.ok = true;
    result.topName = topName;
    return result;
}

} // namespace

ZipManager::ZipManager(QObject* parent) : QObject(parent) {}

// A running unpack finishes on its worker; its result is dropped with the
// watcher, which is a child of this object.
ZipManager::~ZipManager() = default;

void ZipManager::setLimits(int maxEntries, qint64 maxTotalBytes)
{
    m_maxEntries = maxEntries;
    m_maxTotalBytes = maxTotalBytes;
}

// The limits are copied here, so a later setLimits affects only jobs made after it.
static UnpackJob makeJob(const QString& zipFile, const QString& targetFolder, const TextArgument& codec,
                         const QString& password, bool overwrite, int maxEntries, qint64 maxTotalBytes)
{
    UnpackJob job;
    job.zipFile = zipFile;
    job.target = targetFolder;
    job.codec = codec.text().toLatin1();
    job.password = password.toUtf8();
    job.overwrite = overwrite;
    job.maxEntries = maxEntries;
    job.maxTotalBytes = maxTotalBytes;
    return job;
}

void ZipManager::unPackage(const QString& zipFile, const QString& targetFolder,
                           const TextArgument& codec, const QString& password, bool overwrite)
{
    const UnpackJob job = makeJob(zipFile, targetFolder, codec, password, overwrite, m_maxEntries,
                                  m_maxTotalBytes);
    auto* watcher = new QFutureWatcher<UnpackResult>(this);
    // Connected before setFuture so that the end of a short job is not missed. With this as the
    // context, the lambda does not run once the ZipManager is gone. targetFolder is captured so
    // that the signal carries the caller's own spelling, not the resolved path.
    connect(watcher, &QFutureWatcher<UnpackResult>::finished, this, [this, watcher, targetFolder] {
        const UnpackResult result = watcher->result();
        watcher->deleteLater();
        if (result.ok)
            emit unPackageFinish(targetFolder, result.topName);
        else
            emit unPackageError(result.error);
    });
    // The watcher reports through the event loop, even for a job that is done
    // before setFuture returns.
    watcher->setFuture(QtConcurrent::run([job] { return runUnpack(job); }));
}

bool ZipManager::unPackageSync(const QString& zipFile, const QString& targetFolder,
                               const TextArgument& codec, const QString& password, bool overwrite,
                               QString* topName, QString* error) const
{
    const UnpackResult result = runUnpack(
        makeJob(zipFile, targetFolder, codec, password, overwrite, m_maxEntries, m_maxTotalBytes));
    // Both outputs are written whatever the outcome, so the one that does not apply comes back
    // empty.
    if (topName)
        *topName = result.topName;
    if (error)
        *error = result.error;
    return result.ok;
}

bool ZipManager::package(const QString& folder, const QString& zipFile, QString* error) const
{
    auto failed = [error](const QString& text) {
        qWarning().noquote() << "ZipManager:" << text;
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo source(folder);
    if (!source.isDir())
        return failed(QStringLiteral("%1 is not a folder").arg(folder));
    const QString root = source.canonicalFilePath();
    const QString top = QFileInfo(root).fileName();
    // The filesystem root has no name of its own that could serve as the top entry, so it is
    // refused.
    if (top.isEmpty())
        return failed(QStringLiteral("cannot pack the folder %1").arg(folder));

    const QFileInfo zipInfo(zipFile);
    if (!QDir().mkpath(zipInfo.absolutePath()))
        return failed(QStringLiteral("cannot create the folder of %1").arg(zipFile));
    // Placed beside the destination so that the final rename stays within one filesystem. Until
    // setAutoRemove(false) it is deleted on each failing return.
    QTemporaryFile part(zipInfo.absoluteFilePath() + QStringLiteral(".part-XXXXXX"));
    if (!part.open())
        return failed(QStringLiteral("cannot write %1").arg(zipFile));
    // Only the reserved name is needed from here on; QuaZip opens the file itself by its path.
    part.close();
    const QString partPath = QFileInfo(part.fileName()).absoluteFilePath();

    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // zipFile may lie inside the folder. The unfinished archive and the one it replaces are
        // kept out by comparing paths as text.
        if (path != partPath && path != zipInfo.absoluteFilePath())
            paths << path;
    }
    paths.sort(); // the same folder gives the same archive

    QuaZip zip(partPath);
    // Names are stored as UTF-8 and flagged so, which lets them unpack correctly whatever codec is
    // given then.
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return failed(QStringLiteral("cannot create %1 (error %2)").arg(zipFile).arg(zip.getZipError()));
    const QDir rootDir(root);
    auto addEntry = [&zip](const QString& name, const QString& path, const QFileInfo& info) {
        QuaZipFile out(&zip);
        QuaZipNewInfo newInfo(name, path);
        if (!out.open(QIODevice::WriteOnly, newInfo))
            return false;
        if (!info.isDir()) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return false;
            // An empty chunk before the end means a read error, which would otherwise keep this
            // loop going forever.
            while (!in.atEnd()) {
                const QByteArray chunk = in.read(64 * 1024);
                if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                    return false;
            }
        }
        out.close();
        return out.getZipError() == ZIP_OK;
    };
    if (!addEntry(top + QLatin1Char('/'), root, source))
        return failed(QStringLiteral("cannot write %1").arg(zipFile));
    // Sorting puts a folder ahead of its contents, as "a" comes before "a/b". For the root
    // /data/pack, the file sub/a.txt is stored as "pack/sub/a.txt", and a folder gets a final
    // slash, by which unpacking knows it.
    for (const QString& path : paths) {
        const QFileInfo info(path);
        QString name = top + QLatin1Char('/') + rootDir.relativeFilePath(path);
        if (info.isDir())
            name += QLatin1Char('/');
        if (!addEntry(name, path, info))
            return failed(QStringLiteral("cannot add %1 to %2").arg(path, zipFile));
    }
    zip.close();
    // Closing writes the archive's central directory, so success is known only afterwards.
    if (zip.getZipError() != ZIP_OK)
        return failed(QStringLiteral("cannot finish %1").arg(zipFile));
    // On POSIX systems std::rename replaces an existing file in one step, whereas QFile::rename
    // refuses to.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(zipInfo.absoluteFilePath()).constData())
        != 0)
        return failed(QStringLiteral("cannot replace %1").arg(zipFile));
    part.setAutoRemove(false);
    return true;
}
