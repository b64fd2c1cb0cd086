#pragma once

#include <QString>
#include <QtGlobal>

// What the kernel records of a file, read straight from stat: QFileInfo's
// times go through the local time zone on every call and it tells neither the
// device nor the change time. Also the owner-only access modes the program
// gives the files that name the user's data.
class FileStatus
{
public:
    enum class Kind { None, File, Folder, Other };

    // A link is followed. Kind::None when there is no such file or it cannot
    // be read.
    static FileStatus ofPath(const QString& path);
    // The file an open descriptor refers to, wherever it lives now. No
    // allocation: it serves threads that may still run while the program exits.
    static FileStatus ofHandle(int handle);

    // Both exist and are one file (device and inode).
    bool isSameFile(const FileStatus& other) const;

    // rwx------ for a folder by path, rw------- for an open file; false when
    // the system refuses.
    static bool makeFolderOwnerOnly(const QString& path);
    static bool makeFileOwnerOnly(int handle);

    Kind kind = Kind::None;
    qint64 modifiedNs = 0;  // since the epoch
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
};
