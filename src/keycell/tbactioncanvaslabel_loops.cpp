// The cell's worker threads: stopping its runs from outside, as a page change
// does, the long-press repeat loops, and the threads themselves.
#include "keycell/tbactioncanvaslabel.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>

void TBActionCanvasLabel::stopRepeatLoops()
{
    QMutexLocker locker(&runningFlagsMutex);
    const QString key = QString::number(actionLocation());
    // The flags are shared with the workers: a run still going, or still
    // waiting for its turn, sees them fall, and the entry can go at once
    // because the worker holds its own reference. Both fall, so that a cycling
    // routine does not go on with its next pass.
    for (const RunFlags& run : runningFlags.value(key)) {
        *run.running = false;
        *run.cycling = false;
    }
    runningFlags.remove(key);
}

// Raised here, before the thread starts: a key-up that comes first still ends
// the loop at its first test.
void TBActionCanvasLabel::startRepeatLoop(std::function<void()> body)
{
    repeatRunning = true;
    startWorker(std::move(body));
}

void TBActionCanvasLabel::startWorker(std::function<void()> body)
{
    workers.erase(std::remove_if(workers.begin(), workers.end(),
                                 [](const QPointer<QThread>& thread) { return thread.isNull(); }),
                  workers.end());
    QThread* thread = QThread::create(std::move(body));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    workers.append(thread);
    thread->start(QThread::InheritPriority);
}

int TBActionCanvasLabel::runningWorkerCount() const
{
    return int(std::count_if(workers.begin(), workers.end(),
                             [](const QPointer<QThread>& thread) { return thread && !thread->isFinished(); }));
}
