#pragma once

#include <QtGlobal>

#include <cstddef>

// Plain system calls on file descriptors, for the places where nothing else
// may run: a signal handler, a child between fork and exec, a thread that may
// still copy while the program exits. Every call is async-signal-safe: no
// allocation, no lock, errno left as the call made it. A descriptor below 0
// means none.
class RawFile
{
public:
    // Write-only, created with rw------- (not inherited by children): the file
    // emptied, or appended to.
    static int createForWriting(const char* path);
    static int openForAppending(const char* path);

    // The bytes read, 0 at the end, below 0 on an error; an interrupted read
    // is tried again.
    static qint64 read(int fd, char* buffer, size_t size);
    // Writes until all is written or the first failure; an interrupted write
    // is tried again.
    static void writeAll(int fd, const char* data, size_t size);

    static void sync(int fd);
    static void close(int fd);
};
