/*
 * Reads a file's kind, times, size and identity with stat or fstat, both going through one
 * conversion, and sets owner-only access modes. When the system call fails, the result is a
 * default FileStatus, whose kind is None.
 */
#include "filestatus.h"

#include <QFile>

#include <sys/stat.h>

namespace {

FileStatus fromStat(const struct stat& st)
{
    FileStatus status;
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        status.kind = FileStatus::Kind::File;
        break;
    case S_IFDIR:
        status.kind = FileStatus::Kind::Folder;
        break;
    default:
        status.kind = FileStatus::Kind::Other;
        break;
    }
    // Seconds are widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
    status.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    status.device = quint64(st.st_dev);
    status.inode = quint64(st.st_ino);
    status.size = qint64(st.st_size);
    return status;
}

}  // namespace

FileStatus FileStatus::ofPath(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

FileStatus FileStatus::ofHandle(int handle)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return {};
    return fromStat(st);
}

bool FileStatus::isSameFile(const FileStatus& other) const
{
    // Two failed lookups both hold device 0 and inode 0 and would pass for one file without the
    // kind checks.
    return kind != Kind::None && other.kind != Kind::None && inode == other.inode && device == other.device;
}

bool FileStatus::makeFolderOwnerOnly(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

bool FileStatus::makeFileOwnerOnly(int handle)
{
    return ::fchmod(handle, S_IRUSR | S_IWUSR) == 0;
}
