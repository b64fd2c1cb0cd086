#include "media/tbgifdisplayupdatewindow.h"

TBGifDisplayUpdateWindow::TBGifDisplayUpdateWindow(QWidget* parent) : QWidget(parent)
{
}

void TBGifDisplayUpdateWindow::setDevice(TBDevice* device)
{
    this->device = device;
}
