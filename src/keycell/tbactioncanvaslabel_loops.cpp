// The cell's worker threads are its runner's: multi-action runs and the
// long-press repeat loops.
#include "keycell/tbactioncanvaslabel.h"

void TBActionCanvasLabel::startPerformMultiAction(int index)
{
    runner->start(index);
}

void TBActionCanvasLabel::stopRepeatLoops()
{
    runner->stop();
}

int TBActionCanvasLabel::runningWorkerCount() const
{
    return runner->runningWorkerCount();
}
