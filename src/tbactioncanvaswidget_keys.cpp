// Key events of the decks and the plugin-side state of their keys: the
// routing to the cells and what plugins hear of the decks.
// Until the routing is built the key slots do nothing, so the signals wired
// to them are harmless.
#include "tbactioncanvaswidget.h"

#include "tbpluginserver.h"

void TBActionCanvasWidget::announceDeviceToPlugins(const QString& deviceUUID, const QString& name, bool connected)
{
    TBPluginServer* server = TBPluginServer::instance();
    if (!server)
        return;
    if (connected)
        server->broadcastDeviceDidConnect(deviceUUID, name);
    else
        server->broadcastDeviceDidDisconnect(deviceUUID);
}

void TBActionCanvasWidget::handleKeyEvents(TBDevice* tmpDevice, int actionLocation, int keyEvent)
{
    Q_UNUSED(tmpDevice)
    Q_UNUSED(actionLocation)
    Q_UNUSED(keyEvent)
}

void TBActionCanvasWidget::updateSomeActionStatus(TBActionCanvasLabel* actionCanvasLabel)
{
    Q_UNUSED(actionCanvasLabel)
}
