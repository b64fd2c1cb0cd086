// Registration of plugins and property inspectors.

#include "tbpluginserver.h"

#include <QJsonArray>
#include <QWebSocket>

#include "applicationtomonitor.h"
#include "monitorapplicationstool.h"
#include "tbpluginmanager.h"
#include "utilitieswindows.h"

// Admits a WebSocket client as a plugin or a property inspector and ties it to its record in the
// plugin manager. registerSocket asks mayRegister first, then binds the socket, replays events the
// client missed, announces it by signal and finally writes the record back. An event other than
// "registerPlugin" takes the inspector path in both methods. An inspector passes if its identifier
// was issued, or if its record is already marked as one.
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
                             << QStringLiteral("Refused %1 for the unknown identifier '%2'").arg(event, uuid);
        // The peer learns the reason from the close code, and nothing has been stored for the
        // identifier yet.
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown identifier"));
        return;
    }

    // Binding comes before the record is read and before any send: the local copy then includes
    // the change, and messages addressed by uuid have a socket to go to.
    manager->setPluginSocket(uuid, socket);
    PluginRuntimeRecord record = manager->pluginRecord(uuid);
    if (record.wakeUpPending)
        sendSystemDidWakeUp(uuid);

    if (event == QLatin1String("registerPlugin")) {
        record.isPropertyInspector = false;
        qInfo().noquote() << "TBPluginServer::onTextMessageReceived"
                          << QStringLiteral("Plugin %1 %2 is now connected").arg(uuid, record.pluginName);
        if (!record.pluginName.isEmpty()) {
            // Missing keys turn into empty values, so a manifest without this section yields an
            // empty array and the loop does not run.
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
                // The state is taken once and used twice: a running application is reported right
                // away, and the same value becomes the starting state in the monitor list.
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
                          << QStringLiteral("Property inspector %1 %2 is now connected").arg(uuid, record.pluginName);
        emit sigRegisterPropertyInspector(uuid);
    }
    // After the signal, whose receivers see the record as setPluginSocket left it.
    manager->setPluginRecord(uuid, record);
}
