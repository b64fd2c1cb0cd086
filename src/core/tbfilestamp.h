#pragma once

#include <QString>
#include <QtGlobal>

// What tells whether a file changed since it was last read: its modification
// and change times (ns), inode and size. Compiled-in resources (":/…") never
// change; their size is all there is to tell. File times are coarse, so a file
// written just now may be written again within the same tick: isRecent says
// when the stamp alone cannot be trusted yet.
class TBFileStamp
{
public:
    // A regular file (or resource); size -1 when there is none.
    static TBFileStamp ofFile(const QString& path);
    // A folder; size -1 when there is none.
    static TBFileStamp ofFolder(const QString& path);

    bool exists() const { return size >= 0; }
    bool isRecent() const;
    bool operator==(const TBFileStamp& other) const
    {
        return modified == other.modified && changed == other.changed && inode == other.inode
               && size == other.size && resource == other.resource;
    }
    bool operator!=(const TBFileStamp& other) const { return !(*this == other); }

    qint64 modified = 0;  // ns since the epoch
    qint64 changed = 0;
    quint64 inode = 0;
    qint64 size = -1;  // -1: no such file
    bool resource = false;

private:
    static TBFileStamp ofStat(const QString& path, bool folder);
};
