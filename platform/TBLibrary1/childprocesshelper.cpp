#include "childprocesshelper.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

bool ChildProcessHelper::makePipe(int& readEnd, int& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void ChildProcessHelper::redirectOutput(int fd)
{
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
}

void ChildProcessHelper::endWithParent(qint64 parentPid)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the line above: then nobody would.
    if (qint64(::getppid()) != parentPid)
        ::_exit(127);
}
