#include "core/tbfilestamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "filestatus.h"

TBFileStamp TBFileStamp::ofFile(const QString& path)
{
    if (path.startsWith(QLatin1Char(':'))) {
        TBFileStamp stamp;
        const QFileInfo info(path);
        if (info.isFile()) {
            stamp.size = info.size();
            stamp.resource = true;
        }
        return stamp;
    }
    return ofStat(path, false);
}

TBFileStamp TBFileStamp::ofFolder(const QString& path)
{
    return ofStat(path, true);
}

// stat itself: QFileInfo's times go through the local time zone on every call.
TBFileStamp TBFileStamp::ofStat(const QString& path, bool folder)
{
    TBFileStamp stamp;
    const FileStatus status = FileStatus::ofPath(path);
    if (status.kind != (folder ? FileStatus::Kind::Folder : FileStatus::Kind::File))
        return stamp;
    stamp.modified = status.modifiedNs;
    stamp.changed = status.changedNs;
    stamp.inode = status.inode;
    stamp.size = status.size;
    return stamp;
}

bool TBFileStamp::isRecent() const
{
    if (resource)
        return false;
    // A write sets the modification time to the tick it happens in; a tool
    // that sets it back afterwards (a copy keeping times) makes a new inode or
    // a new change time. Generous: some file systems keep times in steps of up
    // to two seconds.
    constexpr qint64 RecentNs = 2500 * qint64(1000000);
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    return now - modified < RecentNs;
}
