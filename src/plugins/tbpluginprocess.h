#pragma once

#include <QString>
#include <QStringList>

#include "tbchildprocess.h"

// A plugin's process. It ends when the program ends, however the program ends
// (SIGKILL included): the kernel sends it SIGKILL when the thread that started
// it is gone, so it must be started from the main thread. It inherits nothing
// but its standard streams and leads a process group of its own: deleting it
// ends the whole group, and the reaper ends the group when the program dies
// (TBChildReaper), so nothing it started outlives it. Its output (stdout
// and stderr together) is copied by a thread of its own into the plugin's
// output file, which is capped: a pipe the program always drains, so a plugin
// never blocks on its output, and never fills the disk either.
class TBPluginProcess : public TBChildProcess
{
public:
    // A file about to grow past this size is renamed to "<file>.1" (replacing
    // the older one) and a new file is begun: at most two files of this size.
    static constexpr qint64 kOutputFileLimit = 4 * 1024 * 1024;

    explicit TBPluginProcess(QObject* parent = nullptr);
    // Kills every process left in its group.
    ~TBPluginProcess() override;

    // Starts the program with its output appended to outputFile.
    void startWithOutput(const QString& program, const QStringList& arguments, const QString& outputFile);

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    void watchGroup();

    qint64 parentPid;
    int outputFd = -1;  // the pipe's write end while the child is being made
    qint64 group = -1;  // its process group once started (its first pid)
};
