// What the device connection tells the settings window; its device page comes
// with the settings window's own work.
#include "settings/tbsetting.h"

#include "profilepanel/tbprofileeditor.h"

void TBSetting::setCurrentDevice(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBSetting::updateDeviceSettingsDisplay(const QString& device)
{
    Q_UNUSED(device)
}

void TBSetting::initEditProfileWidget(QString device)
{
    profileEditor->initProfileListWidget(device);
}
