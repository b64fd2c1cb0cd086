#pragma once

#include <QString>
#include <QtGlobal>

// The requests to end a process (SIGTERM, SIGHUP, SIGINT) turned into bytes,
// one per signal, on a pipe that an event loop can watch: the handler only
// writes the signal's number, which is async-signal-safe, and the rest happens
// where the pipe is read. One per process.
class SignalSelfPipe
{
public:
    // Makes the pipe and routes the signals to it. False (error set) when there
    // is no pipe; then the handlers stay as they were.
    static bool open(QString* error);
    // Default handling back for the signals (also after a failed open), the
    // pipe closed.
    static void close();

    // The end to watch for reading; -1 without a pipe.
    static int readDescriptor();
    // Signal numbers received, at most size, without waiting; below 1 when
    // none is pending. A full pipe drops a signal: one is pending already.
    static qint64 read(unsigned char* numbers, size_t size);
};
