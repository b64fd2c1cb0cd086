#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

class QThread;

// A thread that runs one step, then waits as the step asks: for a time, for a
// descriptor to become readable, or only until it is woken. The monitors read
// the process table and the desktop with it, away from the GUI thread. wake()
// runs the step again at once; stop() wakes the thread at once and joins it.
class PollingWorker
{
public:
    // What the thread waits for after a step: fd readable (-1: none), at most
    // timeoutMs (-1: no limit), and always wake() and stop().
    struct Wait
    {
        int fd = -1;
        int timeoutMs = -1;
    };

    PollingWorker() = default;
    ~PollingWorker();
    PollingWorker(const PollingWorker&) = delete;
    PollingWorker& operator=(const PollingWorker&) = delete;

    // The step runs on the worker thread, first right after the start.
    void start(const QString& name, std::function<Wait()> step);
    void wake();
    void stop();
    bool isRunning() const { return thread != nullptr; }
    // Steps run since the start, and whether the thread now waits with no
    // time limit (for the tests of idle monitors).
    int steps() const { return stepCount.load(); }
    bool isSleeping() const { return sleeping.load(); }

private:
    QMutex mutex;           // guards thread against concurrent start and stop
    int wakeFd = -1;        // an eventfd; readable while a wake or the stop is due
    std::atomic<bool> stopping {false};
    std::atomic<int> stepCount {0};
    std::atomic<bool> sleeping {false};
    QThread* thread = nullptr;
};
