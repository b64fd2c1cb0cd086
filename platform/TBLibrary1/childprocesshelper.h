#pragma once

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
};
