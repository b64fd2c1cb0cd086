#include "tbchildreaper.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One message: what to do and the group, written whole (far below PIPE_BUF,
// so never mixed with another thread's).
struct Message
{
    qint32 watch;  // 1 watch, 0 forget
    qint32 group;
};

std::atomic<int> writeEnd{-1};

constexpr int kMaximumGroups = 4096;

void pause50Milliseconds()
{
    timespec wait{0, 50 * 1000 * 1000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void closeAllBut(int keep)
{
    if (keep > 0 && ::syscall(SYS_close_range, 0U, unsigned(keep - 1), 0U) != 0) {
        for (int fd = 0; fd < keep; ++fd)
            ::close(fd);
    }
    if (::syscall(SYS_close_range, unsigned(keep + 1), ~0U, 0U) != 0) {
        // Without close_range, as far as the limit reaches.
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (long fd = keep + 1; fd < limit && fd < 65536; ++fd)
            ::close(int(fd));
    }
}

// The reaper itself: system calls only, on memory it had before the fork.
[[noreturn]] void runReaper(int readEnd)
{
    ::setsid();
    ::prctl(PR_SET_NAME, "tb-reaper");
    closeAllBut(readEnd);
    static qint32 groups[kMaximumGroups];
    int count = 0;
    Message message{};
    size_t filled = 0;
    for (;;) {
        const ssize_t n = ::read(readEnd, reinterpret_cast<char*>(&message) + filled, sizeof message - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += size_t(n);
        if (filled < sizeof message)
            continue;
        filled = 0;
        if (message.group <= 1)
            continue;
        if (message.watch) {
            if (count < kMaximumGroups)
                groups[count++] = message.group;
        } else {
            for (int i = 0; i < count; ++i) {
                if (groups[i] == message.group) {
                    groups[i] = groups[--count];
                    break;
                }
            }
        }
    }
    // The program is gone: every write end has closed.
    for (int i = 0; i < count; ++i)
        ::kill(-groups[i], SIGTERM);
    for (int round = 0; round < 20; ++round) {
        bool left = false;
        for (int i = 0; i < count && !left; ++i)
            left = ::kill(-groups[i], 0) == 0;
        if (!left)
            ::_exit(0);
        pause50Milliseconds();
    }
    for (int i = 0; i < count; ++i)
        ::kill(-groups[i], SIGKILL);
    ::_exit(0);
}

void tell(qint64 group, bool watch)
{
    const int fd = writeEnd.load();
    if (fd < 0 || group <= 1)
        return;
    const Message message{watch ? 1 : 0, qint32(group)};
    while (::write(fd, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool TBChildReaper::start()
{
    if (writeEnd.load() >= 0)
        return true;
    int fds[2];
    // Neither end is inherited by what the program starts: only the program
    // itself holds the write end, so the pipe ends exactly when it does. The
    // write end never blocks the program.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0)
        runReaper(fds[0]);
    ::close(fds[0]);
    writeEnd.store(fds[1]);
    return true;
}

void TBChildReaper::watchGroup(qint64 group)
{
    tell(group, true);
}

void TBChildReaper::forgetGroup(qint64 group)
{
    tell(group, false);
}
