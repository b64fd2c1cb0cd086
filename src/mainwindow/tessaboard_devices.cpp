// Finding, opening and closing decks, and switching the window to the model
// of a deck: the canvas opens the decks, this decides which and keeps the
// title, the settings window and the profile panel in step.
#include "mainwindow/tessaboard.h"

#include "actionlist/tbsearchwidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "mainwindow/tbdebugger.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "TBStore/tbstore.h"
#include "utilities.h"
#include "winclipboard.h"

#include <QJsonObject>

namespace {

// Opening, closing and model switching each test a busy flag first, and deferIfBusy queues the
// same call again when the flag is set. A scan or a plug event ends in connectToDeviceNow, which
// hands the deck to the canvas. A deck reported to onDeviceConnected refreshes the title and
// settings if its model is the current one; otherwise it leads to onUsbDeviceChanged, which stores
// the new model first and then brings the canvas, panel and settings to it. The two connecting
// flags are tested together, while switchingDeviceModel stands apart, so a switch is not held back
// by a connection in progress.
constexpr int DeckUsagePage = 0xFFA0;
// Used together with the usage page in two places: connectToDevices keeps only records carrying
// both values, and connectionParameters asks for the same pair when the model's row names an
// interface.
constexpr int DeckUsage = 1;

QString connectedText()
{
    return LanguageUtilities::instance()->translate(QStringLiteral("DeviceConnected"), QStringLiteral("设备已连接"));
}

QString notDetectedText()
{
    return LanguageUtilities::instance()->translate(QStringLiteral("DeviceNotDetected"),
                                                    QStringLiteral("未检测到设备！"));
}

} // namespace

TessaBoard::ConnectionParameters TessaBoard::connectionParameters(const QString& deviceUUID)
{
    // A deck opened on its deck interface by number; every other model lets
    // the device layer choose (usage page and usage -1).
    const int deckInterface = TBModelCatalogue::row(deviceUUID).deckInterface;
    // A negative number in the catalogue row means that no interface is fixed. So -1 gives {-1,
    // -1, 0}, while 2 gives {DeckUsagePage, DeckUsage, 2}; 0 is a real interface number and takes
    // the second way.
    if (deckInterface < 0)
        return {-1, -1, 0};
    return {DeckUsagePage, DeckUsage, static_cast<unsigned char>(deckInterface)};
}

void TessaBoard::printDeviceLog(const QString& text)
{
    if (debugger)
        debugger->onPrintLog(text);
}

void TessaBoard::setDeviceTitle(bool connected)
{
    setWindowTitle(titlePrefix() + QStringLiteral(" - ") + (connected ? connectedText() : notDetectedText()));
}

// Each device slot may run a nested event loop (a message box, a cell's
// action); a device event that arrives meanwhile is handled after it, never
// inside it.
template <typename Fn>
bool TessaBoard::deferIfBusy(bool busy, Fn&& again)
{
    // A true result means the call has been queued and the caller must return at once, or the work
    // would run twice.
    if (!busy)
        return false;
    // The queued call goes through the caller's own test again. If a nested event loop delivers it
    // while the flag is still set, it is simply queued once more. The callers capture their
    // arguments by value because the lambda outlives the call that made it.
    QMetaObject::invokeMethod(this, std::forward<Fn>(again), Qt::QueuedConnection);
    return true;
}

void TessaBoard::connectToDevices()
{
    // Both flags count, since a scan and a single connection must not overlap in either direction.
    if (deferIfBusy(connectingAllDevices || connectingDevice, [this] { connectToDevices(); }))
        return;
    // Stays set across the whole scan. connectToDeviceNow clears connectingDevice after each deck,
    // so without this flag an event arriving between two decks would start its own connection.
    connectingAllDevices = true;
    for (const QJsonObject& record : TBDevice::getAllConnectedDevices()) {
        const int vid = record.value(QStringLiteral("VID")).toInt();
        const int pid = record.value(QStringLiteral("PID")).toInt();
        const QString serial = record.value(QStringLiteral("SerialNumber")).toString();
        // One deck can be listed with several usages, and this lets through only the record of the
        // deck interface. A record without these fields reads as 0 and is skipped too.
        if (record.value(QStringLiteral("Usage")).toInt() != DeckUsage
            || record.value(QStringLiteral("UsagePage")).toInt() != DeckUsagePage)
            continue;
        const QString deviceUUID = TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid);
        const QString name = TBCoreConfiguration::getDeviceNameByDeviceUUID(deviceUUID);
        printDeviceLog(QStringLiteral("tmpVid  : %1  tmpPid: %2  tmpSerialNumber  %3   -----").arg(vid).arg(pid).arg(serial));
        // Calls connectToDeviceNow directly: connectToDevice would see connectingAllDevices set
        // and put every deck off until after the scan.
        if (TBCoreConfiguration::isSupportThisDevice(name) || Utilities::isLampControlDevice(vid, pid))
            connectToDeviceNow(vid, pid, serial);
    }
    connectingAllDevices = false;
}

void TessaBoard::connectToDevice(int vid, int pid, QString serialNumber)
{
    if (deferIfBusy(connectingDevice || connectingAllDevices,
                    [=] { connectToDevice(vid, pid, serialNumber); }))
        return;
    connectToDeviceNow(vid, pid, serialNumber);
}

// Does the opening for both connectToDevice and the scan, and leaves the deferring to them.
// Nothing is opened once a restart has been requested or when there is no canvas.
void TessaBoard::connectToDeviceNow(int vid, int pid, const QString& serialNumber)
{
    if (restartRequested || !actionCanvasWidget)
        return;
    // No path may leave the function between here and the reset at the end. A flag left set would
    // make later connect and disconnect calls queue themselves again and again.
    connectingDevice = true;
    printDeviceLog(QStringLiteral("vid  : %1  pid: %2  seralNumber  %3").arg(vid).arg(pid).arg(serialNumber));
    TBDevice::debugHidDeviceInformation(vid, pid);
    // Lamp devices are asked for first because they need no catalogue entry, and unlike decks they
    // keep their serial number.
    if (Utilities::isLampControlDevice(vid, pid)) {
        actionCanvasWidget->openLampControlDevice(vid, pid, serialNumber);
        printDeviceLog(QStringLiteral("进入灯控 "));
    } else {
        const QString deviceUUID = TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid);
        if (deviceUUID != QLatin1String(TBModelCatalogue::UnknownDevice)) {
            // One display widget per model: the serial number is not passed on.
            const ConnectionParameters p = connectionParameters(deviceUUID);
            actionCanvasWidget->connectToDevice(vid, pid, QString(), p.usagePage, p.usage, p.interfaceByte);
        }
    }
    connectingDevice = false;
}

void TessaBoard::disconnectFromDevice(int vid, int pid, QString serialNumber)
{
    if (deferIfBusy(connectingDevice || connectingAllDevices,
                    [=] { disconnectFromDevice(vid, pid, serialNumber); }))
        return;
    if (!actionCanvasWidget)
        return;
    if (Utilities::isLampControlDevice(vid, pid)) {
        actionCanvasWidget->closeLampControlDevice(vid, pid, serialNumber);
        return;
    }
    // The serial number is left empty just as it was on connecting, so that both calls name the
    // same display widget.
    actionCanvasWidget->disconnectFromDevice(vid, pid, QString());
    TBDeviceDisplayWidget* shown = actionCanvasWidget->getCurrentDisplayWidget();
    // The title speaks of the model on show, so it changes only when the deck that went away is of
    // that model.
    if (shown && shown->getDevice()
        && shown->getDevice()->getCurrentDeviceUUID() == TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid))
        setDeviceTitle(false);
}

// Common end of the three disconnect slots. With lockScreen set and the system awake, the decks
// only get a message, and sendScreenOff chooses which one. In the other cases they are closed and
// sendScreenOff is not read: releaseAllDevices(true, false) during sleep closes them just as
// releaseAllDevices(false, true) does.
void TessaBoard::releaseAllDevices(bool lockScreen, bool sendScreenOff)
{
    if (deferIfBusy(connectingAllDevices || connectingDevice,
                    [=] { releaseAllDevices(lockScreen, sendScreenOff); }))
        return;
    if (!actionCanvasWidget)
        return;
    if (lockScreen && !systemSleeping) {
        if (sendScreenOff)
            actionCanvasWidget->sendScreenOffToAllDevices();
        else
            actionCanvasWidget->sendDisconnectToAllDevices();
    } else {
        actionCanvasWidget->closeAllDevices();
    }
    TBDeviceDisplayWidget* shown = actionCanvasWidget->getCurrentDisplayWidget();
    if (shown && shown->getDevice())
        setDeviceTitle(false);
}

void TessaBoard::disconnectFromDevices(bool lockScreen)
{
    releaseAllDevices(lockScreen, true);
}

void TessaBoard::disconnectFromDevices_SendScreenOffPack(bool lockScreen)
{
    releaseAllDevices(lockScreen, true);
}

// Differs from the other two slots only on a locked screen while the system is awake, where the
// decks get the disconnect message instead of the screen-off one.
void TessaBoard::disconnectFromDevices_noSendScreenOffPack(bool lockScreen)
{
    releaseAllDevices(lockScreen, false);
}

void TessaBoard::handlingDeviceUnplugEvent(int vid, int pid, QString serialNumber, bool isAddived)
{
    printDeviceLog(QStringLiteral("插拔过程   vid  : %1  pid: %2  seralNumber  %3").arg(vid).arg(pid).arg(serialNumber));
    // Asleep or locked: the decks are dealt with on wake-up or unlock.
    if (systemSleeping || sessionLocked)
        return;
    // A device that is neither in the catalogue nor a lamp is dropped here, before it can reach
    // the canvas.
    if (TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid) == QLatin1String(TBModelCatalogue::UnknownDevice)
        && !Utilities::isLampControlDevice(vid, pid))
        return;
    if (isAddived)
        connectToDevice(vid, pid, serialNumber);
    else
        disconnectFromDevice(vid, pid, serialNumber);
}

// A deck of another model takes over the window as soon as it connects. That path sets no title
// here, because onUsbDeviceChanged does so from the state of the deck it finds on show.
void TessaBoard::onDeviceConnected(TBDevice* tmpDevice)
{
    if (!tmpDevice)
        return;
    const QString deviceUUID = tmpDevice->getCurrentDeviceUUID();
    const QString name = TBCoreConfiguration::getDeviceNameByDeviceUUID(deviceUUID);
    if (deviceUUID == Utilities::getCurrentDevice()) {
        setDeviceTitle(true);
        if (settingWindow) {
            settingWindow->setCurrentDevice(tmpDevice);
            settingWindow->updateDeviceSettingsDisplay(deviceUUID);
        }
        if (profileManageWidget)
            profileManageWidget->addDevice(name);
    } else if (profileManageWidget) {
        // The panel selects the model and announces it, which brings onUsbDeviceChanged.
        profileManageWidget->selectDevice(name);
    } else {
        onUsbDeviceChanged(name);
    }
}

// Refreshes only the settings window, and only for the current model. The title is left to
// disconnectFromDevice and releaseAllDevices.
void TessaBoard::onDeviceDisconnected(TBDevice* tmpDevice)
{
    if (!tmpDevice || tmpDevice->getCurrentDeviceUUID() != Utilities::getCurrentDevice() || !settingWindow)
        return;
    settingWindow->setCurrentDevice(tmpDevice);
    settingWindow->updateDeviceSettingsDisplay(tmpDevice->getCurrentDeviceUUID());
}

void TessaBoard::onUsbDeviceChanged(QString device)
{
    // Counted before the busy test, so a switch that was deferred counts again when its queued
    // call arrives.
    changeCounters[QStringLiteral("onUsbDeviceChanged")] += 1;
    if (deferIfBusy(switchingDeviceModel, [=] { onUsbDeviceChanged(device); }))
        return;
    // Held to the last line, with no return in between: if it stayed set, later switches would be
    // queued without end.
    switchingDeviceModel = true;

    WinClipboard::clearClipboard();
    QString deviceUUID = TBCoreConfiguration::getDeviceUUIDByDeviceName(device);
    // A name the configuration does not know falls back to the default device, so the steps below
    // work on that model instead of an empty identifier.
    if (deviceUUID.isEmpty())
        deviceUUID = TBCoreConfiguration::getDeviceUUIDByDeviceName(TBCoreConfiguration::getDefaultDevice());
    // Comes before the canvas and panels are touched. onDeviceConnected compares against this
    // value, so from here on a deck of the new model counts as the current one and starts no
    // second switch.
    Utilities::setCurrentDevice(deviceUUID);

    QString profileName;
    QString profilePath;
    Utilities::getDeviceCurrentProfile(deviceUUID, profileName, profilePath);
    TBProfileManager* store = TBProfileManager::instance();
    // Name and path are replaced as a pair. If only the path is missing, the stored name is
    // dropped as well, so that the two cannot come from different profiles. A model without
    // profiles leaves both as they were read.
    if (store && (profileName.isEmpty() || profilePath.isEmpty())) {
        const QList<ProfileInformation> profiles = store->getProfileInformationHash().value(deviceUUID);
        if (!profiles.isEmpty()) {
            profileName = profiles.first().profileName;
            profilePath = profiles.first().profilePath;
        }
    }
    Utilities::setDeviceCurrentProfile(deviceUUID, profileName, profilePath);
    if (store)
        store->getOrCreateCurrentProfile(deviceUUID, profileName, profilePath);

    // Stays null when there is no canvas or no display widget; the settings window is then given
    // null and the title keeps its text.
    TBDevice* shownDevice = nullptr;
    if (actionCanvasWidget) {
        actionCanvasWidget->setCurrentDevice(deviceUUID, QString(), true);
        actionCanvasWidget->refreshPluginActions(deviceUUID, QString(), QString());
    }
    if (propertyInspector)
        propertyInspector->showSelectActionTipsWidget();
    if (searchWidget)
        searchWidget->setDeviceModel(deviceUUID);
    showActionCanvasWidget();
    if (actionCanvasWidget)
        actionCanvasWidget->stopAudioPlay(QString());
    if (profileManageWidget)
        profileManageWidget->loadDeviceProfiles(deviceUUID);
    if (settingWindow)
        settingWindow->initEditProfileWidget(deviceUUID);
    if (storeWindow && storeWindow->isVisible())
        storeWindow->reloadStore();

    // Read only now, after the canvas has been switched, because before that the current display
    // widget would still belong to the previous model.
    if (actionCanvasWidget && actionCanvasWidget->getCurrentDisplayWidget()) {
        shownDevice = actionCanvasWidget->getCurrentDisplayWidget()->getDevice();
        if (shownDevice)
            setDeviceTitle(shownDevice->isHidDeviceOpen());
    }
    if (settingWindow) {
        settingWindow->setCurrentDevice(shownDevice);
        settingWindow->updateDeviceSettingsDisplay(deviceUUID);
    }
    loadActionStatesForCurrentDevice(actionTree, searchWidget);

    // Replaces the edition's minimum size: every model fits this window. The
    // minimum goes first, or a larger start-up minimum would hold the width.
    const QSize size = TBModelCatalogue::row(deviceUUID).tallWindow ? QSize(1130, 900) : QSize(1130, 800);
    setMinimumSize(size);
    resize(size);
    switchingDeviceModel = false;
}

// Wires new cells to the inspector and to the window. The inspector must exist first, since
// without it none of these connections are made, not even those to the window. Pass each cell
// once: Qt does not merge repeated connections, so a second pass would deliver each signal twice.
void TessaBoard::onConnectActionCanvasLabelSignal(QList<TBActionCanvasLabel*> actionCanvasLabelList)
{
    if (!propertyInspector)
        return;
    using Label = TBActionCanvasLabel;
    using Inspector = TBPropertyInspectorWidget;
    for (Label* cell : actionCanvasLabelList) {
        connect(cell, &Label::sigKeyDownForPrivatePluginAction, propertyInspector,
                &Inspector::sigKeyDownForPrivatePluginAction);
        connect(cell, &Label::sigKeyUpForPrivatePluginAction, propertyInspector,
                &Inspector::sigKeyUpForPrivatePluginAction);
        connect(cell, &Label::sigWillAppearForPrivatePluginAction, propertyInspector,
                &Inspector::sigWillAppearForPrivatePluginAction);
        connect(cell, &Label::sigWillDisappearForPrivatePluginAction, propertyInspector,
                &Inspector::sigWillDisappearForPrivatePluginAction);
        connect(cell, &Label::sigShowSelectActionTipsWidget, propertyInspector,
                &Inspector::showSelectActionTipsWidget);
        connect(cell, &Label::sigShowAddActionTipsWidget, propertyInspector, &Inspector::showAddActionTipsWidget);
        connect(cell, &Label::sigShowActionPropertyInspectorWidget, propertyInspector,
                &Inspector::showActionPropertyInspectorWidget);
        connect(cell, &Label::tryToUpdateChoosingLabelPixmap, propertyInspector,
                &Inspector::updatePropertyInspectorActionCanvasLabelPixmap);
        connect(cell, &Label::sigSendYouTubeChatMessage, propertyInspector, &Inspector::sendYouTubeChatMessage);
        connect(cell, &Label::sigGetYouTubeViewersCounts, propertyInspector, &Inspector::getYouTubeViewersCounts);
        // The one connection that runs the other way: a count announced by the inspector reaches
        // every connected cell, not just the one that asked.
        connect(propertyInspector, &Inspector::viewersCountsChanged, cell, &Label::onViewersCountsChanged);
        // From here on the signals go to the window, which opens the configuration views for
        // grouped actions.
        connect(cell, &Label::doubleClickedMultiAction, this, &TessaBoard::showMultiActionConfigWidget);
        connect(cell, &Label::doubleClickedKnobOperatingGroupAction, this,
                &TessaBoard::showKnobOperatingGroupActionConfigWidget);
        connect(cell, &Label::sigDoubleClickedMultiActionLunBo, this, &TessaBoard::showMultiActionConfigWidgetLunBo);
        connect(cell, &Label::sigDoubleClickedMultiActionToggle, this, &TessaBoard::showMultiActionConfigWidgetToggle);
        connect(cell, &Label::sigDoubleClickedMultiActionWheel, this, &TessaBoard::showMultiActionConfigWidgetnWheel);
        connect(cell, &Label::sigDoubleClickedMultiActionTrigger, this, &TessaBoard::showMultiActionConfigWidgetTrigger);
    }
}
