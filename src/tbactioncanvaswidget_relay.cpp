// The canvas slots that the key event routing, the soundboard, the status
// displays and the light-control devices fill; until then they do nothing, so
// the signals wired to them are harmless.
#include "tbactioncanvaswidget.h"

#include "tbdevice.h"
#include "tbdevicedisplaywidget.h"
#include "tbpluginserver.h"


// Passes a deck's arrival or departure on to the plugin server. The name travels only with a
// connect, because the disconnect broadcast takes just the UUID.
void TBActionCanvasWidget::announceDeviceToPlugins(const QString& deviceUUID, const QString& name, bool connected)
{
    TBPluginServer* server = TBPluginServer::instance();
    // With no server instance the event is dropped, not queued, so a server created later does not
    // hear of it from here.
    if (!server)
        return;
    if (connected)
        server->broadcastDeviceDidConnect(deviceUUID, name);
    else
        server->broadcastDeviceDidDisconnect(deviceUUID);
}

void TBActionCanvasWidget::handleKeyEvents(TBDevice* tmpDevice, int actionLocation, int keyEvent)
{
    // The parameters keep their names and are marked unused, so the slot's signature stays as the
    // connected signals need it and no warnings appear.
    Q_UNUSED(tmpDevice)
    Q_UNUSED(actionLocation)
    Q_UNUSED(keyEvent)
}

void TBActionCanvasWidget::updateSomeActionStatus(TBActionCanvasLabel* actionCanvasLabel)
{
    Q_UNUSED(actionCanvasLabel)
}

void TBActionCanvasWidget::refreshPluginActions(const QString& deviceUUID, const QString& pluginName,
                                                const QString& pluginPath)
{
    Q_UNUSED(deviceUUID)
    Q_UNUSED(pluginName)
    Q_UNUSED(pluginPath)
}

void TBActionCanvasWidget::startAudioPlay(TBActionCanvasLabel* actionCanvasLabel, int index)
{
    Q_UNUSED(actionCanvasLabel)
    Q_UNUSED(index)
}

void TBActionCanvasWidget::adjustAudioPlayVolume(TBActionCanvasLabel* actionCanvasLabel, QString actionID,
                                                 double volume)
{
    Q_UNUSED(actionCanvasLabel)
    Q_UNUSED(actionID)
    Q_UNUSED(volume)
}

void TBActionCanvasWidget::stopAudioPlay(QString actionID)
{
    Q_UNUSED(actionID)
}

void TBActionCanvasWidget::updateDeviceBrightnessDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::updateActionProgressDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::updateKnobPressedDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::updateActionMicrophoneDisplay(TBDevice* tmpDevice)
{
    Q_UNUSED(tmpDevice)
}

void TBActionCanvasWidget::openLampControlDevice(int vid, int pid, const QString& serialNumber)
{
    Q_UNUSED(vid)
    Q_UNUSED(pid)
    Q_UNUSED(serialNumber)
}

void TBActionCanvasWidget::closeLampControlDevice(int vid, int pid, const QString& serialNumber)
{
    Q_UNUSED(vid)
    Q_UNUSED(pid)
    Q_UNUSED(serialNumber)
}

// Sends two commands to each deck whose HID device is open: the disconnect command first, then the
// screen-off packet. Closed decks are skipped.
void TBActionCanvasWidget::sendScreenOffToAllDevices()
{
    // qAsConst makes the loop use const iterators, so a shared Qt container is not detached and
    // copied just for reading.
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        // getDevice() is dereferenced without a null test, so every entry of displayWidgets must
        // have a device while this runs.
        if (w->getDevice()->isHidDeviceOpen()) {
            w->getDevice()->sendDisconnectCommand();
            w->getDevice()->sendScreenOffPack();
        }
    }
}

// Does the same walk as sendScreenOffToAllDevices() but leaves out the screen-off packet, so this
// method itself does not ask the decks to go dark.
void TBActionCanvasWidget::sendDisconnectToAllDevices()
{
    for (TBDeviceDisplayWidget* w : qAsConst(displayWidgets)) {
        if (w->getDevice()->isHidDeviceOpen())
            w->getDevice()->sendDisconnectCommand();
    }
}
