// The status faces of the shown deck: brightness, progress, a pressed knob and
// the microphone level.
// Until they are built these slots do nothing, so the signals wired to them
// are harmless.
#include "tbactioncanvaswidget.h"

void TBActionCanvasWidget::updateDeviceBrightnessDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::updateActionProgressDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::updateKnobPressedDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::updateActionMicrophoneDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}
