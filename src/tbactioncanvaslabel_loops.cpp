// Stopping the worker loops of a key from outside, as a page change does.
#include "tbactioncanvaslabel.h"

#include <QMutexLocker>

void TBActionCanvasLabel::stopRepeatLoops()
{
    QMutexLocker locker(&runningFlagsMutex);
    const QString key = QString::number(actionLocation());
    // The flags are shared with the workers: a run still going sees them fall,
    // and the entry can go at once because the worker holds its own reference.
    for (const RunFlags& run : runningFlags.value(key)) {
        if (run.running)
            *run.running = false;
    }
    runningFlags.remove(key);
}
