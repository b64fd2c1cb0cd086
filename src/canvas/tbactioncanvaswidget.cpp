/*
 * Keeps one display widget per connected or selected deck and shows one of them at a time.
 * connectToDevice finds or creates the widget, opens the deck through it and settles which model
 * variant it is; the widget's signals then come back here to update the connected list, tell
 * plugins and refresh the keys. setCurrentDevice decides which widget is visible, and most other
 * methods pass a call on to one widget or to all of them. The display widgets list, the current
 * widget and the retry marks are shared state, so a discarded widget must leave them before it
 * dies.
 */
#include "canvas/tbactioncanvaswidget.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbdevicegeometry.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

quint32 usbKey(int vid, int pid)
{
    // The vendor id fills the upper 16 bits and the product id the lower: 0x1234 and 0x00AB give
    // 0x123400AB. The mask keeps a wider or negative int from spilling into the other half.
    return (quint32(vid & 0xFFFF) << 16) | quint32(pid & 0xFFFF);
}

// The decks with a direction panel: whether it is hidden.
std::optional<bool> directionPanelHidden(const QString& modelId)
{
    const TBModelInfo& model = TBModelCatalogue::row(modelId);
    // No value means the model has no such panel, which callers must tell apart from a panel that
    // is shown (false).
    if (!model.directionPanel)
        return std::nullopt;
    return model.directionPanelHidden;
}

// The model of a USB id whose newer hardware revision changes how its keys are
// turned and routed; "" for none.
QString revisedModelOf(int vid, int pid)
{
    // The first matching model wins when several share the USB id.
    for (const QString& modelId : TBModelCatalogue::modelIdsForUsbId(vid, pid)) {
        if (TBModelCatalogue::row(modelId).hardwareRevision)
            return modelId;
    }
    return {};
}

} // namespace

TBActionCanvasWidget::TBActionCanvasWidget(QWidget* parent)
    : QWidget(parent), mainWindow(qobject_cast<TessaBoard*>(parent))
{
    createSoundboard();
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    if (TBCoreConfiguration::isCanvasLogoShown()) {
        auto* logoWidget = new QWidget(this);
        logoWidget->setObjectName(QStringLiteral("logoDisplayWidget"));
        logoWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* logoLabel = new QLabel(logoWidget);
        logoLabel->setObjectName(QStringLiteral("logoDisplayLabel"));
        logoLabel->setScaledContents(true);
        logoLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // If the file can't be loaded the pixmap is null and the label stays blank; the row itself
        // is still added.
        logoLabel->setPixmap(QPixmap(QDir::toNativeSeparators(
            QDir(Utilities::getProgramPath()).filePath(QStringLiteral("CoreConfiguration/LogoImage.png")))));
        auto* logoLayout = new QHBoxLayout(logoWidget);
        logoLayout->setContentsMargins(0, 18, 0, 0);
        logoLayout->addStretch();
        logoLayout->addWidget(logoLabel);
        logoLayout->addStretch();
        outer->addWidget(logoWidget);
    }

    deviceLayout = new QVBoxLayout;
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->setSpacing(0);
    deviceLayout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The stretch factor gives the deck area the height left over by the logo row.
    outer->addLayout(deviceLayout, 1);
    setLayout(outer);

    QFile style(TBCoreConfiguration::getCanvasStyleSheet());
    // A style sheet that can't be opened leaves the widget with its inherited look.
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));

    touchSlideEnabled = Utilities::isTouchSlideEnabled();
    touchClickEnabled = Utilities::isTouchClickEnabled();
    installEventFilter(this);

    // The lambda captures this, so the destructor has to take the provider back.
    Utilities::setModelRevisionFlagProvider([this](const QString& id) { return modelRevisionFlag(id); });
}

TBActionCanvasWidget::~TBActionCanvasWidget()
{
    // Taken back first, so that a query made during the rest of the teardown can't reach members
    // that are going away.
    Utilities::setModelRevisionFlagProvider({});
    destroySoundboard();
    closeAllDevices();
    // Emptied last, because a disconnect signal handled while the devices close would fill the
    // list again through updateConnectedDevices.
    Utilities::setConnectedDevices({});
}

std::optional<bool> TBActionCanvasWidget::modelRevisionFlag(const QString& deviceUUID) const
{
    // applyHardwareRevision writes the map under the same mutex. The value is copied out before
    // the lock ends, and no value means that the model's revision has not been recorded.
    QMutexLocker lock(&revisionFlagsMutex);
    const auto it = revisionFlags.constFind(deviceUUID);
    if (it == revisionFlags.constEnd())
        return std::nullopt;
    return it.value();
}

TBDeviceDisplayWidget* TBActionCanvasWidget::createDisplayWidget(const QString& deviceUUID,
                                                                 const QString& serialNumber)
{
    auto* widget = new TBDeviceDisplayWidget(deviceUUID, serialNumber, this);
    widget->propertyInspector = propertyInspector;
    widget->mainWindow = mainWindow;
    widget->setMainWindowServices(mainWindow);

    const int mode = TBDeviceGeometry::layoutMode(deviceUUID);
    // A negative mode means there is no layout to build. The widget is not yet in the layout or
    // the list, so deleting it is enough, and callers must expect null.
    if (mode < 0) {
        widget->deleteLater();
        return nullptr;
    }
    // The layout is built before the cells are fetched below, since the cells to be wired come
    // from the built widget.
    widget->buildLayout(deviceUUID, mode);
    if (mode == 2) {
        if (const std::optional<bool> hidden = directionPanelHidden(deviceUUID))
            widget->setDirectionWidgetHidden(*hidden);
    }

    deviceLayout->addWidget(widget);
    displayWidgets.append(widget);
    wireDisplayWidget(widget);
    const QList<TBActionCanvasLabel*> cells = widget->getActionCanvasLabels();
    wireCells(cells);
    // Sent after the cells have been wired here, so a listener gets cells whose signals already
    // reach this canvas.
    emit sigConnectActionCanvasLabelSignal(cells);
    return widget;
}

// Called once for each new widget. The connections are not unique ones, so a second call would
// deliver every signal twice, for example announcing a deck to the plugins two times.
void TBActionCanvasWidget::wireDisplayWidget(TBDeviceDisplayWidget* widget)
{
    connect(widget, &TBDeviceDisplayWidget::sigPrintLog, this, &TBActionCanvasWidget::sigPrintLog);
    connect(widget, &TBDeviceDisplayWidget::sigSoftwareNotification, this,
            [this](TBDevice* notifier, const QString& text) {
                // Only the deck shown speaks to the user.
                if (currentDisplayWidget && notifier == currentDisplayWidget->getDevice())
                    emit sigDeviceDisconnectNotification(notifier, text);
            });
    connect(widget, &TBDeviceDisplayWidget::sigWriteThreadHasStarted, this,
            &TBActionCanvasWidget::onUsbDeviceConnected);
    connect(widget, &TBDeviceDisplayWidget::sigClosedHidDeviceConnection, this,
            &TBActionCanvasWidget::onUsbDeviceDisconnected);
    connect(widget, &TBDeviceDisplayWidget::sigHandleKeyEvents, this, &TBActionCanvasWidget::handleKeyEvents);
    connect(widget, &TBDeviceDisplayWidget::sigUpdateActionStatus, this,
            &TBActionCanvasWidget::updateSomeActionStatus);
}

void TBActionCanvasWidget::wireCells(const QList<TBActionCanvasLabel*>& cells)
{
    using Label = TBActionCanvasLabel;
    using Canvas = TBActionCanvasWidget;
    for (Label* cell : cells) {
        // sigSwitchProfile exists with two and with three arguments on both sides, so each pair
        // has to be picked by qOverload; a plain member pointer would be ambiguous.
        connect(cell, qOverload<QString, QString>(&Label::sigSwitchProfile), this,
                qOverload<QString, QString>(&Canvas::sigSwitchProfile));
        connect(cell, qOverload<QString, QString, int>(&Label::sigSwitchProfile), this,
                qOverload<QString, QString, int>(&Canvas::sigSwitchProfile));
        connect(cell, &Label::sigSwitchToDefaultProfile, this, &Canvas::sigSwitchToDefaultProfile);
        connect(cell, &Label::sigSwitchToPreviousProfile, this, &Canvas::sigSwitchToPreviousProfile);
        connect(cell, &Label::sigSwitchToNextProfile, this, &Canvas::sigSwitchToNextProfile);
        connect(cell, &Label::sigStartAudioPlay, this, &Canvas::startAudioPlay);
        connect(cell, &Label::sigAdjustAudioPlayVolume, this, &Canvas::adjustAudioPlayVolume);
        connect(cell, &Label::sigStopAudioPlay, this, &Canvas::stopAudioPlay);
        connect(cell, &Label::sigUpdateDeviceBrightnessDisplay, this, &Canvas::updateDeviceBrightnessDisplay);
        connect(cell, &Label::sigUpdateActionProgressDisplay, this, &Canvas::updateActionProgressDisplay);
        connect(cell, &Label::sigControllerChanged, this, &Canvas::sigControllerChanged);
        connect(cell, &Label::sigUpdateKnobPressedDisplay, this, &Canvas::updateKnobPressedDisplay);
        connect(cell, &Label::sigUpdateActionMicrophoneDisplay, this, &Canvas::updateActionMicrophoneDisplay);
        connect(cell, &Label::sigAddMultiActionItem, this, &Canvas::sigAddMultiActionItem);
        connect(cell, &Label::sigPrintLog, this, &Canvas::sigPrintLog);
    }
}

void TBActionCanvasWidget::discardDisplayWidget(TBDeviceDisplayWidget* widget)
{
    // The pointers go before the widget does: deletion waits for the event loop, and until then
    // loops over the list must no longer find it. The current widget becomes null, which its users
    // check for.
    displayWidgets.removeAll(widget);
    if (currentDisplayWidget == widget)
        currentDisplayWidget = nullptr;
    widget->hide();
    widget->deleteLater();
}

// Returns the open device, or null when the model has no layout, the device is unsupported, or a
// retry under the other firmware variant has been scheduled. Null therefore doesn't always mean
// that the attempt is over.
TBDevice* TBActionCanvasWidget::connectToDevice(int vid, int pid, const QString& serialNumber, int usagePage,
                                                int usage, unsigned char interfaceByte)
{
    const QString deviceUUID = TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid);

    TBDeviceDisplayWidget* widget = nullptr;
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // A widget with an empty serial number takes whichever deck of the model comes first; one
        // with a serial number takes only that deck. The first match in list order is used.
        if (w->getDeviceUUID() == deviceUUID && (w->getSerialNumber().isEmpty() || w->getSerialNumber() == serialNumber)) {
            widget = w;
            break;
        }
    }
    if (!widget) {
        widget = createDisplayWidget(deviceUUID, serialNumber);
        if (!widget)
            return nullptr;
        // A deck of another model than the current one gets its widget but stays out of sight
        // until setCurrentDevice shows it.
        if (Utilities::getCurrentDevice() != deviceUUID)
            widget->hide();
    }

    TBDevice* device = widget->getDevice();
    if (device && device->isHidDeviceOpen()) {
        // A second deck of the model, or the same deck announced again.
        device->sendWakeUpScreenPack();
        widget->refreshDisplay();
        emit sigDeviceConnected(device);
    } else {
        device = widget->openDevice(vid, pid, serialNumber, usagePage, usage, interfaceByte);
        if (device->isUnsupportedDevice()) {
            discardDisplayWidget(widget);
            return nullptr;
        }
        // Checked after opening, because the firmware text comes from the opened device.
        if (switchFirmwareVariant(deviceUUID, device)) {
            // Deleting the widget closes its device object with it.
            discardDisplayWidget(widget);
            // The retry looks up the model again after the variant has been switched, and the 250
            // ms let the deferred deletion of the old widget run first. With this as context, the
            // call is dropped if the canvas is destroyed meanwhile.
            QTimer::singleShot(250, this, [=] {
                connectToDevice(vid, pid, serialNumber, usagePage, usage, interfaceByte);
            });
            return nullptr;
        }
    }

    applyHardwareRevision(vid, pid, device);
    return device;
}

// Returns true when the firmware contradicts the assumed model and the caller must discard the
// widget and connect again. Models without a firmware twin are left alone.
bool TBActionCanvasWidget::switchFirmwareVariant(const QString& deviceUUID, TBDevice* device)
{
    const TBModelInfo& model = TBModelCatalogue::row(deviceUUID);
    if (!model.firmwareTwin)
        return false;
    const bool older = !model.isV25Firmware;
    const QString firmware = device->getFirmwareVersion();
    // The dot matters: "V25.1" does not contain "V2.", whereas it would contain a bare "V2" and
    // count as a mismatch for the newer model.
    const bool mismatch = older ? firmware.contains(QLatin1String("V25.")) : firmware.contains(QLatin1String("V2."));
    const quint32 key = usbKey(device->getVid(), device->getPid());
    if (!mismatch) {
        // A match ends the attempt, so a later mismatch on this USB id gets its own retry.
        firmwareRetried.remove(key);
        return false;
    }
    // A firmware text that names both generations would flip the model back
    // and forth: one retry per plug-in, then the deck stays as it is.
    if (firmwareRetried.contains(key)) {
        // Taking the mark out again lets the next connection try once more.
        firmwareRetried.remove(key);
        emit sigPrintLog(QStringLiteral("固件版本 %1 无法确定设备型号，保持 %2").arg(firmware, deviceUUID));
        return false;
    }
    firmwareRetried.insert(key);
    // This flips the variant: for the older model with "V25." firmware the argument is true, for
    // the newer one with "V2." firmware it is false.
    Utilities::setV25Device(older);
    return true;
}

void TBActionCanvasWidget::applyHardwareRevision(int vid, int pid, TBDevice* device)
{
    const QString model = revisedModelOf(vid, pid);
    // A closed device can't be asked for its revision, so an earlier recorded flag stays as it
    // was.
    if (!device || !device->isHidDeviceOpen() || model.isEmpty())
        return;
    const QString hw = device->getHardwareFirmwareVersion();
    const bool newer = hw.contains(QLatin1String("V25"), Qt::CaseInsensitive)
                       || hw.contains(QLatin1String("V3"), Qt::CaseInsensitive);
    {
        QMutexLocker lock(&revisionFlagsMutex);
        revisionFlags.insert(model, newer);
    }
    if (!newer)
        device->setSupportGetDeviceVersion(false);
}

TBDeviceDisplayWidget* TBActionCanvasWidget::findDisplayWidget(const QString& deviceUUID,
                                                               const QString& serialNumber) const
{
    for (TBDeviceDisplayWidget* w : displayWidgets) {
        // The serial number has to match exactly here; an empty one in the widget is no wildcard
        // as it is in connectToDevice.
        if (w->getDeviceUUID() == deviceUUID && w->getSerialNumber() == serialNumber)
            return w;
    }
    return nullptr;
}

bool TBActionCanvasWidget::disconnectFromDevice(int vid, int pid, const QString& serialNumber)
{
    // Unplugging ends the attempt, even if no widget is found, so that the next plug-in may switch
    // the variant once again.
    firmwareRetried.remove(usbKey(vid, pid));
    TBDeviceDisplayWidget* w = findDisplayWidget(TBCoreConfiguration::getDeviceUUIDByVidPid(vid, pid), serialNumber);
    // False covers both an unknown deck and a close that reports failure.
    return w && w->closeDevice();
}

TBDeviceDisplayWidget* TBActionCanvasWidget::displayWidgetOf(const TBDevice* device) const
{
    for (TBDeviceDisplayWidget* w : displayWidgets) {
        // Without the null check, a null argument would match a widget that has no device.
        if (device && w->getDevice() == device)
            return w;
    }
    return nullptr;
}

void TBActionCanvasWidget::onUsbDeviceConnected(TBDevice* tmpDevice)
{
    // Rebuilt before the signal below, so that its listeners already find the new deck in the
    // connected list.
    updateConnectedDevices();
    // Plugins hear of the deck before any of its keys, also before the
    // refresh and the switch of the shown model this brings: a plugin drops
    // the events of keys on decks it was not told of.
    if (tmpDevice) {
        const QString deviceUUID = tmpDevice->getCurrentDeviceUUID();
        announceDeviceToPlugins(deviceUUID, TBCoreConfiguration::getDeviceNameByDeviceUUID(deviceUUID), true);
    }
    emit sigDeviceConnected(tmpDevice);
    if (TBDeviceDisplayWidget* w = displayWidgetOf(tmpDevice)) {
        w->refreshDisplay();
        // The page shown now appears, once.
        w->setOpenForPlugins(true);
    }
}

void TBActionCanvasWidget::onUsbDeviceDisconnected(TBDevice* tmpDevice)
{
    // Sent ahead of the rebuild, the reverse of the connect order: a directly called listener runs
    // before the list is refreshed.
    emit sigDeviceDisconnected(tmpDevice);
    updateConnectedDevices();
    if (tmpDevice) {
        firmwareRetried.remove(usbKey(tmpDevice->getVid(), tmpDevice->getPid()));
        // Its keys leave the plugins before the deck does.
        if (TBDeviceDisplayWidget* w = displayWidgetOf(tmpDevice))
            w->setOpenForPlugins(false);
        announceDeviceToPlugins(tmpDevice->getCurrentDeviceUUID(), QString(), false);
    }
}

void TBActionCanvasWidget::updateConnectedDevices()
{
    QStringList models;
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // Two open decks of one model give one entry, since the list holds models and not single
        // decks.
        if (w->getDevice() && w->getDevice()->isHidDeviceOpen() && !models.contains(w->getDeviceUUID()))
            models.append(w->getDeviceUUID());
    }
    Utilities::setConnectedDevices(models);
}

void TBActionCanvasWidget::setCurrentDevice(const QString& deviceUUID, const QString& serialNumber,
                                            bool reloadProfile)
{
    // A call that arrives while a switch is running, such as from a signal sent on the way, is
    // queued with copies of its arguments. It runs from the event loop after the present switch,
    // so the loop over the widgets is never re-entered.
    if (switchingDevice) {
        QMetaObject::invokeMethod(
            this, [=] { setCurrentDevice(deviceUUID, serialNumber, reloadProfile); }, Qt::QueuedConnection);
        return;
    }
    switchingDevice = true;

    bool found = false;
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // The first match is shown; each other widget is hidden, including a second one with the
        // same model and serial number.
        if (!found && w->getDeviceUUID() == deviceUUID && w->getSerialNumber() == serialNumber) {
            if (const std::optional<bool> hidden = directionPanelHidden(deviceUUID))
                w->setDirectionWidgetHidden(*hidden);
            w->show();
            currentDisplayWidget = w;
            found = true;
        } else {
            w->hide();
        }
    }
    if (!found) {
        // No widget exists yet for this deck, so one is made without opening a device. The result
        // is null for a model with no layout, and then no deck is current.
        currentDisplayWidget = createDisplayWidget(deviceUUID, serialNumber);
        if (currentDisplayWidget)
            currentDisplayWidget->show();
    }
    // A display style the calculator deck reported while another deck was shown.
    if (pendingDeviceMode != -1 && currentDisplayWidget
        && TBModelCatalogue::row(deviceUUID).layoutFamily == TBModelInfo::W7Family) {
        currentDisplayWidget->applyDeviceMode(pendingDeviceMode);
        pendingDeviceMode = -1;
    }
    if (reloadProfile && currentDisplayWidget)
        currentDisplayWidget->loadCurrentProfile();

    // Has to be reached on each path past the guard; a return added above without resetting this
    // would queue later switches again and again.
    switchingDevice = false;
}

void TBActionCanvasWidget::reloadDeviceProfile(const QString& deviceUUID, const QString& serialNumber)
{
    if (TBDeviceDisplayWidget* w = findDisplayWidget(deviceUUID, serialNumber))
        w->loadCurrentProfile();
}

void TBActionCanvasWidget::closeAllDevices()
{
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // The widgets stay in the list after closing; the lamp devices below are removed as well,
        // because they have no widget here to own them.
        w->closeDevice();
        w->detachTcpClient();
    }
    while (!lampDevices.isEmpty()) {
        // Taken off the list before closing, so the loop ends even if closing fails and the list
        // never holds a lamp due for deletion.
        TBDevice* lamp = lampDevices.takeFirst();
        lamp->closeHidDevice();
        lamp->deleteLater();
    }
}

void TBActionCanvasWidget::clearSelection()
{
    // Covers hidden decks too, whereas clearCurrentSelection touches the shown one and spares its
    // selection while Ctrl is held.
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets))
        w->clearSelection();
}

void TBActionCanvasWidget::clearCurrentSelection()
{
    if (currentDisplayWidget)
        currentDisplayWidget->deselectCellsUnlessCtrlHeld();
}

QList<TBActionCanvasLabel*> TBActionCanvasWidget::getAllActionCanvasLabels() const
{
    QList<TBActionCanvasLabel*> cells;
    // Cells come grouped by deck, in the order the widgets were created, hidden decks included.
    for (TBDeviceDisplayWidget* w : displayWidgets)
        cells += w->getActionCanvasLabels();
    return cells;
}

QList<TBActionCanvasLabel*> TBActionCanvasWidget::getCurrentActionCanvasLabels() const
{
    return currentDisplayWidget ? currentDisplayWidget->getActionCanvasLabels() : QList<TBActionCanvasLabel*>();
}

TBDevice* TBActionCanvasWidget::getDevice(const QString& deviceUUID, const QString& serialNumber) const
{
    TBDeviceDisplayWidget* w = findDisplayWidget(deviceUUID, serialNumber);
    // Null stands for an unknown deck as well as for a widget without a device.
    return w ? w->getDevice() : nullptr;
}

QList<TBActionCanvasLabel*> TBActionCanvasWidget::getActionCanvasLabels(const QString& deviceUUID,
                                                                        const QString& serialNumber) const
{
    TBDeviceDisplayWidget* w = findDisplayWidget(deviceUUID, serialNumber);
    // An unknown deck gives an empty list, so callers can loop over the result without a check.
    return w ? w->getActionCanvasLabels() : QList<TBActionCanvasLabel*>();
}

void TBActionCanvasWidget::updatecurrentDisplayWidget()
{
    if (!currentDisplayWidget)
        return;
    // The cells are updated before the display is refreshed, so that the refresh works from their
    // new state.
    currentDisplayWidget->updateCellDisplays();
    currentDisplayWidget->refreshDisplay();
}

void TBActionCanvasWidget::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass does not draw a style sheet's background by itself; without this step the
    // sheet loaded in the constructor would not show its background here.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

void TBActionCanvasWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void TBActionCanvasWidget::sendScreenOffToAllDevices()
{
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // Closed devices are passed over. The disconnect command goes out first and the screen-off
        // packet after it.
        if (w->getDevice()->isHidDeviceOpen()) {
            w->getDevice()->sendDisconnectCommand();
            w->getDevice()->sendScreenOffPack();
        }
    }
}

void TBActionCanvasWidget::sendDisconnectToAllDevices()
{
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // Unlike sendScreenOffToAllDevices, this sends no screen-off packet.
        if (w->getDevice()->isHidDeviceOpen())
            w->getDevice()->sendDisconnectCommand();
    }
}
