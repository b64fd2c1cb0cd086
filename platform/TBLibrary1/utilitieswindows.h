#pragma once

#include <QString>
#include <QStringList>

// Process lists, launch state and start-with-the-system for the program.
class UtilitiesWindows
{
public:
    // Whether a process of that name runs ("Name.exe", "name" and a full path
    // all match the executable's or the command's file name, without case).
    static bool applicationIsLaunched(QString application);

    // Full executable paths of the running processes that can be read.
    static QStringList getAllProgressInfo();

    // Elevation does not exist here and its callers never reach it: -1.
    static int runApplicationAsAdministrator(QString path, QStringList arguments, bool wait);

    // Registers (or removes) the program's autostart entry; true on success.
    static bool programBootUp(bool enable, bool minimised);
    // The registered start command, "" when none.
    static QString getProgramBootUpInfo();

    // Executable paths of the processes that have a window, in stacking order.
    static QStringList getAllRunningUIProcessInfo();

private:
    static QString autostartFilePath();
};
