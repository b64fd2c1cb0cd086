// The soundboard: playing, the volume of a playing sound and stopping it.
// Until they are built these slots do nothing, so the signals wired to them
// are harmless.
#include "canvas/tbactioncanvaswidget.h"

void TBActionCanvasWidget::startAudioPlay(TBActionCanvasLabel* actionCanvasLabel, int index)
{
    Q_UNUSED(actionCanvasLabel)
    Q_UNUSED(index)
}

void TBActionCanvasWidget::adjustAudioPlayVolume(TBActionCanvasLabel* actionCanvasLabel, QString actionID,
                                                 double volume)
{
    Q_UNUSED(actionCanvasLabel)
    Q_UNUSED(actionID)
    Q_UNUSED(volume)
}

void TBActionCanvasWidget::stopAudioPlay(QString actionID)
{
    Q_UNUSED(actionID)
}

void TBActionCanvasWidget::startPlaying(QString actionID)
{
    Q_UNUSED(actionID)
}

void TBActionCanvasWidget::stopPlaying(QString actionID)
{
    Q_UNUSED(actionID)
}
