#include "media/tbuploaddialog.h"

TBUploadDialog::TBUploadDialog(QWidget* parent) : QDialog(parent)
{
}

void TBUploadDialog::setQuitting(bool value)
{
    quitting = value;
}

void TBUploadDialog::setMaxProgressSize(int size)
{
    maximum = size;
}

void TBUploadDialog::updateUploadProgress(int value)
{
    progress = value;
}

void TBUploadDialog::setDevice(TBDevice* tmpDevice)
{
    currentDevice = tmpDevice;
}
