#pragma once

#include <QtGlobal>

#include <csignal>

// Hands the signals of a crash (SIGSEGV, SIGABRT, SIGTRAP, SIGBUS, SIGFPE,
// SIGILL) to one report function, on a stack of its own. The function opens
// the report's file, writes its head and returns the descriptor (below 0: no
// report); the handler then appends the backtrace, syncs and closes it, and
// the signal takes its default course (core, exit status), as if nobody had
// caught it. The report function runs inside the signal handler: it may make
// only async-signal-safe calls (RawFile, UtilitiesWindows::currentProcessId,
// time) and must not allocate. errno is kept for it.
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
    using Report = int (*)(const Crash& crash);

    // Installs the handlers; a later call replaces the report function.
    static void install(Report report);

    // Held while a thread starts a child. Qt forks the child and then hands it
    // over; a child whose parent dies between the two waits for ever, with the
    // program's descriptors. So the crash signals are held back on the starting
    // thread, and a crash handled on another thread waits (a second at most)
    // for the hand-over before the program dies.
    class ChildStart
    {
    public:
        ChildStart();
        ~ChildStart();
        ChildStart(const ChildStart&) = delete;
        ChildStart& operator=(const ChildStart&) = delete;
        // In the child, before its exec: what was held back is let through.
        static void releaseInChild();

    private:
        sigset_t previous;
    };
};
