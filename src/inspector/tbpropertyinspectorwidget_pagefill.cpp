// The fill steps of the native pages: each shows its page and fills its
// controls from the bound cell's settings (or the addressed item's). Filling
// never stores: the controls' signals are blocked while they are set.
#include "inspector/tbpropertyinspectorwidget.h"

#include "core/tbbuiltinactions.h"
#include "core/tbkeyimagemodels.h"
#include "editors/audiooutputdeviceselectbutton.h"
#include "editors/audioplaytypeselectbutton.h"
#include "editors/hotkeyselectbutton.h"
#include "editors/mouseeventpluginwidget.h"
#include "editors/multimediaactionselectbutton.h"
#include "hook.h"
#include "inspector/listenhotkeyinputbutton.h"
#include "inspector/tbbaseselectbutton.h"
#include "inspector/tbcomboboxwidget.h"
#include "inspector/tbdroptextedit.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "inspector/tbtextedit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "streaming/vmixactionselectbutton.h"
#include "youtube/youtubepluginwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>

using namespace InspectorPageKit;
using namespace TBBuiltInActions;

namespace {

// Exact, case-sensitive match on the controller text; any other value, an empty one included,
// counts as not a knob.
bool isKnob(const TBActionCanvasLabel* cell)
{
    return cell->controller() == QLatin1String("Knob");
}

// Joins the key names with a plus sign, so the list Ctrl, Shift, A is shown as Ctrl+Shift+A. An
// empty list means nothing is assigned yet, and the button then shows the prompt to press a key.
void showHotkeyList(QAbstractButton* button, const QStringList& keys)
{
    setElidedButtonText(button, keys.isEmpty() ? translated("GetHotkeyToolTips", "点击通过键盘输入进行分配")
                                               : keys.join(QLatin1Char('+')));
}

// QCheckBox::stateChanged also fires for changes made by code, and boxes such as textEnterCheckBox
// have writers connected to it. Without the blocker, showing a cell would run those writers. It
// restores the earlier blocking state when the function returns.
void setChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

// QTextEdit::textChanged does not tell typing from a call, and the path and text edits store on
// it, so their fills must go through this helper rather than call setPlainText on the edit
// directly.
void setPlainText(QTextEdit* edit, const QString& text)
{
    const QSignalBlocker quiet(edit);
    edit->setPlainText(text);
}

// Models whose knob media items always send the one turn code: the W6 family.
bool hasKnobMediaCode(const QString& model)
{
    return TBKeyImageModels::isW6(model);
}

// The deck whose knob volume and media menus the items speak.
QString knobMediaMenuModel()
{
    // The first model in catalogue order that has the flag wins, so the order matters once several
    // models carry it.
    for (const TBModelInfo& m : TBModelCatalogue::models()) {
        if (m.knobMediaMenus)
            return m.modelId;
    }
    // With no such model, fillMediaItem passes this empty id on to setContext.
    return QString();
}

} // namespace

// Rebuilds the scene menu, selects the stored target and, when that target is a real profile, also
// fills and shows the page number row. The menu has fixed positions: 0 previous, 1 next, 2 the
// separator, and profile i at 3 + i.
void TBPropertyInspectorWidget::fillScene(TBActionCanvasLabel* cell)
{
    // Without the profile widget the list is empty, which leaves just the two fixed entries to
    // choose from.
    const QList<ProfileInformation> profiles =
        deviceProfileManageWidget ? deviceProfileManageWidget->profileInformationList() : QList<ProfileInformation>();
    profileSelectButton->clear();
    profileSelectButton->addItem(translated("PreviousScene", "上一个场景"));
    profileSelectButton->addItem(translated("NextScene", "下一个场景"));
    profileSelectButton->addSeparator();
    // Maps menu positions to profile file names. Position 2 gets no entry because the separator
    // holds it; with two profiles the map has the keys 0, 1, 3 and 4.
    QHash<int, QString> keys{{0, QStringLiteral("PreviousScene.sdProfile")}, {1, QString()}};
    for (int i = 0; i < profiles.size(); ++i) {
        profileSelectButton->addItem(profiles.at(i).name);
        keys.insert(3 + i, profiles.at(i).profileName);
    }
    profileSelectButton->setItemData(keys);

    const QJsonObject settings = cell->settings();
    const QString target = settings.value(QStringLiteral("ProfileUUID")).toString();
    // Next scene is the fallback, both for a cell with no stored target and for a target that
    // matches none of the listed profiles.
    int index = 1;
    if (target == QLatin1String("PreviousScene")) {
        index = 0;
    } else if (!target.isEmpty()) {
        for (int i = 0; i < profiles.size(); ++i) {
            // The stored id needs only to occur within the profile's file name, so an id saved
            // without its file ending still matches. The loop runs to the end, so the last match
            // decides.
            if (profiles.at(i).profileName.contains(target))
                index = 3 + i;
        }
    }
    profileSelectButton->setCurrentIndex(index);
    scenePage->show();
    // A knob has nothing to choose here: it gets the fixed text about turning and pressing in
    // place of the caption and the menu.
    sceneInfoLabel->setVisible(isKnob(cell));
    sceneCaption->setVisible(!isKnob(cell));
    profileSelectButton->setVisible(!isKnob(cell));
    // Previous and next scene have no page of their own. The return also protects the lookup
    // below, where index 1 would give position -2 in the list.
    if (index <= 1)
        return;
    const ProfileInformation& chosen = profiles.at(index - 3);
    TBProfileManager* store = TBProfileManager::instance();
    const int pages = pageCount(chosen.profileName, chosen.profilePath);
    setPageChoices(pageSelectButton, pages);
    // refreshPageCount compares the menu with this shared count, so it must be set before the page
    // is shown; with an older count the refresh would rebuild the menu for the wrong profile.
    store->selectedProfilePageCount = pages;
    // PageIndex is stored counting from 1 and the menu counts from 0: page 3 selects index 2. A
    // missing value reads as 0, becomes -1 and is raised to 0, the first page.
    pageSelectButton->setCurrentIndex(qMax(settings.value(QStringLiteral("PageIndex")).toInt() - 1, 0));
    pageNumberPage->show();
}

// Selects the cell's page with the same shift from 1-based to 0-based as fillScene. The choices
// are not rebuilt here; that is left to refreshPageCount.
void TBPropertyInspectorWidget::fillPageNumber(TBActionCanvasLabel* cell)
{
    pageSelectButton->setCurrentIndex(qMax(cell->pageIndex() - 1, 0));
    pageNumberPage->show();
}

// Runs on each tick of pageCountTimer, so it leaves at once when the number of entries is still
// right and the user's open menu and selection stay untouched.
void TBPropertyInspectorWidget::refreshPageCount()
{
    const int count = TBProfileManager::instance()->selectedProfilePageCount;
    // Read before setPageChoices, which clears the menu and with it the selection.
    const int remembered = pageSelectButton->currentIndex();
    if (pageSelectButton->items().size() == count)
        return;
    setPageChoices(pageSelectButton, count);
    // With index 4 selected, growing from 5 to 6 pages keeps 4, while shrinking to 3 pages falls
    // back to 0, the first page.
    pageSelectButton->setCurrentIndex(remembered < count ? remembered : 0);
}

// Accepts just the Keypad controller, where fillBrightnessItem by itself turns away knobs alone.
// For another controller the page is not shown.
void TBPropertyInspectorWidget::fillBrightness(TBActionCanvasLabel* cell)
{
    if (cell->controller() == QLatin1String("Keypad"))
        fillBrightnessItem(cell);
}

void TBPropertyInspectorWidget::fillBrightnessItem(TBActionCanvasLabel* cell)
{
    if (isKnob(cell))
        return;
    // A negative index, as for a cell without a choice yet, selects the first entry, Brighten.
    brightnessSelectButton->setCurrentIndex(qMax(cell->actionIdxSetting(), 0));
    brightnessPage->show();
}

// The page only informs, so there is nothing to load. The row about turning makes sense for a knob
// alone; the row about pressing stays for both kinds.
void TBPropertyInspectorWidget::fillMicrophone(TBActionCanvasLabel* cell)
{
    microphoneRotateRow->setVisible(isKnob(cell));
    microphonePage->show();
}

void TBPropertyInspectorWidget::fillWeb(TBActionCanvasLabel* cell)
{
    // Needs no blocker: the writer listens to textEdited, which QLineEdit emits for the user's
    // edits but not for setText.
    webUrlLineEdit->setText(cell->path());
    // Set from the settings but not offered.
    setChecked(executeGETRequestCheckBox, !cell->openInBrowser());
    webPage->show();
}

// Differs from fillHotkeyItem only in allowing the remark fields, which items of a larger action
// do not get.
void TBPropertyInspectorWidget::fillHotkey(TBActionCanvasLabel* cell)
{
    showHotkeyRows(cell, true);
}

void TBPropertyInspectorWidget::fillHotkeyItem(TBActionCanvasLabel* cell)
{
    showHotkeyRows(cell, false);
}

// Lays out the shared hotkey page for either kind of control. A knob uses rows 0, 1 and 2 for left
// turn, right turn and press, each with the key list of the same number. A key uses row 2 alone
// but reads key list 0, so row and list numbers differ there.
void TBPropertyInspectorWidget::showHotkeyRows(TBActionCanvasLabel* cell, bool withRemarks)
{
    if (isKnob(cell)) {
        // In row order: left turn, right turn, press. The order must follow hotkeyRows, since the
        // loop uses one index for both.
        static const char* const remarkKeys[3] = {"CCWRemarks", "CWRemarks", "Remarks"};
        const QJsonObject settings = cell->settings();
        // Both must agree: the caller asks for remarks and the configuration offers them.
        const bool remarks = withRemarks && TBCoreConfiguration::isInspectorHotkeyRemarksShown();
        hotkeyCaptions[2]->setText(translated("Press_", "按下："));
        for (int i = 0; i < 3; ++i) {
            hotkeyRows[i]->show();
            showHotkeyList(hotkeyInputButtons[i], cell->hotkeyKeyList(i));
            remarkEdits[i]->setVisible(remarks);
            if (remarks) {
                const QSignalBlocker quiet(remarkEdits[i]);
                remarkEdits[i]->setText(settings.value(QLatin1String(remarkKeys[i])).toString());
            }
        }
    } else {
        // The same widgets serve one cell after another, so this branch must undo what a knob
        // shown before has left visible, just as the other branch shows the rows again.
        hotkeyRows[0]->hide();
        hotkeyRows[1]->hide();
        hotkeyRows[2]->show();
        hotkeyCaptions[2]->setText(translated("Hotkey_", "热键："));
        showHotkeyList(hotkeyInputButtons[2], cell->hotkeyKeyList(0));
        remarkEdits[2]->hide();
        hotkeySelectButtons[2]->setStandardHotkeyMode(cell->actionUUID() != SuperHotkey);
    }
    hotkeyPage->show();
}

// Adds the choice of the active state to the two key lists. For an index other than 0 or 1 both
// radio buttons are asked to be off.
void TBPropertyInspectorWidget::fillHotkeySwitch(TBActionCanvasLabel* cell)
{
    const int index = cell->stateIndexSetting();
    firstStateRadio->setChecked(index == 0);
    secondStateRadio->setChecked(index == 1);
    hotkeySwitchRadioBox->show();
    fillHotkeySwitchItem(cell);
}

// Key list i belongs to state i. The radio box is left alone, so an item shows just its two
// hotkeys.
void TBPropertyInspectorWidget::fillHotkeySwitchItem(TBActionCanvasLabel* cell)
{
    for (int i = 0; i < 2; ++i)
        showHotkeyList(switchInputButtons[i], cell->hotkeyKeyList(i));
    hotkeySwitchPage->show();
}

void TBPropertyInspectorWidget::fillOpen(TBActionCanvasLabel* cell)
{
    setPlainText(openPathEdit, cell->path());
    openArgumentsLineEdit->setText(cell->appArguments());
    // A setting that is missing or not a boolean reads as false, which leaves the box unticked.
    setChecked(openShowStateCheckBox, cell->settings().value(QStringLiteral("openShowState")).toBool());
    openPage->show();
}

void TBPropertyInspectorWidget::fillClose(TBActionCanvasLabel* cell)
{
    setPlainText(closePathEdit, cell->path());
    setChecked(forceOutCheckBox, cell->settings().value(QStringLiteral("forceOut")).toBool());
    closePage->show();
}

void TBPropertyInspectorWidget::setTextCounter(int length)
{
    textCounterLabel->setText(QStringLiteral("%1 / %2").arg(length).arg(textLengthLimit));
}

void TBPropertyInspectorWidget::fillText(TBActionCanvasLabel* cell)
{
    const QString text = cell->pastedText();
    setPlainText(pastedTextEdit, text);
    // The blocked fill above does not reach textEditContentChanged, so the counter is set here.
    // The length counts UTF-16 units: a character outside the basic plane, such as most emoji,
    // counts as 2.
    setTextCounter(text.size());
    setChecked(textEnterCheckBox, cell->isSendingEnter());
    setChecked(textCopyCheckBox, cell->useCopyAndPaste());
    textPage->show();
}

// Uses the same pasted text, Enter and copy settings as fillText; only the controls differ.
void TBPropertyInspectorWidget::fillPassword(TBActionCanvasLabel* cell)
{
    passwordLineEdit->setText(cell->pastedText());
    // Masks the field again on each fill, so text made readable for one cell does not stay
    // readable when the next cell is shown.
    passwordLineEdit->setEchoMode(QLineEdit::Password);
    setChecked(passwordEnterCheckBox, cell->isSendingEnter());
    setChecked(passwordCopyCheckBox, cell->useCopyAndPaste());
    passwordPage->show();
}

// The context is set first, because an action index has a meaning only within the menu that the
// controller, device and action call for.
void TBPropertyInspectorWidget::fillMedia(TBActionCanvasLabel* cell)
{
    multimediaSelectButton->setContext(cell->controller(), cell->deviceUUID(), cell->actionUUID());
    multimediaSelectButton->setCurrentAction(cell->actionIdxSetting());
    mediaPage->show();
}

void TBPropertyInspectorWidget::fillMediaItem(TBActionCanvasLabel* cell)
{
    // Items of the knob decks' media actions keep the one code their knob
    // sends; volume items always speak the knob deck's volume menu.
    const QString model = knobMediaMenuModel();
    if (cell->actionUUID() == Volume) {
        multimediaSelectButton->setContext(cell->controller(), model, QLatin1String(Volume));
        multimediaSelectButton->setCurrentAction(cell->actionIdxSetting());
    } else if (isKnob(cell) && hasKnobMediaCode(cell->deviceUUID())) {
        multimediaSelectButton->setContext(cell->controller(), model, QLatin1String(Multimedia));
        multimediaSelectButton->setCurrentAction(0);
        // Emitted on the button's behalf, so its listeners receive code 22 each time such an item
        // is shown, whatever index the item had. The other branches only set the control.
        emit multimediaSelectButton->multimediaActionChanged(22);
    } else {
        // An item outside the two special cases names neither a device nor an action, only its
        // controller.
        multimediaSelectButton->setContext(cell->controller(), QString(), QString());
        multimediaSelectButton->setCurrentAction(cell->actionIdxSetting());
    }
    mediaPage->show();
}

void TBPropertyInspectorWidget::fillNetwork(TBActionCanvasLabel* cell)
{
    networkIPLineEdit->setText(cell->networkIP());
    networkPortLineEdit->setText(cell->networkPort());
    const QString packet = cell->networkPacket();
    setPlainText(networkPacketEdit, packet);
    // Written by hand because the packet text was set with signals blocked. The figure is the
    // length of the string, not the number of bytes sent.
    packetCounterLabel->setText(QStringLiteral("%1 / %2").arg(packet.size()).arg(packetLengthLimit));
    networkPage->show();
}

// Static, so all inspectors share one list of names.
QStringList TBPropertyInspectorWidget::sharedApplicationNames;

void TBPropertyInspectorWidget::fillOpenApps(TBActionCanvasLabel* cell)
{
    const QJsonObject settings = cell->settings();
    // Only an empty list is filled, so the first cell with applications supplies the names for
    // later cells too. A cell without any leaves the list empty and the next fill tries again.
    if (sharedApplicationNames.isEmpty()) {
        // An entry without a name still adds an empty string, which keeps the positions in line
        // with the stored array and so with appId.
        for (const QJsonValue& application : settings.value(QStringLiteral("applications")).toArray())
            sharedApplicationNames.append(application.toObject().value(QStringLiteral("name")).toString());
    }
    // Clearing, adding and selecting can each emit an index change; the blocker spans all of them
    // until the method ends.
    const QSignalBlocker quiet(appComboBox);
    appComboBox->clear();
    appComboBox->addItems(sharedApplicationNames);
    appComboBox->setCurrentIndex(settings.value(QStringLiteral("appId")).toInt());
    openAppsPage->show();
}

void TBPropertyInspectorWidget::fillMouse(TBActionCanvasLabel* cell)
{
    // A negative value means not set yet. It is not just replaced for display: 0 is also handed to
    // storeDefault under the key, so the settings agree with what the page shows.
    const auto defaulted = [this, cell](const char* key, int value) {
        if (value >= 0)
            return value;
        storeDefault(cell, QLatin1String(key), 0);
        return 0;
    };
    // The controller comes before setting up the list, and the indexes come after both, so that
    // they are applied to the list meant for this kind of control.
    mouseEventWidget->setController(cell->controller());
    mouseEventWidget->setupEventList();
    const int event = defaulted("mouseEventIndex", cell->mouseEventIndex());
    const int button = defaulted("mouseButtonIndex", cell->mouseButtonIndex());
    const int radio = defaulted("mouseRadioButtonIndex", cell->mouseRadioButtonIndex());
    mouseEventWidget->setEventIndex(event);
    mouseEventWidget->setButtonIndex(button);
    mouseEventWidget->setRadioButtonIndex(radio);
    // The fields below are skipped when their value is unset, so without this they would keep the
    // numbers of the cell shown before.
    mouseEventWidget->clearInputs();
    // -1 marks a coordinate that is not set, so 0 and other negative values, such as -200 on a
    // screen left of the main one, are shown.
    if (cell->xCoordinate() != -1)
        mouseEventWidget->setXCoordinate(cell->xCoordinate());
    if (cell->yCoordinate() != -1)
        mouseEventWidget->setYCoordinate(cell->yCoordinate());
    if (cell->amountOfWheelMovement() != 0)
        mouseEventWidget->setAmountOfWheelMovement(cell->amountOfWheelMovement());
    // Selects the sub-page by event: 0 click, 1 double click, 2 move, 3 wheel. Another index
    // leaves the sub-page as it is.
    if (event == 0)
        mouseEventWidget->showClickPage(button);
    else if (event == 1)
        mouseEventWidget->showDoubleClickPage(button);
    else if (event == 2)
        mouseEventWidget->showMovePage();
    else if (event == 3)
        mouseEventWidget->showWheelPage(button);

    // A knob keeps a second set of mouse settings under its own keys, next to the set loaded
    // above.
    if (isKnob(cell)) {
        const QJsonObject settings = cell->settings();
        // The fallback is returned both for a missing key and for a value that is not a number.
        const auto value = [&settings](const char* key, int absent) {
            return settings.value(QLatin1String(key)).toInt(absent);
        };
        const int knobEvent = defaulted("mouseEventIndexKnob", value("mouseEventIndexKnob", -1));
        const int knobButton = defaulted("mouseButtonIndexKnob", value("mouseButtonIndexKnob", -1));
        mouseEventWidget->setKnobEventIndex(knobEvent);
        mouseEventWidget->setKnobButtonIndex(knobButton);
        if (value("xCoordinateKnob", -1) > 0)
            mouseEventWidget->setKnobXCoordinate(value("xCoordinateKnob", -1));
        if (value("yCoordinateKnob", -1) > 0)
            mouseEventWidget->setKnobYCoordinate(value("yCoordinateKnob", -1));
        // This key ends in a lower-case knob, unlike its neighbours. JSON keys are case-sensitive,
        // so writer and reader must keep the same spelling.
        if (value("amountOfWheelMovementknob", 0) != 0)
            mouseEventWidget->setKnobAmountOfWheelMovement(value("amountOfWheelMovementknob", 0));
        // The numbering differs from the events above: here 0 is the wheel and 1 the move.
        if (knobEvent == 0)
            mouseEventWidget->showKnobWheelPage(knobButton);
        else if (knobEvent == 1)
            mouseEventWidget->showKnobMovePage();
        mouseEventWidget->setOpenModifier(defaulted("openModifier", value("openModifier", -1)));
        // Each modifier the picker knows gets an entry, with false for a missing flag, so no tick
        // of the previous cell survives.
        QMap<QString, bool> modifiers;
        for (const QString& name : mouseEventWidget->modifierPicker()->modifierNames())
            modifiers.insert(name, settings.value(name).toBool(false));
        // Showing the stored flags is no edit of them.
        const QSignalBlocker quiet(mouseEventWidget->modifierPicker());
        mouseEventWidget->modifierPicker()->setModifierSetting(modifiers);
    }
    mouseScrollArea->show();
    if (Hook* hook = Hook::instance())
        hook->enableMouseHook();
}

void TBPropertyInspectorWidget::fillSound(TBActionCanvasLabel* cell)
{
    setPlainText(audioPathEdit, cell->path());
    audioPlayTypeSelectButton->setCurrentIndex(cell->actionType());
    {
        // QSlider::valueChanged fires for setValue too and would run volumeChanged. The inner
        // block ends the silence before the output device is set.
        const QSignalBlocker quiet(volumeSlider);
        volumeSlider->setValue(cell->volume());
    }
    audioOutputDeviceSelectButton->setCurrentDevice(cell->outputType());
    soundPage->show();
}

void TBPropertyInspectorWidget::fillObs(TBActionCanvasLabel* cell)
{
    obsPanel->showActionSettings(cell->actionUUID(), cell->context(), cell->settings());
    obsPanel->show();
    // Without a connection the user is asked for the connection details, once the panel and the
    // action's settings are in place.
    if (!obsPanel->isConnectionAvailable())
        obsPanel->showConnectInformation();
}

void TBPropertyInspectorWidget::fillVMix(TBActionCanvasLabel* cell)
{
    vMixShortcutSelectButton->setCurrentIndex(cell->shortcutIdx());
    vMixPage->show();
}

// The chat and viewers actions share one panel, so each fill must switch it to its own controls;
// otherwise those of the action shown before would remain.
void TBPropertyInspectorWidget::fillYouTubeChat(TBActionCanvasLabel* cell)
{
    youTubePanel->refreshAccount();
    const QString message = cell->chatMessage();
    youTubePanel->setChatMessage(message, message.size());
    youTubePanel->showChatMessageControls();
    youTubePanel->show();
}

// Takes nothing from the cell, hence the unnamed parameter; the account and the panel's mode are
// all it sets.
void TBPropertyInspectorWidget::fillYouTubeViewers(TBActionCanvasLabel*)
{
    youTubePanel->refreshAccount();
    youTubePanel->showViewersCountControls();
    youTubePanel->show();
}
