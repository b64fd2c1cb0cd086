#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What a parent needs to give a child process its output pipe and to tie the
// child's life to its own. The calls made in the child (between fork and
// exec) are async-signal-safe.
class ChildProcessHelper
{
public:
    // A pipe whose ends are not inherited by children; false when there is none.
    static bool makePipe(int& readEnd, int& writeEnd);

    // In the child: its stdout and stderr become fd.
    static void redirectOutput(int fd);
    // In the child: the kernel kills it (SIGKILL) when the thread that started
    // it ends. When the parent, parentPid, ended before that took hold, the
    // child ends at once with status 127.
    static void endWithParent(qint64 parentPid);
    // In the child: every descriptor above the standard streams is closed when
    // it execs, so that it holds none of the program's files, sockets and pipes
    // (a child holding the browser's channel keeps a renderer alive). They are
    // marked, not closed: the start's own exec-failure pipe must stay open
    // until the exec.
    static void closeInheritedOnExec();
    // In the child: a process group of its own, whose number is its pid, so
    // that whatever it starts can be ended with it (endGroup).
    static void ownProcessGroup();
    // Sends signal to every process of the group; false when none is left.
    static bool signalGroup(qint64 group, int signal);

    // Starts a program that runs on by itself, in a session of its own, with
    // only the standard streams of the program and no signal blocked or
    // ignored. A program named without a folder is looked up on PATH. An empty
    // environment ("NAME=value" entries) means the program's own. False when
    // it cannot be started (not found, not executable).
    static bool startDetached(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory = QString(),
                              const QStringList& environment = QStringList());
};
