#include "tbdeviceprofilemanagewidget.h"

TBDeviceProfileManageWidget::TBDeviceProfileManageWidget(QWidget* parent) : QWidget(parent)
{
}

void TBDeviceProfileManageWidget::addDevice(const QString& device)
{
    Q_UNUSED(device)
}

void TBDeviceProfileManageWidget::selectDevice(const QString& device)
{
    Q_UNUSED(device)
}

void TBDeviceProfileManageWidget::loadDeviceProfiles(const QString& device)
{
    Q_UNUSED(device)
}
