// Crashes on purpose, after installing the program's log and crash handlers.
// Usage: crash_helper <data folder> null|abort|overflow|fatal|breakpoint
#include "core/tbcrash.h"
#include "core/tblog.h"

#include <QCoreApplication>
#include <QString>

#include <csignal>
#include <cstdlib>

namespace {

volatile int* nowhere = nullptr;

// Deep enough to overflow any stack, without the compiler seeing an endless loop.
int recurse(long depth)
{
    volatile char pad[4096];
    pad[0] = char(depth);
    if (depth > (1L << 40))
        return pad[0];
    return recurse(depth + 1) + pad[0];
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TBLog::install(folder + "/logs", "crash");
    TBCrash::install(folder + "/dumps");
    const QByteArray mode = argv[2];
    if (mode == "null")
        return *nowhere;
    if (mode == "abort")
        std::abort();
    if (mode == "overflow")
        return recurse(0);
    if (mode == "fatal")
        qFatal("boom %d", 42);
    if (mode == "breakpoint") {
        // What GLib does on a fatal error.
#if defined(__x86_64__) || defined(__i386__)
        __asm__ __volatile__("int $03");
#else
        std::raise(SIGTRAP);
#endif
    }
    return 3;
}
