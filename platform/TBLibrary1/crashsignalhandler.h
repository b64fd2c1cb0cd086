#pragma once

#include <QtGlobal>

// Hands the signals of a crash (SIGSEGV, SIGABRT, SIGTRAP, SIGBUS, SIGFPE,
// SIGILL) to one report function, on a stack of its own; after it the signal
// takes its default course (core, exit status), as if nobody had caught it.
// The report function runs inside the signal handler: it may make only
// async-signal-safe calls (RawFile, writeBacktrace,
// UtilitiesWindows::currentProcessId, time) and must not allocate. errno is
// kept for it.
class CrashSignalHandler
{
public:
    struct Crash
    {
        int signalNumber = 0;
        const char* signalName = "signal";  // "SIGSEGV" ...
        // A fault has an address; a signal sent by another process has none,
        // but a sender.
        bool fault = false;
        quintptr address = 0;
        qint64 senderPid = 0;
        int code = 0;         // the signal's code
        int errorNumber = 0;  // the errno the signal carries
    };
    using Report = void (*)(const Crash& crash);

    // Installs the handlers; a later call replaces the report function.
    static void install(Report report);
    // The calling thread's backtrace, one frame a line, into fd. Safe in the
    // report function once install has run.
    static void writeBacktrace(int fd);
};
