#include "pollingworker.h"

#include <QThread>

PollingWorker::~PollingWorker()
{
    stop();
}

void PollingWorker::start(const QString& name, int intervalMs, std::function<void()> step)
{
    if (thread)
        return;
    {
        QMutexLocker lock(&mutex);
        stopping = false;
    }
    thread = QThread::create([this, intervalMs, step = std::move(step)] {
        QMutexLocker lock(&mutex);
        while (!stopping) {
            lock.unlock();
            step();
            lock.relock();
            if (!stopping)
                wake.wait(&mutex, unsigned(intervalMs));
        }
    });
    thread->setObjectName(name);
    thread->start();
}

void PollingWorker::stop()
{
    if (!thread)
        return;
    {
        QMutexLocker lock(&mutex);
        stopping = true;
        wake.wakeAll();
    }
    thread->wait();
    delete thread;
    thread = nullptr;
}
