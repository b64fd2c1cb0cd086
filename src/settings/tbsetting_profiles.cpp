// The scene page: the scene list, its signals under the window's own names.
#include "settings/tbsetting.h"

#include "profilepanel/tbprofileeditor.h"
#include "utilities.h"

void TBSetting::buildScenesPage()
{
    scenesPage = new QWidget(this);
    scenesPage->hide();
    profileEditor = new TBProfileEditor(scenesPage);
    profileEditor->setFixedWidth(256);
    connect(profileEditor, &TBProfileEditor::sigProfileItemPositionChanged, this,
            &TBSetting::sigProfileItemPositionChanged);
    connect(profileEditor, &TBProfileEditor::sigCreateProfile, this, &TBSetting::sigCreateProfile);
    connect(profileEditor, &TBProfileEditor::sigProfileAppIdentifierChanged, this,
            &TBSetting::sigProfileAppIdentifierChanged);
    connect(profileEditor, &TBProfileEditor::sigRenameProfile, this, &TBSetting::sigRenameProfile);
    connect(profileEditor, &TBProfileEditor::sigRemoveProfile, this, &TBSetting::sigRemoveProfile);
    profileEditor->initProfileListWidget(Utilities::getCurrentDevice());
}

void TBSetting::updateProfileEditWidgetDisplay(ProfileInformation profileInformation, bool isRemove)
{
    profileEditor->updateProfileListWidget(profileInformation, isRemove);
}

void TBSetting::renameProfile(ProfileInformation newProfileInformation)
{
    profileEditor->renameProfile(newProfileInformation);
}
