#include "profilepanel/tbdeviceprofilemanagewidget.h"

#include "core/tbcoreconfiguration.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

TBDeviceProfileManageWidget::TBDeviceProfileManageWidget(QWidget* parent) : QWidget(parent)
{
}

void TBDeviceProfileManageWidget::addDevice(const QString& device)
{
    Q_UNUSED(device)
}

// A model the panel does not show yet becomes the shown one and is announced,
// which switches the window to it.
void TBDeviceProfileManageWidget::selectDevice(const QString& device)
{
    if (device == shownDevice)
        return;
    shownDevice = device;
    emit sigUsbDeviceChanged(device);
}

void TBDeviceProfileManageWidget::loadDeviceProfiles(const QString& device)
{
    shownDevice = TBCoreConfiguration::getDeviceNameByDeviceUUID(device);
}

// The model's default profile ("*" as its application) is announced unless it
// is already the model's current one.
void TBDeviceProfileManageWidget::onSwitchToDefaultProfile(QString deviceUUID)
{
    QString name;
    QString path;
    Utilities::getDeviceCurrentProfile(deviceUUID, name, path);
    for (const ProfileInformation& information : TBProfileManager::instance()->getProfileInformationList(deviceUUID)) {
        if (information.appIdentifier != QLatin1String("*"))
            continue;
        if (information.profileName != name)
            emit sigSelectProfile(information);
        return;
    }
}

void TBDeviceProfileManageWidget::onSwitchToPreviousProfile(QString deviceUUID)
{
    Q_UNUSED(deviceUUID)
}

void TBDeviceProfileManageWidget::onSwitchToNextProfile(QString deviceUUID)
{
    Q_UNUSED(deviceUUID)
}

void TBDeviceProfileManageWidget::onProfileItemPositionChanged(int oldIndex, int newIndex)
{
    Q_UNUSED(oldIndex)
    Q_UNUSED(newIndex)
}

QList<ProfileInformation> TBDeviceProfileManageWidget::profileInformationList() const
{
    return TBProfileManager::instance()->getProfileInformationList(Utilities::getCurrentDevice());
}
