#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A read of the process table under /proc (or under $TB_PROC_ROOT, a fake tree
// of <pid>/exe links and <pid>/comm files). Entries that vanish or cannot be
// read while the table is walked are skipped: processes come and go at any time.
class ProcessTable
{
public:
    static QString procRoot();
    static QList<qint64> processIds();

    // The executable of a process, with the kernel's " (deleted)" mark removed;
    // empty when the link cannot be read (another user's process, a kernel thread).
    static QString executablePath(qint64 pid);
    static QString commandName(qint64 pid);

    // Executable paths of every readable process, in pid order.
    static QStringList executablePaths();

    // The launch-state names of every process: the executable's file name and
    // the command name, each normalised by normalizedName().
    static QSet<QString> launchedNames();

    // How application names are compared: the file name only (Windows or Unix
    // separators), without case, without a trailing ".exe".
    static QString normalizedName(const QString& nameOrPath);
};
