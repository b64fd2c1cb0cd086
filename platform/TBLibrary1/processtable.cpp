/*
 * Reads process ids, executable links and command names from a /proc-like tree, anew on each call
 * and without a cache. processIds() lists the ids, then the per-process readers are tried on each
 * one; a process that has ended meanwhile gives an empty string, which the collecting methods
 * skip.
 */
#include "processtable.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

QString ProcessTable::procRoot()
{
    const QString root = qEnvironmentVariable("TB_PROC_ROOT");
    return root.isEmpty() ? QStringLiteral("/proc") : root;
}

QList<qint64> ProcessTable::processIds()
{
    QList<qint64> pids;
    const QStringList entries = QDir(procRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Drops entries that are not process ids, such as "self" and "sys", which do not parse as
        // numbers.
        if (ok && pid > 0)
            pids.append(pid);
    }
    // The directory listing is sorted by name, which puts "10" before "9".
    std::sort(pids.begin(), pids.end());
    return pids;
}

QString ProcessTable::executablePath(qint64 pid)
{
    const QByteArray link = QFile::encodeName(procRoot() + QLatin1Char('/') + QString::number(pid)
                                              + QStringLiteral("/exe"));
    char buffer[PATH_MAX + 1];
    // readlink() adds no terminating zero, so the length comes from n.
    const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
    if (n <= 0)
        return {};
    QString path = QFile::decodeName(QByteArray(buffer, int(n)));
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

QString ProcessTable::commandName(qint64 pid)
{
    QFile file(procRoot() + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/comm"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QStringList ProcessTable::executablePaths()
{
    QStringList paths;
    const QList<qint64> pids = processIds();
    for (qint64 pid : pids) {
        const QString path = executablePath(pid);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QSet<QString> ProcessTable::launchedNames()
{
    QSet<QString> names;
    const QList<qint64> pids = processIds();
    for (qint64 pid : pids) {
        const QString exe = executablePath(pid);
        if (!exe.isEmpty())
            names.insert(normalizedName(exe));
        // The kernel cuts the command name to 15 characters, but it stays readable where the
        // executable link is not, so both names are collected.
        const QString comm = commandName(pid);
        if (!comm.isEmpty())
            names.insert(normalizedName(comm));
    }
    names.remove(QString());
    return names;
}

QString ProcessTable::normalizedName(const QString& nameOrPath)
{
    // "C:\Apps\Tool.EXE" becomes "Tool.EXE", then "tool.exe", then "tool". Lower-casing comes
    // first so that one suffix test covers every spelling.
    QString name = nameOrPath.trimmed();
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    name = name.toLower();
    if (name.endsWith(QStringLiteral(".exe")))
        name.chop(4);
    return name;
}
