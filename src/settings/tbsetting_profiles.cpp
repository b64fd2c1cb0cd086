// The scene page: the scene list beside the selected scene's program binding;
// the list's signals leave under the window's own names.
#include "settings/tbsetting.h"

#include "core/tbcoreconfiguration.h"
#include "profilepanel/tbprofileconfigurator.h"
#include "profilepanel/tbprofileeditor.h"
#include "utilities.h"
#include "utilitieswindows.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace {

// Wraps one half of the page in a frameless scroll area. The content is created with the page as
// its parent, but setWidget hands it over to the area, which deletes it from then on. The
// horizontal bar is off, so the content has to fit the width of its column.
QScrollArea* scrollAround(QWidget* content, QWidget* page, const QString& styleSheet)
{
    auto* area = new QScrollArea(page);
    area->setContextMenuPolicy(Qt::NoContextMenu);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(styleSheet);
    area->setWidget(content);
    return area;
}

}  // namespace

void TBSetting::buildScenesPage()
{
    // A plain QWidget selector also reaches the widgets inside the page, so both halves take this
    // background unless a style sheet of their own sets another.
    scenesPage = newPage("ScenesPage");
    scenesPage->setStyleSheet(TBCoreConfiguration::getEditionLook() == TBCoreConfiguration::EditionLook::Tromval
                                  ? QStringLiteral("QWidget { background-color:#323338; }")
                                  : QStringLiteral("QWidget { background-color: rgb(48, 48, 48); }"));
    profileEditor = new TBProfileEditor(scenesPage);
    profileEditor->setFixedWidth(256);
    profileConfigurator = new TBProfileConfigurator(scenesPage);
    profileConfigurator->setFixedWidth(384);
    auto* row = new QHBoxLayout(scenesPage);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);
    // The stretch factors repeat the proportion of the fixed widths, 256 : 384 = 2 : 3, so the
    // columns share the page's width in the same ratio as their content.
    row->addWidget(scrollAround(profileEditor, scenesPage, scrollAreaStyleSheet), 2);
    row->addWidget(scrollAround(profileConfigurator, scenesPage, scrollAreaStyleSheet), 3);

    connect(profileEditor, &TBProfileEditor::sigProfileItemPositionChanged, this,
            &TBSetting::sigProfileItemPositionChanged);
    connect(profileEditor, &TBProfileEditor::sigCreateProfile, this, &TBSetting::sigCreateProfile);
    connect(profileEditor, &TBProfileEditor::sigProfileAppIdentifierChanged, this,
            &TBSetting::sigProfileAppIdentifierChanged);
    connect(profileEditor, &TBProfileEditor::sigRenameProfile, this, &TBSetting::sigRenameProfile);
    connect(profileEditor, &TBProfileEditor::sigRemoveProfile, this, &TBSetting::sigRemoveProfile);
    // Filled between the two groups of connections: a signal sent while the list fills already
    // leaves the window, but no selection reaches the configurator yet, which starts from its tip
    // below.
    profileEditor->initProfileListWidget(Utilities::getCurrentDevice());

    // The running programs are read once: later ones come through "Other...".
    profileConfigurator->setRunningApplications(UtilitiesWindows::getAllRunningUIProcessInfo(), {});
    profileConfigurator->showSelectSceneTips();
    connect(profileEditor, &TBProfileEditor::sigSelectItem, profileConfigurator,
            &TBProfileConfigurator::showAppIdentifier);
    connect(profileEditor, &TBProfileEditor::sigSelectItemList, profileConfigurator,
            &TBProfileConfigurator::showAppIdentifierList);
    connect(profileEditor, &TBProfileEditor::sigDeselectItem, profileConfigurator,
            &TBProfileConfigurator::showSelectSceneTips);
    connect(profileEditor, &TBProfileEditor::sigConflictReminder, profileConfigurator,
            &TBProfileConfigurator::showConflictReminder);
    // The way back: a binding changed on the right goes to the list, not straight out of the
    // window. The signals this page passes on outward are all the list's.
    connect(profileConfigurator, &TBProfileConfigurator::sigAppIdentifierChanged, profileEditor,
            &TBProfileEditor::onAppIdentifierChanged);
}

// Needs buildScenesPage to have run, since profileEditor is created there; the same goes for
// renameProfile.
void TBSetting::updateProfileEditWidgetDisplay(ProfileInformation profileInformation, bool isRemove)
{
    profileEditor->updateProfileListWidget(profileInformation, isRemove);
}

void TBSetting::renameProfile(ProfileInformation newProfileInformation)
{
    profileEditor->renameProfile(newProfileInformation);
}
