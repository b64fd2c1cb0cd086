#include "plugins/tbpluginprocess.h"

#include <QDebug>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "childprocesshelper.h"
#include "filestatus.h"
#include "rawfile.h"
#include "tbchildreaper.h"
#include "utilitieswindows.h"

namespace {

// One chunk of output, appended under a lock: a restarted plugin's new copier
// may overlap the old one's last chunks. The file is opened for each chunk, so
// a logs folder removed by a data reset costs only what is written meanwhile.
void appendCapped(const QByteArray& path, const char* data, size_t size)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    int fd = RawFile::openForAppending(path.constData());
    if (fd < 0)
        return;
    const FileStatus status = FileStatus::ofHandle(fd);
    if (status.kind != FileStatus::Kind::None && status.size > 0
        && status.size + qint64(size) > TBPluginProcess::kOutputFileLimit) {
        RawFile::close(fd);
        std::rename(path.constData(), (path + ".1").constData());
        fd = RawFile::openForAppending(path.constData());
        if (fd < 0)
            return;
    }
    RawFile::writeAll(fd, data, size);
    RawFile::close(fd);
}

// Until every writer has closed the pipe (the plugin and anything it started
// that kept its output). Plain system calls only: it may still run while the
// program exits.
void copyOutput(int pipeFd, const QByteArray& path)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = RawFile::read(pipeFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        appendCapped(path, buffer, size_t(n));
    }
    RawFile::close(pipeFd);
}

}  // namespace

TBPluginProcess::TBPluginProcess(QObject* parent)
    : TBChildProcess(parent)
    , parentPid(UtilitiesWindows::currentProcessId())
{
}

TBPluginProcess::~TBPluginProcess()
{
    if (group <= 1)
        return;
    // The plugin has gone (the stop paths close it first); what it started
    // may still run in its group.
    kill();
    waitForFinished(1000);
    ChildProcessHelper::signalGroup(group, SIGKILL);
    TBChildReaper::forgetGroup(group);
}

void TBPluginProcess::startWithOutput(const QString& program, const QStringList& arguments,
                                      const QString& outputFile)
{
    setStandardInputFile(QProcess::nullDevice());
    int readEnd = -1;
    int writeEnd = -1;
    if (!ChildProcessHelper::makePipe(readEnd, writeEnd)) {
        qWarning().noquote() << "no pipe for the output of" << program << "- it is not kept";
        setStandardOutputFile(QProcess::nullDevice());
        setStandardErrorFile(QProcess::nullDevice());
        start(program, arguments, QIODevice::ReadWrite);
        watchGroup();
        return;
    }
    // The child's stdout and stderr become the pipe in setupChildProcess.
    setProcessChannelMode(QProcess::ForwardedChannels);
    outputFd = writeEnd;
    start(program, arguments, QIODevice::ReadWrite);
    RawFile::close(writeEnd);
    outputFd = -1;
    watchGroup();
    std::thread(copyOutput, readEnd, QFile::encodeName(outputFile)).detach();
}

void TBPluginProcess::watchGroup()
{
    // The child made its group before its exec, and start() returns after that.
    if (processId() > 1) {
        group = processId();
        TBChildReaper::watchGroup(group);
    }
}

void TBPluginProcess::setupChildProcess()
{
    if (outputFd >= 0)
        ChildProcessHelper::redirectOutput(outputFd);
    ChildProcessHelper::ownProcessGroup();
    TBChildProcess::setupChildProcess();
    ChildProcessHelper::endWithParent(parentPid);
}
