#include "crashsignalhandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <execinfo.h>

#include "rawfile.h"

namespace {

// SIGTRAP is how GLib ends the program on a fatal error (out of descriptors, for
// one), SIGABRT how Qt and the C++ runtime do.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGTRAP, SIGBUS, SIGFPE, SIGILL};

CrashSignalHandler::Report s_report = nullptr;  // set before the handlers are
char s_alternateStack[64 * 1024];
std::atomic<int> s_childStarts{0};

sigset_t crashSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCrashSignals)
        sigaddset(&set, sig);
    return set;
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

void onCrashSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    if (const CrashSignalHandler::Report report = s_report) {
        CrashSignalHandler::Crash crash;
        crash.signalNumber = sig;
        crash.signalName = signalName(sig);
        // A signal sent by another process carries no fault address.
        crash.fault = info && info->si_code > 0;
        if (crash.fault)
            crash.address = reinterpret_cast<quintptr>(info->si_addr);
        else
            crash.senderPid = info ? qint64(info->si_pid) : 0;
        crash.code = info ? info->si_code : 0;
        crash.errorNumber = info ? info->si_errno : 0;
        const int fd = report(crash);
        if (fd >= 0) {
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            RawFile::sync(fd);
            RawFile::close(fd);
        }
    }
    // A child being started on another thread is handed over first, and then
    // ends with us.
    for (int round = 0; round < 100 && s_childStarts.load() > 0; ++round) {
        timespec pause{0, 10 * 1000 * 1000};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    errno = savedErrno;

    // Let the signal do what it would have done without us.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(sig, &defaults, nullptr);
    ::raise(sig);
}

}  // namespace

void CrashSignalHandler::install(Report report)
{
    s_report = report;

    // The first backtrace loads the unwinder, which allocates: do it now, not in
    // the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // A stack overflow leaves no stack for the handler; give it its own.
    stack_t stack{};
    stack.ss_sp = s_alternateStack;
    stack.ss_size = sizeof s_alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kCrashSignals)
        ::sigaction(sig, &action, nullptr);
}

CrashSignalHandler::ChildStart::ChildStart()
{
    const sigset_t held = crashSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    s_childStarts.fetch_add(1);
}

CrashSignalHandler::ChildStart::~ChildStart()
{
    s_childStarts.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void CrashSignalHandler::ChildStart::releaseInChild()
{
    const sigset_t held = crashSignalSet();
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
}
