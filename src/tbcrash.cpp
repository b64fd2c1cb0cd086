/*
 * Turns a fatal signal into a small text report in the dumps folder and then lets the signal end
 * the process as usual. Installation does ahead of time what cannot be done inside a signal
 * handler: it stores the folder path and UTC offset in file-level statics, warms up the unwinder
 * and sets aside a stack. On a crash the handler reads those statics, builds the file name and
 * report in fixed buffers, and writes them with plain system calls.
 */
#include "tbcrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTRAP is how GLib ends the program on a fatal error (out of descriptors, for
// one), SIGABRT how Qt and the C++ runtime do.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGTRAP, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kPathCapacity = 4096;

// Prepared by install, read by the handler.
char s_dumpsFolder[kPathCapacity] = {0};
long s_utcOffsetSeconds = 0;
// Static because it stays in use after install returns. The handler's own arrays take just under 6
// KB of it; the rest is for the calls it makes.
char s_alternateStack[64 * 1024];

// A small fixed buffer with async-signal-safe appends.
struct Text
{
    char data[512];
    size_t size = 0;

    void add(const char* s)
    {
        // One byte is kept for the terminator, so at most 511 characters fit and the excess is
        // dropped silently.
        while (*s && size + 1 < sizeof data)
            data[size++] = *s++;
        data[size] = 0;
    }
    void addNumber(unsigned long value, int minDigits = 1, unsigned base = 10)
    {
        char digits[32];
        int n = 0;
        // Digits come out lowest first, are padded with zeros and then copied in reverse: 7 with
        // minDigits 2 is collected as "7", "0" and added as "07". The do loop makes zero print as
        // "0".
        do {
            const unsigned d = value % base;
            digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
            value /= base;
        } while (value && n < 32);
        while (n < minDigits && n < 32)
            digits[n++] = '0';
        while (n > 0 && size + 1 < sizeof data)
            data[size++] = digits[--n];
        data[size] = 0;
    }
    void addSigned(long value)
    {
        if (value < 0) {
            add("-");
            // Negating value + 1 avoids overflow for the smallest long: -5 gives 4, then 5.
            addNumber(static_cast<unsigned long>(-(value + 1)) + 1);
        } else {
            addNumber(static_cast<unsigned long>(value));
        }
    }
};

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped. An
        // interrupted call is retried; any other failure gives up.
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const Text& t)
{
    writeAll(fd, t.data, t.size);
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

// Days since 1970-01-01 to a civil date (proleptic Gregorian), pure arithmetic.
void civilFromDays(long z, long& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula. Day 0 becomes 719468: era 4, year 369 of the era, day 306, which
    // is January 1 of 1969 + 1 = 1970.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

// "error-yyyy_MM_dd_hh_mm_ss.dmp" of the local time, in the dumps folder.
void dumpFilePath(Text& path)
{
    const long local = static_cast<long>(::time(nullptr)) + s_utcOffsetSeconds;
    long days = local / 86400;
    long seconds = local % 86400;
    // Division truncates toward zero, so a time before 1970 needs a borrow: -3600 becomes day -1,
    // second 82800, or 23:00.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    long year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    path.add("/error-");
    path.addNumber(static_cast<unsigned long>(year), 4);
    path.add("_");
    path.addNumber(month, 2);
    path.add("_");
    path.addNumber(day, 2);
    path.add("_");
    path.addNumber(static_cast<unsigned long>(seconds / 3600), 2);
    path.add("_");
    path.addNumber(static_cast<unsigned long>(seconds / 60 % 60), 2);
    path.add("_");
    path.addNumber(static_cast<unsigned long>(seconds % 60), 2);
    path.add(".dmp");
}

void onCrashSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // A folder path longer than the buffer leaves no room for the name.
    char path[kPathCapacity + 64];
    Text name;
    dumpFilePath(name);
    const size_t folderLength = ::strlen(s_dumpsFolder);
    // An empty folder means install refused the path, and no report is written. The strict
    // comparison leaves room for the terminator copied with the name.
    if (folderLength > 0 && folderLength + name.size < sizeof path) {
        ::memcpy(path, s_dumpsFolder, folderLength);
        ::memcpy(path + folderLength, name.data, name.size + 1);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Text t;
            t.add("Panel Conductor crash report\n");
            t.add("Exception code: signal ");
            t.addNumber(static_cast<unsigned long>(sig));
            t.add(" (");
            t.add(signalName(sig));
            // A signal sent by another process carries no fault address.
            const bool fault = info && info->si_code > 0;
            t.add(")\nException address: ");
            if (fault) {
                t.add("0x");
                t.addNumber(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info->si_addr)),
                            1, 16);
            } else {
                // abort() raises its signal from inside the process, so its report lands here with
                // the program's own pid.
                t.add("none (sent by process ");
                t.addSigned(info ? static_cast<long>(info->si_pid) : 0);
                t.add(")");
            }
            t.add("\nException flags: ");
            t.addSigned(info ? info->si_code : 0);
            t.add("\nException parameter: errno ");
            t.addSigned(info ? info->si_errno : 0);
            t.add(", pid ");
            t.addSigned(static_cast<long>(::getpid()));
            t.add("\nBacktrace:\n");
            // Must come before the backtrace, which goes straight to the descriptor; the header is
            // then already written if walking a damaged stack fails.
            writeText(fd, t);
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::fsync(fd);
            ::close(fd);
        }
    }
    errno = savedErrno;

    // Let the signal do what it would have done without us.
    struct sigaction defaults {};
    // The signal stays blocked while its handler runs, so the raise below takes effect, with the
    // default action, once the handler returns.
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(sig, &defaults, nullptr);
    ::raise(sig);
}

}  // namespace

bool TBCrash::install(const QString& dumpsFolder)
{
    bool ready = QDir().mkpath(dumpsFolder);
    // Made absolute so that a later change of working directory does not move the reports.
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir(dumpsFolder).absolutePath()));
    if (folder.size() >= int(kPathCapacity)) {
        ready = false;
        s_dumpsFolder[0] = 0;
    } else {
        ::memcpy(s_dumpsFolder, folder.constData(), size_t(folder.size()) + 1);
    }
    s_utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();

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
    // Without SA_ONSTACK the alternate stack would go unused; SA_SIGINFO selects the
    // three-argument handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Registered last, so the handler finds the statics filled in. This happens even when the
    // result is false.
    for (int sig : kCrashSignals)
        ::sigaction(sig, &action, nullptr);
    return ready;
}
