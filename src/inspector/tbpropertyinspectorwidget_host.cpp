// The inspector's host logic: which face is visible, which page an action
// gets and how it is filled, and the one path every edit takes to the cell,
// the profile on disk and the profile store's memory of the last edit.
#include "inspector/tbpropertyinspectorwidget.h"

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "editors/fontstylewidget.h"
#include "editors/tbmultiactiondelaysconfigwidget.h"
#include "hook.h"
#include "inspector/customselectbutton.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

using namespace InspectorPageKit;

namespace {

using namespace TBBuiltInActions;

// The hook may not exist, hence the check. Called when the inspector changes its face or page, so
// that a running capture does not go on listening for a row that is no longer shown.
void disableHook()
{
    if (Hook* hook = Hook::instance())
        hook->disableHook();
}

} // namespace

// One row of the page table: the action, the page it shows, and the step
// that fills it from the settings. keyOnly rows do not apply to the items of a
// multi-action, whose folder and page actions reach the plugin row; itemOnly
// rows apply to items alone.
struct TBPropertyInspectorWidget::PageRow
{
    QLatin1String action;
    // Only Page::MultiAction makes showPage prepare shared widgets; for the other values the fill
    // step does all the work.
    Page page;
    // May be null for actions that need nothing beyond the header and title, such as PageNext;
    // showPage checks before calling it.
    Fill fill;
    bool keyOnly;
    bool itemOnly;
};

// Returns the first row that fits the action and the context. The result is never null and points
// into static data, so callers neither check nor free it.
const TBPropertyInspectorWidget::PageRow* TBPropertyInspectorWidget::pageRow(const QString& actionUUID, bool forItem)
{
    using W = TBPropertyInspectorWidget;
    // Actions that look different on a key and in an item have two rows with opposite flags:
    // Brightness leads to fillBrightness when forItem is false and to fillBrightnessItem when it
    // is true. A new pair must keep the flags opposite, or the first row hides the second.
    static const PageRow table[] = {
        {BackToParent, Page::None, &W::fillHideDeleteButton, true, false},
        {OpenChild, Page::MultiAction, &W::fillFolderCount, true, false},
        {PagePrevious, Page::None, nullptr, true, false},
        {PageNext, Page::None, nullptr, true, false},
        {PageChange, Page::None, nullptr, true, false},
        {PageIndicator, Page::None, nullptr, true, false},
        {StopAudio, Page::None, nullptr, false, false},
        {Routine, Page::MultiAction, &W::fillRoutine, true, false},
        {Random, Page::MultiAction, &W::fillRoutine, true, false},
        {Routine, Page::MultiAction, &W::fillRoutineItem, false, true},
        {Random, Page::MultiAction, &W::fillRoutineItem, false, true},
        {Carousel, Page::MultiAction, &W::fillCarousel, false, false},
        {Toggle, Page::MultiAction, &W::fillToggle, false, false},
        {ActionWheel, Page::MultiAction, nullptr, false, false},
        {ActionTrigger, Page::None, nullptr, false, false},
        {KnobGroup, Page::MultiAction, &W::fillKnobGroup, false, false},
        {Delay, Page::None, &W::fillDelay, false, true},
        {ProfileRotate, Page::None, &W::fillScene, false, false},
        {PageGoto, Page::None, &W::fillPageNumber, true, false},
        {Brightness, Page::None, &W::fillBrightness, true, false},
        {Brightness, Page::None, &W::fillBrightnessItem, false, true},
        {Microphone, Page::None, &W::fillMicrophone, false, false},
        {Website, Page::None, &W::fillWeb, false, false},
        {HotkeySwitch, Page::None, &W::fillHotkeySwitch, true, false},
        {HotkeySwitch, Page::None, &W::fillHotkeySwitchItem, false, true},
        {Hotkey, Page::None, &W::fillHotkey, true, false},
        {SuperHotkey, Page::None, &W::fillHotkey, true, false},
        {HardwareHotkey, Page::None, &W::fillHotkey, true, false},
        {ObsShortcutUp, Page::None, &W::fillHotkey, true, false},
        {ObsShortcutDown, Page::None, &W::fillHotkey, true, false},
        {Hotkey, Page::None, &W::fillHotkeyItem, false, true},
        {SuperHotkey, Page::None, &W::fillHotkeyItem, false, true},
        {HardwareHotkey, Page::None, &W::fillHotkeyItem, false, true},
        {ObsShortcutUp, Page::None, &W::fillHotkeyItem, false, true},
        {ObsShortcutDown, Page::None, &W::fillHotkeyItem, false, true},
        {OpenProgram, Page::None, &W::fillOpen, false, false},
        {CloseProgram, Page::None, &W::fillClose, false, false},
        {Text, Page::None, &W::fillText, false, false},
        {HardwareText, Page::None, &W::fillText, false, false},
        {Password, Page::None, &W::fillPassword, false, false},
        {HardwarePassword, Page::None, &W::fillPassword, false, false},
        {Multimedia, Page::None, &W::fillMedia, true, false},
        {Volume, Page::None, &W::fillMedia, true, false},
        {Multimedia, Page::None, &W::fillMediaItem, false, true},
        {Volume, Page::None, &W::fillMediaItem, false, true},
        {NetworkUdp, Page::None, &W::fillNetwork, false, false},
        {OpenApps, Page::None, &W::fillOpenApps, false, false},
        {MouseEvent, Page::None, &W::fillMouse, false, false},
        {PlayAudio, Page::None, &W::fillSound, false, false},
        {ObsRecord, Page::None, &W::fillObs, false, false},
        {ObsStream, Page::None, &W::fillObs, false, false},
        {ObsVirtualCamera, Page::None, &W::fillObs, false, false},
        {ObsScene, Page::None, &W::fillObs, false, false},
        {ObsSource, Page::None, &W::fillObs, false, false},
        {ObsMixerAudio, Page::None, &W::fillObs, false, false},
        {ObsStudioMode, Page::None, &W::fillObs, false, false},
        {ObsScreenshot, Page::None, &W::fillObs, false, false},
        {ObsTransition, Page::None, &W::fillObs, false, false},
        {VmixShortcut, Page::None, &W::fillVMix, false, false},
        {YouTubeChatMessage, Page::None, &W::fillYouTubeChat, false, false},
        {YouTubeViewers, Page::None, &W::fillYouTubeViewers, false, false},
    };
    // The fallback for actions without a fitting row. That covers unlisted actions and also listed
    // ones in the wrong context, such as Delay on a key, whose single row is itemOnly.
    static const PageRow plugin{QLatin1String(), Page::Plugin, &W::fillPluginPage, false, false};
    for (const PageRow& row : table) {
        // An item skips the keyOnly rows and a key skips the itemOnly rows; rows with neither flag
        // serve both.
        if (actionUUID == row.action && !(forItem ? row.keyOnly : row.itemOnly))
            return &row;
    }
    return &plugin;
}

// The icon box holds the binding, so there is no second copy to keep in step. The result is null
// while no action is selected, and callers have to check it.
TBActionCanvasLabel* TBPropertyInspectorWidget::boundCell() const
{
    return iconBox ? iconBox->actionCanvasLabel : nullptr;
}

// Has to run while the old cell is still bound, since it finds that cell through boundCell().
// Callers therefore leave the page first and rebind the icon box afterwards.
void TBPropertyInspectorWidget::leaveCurrentPage()
{
    // The identifier first: clearing it tells the plugin that the page went,
    // so the page's socket closing as its view goes finds no cell to tell again.
    if (TBActionCanvasLabel* cell = boundCell())
        cell->setPropertyInspectorUUID(QString());
    // Also done without a bound cell, so a view is not left over from an earlier selection.
    destroyPropertyInspectorWebView();
}

// ---- Faces --------------------------------------------------------------------------

void TBPropertyInspectorWidget::showSelectActionTipsWidget()
{
    // Does the real work of stopping the hook, leaving the page and unbinding the cell; the lines
    // after it only swap the visible label.
    showAddActionTipsWidget();
    addActionTipsLabel->hide();
    boardAnimationLabel->hide();
    greyActionTipsLabel->hide();
    selectActionTipsLabel->show();
}

// The base of the faces without an action: the other tip faces call it and then show their own
// label.
void TBPropertyInspectorWidget::showAddActionTipsWidget()
{
    disableHook();
    leaveCurrentPage();
    // Comes after leaveCurrentPage, which needs the cell. From here on boundCell() gives null, and
    // edits that still arrive are dropped by storeSettings.
    iconBox->setActionCanvasLabel(nullptr);
    if (iconBox->isHighlighted())
        iconBox->clearHighlight();
    mainWidget->hide();
    selectActionTipsLabel->hide();
    boardAnimationLabel->hide();
    greyActionTipsLabel->hide();
    addActionTipsLabel->show();
}

void TBPropertyInspectorWidget::resetToSelectActionTips()
{
    // Goes through the tips face for its unbinding, then trades the tip text for the board
    // animation.
    showSelectActionTipsWidget();
    selectActionTipsLabel->hide();
    boardAnimationLabel->show();
}

// Brings the inspector to a neutral state before a page is filled. Fill steps show just the
// widgets they need, so one missed here would stay visible under the next action.
void TBPropertyInspectorWidget::hideAllPages()
{
    disableHook();
    selectActionTipsLabel->hide();
    addActionTipsLabel->hide();
    greyActionTipsLabel->hide();
    boardAnimationLabel->hide();
    categoryLabel->clear();
    actionNameLabel->clear();
    // The cast gives the braced list a single element type, without which the loop's range cannot
    // be deduced.
    for (QWidget* page : {multiActionWidget, loopWidget, static_cast<QWidget*>(knobGroupTipLabel), delayWidget,
                          pluginPageWidget})
        page->hide();
    for (QWidget* page : qAsConst(nativePages))
        page->hide();
    // The frame itself is shown although its pages are hidden; the fill step that follows brings
    // up the right one.
    mainWidget->show();
}

// Tells whether the action's current state is greyed out, in which case the inspector shows a tip
// instead of a page.
bool TBPropertyInspectorWidget::isGreyAction(const TBActionCanvasLabel* cell)
{
    const ActionData action = cell->actionData();
    // An index outside the array yields an undefined value and so an empty object, which counts as
    // not grey.
    const QJsonObject state = action.States.at(action.State).toObject();
    const QString image = state.value(QStringLiteral("Image")).toString();
    // A named image decides alone: with an image lacking "_grey" the result is false even if
    // isGrey is true. The flag matters only when no image is set.
    if (!image.isEmpty())
        return image.contains(QLatin1String("_grey"));
    return state.value(QStringLiteral("isGrey")).toBool(false);
}

// Shows the page for a selected key. The order matters: the old page is left first, then the new
// cell is bound, everything is hidden, and the header, page and title are filled in turn.
void TBPropertyInspectorWidget::showActionPropertyInspectorWidget(TBActionCanvasLabel* sigSender)
{
    leaveCurrentPage();
    // A null sender just closes the current page; the binding and the visible face stay as they
    // are.
    if (!sigSender)
        return;
    // A grey action is never bound: the tips face clears the binding, and its label is then
    // exchanged for the grey one.
    if (isGreyAction(sigSender)) {
        showSelectActionTipsWidget();
        selectActionTipsLabel->hide();
        greyActionTipsLabel->show();
        return;
    }
    sigSender->setFocus(Qt::OtherFocusReason);
    iconBox->setActionCanvasLabel(sigSender);
    const ActionData action = sigSender->actionData();
    titleEdit->setEnabled(action.UserTitleEnabled);
    hideAllPages();
    // Needed on each selection because fillHideDeleteButton may have hidden the button for the
    // previous one.
    deleteActionButton->show();
    // An unavailable action keeps its header, but no page is filled for it.
    if (!fillHeader(sigSender, action.UUID, action.Name) || action.UUID.isEmpty())
        return;
    hotkeySwitchRadioBox->hide();
    showPage(pageRow(action.UUID, false), sigSender);
    showTitleOf(action.States, titleEdit->isEnabled());
}

// Fills the category and name, and returns false if the action is unavailable on the cell's
// device. The name is taken by value because a localized one may replace it.
bool TBPropertyInspectorWidget::fillHeader(TBActionCanvasLabel* cell, const QString& actionUUID, QString name)
{
    const QString softwareUUID = TBCoreConfiguration::getSoftwareUUID();
    TBPluginManager* plugins = TBPluginManager::instance();
    // Without a plugin manager the folder stays empty, and so does the language file derived from
    // it below.
    const QString folder = plugins ? plugins->pluginPathForAction(actionUUID) : QString();
    const QFileInfo folderInfo(folder);
    categoryLabel->setText(Utilities::getPluginCategory(folderInfo.fileName(), folderInfo.absolutePath(),
                                                        TBCoreConfiguration::getCategory(), softwareUUID)
                           + QStringLiteral("："));
    const QString languageFile = folder.isEmpty() ? QString() : Utilities::getPluginLanguageFile(softwareUUID, folder);
    const QString localName = Utilities::readJsonFileSubValue(languageFile, actionUUID, QStringLiteral("Name"));
    // Without a translation the name passed in by the caller is shown.
    if (!localName.isEmpty())
        name = localName;
    actionNameLabel->setText(name);
    // Overrides the category set above, while the action's name remains visible.
    if (TBPluginManager::isActionUnavailable(cell->deviceUUID(), actionUUID)) {
        categoryLabel->setText(translated("Custom_", "自定义："));
        return false;
    }
    return true;
}

// Carries out one row of the page table: first the widgets shared by the multi-action pages, then
// the row's own fill step.
void TBPropertyInspectorWidget::showPage(const PageRow* row, TBActionCanvasLabel* cell)
{
    if (row->page == Page::MultiAction) {
        multiActionWidget->show();
        // The step time belongs to the carousel alone, whose fill step shows it again; hiding it
        // here keeps it from staying on for the next action.
        stepTimeLabel->hide();
        stepTimeLineEdit->hide();
        // Set before the fill step, so that fillFolderCount can replace it with the number of
        // actions in the child profile.
        actionCountLabel->setText(translated("ActionCount", "%1 个项目").arg(cell->subActions().size()));
    }
    if (row->fill)
        (this->*(row->fill))(cell);
}

void TBPropertyInspectorWidget::showTitleOf(const QJsonArray& states, bool enabled)
{
    // The text is just a notice in the field; the action's stored title is not changed.
    if (!enabled) {
        titleEdit->setPlainText(translated("Disabled", "已禁用"));
        return;
    }
    // The title comes from the first state, not from the action's current one.
    if (states.isEmpty())
        titleEdit->clear();
    else
        titleEdit->setPlainText(states.first().toObject().value(QStringLiteral("Title")).toString());
}

void TBPropertyInspectorWidget::setActionCount(int count)
{
    actionCountLabel->setText(translated("ActionCount", "%1 个项目").arg(count));
}

// ---- Fill steps of the page table ----------------------------------------------------------

void TBPropertyInspectorWidget::storeDefault(TBActionCanvasLabel* cell, const QString& key, int value)
{
    // Reads the settings afresh on each call, so several defaults stored in a row, as in
    // fillLoopValues, do not overwrite one another.
    QJsonObject settings = cell->settings();
    settings.insert(key, value);
    cell->setSettings(settings);
}

void TBPropertyInspectorWidget::fillHideDeleteButton(TBActionCanvasLabel*)
{
    // Removes the button for the way back to the parent folder; showActionPropertyInspectorWidget
    // shows it again on the next selection.
    deleteActionButton->hide();
}

void TBPropertyInspectorWidget::fillFolderCount(TBActionCanvasLabel* cell)
{
    // The child profile is named by stored data: only a single name inside the
    // current profile's "profiles" folder is looked at.
    const QString childName = cell->settings().value(QStringLiteral("ProfileUUID")).toString();
    // Stays 0 if the name is empty, the path is refused or the folder does not exist.
    int count = 0;
    TBProfileManager* store = TBProfileManager::instance();
    const QString children = QDir(store->getCurrentProfilePath()).filePath(QStringLiteral("profiles"));
    const QString childPath = childName.isEmpty() ? QString() : Utilities::safeChild(children, childName);
    if (!childPath.isEmpty() && QFileInfo(childPath).isDir()) {
        const ProfileData child = store->getProfileData(childName, QDir::toNativeSeparators(childPath));
        const QJsonObject actions = child.manifest.object().value(QStringLiteral("Actions")).toObject();
        for (const QJsonValue& value : actions) {
            // The way back to the parent is not counted as content: a child profile with five
            // actions, one of them BackToParent, shows 4.
            if (value.toObject().value(QStringLiteral("UUID")).toString() != BackToParent)
                ++count;
        }
    }
    setActionCount(count);
}

// Loads the four loop values into their widgets. A negative value from the cell means that it was
// never set; the default is then stored in the cell as well as shown, so the two agree.
void TBPropertyInspectorWidget::fillLoopValues(TBActionCanvasLabel* cell)
{
    int enabling = cell->enablingCycle();
    // The assignment inside the call also updates the local value, which the widgets use below.
    if (enabling < 0)
        storeDefault(cell, QStringLiteral("enablingCycle"), enabling = 0);
    loopSelectButton->setCurrentIndex(enabling);
    // Sent by hand on each fill, so whatever follows the selection is brought up to date even if
    // the index has not changed.
    emit loopSelectButton->sigIndexChanged(enabling);
    int mode = cell->cycleMode();
    if (mode < 0)
        storeDefault(cell, QStringLiteral("cycleMode"), mode = 0);
    // An auto-exclusive radio button cannot be unchecked while it is the checked one of its group.
    // Lifting the rule lets both be set directly; a mode other than 0 or 1 leaves both unchecked.
    cycleMode1Radio->setAutoExclusive(false);
    cycleMode2Radio->setAutoExclusive(false);
    cycleMode1Radio->setChecked(mode == 0);
    cycleMode2Radio->setChecked(mode == 1);
    cycleMode1Radio->setAutoExclusive(true);
    cycleMode2Radio->setAutoExclusive(true);
    int number = cell->cycleNumber();
    // The repeat number defaults to 1, unlike the other three values, which default to 0.
    if (number < 0)
        storeDefault(cell, QStringLiteral("cycleNumber"), number = 1);
    int delay = cell->cycleDelay();
    if (delay < 0)
        storeDefault(cell, QStringLiteral("cycleDelay"), delay = 0);
    cycleNumberLineEdit->setText(QString::number(number));
    cycleDelayLineEdit->setText(QString::number(delay));
}

// Shares loopWidget with fillToggle and sets the opposite parts: the loop choice is shown and the
// step display hidden. Each must set all of these widgets, because either may have run last.
void TBPropertyInspectorWidget::fillRoutine(TBActionCanvasLabel* cell)
{
    fillLoopValues(cell);
    loopCaption->show();
    loopSelectButton->show();
    stepCaption->hide();
    stepCheckBox->hide();
    currentStepLabel->hide();
    loopWidget->show();
}

void TBPropertyInspectorWidget::fillRoutineItem(TBActionCanvasLabel* cell)
{
    // fillToggle leaves this box checked and fillRoutine merely hides it, so the mark has to be
    // cleared here.
    stepCheckBox->setChecked(false);
    fillRoutine(cell);
}

void TBPropertyInspectorWidget::fillCarousel(TBActionCanvasLabel* cell)
{
    const QJsonValue stepTime = cell->settings().value(QStringLiteral("StepTime"));
    // Keeps the field from signalling a change, so filling it is not mistaken for user input.
    const QSignalBlocker quiet(stepTimeLineEdit);
    // A missing value is shown as 1500 but not stored. Going through a variant also reads a time
    // saved as a string, such as "2000".
    stepTimeLineEdit->setText(stepTime.isUndefined() ? QStringLiteral("1500")
                                                     : QString::number(stepTime.toVariant().toLongLong()));
    stepTimeLabel->show();
    stepTimeLineEdit->show();
}

void TBPropertyInspectorWidget::fillToggle(TBActionCanvasLabel* cell)
{
    // Reports index 0 without moving the selector, which is hidden for this action anyway.
    emit loopSelectButton->sigIndexChanged(0);
    loopCaption->hide();
    loopSelectButton->hide();
    stepCheckBox->setChecked(true);
    stepCheckBox->hide();
    stepCaption->hide();
    // A negative index is shown as step 0.
    currentStepLabel->setText(translated("CurrentStepBy", "当前执行：%1步").arg(qMax(cell->stateIndexSetting(), 0)));
    currentStepLabel->show();
    loopWidget->show();
}

void TBPropertyInspectorWidget::fillKnobGroup(TBActionCanvasLabel*)
{
    knobGroupTipLabel->setText(translated("KnobOperationGroupTip", "点击切换下一操作"));
    knobGroupTipLabel->show();
}

void TBPropertyInspectorWidget::fillDelay(TBActionCanvasLabel* cell)
{
    const QJsonObject settings = cell->settings();
    int delay = settings.value(QStringLiteral("delay")).toInt();
    // Tests for the key rather than the value, so a stored delay of 0 is kept. Only a missing one
    // becomes 1000, which is also written to the item selected by subActionIndex.
    if (!settings.contains(QStringLiteral("delay"))) {
        delay = 1000;
        QJsonObject withDelay = settings;
        withDelay.insert(QStringLiteral("delay"), delay);
        cell->setSubActionSettings(withDelay, cell->subActionIndex);
    }
    delayLineEdit->setText(QString::number(delay));
    delayWidget->show();
}

// ---- Multi-action items ----------------------------------------------------------------

void TBPropertyInspectorWidget::showMultiActionItemPropertyInspector(int itemRow, QString actionUUID)
{
    // The multi-action's cell stays bound while one of its items is shown, so edits made on the
    // item's page still go through that cell.
    TBActionCanvasLabel* cell = boundCell();
    leaveCurrentPage();
    if (!cell)
        return;
    // The picture is taken from itemRow but the item's data from the cell's subActionIndex, so
    // both must name the same item when this is called.
    iconBox->setPixmap(cell->subActionPixmap(itemRow));
    titleEdit->setEnabled(true);
    hideAllPages();
    const ActionData item = Utilities::actionDataFromJson(cell->subAction(cell->subActionIndex));
    if (!fillHeader(cell, actionUUID, item.Name) || actionUUID.isEmpty())
        return;
    // Asking for an item row is what leads an action such as Hotkey to fillHotkeyItem instead of
    // fillHotkey.
    showPage(pageRow(actionUUID, true), cell);
    showTitleOf(item.States, true);
}

// Returns from an item to the multi-action as a whole. The cell is already bound, so only its
// picture, header, count and loop values are put back.
void TBPropertyInspectorWidget::showMultiActionPropertyInspector()
{
    TBActionCanvasLabel* cell = boundCell();
    leaveCurrentPage();
    if (!cell)
        return;
    titleEdit->setEnabled(true);
    hideAllPages();
    iconBox->setPixmap(cell->pixmap(Qt::ReturnByValue));
    const ActionData action = cell->actionData();
    fillHeader(cell, action.UUID, action.Name);
    setActionCount(cell->subActions().size());
    fillLoopValues(cell);
    multiActionWidget->show();
    // The loop values are filled for whichever multi-action is bound, but shown here only for
    // Random.
    loopWidget->setVisible(action.UUID == Random);
    showTitleOf(action.States, true);
}

// ---- Editor button, title style, image and deletion ------------------------------------

void TBPropertyInspectorWidget::showDirWidget()
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    // Each container action has its own editor, opened through a signal of the cell; for other
    // actions the button does nothing.
    const QString action = cell->actionUUID();
    if (action == OpenChild) {
        // The folder is opened first, and then the inspector is asked to show its tips face.
        emit cell->doubleClickedFolderAction(cell->actionData());
        emit cell->sigShowSelectActionTipsWidget();
    } else if (action == Routine || action == Random) {
        emit cell->doubleClickedMultiAction(cell);
    } else if (action == KnobGroup) {
        emit cell->doubleClickedKnobOperatingGroupAction(cell);
    } else if (action == Carousel) {
        emit cell->sigDoubleClickedMultiActionLunBo(cell);
    } else if (action == Toggle) {
        emit cell->sigDoubleClickedMultiActionToggle(cell);
    } else if (action == ActionWheel) {
        emit cell->sigDoubleClickedMultiActionWheel(cell);
    } else if (action == ActionTrigger) {
        emit cell->sigDoubleClickedMultiActionTrigger(cell);
    }
}

void TBPropertyInspectorWidget::showTitleStyleDialog()
{
    if (TBActionCanvasLabel* cell = boundCell()) {
        const QString alignment = cell->titleAlignment(0);
        // Qt alignment flags: each value holds horizontal centring (0x04) plus bottom (0x40), top
        // (0x20) or vertical centring (0x80). Text other than "bottom" or "top" ends up in the
        // middle.
        const int qtAlignment = alignment == QLatin1String("bottom") ? 0x44
                                : alignment == QLatin1String("top")  ? 0x24
                                                                     : 0x84;
        // The first argument is inverted: a visible title gives Unchecked. The style is read from
        // state 0, as the title is in showTitleOf.
        fontStyleWidget->setTitleStyle(cell->isShowTitle(0) ? Qt::Unchecked : Qt::Checked, qtAlignment,
                                       cell->fontFamily(0), cell->fontSize(0), cell->isBold(0), cell->isItalic(0),
                                       cell->isUnderline(0), cell->titleColor(0));
    }
    // The dialog is placed relative to the button's grandparent; without one, its width and height
    // count as 0.
    const QWidget* outer = titleStyleButton->parentWidget() ? titleStyleButton->parentWidget()->parentWidget()
                                                            : nullptr;
    const QPoint base = parentWidget() ? parentWidget()->pos() + pos() : pos();
    // With a grandparent 400 wide, a dialog 300 wide and a button 20 wide, x is 200 + 100 - 10 =
    // 290.
    const int x = (outer ? outer->width() : 0) / 2 + fontStyleWidget->width() / 3 - titleStyleButton->width() / 2;
    // The dialog's height is subtracted here, which moves it up: for heights 200, 400 and 20, y is
    // 100 - 80 - 10 = 10.
    const int y = (outer ? outer->height() : 0) / 2 - fontStyleWidget->height() / 5 - titleStyleButton->height() / 2;
    fontStyleWidget->move(base.x() + x, base.y() + y);
    fontStyleWidget->show();
}

void TBPropertyInspectorWidget::updatePropertyInspectorActionCanvasLabelPixmap(TBActionCanvasLabel* sigSender)
{
    TBActionCanvasLabel* cell = boundCell();
    // Cells other than the bound one may report a new picture too; theirs must not replace the one
    // shown.
    if (!cell || sigSender != cell)
        return;
    iconBox->setPixmap(cell->pixmap(Qt::ReturnByValue));
}

void TBPropertyInspectorWidget::deleteCurrentAction()
{
    // The inspector only passes the request on through the cell and leaves its own binding
    // untouched.
    if (TBActionCanvasLabel* cell = boundCell())
        emit cell->sigDeleteThisAction();
}

void TBPropertyInspectorWidget::mousePressEvent(QMouseEvent* event)
{
    iconBox->clearHighlight();
    activateWindow();
    // Taking the focus draws it away from the field or capture button that had it, which lets a
    // running capture end through its focus-out signal.
    setFocus(Qt::OtherFocusReason);
    QWidget::mousePressEvent(event);
}

// ---- Settings flow ---------------------------------------------------------------------

void TBPropertyInspectorWidget::storeSettings(const QJsonObject& settings)
{
    // The bound cell is looked up at the time of the edit; if the selection has gone in the
    // meantime, the edit is dropped.
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    cell->setSettings(settings);
    // The store remembers the same settings under the cell's coordinates. storeDefault writes to
    // the cell without this step, so filling in a default is not recorded as an edit.
    TBProfileManager::instance()->setActionTmpSettings({{cell->actionData().coordinates, settings}});
}
