// Light-control devices that plugins open and close beside the decks.
// Until they are built these slots do nothing, so the signals wired to them
// are harmless.
#include "tbactioncanvaswidget.h"

void TBActionCanvasWidget::openLampControlDevice(int vid, int pid, const QString& serialNumber)
{
    Q_UNUSED(vid)
    Q_UNUSED(pid)
    Q_UNUSED(serialNumber)
}

void TBActionCanvasWidget::closeLampControlDevice(int vid, int pid, const QString& serialNumber)
{
    Q_UNUSED(vid)
    Q_UNUSED(pid)
    Q_UNUSED(serialNumber)
}
