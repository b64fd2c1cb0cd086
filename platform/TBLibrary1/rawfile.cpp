/*
 * Thin wrappers over open, read, write, fsync and close, where the two transfer calls loop so that
 * an interrupting signal does not end them.
 */
#include "rawfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int RawFile::createForWriting(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

int RawFile::openForAppending(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

qint64 RawFile::read(int fd, char* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return qint64(n);
    }
}

void RawFile::writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // The kernel may take only part: when 4 of 10 bytes are written, data moves on by 4 and
        // size becomes 6.
        data += n;
        size -= size_t(n);
    }
}

void RawFile::sync(int fd)
{
    ::fsync(fd);
}

void RawFile::close(int fd)
{
    ::close(fd);
}
