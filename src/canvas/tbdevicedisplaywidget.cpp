/*
 * Owns the TBDevice of one deck and stands between it and the rest of the program. The constructor
 * configures the device and forwards its signals, adding the device pointer where listeners need
 * to know which deck spoke. The connection is opened and closed through openDevice and
 * closeDevice. Besides that, the widget manages the selection of its key cells: mouse presses and
 * drops caught by the event filter deselect them unless Ctrl is held.
 */
#include "canvas/tbdevicedisplaywidget.h"

#include "core/tbcoreconfiguration.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "mainwindow/tbmainwindowservices.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

// Vendor and product ID of the deck that openDevice exempts from the heartbeat; both have to
// match.
constexpr int HeartbeatlessVid = 0x5548;
constexpr int HeartbeatlessPid = 0x6667;

} // namespace

// The device is created as a child of this widget, so Qt deletes it along with the widget. It
// exists before the body runs, which configures it ahead of any connection.
TBDeviceDisplayWidget::TBDeviceDisplayWidget(const QString& deviceUUID, const QString& serialNumber,
                                             QWidget* parent)
    : QWidget(parent),
      device(new TBDevice(LanguageUtilities::instance(), this)),
      deviceUUID(deviceUUID),
      serialNumber(serialNumber)
{
    device->setScreenOffAction(TBDevice::NotifyOnly);
    device->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    device->setCurrentDeviceUUID(deviceUUID);
    device->setSupportAdjustBrightness(Utilities::getAdjustBrightnessDevices().contains(deviceUUID));
    device->setSupportDisplayLogoAfterUpload(Utilities::isSupportDisplayLogoAfterUpload(deviceUUID), 3000);
    device->setSupportGetDeviceVersion(Utilities::getDeviceVersionDevices().contains(deviceUUID));
    device->setIsLampControlDevice(false);

    connect(device, &TBDevice::sigTurnOffTheScreen, this, &TBDeviceDisplayWidget::onTurnOffTheScreen);
    connect(device, &TBDevice::sigPrintLog, this, &TBDeviceDisplayWidget::sigPrintLog);
    connect(device, &TBDevice::sigSoftwareNotification, this, &TBDeviceDisplayWidget::sigSoftwareNotification);
    connect(device, &TBDevice::sigWriteThreadHasStarted, this, [this] { emit sigWriteThreadHasStarted(device); });
    connect(device, &TBDevice::sigClosedHidDeviceConnection, this,
            [this](const QString&) { emit sigClosedHidDeviceConnection(device); });
    // A close after an error is reported with the same signal as an ordinary one; the details the
    // device passes along are dropped.
    connect(device, &TBDevice::sigClosedHidDeviceConnectionOnError, this,
            [this](const QString&, const QString&) { emit sigClosedHidDeviceConnection(device); });
    connect(device, &TBDevice::sigRefreshDisplay, this, &TBDeviceDisplayWidget::refreshDisplay);
    connect(device, &TBDevice::sigHandleKeyEvents, this, [this](int actionLocation, int keyEvent) {
        emit sigHandleKeyEvents(device, actionLocation, keyEvent);
    });

    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"));
    // The widget filters its own events too, so that a press on its bare background reaches the
    // same code as one on another watched object.
    installEventFilter(this);
}

TBDeviceDisplayWidget::~TBDeviceDisplayWidget()
{
    closeEditorWindows();
}

// Returns the device even when opening failed, so the caller has to ask isHidDeviceOpen.
TBDevice* TBDeviceDisplayWidget::openDevice(int vid, int pid, const QString& serial, int usagePage, int usage,
                                            unsigned char interfaceByte)
{
    emit sigPrintLog(QStringLiteral("打开设备 %1 vid: %2 pid: %3").arg(deviceUUID).arg(vid).arg(pid));
    // Switched on before every attempt, because an earlier connection to the exempt deck may have
    // left it off.
    device->setHeartbeatEnable(true);
    device->openHidDevice(vid, pid, serial, usagePage, usage, interfaceByte);
    // This deck keeps its link without the heartbeat and is upset by it.
    if (device->isHidDeviceOpen() && vid == HeartbeatlessVid && pid == HeartbeatlessPid)
        device->setHeartbeatEnable(false);
    emit sigPrintLog(QStringLiteral("设备 %1 打开%2").arg(deviceUUID,
                                                        device->isHidDeviceOpen() ? QStringLiteral("成功")
                                                                                  : QStringLiteral("失败")));
    return device;
}

// Answers whether the device is closed afterwards, so one that was never open also gives true.
bool TBDeviceDisplayWidget::closeDevice()
{
    if (device->isHidDeviceOpen()) {
        // Both commands travel over the open connection, so they have to be sent before it is
        // closed.
        device->sendDisconnectCommand();
        device->sendScreenOffPack();
        device->closeHidDevice();
    }
    return !device->isHidDeviceOpen();
}

void TBDeviceDisplayWidget::onTurnOffTheScreen()
{
    device->sendScreenOffPack();
}

// Does nothing as long as there is no direction widget.
void TBDeviceDisplayWidget::setDirectionWidgetHidden(bool hidden)
{
    if (directionWidget)
        directionWidget->setHidden(hidden);
}

// Clears the selection whatever the keyboard state, unlike deselectCellsUnlessCtrlHeld. The signal
// goes out after the deselection, so that listeners see the new state.
void TBDeviceDisplayWidget::clearSelection()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (cell->isSelected()) {
            cell->deselect();
            emit cell->sigShowSelectActionTipsWidget();
        }
    }
}

// Holding Ctrl keeps the cells selected so that more can be added, yet the signal is still emitted
// for each selected cell. Without main window services Ctrl counts as not held.
void TBDeviceDisplayWidget::deselectCellsUnlessCtrlHeld()
{
    const bool ctrlHeld = mainWindowServices && mainWindowServices->isCtrlHeld();
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        if (cell->isSelected()) {
            if (!ctrlHeld)
                cell->deselect();
            emit cell->sigShowSelectActionTipsWidget();
        }
    }
}

// On the widget itself any mouse button deselects; on other watched objects only the left one
// does, so a right click there keeps the selection. A drop deselects as well. The event is then
// passed to the base class and not swallowed here.
bool TBDeviceDisplayWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress)
            deselectCellsUnlessCtrlHeld();
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            deselectCellsUnlessCtrlHeld();
    } else if (event->type() == QEvent::Drop) {
        deselectCellsUnlessCtrlHeld();
    }
    return QWidget::eventFilter(watched, event);
}
