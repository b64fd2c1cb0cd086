#include "tbpluginprocess.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One chunk of output, appended under a lock: a restarted plugin's new copier
// may overlap the old one's last chunks. The file is opened for each chunk, so
// a logs folder removed by a data reset costs only what is written meanwhile.
void appendCapped(const QByteArray& path, const char* data, size_t size)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0
        && status.st_size + qint64(size) > TBPluginProcess::kOutputFileLimit) {
        ::close(fd);
        ::rename(path.constData(), (path + ".1").constData());
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        size -= size_t(n);
    }
    ::close(fd);
}

// Until every writer has closed the pipe (the plugin and anything it started
// that kept its output). Plain system calls only: it may still run while the
// program exits.
void copyOutput(int pipeFd, const QByteArray& path)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(pipeFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        appendCapped(path, buffer, size_t(n));
    }
    ::close(pipeFd);
}

}  // namespace

TBPluginProcess::TBPluginProcess(QObject* parent)
    : QProcess(parent)
    , parentPid(::getpid())
{
}

void TBPluginProcess::startWithOutput(const QString& program, const QStringList& arguments,
                                      const QString& outputFile)
{
    setStandardInputFile(QProcess::nullDevice());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        qWarning().noquote() << "no pipe for the output of" << program << "- it is not kept";
        setStandardOutputFile(QProcess::nullDevice());
        setStandardErrorFile(QProcess::nullDevice());
        start(program, arguments, QIODevice::ReadWrite);
        return;
    }
    // The child's stdout and stderr become the pipe in setupChildProcess.
    setProcessChannelMode(QProcess::ForwardedChannels);
    outputFd = fds[1];
    start(program, arguments, QIODevice::ReadWrite);
    ::close(fds[1]);
    outputFd = -1;
    std::thread(copyOutput, fds[0], QFile::encodeName(outputFile)).detach();
}

void TBPluginProcess::setupChildProcess()
{
    if (outputFd >= 0) {
        ::dup2(outputFd, STDOUT_FILENO);
        ::dup2(outputFd, STDERR_FILENO);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above: then nobody would.
    if (::getppid() != parentPid)
        ::_exit(127);
}
