/*
 * Prepares and launches child processes with direct Linux calls, on both sides of a fork. The
 * parent makes a pipe beforehand and can later signal a whole process group by its number. The
 * child, before its exec, redirects its output, marks descriptors and ties its life to the parent,
 * without allocating memory. A detached start takes another way: posix_spawn gets its folder,
 * descriptor and signal settings as prepared lists, and a waiting thread collects the exit status.
 */
#include "childprocesshelper.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

extern char** environ;

namespace {

// Kernels before 5.11 know no CLOSE_RANGE_CLOEXEC: the open descriptors are
// read from /proc/self/fd instead, with raw system calls only (no allocation
// between fork and exec).
void markOpenDescriptorsCloseOnExec()
{
    const int folder = int(::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0)
        return;
    // Mirrors the kernel's record for getdents64, so field order and widths must stay as they are.
    // The name runs on past its one declared byte up to a zero byte.
    struct Entry
    {
        quint64 inode;
        qint64 offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    // The kernel packs records on 8-byte boundaries, and the cast to Entry relies on that
    // alignment.
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            // Records vary in length, so the step comes from the record itself, not from
            // sizeof(Entry).
            at += entry->length;
            int fd = 0;
            bool number = entry->name[0] != '\0';
            // Builds the number digit by digit: "17" gives 1, then 1 * 10 + 7 = 17. The entries
            // "." and ".." fail on the first character and are skipped.
            for (const char* c = entry->name; *c; ++c) {
                if (*c < '0' || *c > '9') {
                    number = false;
                    break;
                }
                fd = fd * 10 + (*c - '0');
            }
            // The listing's own descriptor is left out: it is close-on-exec already and is closed
            // below.
            if (number && fd > STDERR_FILENO && fd != folder)
                ::syscall(SYS_fcntl, fd, F_SETFD, FD_CLOEXEC);
        }
    }
    ::syscall(SYS_close, folder);
}

// The pointers lead into the byte arrays, so texts must outlive the result and stay unchanged
// while it is used. The closing null marks the end of the list for exec.
std::vector<char*> pointersTo(std::vector<QByteArray>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (QByteArray& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// The flag is set as the pipe is made, so a fork on another thread cannot slip in between. On
// failure both arguments keep their values.
bool ChildProcessHelper::makePipe(int& readEnd, int& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

// A copy made by dup2 does not inherit close-on-exec, so the output survives the exec even when fd
// comes from makePipe().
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

void ChildProcessHelper::closeInheritedOnExec()
{
    // The fallback runs whenever close_range fails, and errno is put back so that the caller does
    // not see the failed attempt.
    const int saved = errno;
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        markOpenDescriptorsCloseOnExec();
    errno = saved;
}

void ChildProcessHelper::ownProcessGroup()
{
    ::setpgid(0, 0);
}

// Group 4200 is addressed as kill(-4200). A negative group would turn into a positive pid and hit
// a single process, so it is refused too.
bool ChildProcessHelper::signalGroup(qint64 group, int signal)
{
    // Group 0 or 1 would be the caller's own group or every process.
    if (group <= 1)
        return false;
    return ::kill(-pid_t(group), signal) == 0;
}

bool ChildProcessHelper::startDetached(const QString& program, const QStringList& arguments,
                                       const QString& workingDirectory, const QStringList& environment)
{
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    // The first argument is the name as the caller gave it, while the file executed is the
    // resolved path.
    std::vector<QByteArray> argumentTexts{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argumentTexts.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> environmentTexts;
    for (const QString& entry : environment)
        environmentTexts.push_back(entry.toLocal8Bit());
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);

    // File actions run in the order they are added, in the child and before the exec: first the
    // change of folder, then the closing of descriptors from 3 upwards.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    if (!folder.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const QByteArray file = QFile::encodeName(path);
    // posix_spawn returns the error number itself; errno is not consulted. The argument and
    // environment texts need to live only until this call returns.
    const int failure = ::posix_spawn(&pid, file.constData(), &actions, &attributes, argv.data(),
                                      environment.isEmpty() ? environ : envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        return false;
    // It is this process's child: waited for, so that it leaves no zombie
    // while the program runs (Qt reaps only the children it started itself).
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
