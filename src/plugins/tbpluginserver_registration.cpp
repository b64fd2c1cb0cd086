// Registration of plugins and property inspectors.

#include "plugins/tbpluginserver.h"

#include <QJsonArray>
#include <QWebSocket>

#include "applicationtomonitor.h"
#include "monitorapplicationstool.h"
#include "plugins/tbpluginmanager.h"
#include "utilitieswindows.h"

bool TBPluginServer::mayRegister(const QString& event, const QString& uuid) const
{
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager || uuid.isEmpty())
        return false;
    const PluginRuntimeRecord record = manager->pluginRecord(uuid);
    if (event == QLatin1String("registerPlugin"))
        // Only a plugin the manager started: its record has a code path.
        return !record.codePath.isEmpty();
    return manager->isIssuedInspectorUUID(uuid) || record.isPropertyInspector;
}

void TBPluginServer::registerSocket(QWebSocket* socket, const QString& event, const QString& uuid)
{
    if (TBPluginManager::isQuitting())
        return;
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return;
    if (!mayRegister(event, uuid)) {
        qWarning().noquote() << "TBPluginServer::onTextMessageReceived"
                             << QStringLiteral("Refused %1 for the unknown identifier '%2'")
                                    .arg(event, TBPluginManager::shortUUID(uuid));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown identifier"));
        return;
    }
    // An identifier is one connection: whoever else presents it while that
    // connection is open is an intruder, and the plugin keeps its place.
    const PluginRuntimeRecord holder = manager->pluginRecord(uuid);
    QWebSocket* current = holder.socket;
    if (current && current != socket && !isDisconnected(current)
        && current->state() == QAbstractSocket::ConnectedState) {
        qWarning().noquote() << "TBPluginServer::onTextMessageReceived"
                             << QStringLiteral("Refused %1 of %2: its identifier belongs to an open connection")
                                    .arg(event, holder.pluginName.isEmpty() ? QStringLiteral("a property inspector")
                                                                            : holder.pluginName);
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("identifier in use"));
        return;
    }

    manager->setPluginSocket(uuid, socket);
    unregisteredSockets.remove(socket);
    socket->setMaxAllowedIncomingFrameSize(maximumMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(maximumMessageBytes);
    PluginRuntimeRecord record = manager->pluginRecord(uuid);
    if (record.wakeUpPending)
        sendSystemDidWakeUp(uuid);

    if (event == QLatin1String("registerPlugin")) {
        record.isPropertyInspector = false;
        qInfo().noquote() << "TBPluginServer::onTextMessageReceived"
                          << QStringLiteral("Plugin %1 %2 is now connected")
                                 .arg(TBPluginManager::shortUUID(uuid), record.pluginName);
        if (!record.pluginName.isEmpty()) {
            const QJsonArray windows = manager->pluginManifest(record.pluginName)
                                           .value(QStringLiteral("ApplicationsToMonitor"))
                                           .toObject()
                                           .value(QStringLiteral("windows"))
                                           .toArray();
            QList<ApplicationToMonitor> applications;
            for (const QJsonValue& value : windows) {
                const QString application = value.toString();
                if (application.isEmpty())
                    continue;
                const bool launched = UtilitiesWindows::applicationIsLaunched(application);
                if (launched)
                    sendApplicationDidLaunch(uuid, application);
                applications.append(ApplicationToMonitor(application, launched));
            }
            MonitorApplicationsTool::instance(nullptr)->addMonitorApplication(uuid, applications);
        }
        emit sigRegisterPlugin(uuid);
    } else {
        record.pluginUUID = uuid;
        record.isPropertyInspector = true;
        qInfo().noquote() << "TBPluginServer::onTextMessageReceived"
                          << QStringLiteral("Property inspector %1 %2 is now connected")
                                 .arg(TBPluginManager::shortUUID(uuid), record.pluginName);
        emit sigRegisterPropertyInspector(uuid);
    }
    // After the signal, whose receivers see the record as setPluginSocket left it.
    manager->setPluginRecord(uuid, record);
}
