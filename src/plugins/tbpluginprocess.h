#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A plugin's process. It ends when the program ends, however the program ends
// (SIGKILL included): the kernel sends it SIGKILL when the thread that started
// it is gone, so it must be started from the main thread. Its output (stdout
// and stderr together) is copied by a thread of its own into the plugin's
// output file, which is capped: a pipe the program always drains, so a plugin
// never blocks on its output, and never fills the disk either.
class TBPluginProcess : public QProcess
{
public:
    // A file about to grow past this size is renamed to "<file>.1" (replacing
    // the older one) and a new file is begun: at most two files of this size.
    static constexpr qint64 kOutputFileLimit = 4 * 1024 * 1024;

    explicit TBPluginProcess(QObject* parent = nullptr);

    // Starts the program with its output appended to outputFile.
    void startWithOutput(const QString& program, const QStringList& arguments, const QString& outputFile);

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    qint64 parentPid;
    int outputFd = -1;  // the pipe's write end while the child is being made
};
