#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>

class QThread;

// A thread that runs one step at a fixed interval until it is stopped. The
// monitors read the process table and the desktop with it, away from the GUI
// thread. stop() wakes the thread at once and joins it.
class PollingWorker
{
public:
    PollingWorker() = default;
    ~PollingWorker();
    PollingWorker(const PollingWorker&) = delete;
    PollingWorker& operator=(const PollingWorker&) = delete;

    // The step runs on the worker thread, first right after the start.
    void start(const QString& name, int intervalMs, std::function<void()> step);
    void stop();
    bool isRunning() const { return thread != nullptr; }

private:
    QMutex mutex;
    QWaitCondition wake;
    bool stopping = false;
    QThread* thread = nullptr;
};
