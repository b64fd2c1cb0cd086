// The writers of the mouse, network, open, close, password, hotkey-switch,
// brightness, media, loop, carousel and delay controls; the scene and page
// choices; the vMix installer button; and the multi-action mode, in which the
// inspector edits the item the main window's multi-action editor selects.
#include "inspector/tbpropertyinspectorwidget.h"

#include "core/tbbuiltinactions.h"
#include "editors/mouseeventpluginwidget.h"
#include "editors/multimediaactionselectbutton.h"
#include "editors/tbmultiactiondelaysconfigwidget.h"
#include "inspector/customselectbutton.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbbaseselectbutton.h"
#include "inspector/tbpropertyinspectorwidget_pagekit.h"
#include "inspector/tbtextedit.h"
#include "keycell/tbactioncanvaslabel.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "streaming/vmixplugininstaller.h"
#include "youtube/youtubepluginwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace InspectorPageKit;
using namespace TBBuiltInActions;

// Connects the controls of the inspector's pages to the slots and lambdas that write the user's
// choices into the key cell returned by boundCell(), and that do nothing when there is none.
// Writers that change settings by key go through putSettings, which merges new values into the
// cell's present settings; those that change the key's look then call refreshBoundCell. Several
// slots compare with the stored value first, so a repeated signal does not save again. In
// multi-action mode onMultiActionCurrentItemChanged records the selected row in both the cell and
// subActionRow, and the delay, icon and delete code relies on it.
void TBPropertyInspectorWidget::connectPageWriters()
{
    using W = TBPropertyInspectorWidget;
    connect(mouseEventWidget, &MouseEventPluginWidget::sigEventChanged, this, &W::mouseEventEventChanged);
    connect(mouseEventWidget, &MouseEventPluginWidget::sigButtonClicked, this, &W::mouseButtonClicked);
    connect(mouseEventWidget, &MouseEventPluginWidget::sigButtonChanged, this, &W::mouseEventButtonChanged);
    connect(mouseEventWidget, &MouseEventPluginWidget::sigCoordinateChanged, this, &W::mouseEventCoordinateChanged);
    // Knob values live under keys of their own, apart from the key's mouse settings. This key ends
    // in a lower-case "knob", unlike the other knob keys; the spelling is part of the stored data,
    // so changing it would lose touch with values already saved.
    connect(mouseEventWidget, &MouseEventPluginWidget::sigKnobAmountOfWheelMovementChanged, this,
            [this](int amount) { writeSetting(QStringLiteral("amountOfWheelMovementknob"), amount); });
    connect(mouseEventWidget, &MouseEventPluginWidget::sigKnobButtonChanged, this,
            [this](int button) { putSettings({{QStringLiteral("mouseButtonIndexKnob"), button}}, true); });
    connect(mouseEventWidget, &MouseEventPluginWidget::sigOpenModifier, this,
            [this](int state) { putSettings({{QStringLiteral("openModifier"), state}}, true); });

    // QLineEdit::textEdited fires for the user's typing but not for setText, so filling these
    // fields from code does not write back. QTextEdit has no such signal: textChanged fires for
    // both, and networkPacketChanged has to compare with the stored packet itself.
    connect(networkIPLineEdit, &QLineEdit::textEdited, this, &W::networkIPChanged);
    connect(networkPortLineEdit, &QLineEdit::textEdited, this, &W::networkPortChanged);
    connect(networkPacketEdit, &QTextEdit::textChanged, this, &W::networkPacketChanged);
    connect(openArgumentsLineEdit, &QLineEdit::textEdited, this, &W::openArgumentsLineEditContentChanged);
    connect(passwordLineEdit, &QLineEdit::textEdited, this, &W::passwordLineEditContentChanged);
    connect(openShowStateCheckBox, &QCheckBox::stateChanged, this,
            [this](int state) { putSettings({{QStringLiteral("openShowState"), state != 0}}, false); });
    connect(forceOutCheckBox, &QCheckBox::stateChanged, this,
            [this](int state) { putSettings({{QStringLiteral("forceOut"), state != 0}}, false); });
    connect(appComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        TBActionCanvasLabel* cell = boundCell();
        // The combo box reports -1 when it loses its current entry, for example when it is
        // emptied; that must not be stored as an appId.
        if (!cell || index < 0)
            return;
        putSettings({{QStringLiteral("appId"), index}}, false);
        if (!multiActionMode)
            refreshBoundCell(cell);
        // putSettings was told not to remember the edit, so the profile store is given the
        // settings here. They are read from the cell again, after the write, so that they include
        // the new appId.
        TBProfileManager::instance()->setActionTmpSettings({{cell->actionData().coordinates, cell->settings()}});
    });
    // The order must match remarkEdits: entry i names the setting that edit i writes. The
    // textChanged signal used below also fires on setText, so filling these edits from code stores
    // the text too unless their signals are blocked.
    static const char* const remarkKeys[3] = {"CCWRemarks", "CWRemarks", "Remarks"};
    for (int i = 0; i < 3; ++i) {
        const QString key = QLatin1String(remarkKeys[i]);
        connect(remarkEdits[i], &QLineEdit::textChanged, this,
                [this, key](const QString& text) { putSettings({{key, text}}, false); });
    }

    connect(firstStateRadio, &QRadioButton::clicked, this, [this] { onHotkeySwitchRadio(0); });
    connect(secondStateRadio, &QRadioButton::clicked, this, [this] { onHotkeySwitchRadio(1); });
    // setChecked does not emit clicked, so this only moves the radio mark; it does not run
    // onHotkeySwitchRadio and cannot start a loop between the icon box and the radios.
    connect(iconBox, &TBActionPropertyInspectorLabel::sigHotkeySwitchRadio, this, [this](int index) {
        if (index == 0)
            firstStateRadio->setChecked(true);
        else if (index == 1)
            secondStateRadio->setChecked(true);
    });
    connect(brightnessSelectButton, &TBBaseSelectButton::sigIndexChanged, this, &W::onDeviceBrightnessActionChanged);
    connect(multimediaSelectButton, &MultimediaActionSelectButton::multimediaActionChanged, this,
            &W::multimediaActionChanged);

    connect(stepCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        TBActionCanvasLabel* cell = boundCell();
        if (!cell)
            return;
        // Step and loop exclude each other. Turning Step on resets the loop choice to its first
        // entry, hides the loop details and stores both keys in one write, so the cell is not
        // saved with the two enabled between writes. Turning it off leaves the loop settings as
        // they are.
        if (on) {
            loopSelectButton->setCurrentIndex(0);
            loopDetailsWidget->hide();
            putSettings({{QStringLiteral("enablingCycle"), 0}, {QStringLiteral("Step"), 1}}, false);
        } else {
            putSettings({{QStringLiteral("Step"), 0}}, false);
        }
        cell->refreshKeyOnDevice();
    });
    // toInt gives 0 for an empty or non-numeric text, so clearing the field stores 0 rather than
    // keeping the last number. The cycle delay below behaves the same way.
    connect(cycleNumberLineEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { putSettings({{QStringLiteral("cycleNumber"), text.toInt()}}, false); });
    connect(cycleDelayLineEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { putSettings({{QStringLiteral("cycleDelay"), text.toInt()}}, false); });
    connect(cycleMode1Radio, &QRadioButton::clicked, this,
            [this] { putSettings({{QStringLiteral("cycleMode"), 0}}, false); });
    connect(cycleMode2Radio, &QRadioButton::clicked, this,
            [this] { putSettings({{QStringLiteral("cycleMode"), 1}}, false); });
    connect(stepTimeLineEdit, &QLineEdit::textChanged, this, &W::onStepTimeEdited);
    connect(stepTimeTimer, &QTimer::timeout, this, &W::onStepTimeTimeout);
    connect(delayLineEdit, &QLineEdit::textEdited, this, &W::onMultiActionsDelayValueChanged);
    connect(multiActionDelaysConfigWidget, &TBMultiActionDelaysConfigWidget::sigDelaysChanged, this,
            &W::onMultiActionDelaysChanged);

    connect(profileSelectButton, &TBBaseSelectButton::sigIndexChanged, this, &W::onSwitchProfileItemChanged);
    connect(pageSelectButton, &TBBaseSelectButton::sigIndexChanged, this, &W::onPageIndexChanged);
    // The button is looked up by its object name, so the vMix page must be built before this
    // method runs and the name must stay in step with the page. With a null sender Qt only prints
    // a warning and makes no connection.
    connect(vMixPage->findChild<QPushButton*>(QStringLiteral("vMixPluginsInstallButton")), &QPushButton::clicked,
            this, &W::showVMixInstaller);
}

// Works on a copy of the cell's settings: given keys are added or replaced and the others survive,
// so a caller passes only what changed. With remember set the result goes through storeSettings,
// otherwise straight to the cell. There is no comparison here; callers that want to avoid a
// needless save test the value first.
void TBPropertyInspectorWidget::putSettings(const QJsonObject& values, bool remember)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    QJsonObject settings = cell->settings();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.insert(it.key(), it.value());
    if (remember)
        storeSettings(settings);
    else
        cell->setSettings(settings);
}

// The order matters: updateDisplay redraws the cell, and only then is its pixmap copied to the
// icon box. Copying first would show the previous picture in the inspector. The caller must pass a
// valid cell, as there is no null test.
void TBPropertyInspectorWidget::refreshBoundCell(TBActionCanvasLabel* cell)
{
    cell->updateDisplay();
    iconBox->setPixmap(cell->pixmap(Qt::ReturnByValue));
    cell->refreshKeyOnDevice();
}

// ---- Mouse ------------------------------------------------------------------------------

void TBPropertyInspectorWidget::mouseEventEventChanged(int eventIndex)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    // A new event resets the button to 0 in the same write, because a button chosen for one event
    // need not fit another. The page below is switched even when the event was already stored; an
    // index outside 0 to 3 leaves the page as it is.
    if (eventIndex != cell->mouseEventIndex())
        putSettings({{QStringLiteral("mouseEventIndex"), eventIndex}, {QStringLiteral("mouseButtonIndex"), 0}}, true);
    if (eventIndex == 0)
        mouseEventWidget->showClickPage(0);
    else if (eventIndex == 1)
        mouseEventWidget->showDoubleClickPage(0);
    else if (eventIndex == 2)
        mouseEventWidget->showMovePage();
    else if (eventIndex == 3)
        mouseEventWidget->showWheelPage(0);
}

void TBPropertyInspectorWidget::mouseEventButtonChanged(int buttonIndex)
{
    TBActionCanvasLabel* cell = boundCell();
    if (cell && buttonIndex != cell->mouseButtonIndex())
        putSettings({{QStringLiteral("mouseButtonIndex"), buttonIndex}}, true);
}

void TBPropertyInspectorWidget::mouseButtonClicked(int radioButtonid)
{
    putSettings({{QStringLiteral("mouseRadioButtonIndex"), radioButtonid}}, false);
}

void TBPropertyInspectorWidget::mouseEventCoordinateChanged(int xCoordinate, int yCoordinate)
{
    TBActionCanvasLabel* cell = boundCell();
    // A change in one coordinate is enough to write both. Moving from 10, 20 to 10, 25 passes the
    // test through y alone and stores the pair 10, 25 in a single edit.
    if (cell && (xCoordinate != cell->xCoordinate() || yCoordinate != cell->yCoordinate()))
        putSettings({{QStringLiteral("xCoordinate"), xCoordinate}, {QStringLiteral("yCoordinate"), yCoordinate}},
                    true);
}

// ---- Network, open and password ---------------------------------------------------------

void TBPropertyInspectorWidget::networkIPChanged(QString ip)
{
    TBActionCanvasLabel* cell = boundCell();
    if (cell && ip != cell->networkIP())
        putSettings({{QStringLiteral("networkIP"), ip}}, true);
}

void TBPropertyInspectorWidget::networkPortChanged(QString port)
{
    TBActionCanvasLabel* cell = boundCell();
    if (cell && port != cell->networkPort())
        putSettings({{QStringLiteral("networkPort"), port}}, true);
}

void TBPropertyInspectorWidget::networkPacketChanged()
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    // The editor keeps what was typed; the packet is its first part.
    const QString packet = networkPacketEdit->toPlainText().left(packetLengthLimit);
    // The counter shows the length of the cut packet, so it stops at the limit even if the editor
    // holds more. It is updated before the comparison because typing past the limit leaves the
    // packet unchanged but must still end in a correct count.
    packetCounterLabel->setText(QStringLiteral("%1 / %2").arg(packet.size()).arg(packetLengthLimit));
    if (packet != cell->networkPacket())
        putSettings({{QStringLiteral("networkPacket"), packet}}, true);
}

void TBPropertyInspectorWidget::openArgumentsLineEditContentChanged(QString text)
{
    TBActionCanvasLabel* cell = boundCell();
    if (cell && text != cell->appArguments())
        putSettings({{QStringLiteral("appArguments"), text}}, true);
}

void TBPropertyInspectorWidget::passwordLineEditContentChanged(QString text)
{
    // Kept as the key cells and exported profiles read it; never logged.
    TBActionCanvasLabel* cell = boundCell();
    if (cell && text != cell->pastedText())
        putSettings({{QStringLiteral("pastedText"), text}}, true);
}

// ---- Hotkey switch, brightness and media ------------------------------------------------

void TBPropertyInspectorWidget::onHotkeySwitchRadio(int index)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    // The index is kept twice, as the cell's state and as the "Index" setting, and both are set
    // before the refresh so that the redraw sees the new state.
    cell->setState(index);
    putSettings({{QStringLiteral("Index"), index}}, true);
    refreshBoundCell(cell);
}

void TBPropertyInspectorWidget::onDeviceBrightnessActionChanged(int index)
{
    multimediaActionChanged(index);
}

void TBPropertyInspectorWidget::multimediaActionChanged(int index)
{
    TBActionCanvasLabel* cell = boundCell();
    // Ending early on an unchanged index keeps a repeated signal from saving and reloading the
    // image again. onDeviceBrightnessActionChanged forwards here, so brightness choices share the
    // "actionIdx" key and this test.
    if (!cell || index == cell->actionIdxSetting())
        return;
    putSettings({{QStringLiteral("actionIdx"), index}}, false);
    // For a selected multi-action item only the icon box changes, since the key itself shows the
    // multi-action. The mode is tested as well as the row because onHideMultiActionConfigWidget
    // does not reset subActionRow.
    if (multiActionMode && subActionRow != -1) {
        iconBox->setPixmap(cell->subActionPixmap(subActionRow));
        return;
    }
    refreshBoundCell(cell);
    cell->loadActionImage();
    TBProfileManager::instance()->setActionTmpSettings({{cell->actionData().coordinates, cell->settings()}});
}

// ---- Carousel step time and delays ------------------------------------------------------

void TBPropertyInspectorWidget::onStepTimeEdited(const QString& text)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    // Starting a running QTimer restarts it, so quick typing keeps pushing the timeout back.
    // Typing 1, 15, 150 stores three step times but leads to one call of onStepTimeTimeout, after
    // the last.
    stepTimeTimer->start();
    QJsonObject settings = cell->settingsObject();
    settings.insert(QStringLiteral("StepTime"), text.toInt());
    cell->setOwnSettings(settings);
}

void TBPropertyInspectorWidget::onStepTimeTimeout()
{
    // The running carousel takes the new step time one second after the last edit.
    stepTimeTimer->stop();
    TBActionCanvasLabel* cell = boundCell();
    // Only a carousel that is running has a timer worth replacing; with no timer, or a stopped
    // one, the stored step time is left as it is and nothing is started.
    if (!cell || !cell->carouselTimer || !cell->carouselTimer->isActive())
        return;
    cell->carouselTimer->stop();
    delete cell->carouselTimer;
    // The pointer is cleared between delete and createCarouselTimer, so that nothing reached from
    // that call can touch the deleted timer. Start comes last, on the timer just created.
    cell->carouselTimer = nullptr;
    cell->createCarouselTimer();
    cell->carouselTimer->start();
}

void TBPropertyInspectorWidget::onMultiActionsDelayValueChanged(QString delayValue)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    QJsonObject settings = cell->settings();
    const int delay = delayValue.toInt();
    // A missing delay counts as 0, so clearing the field of an item that has none writes nothing.
    // Going from a stored 50 to a typed 500 does write, to the item at the cell's subActionIndex.
    if (settings.value(QStringLiteral("delay")).toInt(0) == delay)
        return;
    settings.insert(QStringLiteral("delay"), delay);
    cell->setSubActionSettings(settings, cell->subActionIndex);
}

void TBPropertyInspectorWidget::onMultiActionDelaysChanged(int delay1, int delay2)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    QJsonObject delays = cell->multiActionDelays(subActionRow);
    // The defaults 1 and 100 must match those in onShowMultiActionDelaysConfigWidget. For an item
    // without stored delays, the pair 1 and 100 equals the defaults and is not written, while 1
    // and 150 stores both values.
    if (delays.value(QStringLiteral("Delay1")).toInt(1) == delay1
        && delays.value(QStringLiteral("Delay2")).toInt(100) == delay2)
        return;
    delays.insert(QStringLiteral("Delay1"), delay1);
    delays.insert(QStringLiteral("Delay2"), delay2);
    cell->setMultiActionDelays(delays, subActionRow);
}

// ---- Page and scene ---------------------------------------------------------------------

void TBPropertyInspectorWidget::onPageIndexChanged(int newPageIndex)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    // The select's index counts from 0, "PageIndex" from 1.
    cell->setPageIndex(newPageIndex + 1);
    refreshBoundCell(cell);
    // Two counts are in play: choosing the first page gives the cell 1 but hands the profile store
    // 0.
    TBProfileManager::instance()->setActionTmpPageIndex({{cell->actionData().coordinates, newPageIndex}});
}

void TBPropertyInspectorWidget::onSwitchProfileItemChanged(int newItemIndex)
{
    TBActionCanvasLabel* cell = boundCell();
    if (!cell)
        return;
    QString target = profileSelectButton->itemData().value(newItemIndex);
    target.remove(QStringLiteral(".sdProfile"));
    cell->setTargetProfileUUID(target);
    // The first two entries have no page choice of their own, so the page control is hidden and
    // the page index stays untouched. The target has already been stored by then.
    if (newItemIndex <= 1) {
        pageNumberPage->hide();
        return;
    }
    const QString id = cell->targetProfileUUID();
    int pages = 0;
    const QList<ProfileInformation> profiles =
        deviceProfileManageWidget ? deviceProfileManageWidget->profileInformationList() : QList<ProfileInformation>();
    // The first profile whose name contains the target id supplies the page count. If none
    // matches, or there is no profile widget to ask, pages stays 0.
    for (const ProfileInformation& profile : profiles) {
        if (!profile.profileName.contains(id))
            continue;
        pages = pageCount(profile.profileName, profile.profilePath);
        break;
    }
    setPageChoices(pageSelectButton, pages);
    TBProfileManager::instance()->selectedProfilePageCount = pages;
    pageSelectButton->setCurrentIndex(0);
    // Called directly so that the first page is stored even if the select does not signal an index
    // it already had. The page choices must be set before this, as the index refers to them.
    onPageIndexChanged(0);
    pageNumberPage->show();
}

// ---- vMix installer -------------------------------------------------------------------

void TBPropertyInspectorWidget::showVMixInstaller()
{
    // The installer is created on first use and shown again later through the same pointer.
    // closeVMixPluginInstaller therefore has to cope with it being null, and does not clear the
    // pointer itself.
    if (!vMixInstaller)
        vMixInstaller = new vMixPluginInstaller;
    vMixInstaller->showInstaller();
}

void TBPropertyInspectorWidget::closeVMixPluginInstaller()
{
    if (vMixInstaller)
        vMixInstaller->close();
}

void TBPropertyInspectorWidget::getYouTubeViewersCounts()
{
    if (youTubePanel)
        youTubePanel->getViewersCounts();
}

// ---- Multi-action mode ------------------------------------------------------------------

void TBPropertyInspectorWidget::onShowMultiActionConfigWidget()
{
    deleteActionButton->hide();
    dirButton->hide();
    multiActionMode = true;
}

void TBPropertyInspectorWidget::onHideMultiActionConfigWidget()
{
    if (multiActionMode) {
        iconBox->setEditable(true);
        multiActionDelaysConfigWidget->hide();
        titleStyleButton->show();
    }
    deleteActionButton->show();
    dirButton->show();
    if (TBActionCanvasLabel* cell = boundCell()) {
        // The item selection is dropped before the signal, so receivers find the cell without a
        // selected item. multiActionMode is cleared only at the end, which means that slots called
        // directly by the signal still run in multi-action mode.
        cell->subActionIndex = -1;
        emit cell->sigShowActionPropertyInspectorWidget(cell);
    }
    multiActionMode = false;
}

void TBPropertyInspectorWidget::onShowMultiActionDelaysConfigWidget()
{
    if (!multiActionMode)
        return;
    iconBox->setEditable(false);
    if (TBActionCanvasLabel* cell = boundCell()) {
        const QJsonObject delays = cell->multiActionDelays(subActionRow);
        // The stored values are loaded before the widget is shown. Should setDelays report them
        // back, onMultiActionDelaysChanged finds them equal and writes nothing.
        multiActionDelaysConfigWidget->setDelays(delays.value(QStringLiteral("Delay1")).toInt(1),
                                                 delays.value(QStringLiteral("Delay2")).toInt(100));
    }
    multiActionDelaysConfigWidget->show();
    titleStyleButton->hide();
}

void TBPropertyInspectorWidget::onHideMultiActionDelaysConfigWidget()
{
    if (!multiActionMode)
        return;
    iconBox->setEditable(true);
    multiActionDelaysConfigWidget->hide();
    titleStyleButton->show();
}

void TBPropertyInspectorWidget::onMultiActionCurrentItemChanged(int itemRow, QString actionUUID)
{
    if (!multiActionMode)
        return;
    TBActionCanvasLabel* cell = boundCell();
    if (cell)
        cell->subActionIndex = itemRow;
    // Both records of the row must be set before a page is shown: the delay field writes through
    // the cell's subActionIndex, the delay pair, title and media writers through subActionRow.
    subActionRow = itemRow;
    // The lambda holds actionUUID by reference, so it may be called only within this method and
    // must not be kept or queued.
    const auto showItem = [this, itemRow, &actionUUID] { showMultiActionItemPropertyInspector(itemRow, actionUUID); };
    if (actionUUID == Routine || actionUUID == Random || actionUUID == Carousel) {
        iconBox->setEditable(true);
        multiActionDelaysConfigWidget->hide();
        titleStyleButton->show();
        showMultiActionPropertyInspector();
    } else if (actionUUID == Delay) {
        // A delay item has neither a picture nor a title to edit, so those controls are switched
        // off, and the hotkey-switch radios left from an earlier item are hidden.
        iconBox->setEditable(false);
        multiActionDelaysConfigWidget->hide();
        hotkeySwitchRadioBox->hide();
        titleStyleButton->hide();
        showItem();
    } else if (actionUUID == KnobGroup || actionUUID == ActionTrigger || actionUUID == ActionWheel) {
        if (cell) {
            cell->setController(QStringLiteral("Knob"));
            iconBox->setControllerLayout(cell->controller());
        }
        onHideMultiActionDelaysConfigWidget();
        showMultiActionPropertyInspector();
    } else if (actionUUID == Toggle) {
        onHideMultiActionDelaysConfigWidget();
        showMultiActionPropertyInspector();
    } else {
        // An ordinary item: what else changes depends on the multi-action holding it.
        const QString own = cell ? cell->uuidOfOwnAction() : QString();
        if (own == KnobGroup || own == Toggle) {
            showItem();
            onHideMultiActionDelaysConfigWidget();
        } else if (own == Carousel) {
            iconBox->setEditable(true);
            showItem();
        } else if (own == ActionWheel || own == ActionTrigger) {
            // The item is edited as a key although its holder sits on a knob: "Knob" is kept as
            // the saved controller while the current controller and the icon box change to
            // "Keypad". Selecting a knob-type row later sets "Knob" again in the branch above.
            cell->setSavedController(QStringLiteral("Knob"));
            cell->setController(QStringLiteral("Keypad"));
            iconBox->setControllerLayout(QStringLiteral("Keypad"));
            showItem();
            onHideMultiActionDelaysConfigWidget();
        } else {
            iconBox->setEditable(false);
            showItem();
        }
    }
}

void TBPropertyInspectorWidget::keyPressEvent(QKeyEvent* event)
{
    TBActionCanvasLabel* cell = boundCell();
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Deleting needs a real row, a selected cell that is not the back-to-parent key, and no
    // modifier at all; Qt reports keypad keys with a modifier, so those do not count. The event
    // goes on to QWidget in either case.
    if (multiActionMode && subActionRow >= 0 && deleteKey && event->modifiers() == Qt::NoModifier && cell
        && cell->isSelected() && cell->actionUUID() != BackToParent)
        emit sigDeleteMultiActionItemData();
    QWidget::keyPressEvent(event);
}
