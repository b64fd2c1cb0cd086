/*
 * Writes the head of a crash report when a signal reaches the handler. install has to run first,
 * in normal context: it creates the folder and stores its path and the UTC offset in plain
 * statics, because Qt and time zone calls are not async-signal-safe. writeReport then works from
 * those statics and stack buffers alone, and returns the open descriptor so that the backtrace can
 * follow in the same file.
 */
#include "core/tbcrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstring>
#include <ctime>

#include "crashsignalhandler.h"
#include "rawfile.h"
#include "utilitieswindows.h"

namespace {

constexpr size_t kPathCapacity = 4096;

// Prepared by install, read by the handler.
char s_dumpsFolder[kPathCapacity] = {0};
long s_utcOffsetSeconds = 0;

// A small fixed buffer with async-signal-safe appends.
struct Text
{
    char data[512];
    size_t size = 0;

    void add(const char* s)
    {
        // One byte stays reserved for the terminator; text that does not fit is cut without
        // notice.
        while (*s && size + 1 < sizeof data)
            data[size++] = *s++;
        data[size] = 0;
    }
    void addNumber(unsigned long value, int minDigits = 1, unsigned base = 10)
    {
        // Digits come out lowest first, so they are collected here and copied in reverse; 7 with
        // minDigits 2 gives "07".
        char digits[32];
        int n = 0;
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
            // Adding 1 before negating keeps the lowest long from overflowing: -5 becomes 4, then
            // 5.
            addNumber(static_cast<unsigned long>(-(value + 1)) + 1);
        } else {
            addNumber(static_cast<unsigned long>(value));
        }
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), pure arithmetic.
void civilFromDays(long z, long& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 0000-03-01, so a leap day falls at the end of its year. For z = 0: era 4, yoe
    // 369, doy 306, mp 10, which gives 1970-01-01.
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Years are counted from March here, so January and February belong to the next calendar year.
    if (m <= 2)
        ++y;
}

// "error-yyyy_MM_dd_hh_mm_ss.dmp" of the local time, in the dumps folder.
void dumpFilePath(Text& path)
{
    const long local = static_cast<long>(::time(nullptr)) + s_utcOffsetSeconds;
    long days = local / 86400;
    long seconds = local % 86400;
    // A negative time leaves a negative remainder: -1 becomes second 86399 of the day before.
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

// Runs inside the signal handler: async-signal-safe calls only. The handler
// adds the backtrace after what is written here.
int writeReport(const CrashSignalHandler::Crash& crash)
{
    // A folder path longer than the buffer leaves no room for the name.
    char path[kPathCapacity + 64];
    Text name;
    dumpFilePath(name);
    const size_t folderLength = ::strlen(s_dumpsFolder);
    // The folder is empty until install has run, or when its path was too long. The name brings
    // its own leading slash.
    if (folderLength == 0 || folderLength + name.size >= sizeof path)
        return -1;
    ::memcpy(path, s_dumpsFolder, folderLength);
    ::memcpy(path + folderLength, name.data, name.size + 1);
    const int fd = RawFile::createForWriting(path);
    if (fd < 0)
        return -1;
    Text t;
    t.add("Panel Conductor crash report\n");
    t.add("Exception code: signal ");
    t.addNumber(static_cast<unsigned long>(crash.signalNumber));
    t.add(" (");
    t.add(crash.signalName);
    t.add(")\nException address: ");
    // Only a fault has a meaningful address; otherwise the sender's process id is reported.
    if (crash.fault) {
        t.add("0x");
        t.addNumber(static_cast<unsigned long>(crash.address), 1, 16);
    } else {
        t.add("none (sent by process ");
        t.addSigned(static_cast<long>(crash.senderPid));
        t.add(")");
    }
    t.add("\nException flags: ");
    t.addSigned(crash.code);
    t.add("\nException parameter: errno ");
    t.addSigned(crash.errorNumber);
    t.add(", pid ");
    t.addSigned(static_cast<long>(UtilitiesWindows::currentProcessId()));
    t.add("\nBacktrace:\n");
    RawFile::writeAll(fd, t.data, t.size);
    return fd;
}

}  // namespace

bool TBCrash::install(const QString& dumpsFolder)
{
    bool ready = QDir().mkpath(dumpsFolder);
    // Made absolute so that a later change of working directory does not move the reports.
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir(dumpsFolder).absolutePath()));
    // A path of exactly the capacity is refused too, as the terminator needs a byte.
    if (folder.size() >= int(kPathCapacity)) {
        ready = false;
        s_dumpsFolder[0] = 0;
    } else {
        ::memcpy(s_dumpsFolder, folder.constData(), size_t(folder.size()) + 1);
    }
    s_utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();

    // Comes last because writeReport reads the statics set above; it is reached even when ready is
    // false.
    CrashSignalHandler::install(&writeReport);
    return ready;
}
