/*
 * Carries termination signals from a handler to ordinary code through a connected socket pair.
 * Opening makes the pair and then installs the handler, which writes to one end while a watcher
 * reads the other; closing takes the handler away first and the descriptors after it. The pair is
 * static because a handler is passed no state of its own.
 */
#include "signalselfpipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int s_pipe[2] = {-1, -1};  // [0] written by the handler, [1] read by the watcher

void onSignal(int sig)
{
    // The interrupted code may be about to look at errno, which write can change.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe drops the signal; there is one pending already.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

}  // namespace

bool SignalSelfPipe::open(QString* error)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(::strerror(errno));
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(s_pipe[1], F_SETFL, ::fcntl(s_pipe[1], F_GETFL) | O_NONBLOCK);
    // Installed last: the handler needs a valid descriptor that cannot block it.
    setHandler(&onSignal);
    return true;
}

void SignalSelfPipe::close()
{
    setHandler(SIG_DFL);
    for (int& fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int SignalSelfPipe::readDescriptor()
{
    return s_pipe[1];
}

qint64 SignalSelfPipe::read(unsigned char* numbers, size_t size)
{
    return qint64(::read(s_pipe[1], numbers, size));
}
