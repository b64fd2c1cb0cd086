/*
 * Answers the profile list query by asking the shared profile manager about the device Utilities
 * reports as current; the three device calls ignore their argument and change nothing.
 */
#include "tbdeviceprofilemanagewidget.h"

#include "tbprofilemanager.h"
#include "utilities.h"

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

QList<ProfileInformation> TBDeviceProfileManageWidget::profileInformationList() const
{
    return TBProfileManager::instance()->getProfileInformationList(Utilities::getCurrentDevice());
}
