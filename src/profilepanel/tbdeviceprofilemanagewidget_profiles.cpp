#include "profilepanel/tbdeviceprofilemanagewidget.h"

#include "profiles/tbprofilemanager.h"

namespace {

// The registered profile of the model with that folder name; empty when none.
ProfileInformation findProfile(const QString& deviceUUID, const QString& profileName)
{
    if (TBProfileManager* store = TBProfileManager::instance()) {
        for (const ProfileInformation& information : store->getProfileInformationList(deviceUUID)) {
            if (information.profileName == profileName)
                return information;
        }
    }
    return ProfileInformation();
}

} // namespace

void TBDeviceProfileManageWidget::onAddProfile(ProfileInformation profileInformation)
{
    Q_UNUSED(profileInformation)
}

void TBDeviceProfileManageWidget::onDeleteProfile(ProfileInformation profileInformation)
{
    Q_UNUSED(profileInformation)
}

void TBDeviceProfileManageWidget::onRenameProfile(ProfileInformation profileInformation)
{
    Q_UNUSED(profileInformation)
}

void TBDeviceProfileManageWidget::onProfileAppIdentifierChanged(ProfileInformation profileInformation)
{
    Q_UNUSED(profileInformation)
}

void TBDeviceProfileManageWidget::onSwitchProfile(QString deviceUUID, QString ProfileUUID)
{
    const ProfileInformation information = findProfile(deviceUUID, ProfileUUID);
    if (!information.profileName.isEmpty())
        emit sigSelectProfile(information);
}

void TBDeviceProfileManageWidget::onSwitchProfile(QString deviceUUID, QString ProfileUUID, int page)
{
    const ProfileInformation information = findProfile(deviceUUID, ProfileUUID);
    if (!information.profileName.isEmpty())
        emit sigSelectProfileAndUpdatePage(information, page);
}
