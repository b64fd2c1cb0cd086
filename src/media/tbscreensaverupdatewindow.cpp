#include "media/tbscreensaverupdatewindow.h"

TBScreensaverUpdateWindow::TBScreensaverUpdateWindow(QWidget* parent) : QWidget(parent)
{
}

void TBScreensaverUpdateWindow::setDevice(TBDevice* device)
{
    this->device = device;
}
