#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Process lists, launch state, ending processes, desktop entries and
// start-with-the-system for the program.
class UtilitiesWindows
{
public:
    // The [Desktop Entry] group of a desktop entry file, with its escapes undone.
    struct DesktopEntry
    {
        QString type;
        QString name;
        QString exec;
        QString icon;
        QString workingFolder;
        bool noDisplay = false;
        bool hidden = false;
    };

    // Whether a process of that name runs ("Name.exe", "name" and a full path
    // all match the executable's or the command's file name, without case).
    static bool applicationIsLaunched(QString application);

    // Full executable paths of the running processes that can be read.
    static QStringList getAllProgressInfo();

    // The running processes, other than this one and init, whose executable is
    // program (a canonical path).
    static QList<qint64> processIdsRunning(const QString& program);
    // Asks a process to end; with force it is killed at once.
    static void terminateProcess(qint64 pid, bool force = false);

    // Empty fields when the file cannot be read.
    static DesktopEntry readDesktopEntry(const QString& path);
    // Starts the entry's command, without a shell, in its working folder (the
    // home folder when it names none); false when it has no command or does
    // not start.
    static bool startDesktopEntry(const QString& path);

    // Elevation does not exist here and its callers never reach it: -1.
    static int runApplicationAsAdministrator(QString path, QStringList arguments, bool wait);

    // Registers (or removes) the program's autostart entry; true on success.
    static bool programBootUp(bool enable, bool minimised);
    // The registered start command, "" when none.
    static QString getProgramBootUpInfo();

    // Executable paths of the processes that have a window, in stacking order.
    static QStringList getAllRunningUIProcessInfo();

    // This process and its user. currentProcessId is async-signal-safe.
    static qint64 currentProcessId();
    static quint32 currentUserId();
    // The signal terminateProcess(pid, true) ends a process with, which is
    // also the exit code QProcess reports for a process it ended.
    static int forcedEndSignal();
    // The soft limit of open files; -1 when unlimited or unknown.
    static qint64 openFileLimit();
    // Raises the soft limit of open files to the hard one; false (error set)
    // when the system refuses. Already at the hard limit is success.
    static bool raiseOpenFileLimit(QString* error);

private:
    static QString autostartFilePath();
};
