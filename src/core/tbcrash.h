#pragma once

#include <QString>

// Crash reports: on SIGSEGV, SIGABRT, SIGTRAP, SIGBUS, SIGFPE or SIGILL a text report
// "error-yyyy_MM_dd_hh_mm_ss.dmp" (local time) is written into the dumps folder
// with the signal, the faulting address, the signal's code, the errno and pid,
// and a backtrace; then the signal takes its default course (core, exit status).
// Inside the handler only async-signal-safe calls are made: everything it needs
// is prepared here.
class TBCrash
{
public:
    // Creates the dumps folder. False when it cannot be made or the folder path
    // is too long; the handlers are installed in either case.
    static bool install(const QString& dumpsFolder);
};
