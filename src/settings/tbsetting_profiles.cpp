#include "settings/tbsetting.h"

void TBSetting::updateProfileEditWidgetDisplay(ProfileInformation profileInformation, bool isRename)
{
    // The profile editor page comes with the settings window's own work.
    Q_UNUSED(profileInformation)
    Q_UNUSED(isRename)
}
