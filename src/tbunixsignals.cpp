/*
 * Turns termination signals into Qt signals, so that the program can react to them in ordinary
 * code. The handler does no more than write the signal's number into a socket pair; a notifier on
 * the other end wakes the event loop, and onReadable() emits sigUnixSignal for each byte. The
 * handlers are installed last and taken away first, so they never meet a closed descriptor.
 */
#include "tbunixsignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int s_pipe[2] = {-1, -1};  // [0] written by the handler, [1] read by the notifier
TBUnixSignals* s_instance = nullptr;

void onSignal(int sig)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    // The numbers of the handled signals fit in a byte: SIGTERM, for example, travels as 15.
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
    // SA_RESTART lets many interrupted system calls resume by themselves instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

}  // namespace

TBUnixSignals* TBUnixSignals::instance()
{
    if (!s_instance)
        s_instance = new TBUnixSignals;
    return s_instance;
}

void TBUnixSignals::release()
{
    delete s_instance;
    s_instance = nullptr;
}

TBUnixSignals::TBUnixSignals()
{
    // Without the pair no handler is installed, so the signals keep the effect they had before.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        qWarning().noquote() << "TBUnixSignals: no signal pipe:" << ::strerror(errno);
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(s_pipe[1], F_SETFL, ::fcntl(s_pipe[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    setHandler(&onSignal);
}

TBUnixSignals::~TBUnixSignals()
{
    // The default action must be back before the descriptors close, else a late signal would write
    // to a closed or reused one.
    setHandler(SIG_DFL);
    delete m_notifier;
    for (int& fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TBUnixSignals::onReadable()
{
    unsigned char bytes[16];
    ssize_t n;
    // Reads until nothing is left: 20 waiting bytes arrive as 16 and then 4, and the next read
    // returns -1 because the socket does not block.
    while ((n = ::read(s_pipe[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit sigUnixSignal(bytes[i]);
    }
}
