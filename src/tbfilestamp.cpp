#include "tbfilestamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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
    return ofStat(path, S_IFREG);
}

TBFileStamp TBFileStamp::ofFolder(const QString& path)
{
    return ofStat(path, S_IFDIR);
}

// stat itself: QFileInfo's times go through the local time zone on every call.
TBFileStamp TBFileStamp::ofStat(const QString& path, unsigned int fileType)
{
    TBFileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & S_IFMT) != fileType)
        return stamp;
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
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
