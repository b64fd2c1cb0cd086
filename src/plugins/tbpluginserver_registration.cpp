// Registration of plugins and property inspectors.

#include "plugins/tbpluginserver.h"

#include <QJsonArray>
#include <QWebSocket>

#include <unistd.h>

#include "applicationtomonitor.h"
#include "monitorapplicationstool.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbsocketowner.h"
#include "utilitieswindows.h"

// Decides from the manager's records alone and does not look at the connection; registerSocket
// puts that question to foreignPeerReason afterwards. Without a manager or an identifier the
// answer is no. Any event other than "registerPlugin" is judged by the inspector rule at the end.
bool TBPluginServer::mayRegister(const QString& event, const QString& uuid) const
{
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager || uuid.isEmpty())
        return false;
    const PluginRuntimeRecord record = manager->pluginRecord(uuid);
    if (event == QLatin1String("registerPlugin"))
        // Only a plugin the manager started: its record has a code path.
        return !record.codePath.isEmpty();
    // Either is enough. The mark in the record is set by registerSocket, so an inspector
    // registered once can come back with the same identifier for as long as its record keeps the
    // mark.
    return manager->isIssuedInspectorUUID(uuid) || record.isPropertyInspector;
}

// Returns an empty string when the connection is accepted, otherwise a reason for the log. The
// client itself is told only a fixed text.
QString TBPluginServer::foreignPeerReason(QWebSocket* socket, const PluginRuntimeRecord& record) const
{
    // The peer's address goes first because find() matches a socket by its own end. With the
    // server on port 5000 and the client on 40000, the wanted entry has local port 40000 and
    // remote port 5000; the server's own socket is listed the other way round.
    uint uid = 0;
    quint64 inode = 0;
    // The client's end of this very connection, by its exact address pair.
    if (!TBSocketOwner::find(socket->peerAddress(), socket->peerPort(), socket->localAddress(), socket->localPort(),
                             uid, inode))
        return QStringLiteral("the system does not list its connection");
    if (uid != ::geteuid())
        return QStringLiteral("its connection belongs to another user");
    // Web-page plugins and inspectors connect from the program's own browser
    // view, inside this process: the user's own socket is all there is to ask.
    if (!record.webView.isNull() || (record.process.isNull() && record.processId == -1))
        return QString();
    // The process object is preferred to the stored number. QProcess::processId() gives 0 when the
    // process is not running, which the next test turns into a refusal.
    const qint64 pid = record.process ? record.process->processId() : record.processId;
    if (pid <= 0)
        return QStringLiteral("its process has ended");
    // Descendants count too, because a plugin started through a wrapper script connects from a
    // child process.
    if (!TBSocketOwner::isHeldByProcessTree(pid, inode))
        return QStringLiteral("its connection is not held by the plugin's process or one of its descendants");
    return QString();
}

// The tests run in order: identifier known, identifier free, connection the plugin's own. The
// manager's record and unregisteredSockets are changed only after all three pass, so a refused
// socket does not disturb the current holder.
void TBPluginServer::registerSocket(QWebSocket* socket, const QString& event, const QString& uuid)
{
    if (TBPluginManager::isQuitting())
        return;
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return;
    if (!mayRegister(event, uuid)) {
        logStranger(QStringLiteral("unknown identifier (%1)").arg(event),
                    QStringLiteral("TBPluginServer::onTextMessageReceived Refused %1 for the unknown identifier '%2'")
                        .arg(event, TBPluginManager::shortUUID(uuid)));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown identifier"));
        return;
    }
    // An identifier is one connection: whoever else presents it while that
    // connection is open is an intruder, and the plugin keeps its place.
    const PluginRuntimeRecord holder = manager->pluginRecord(uuid);
    const QString holderName =
        holder.pluginName.isEmpty() ? QStringLiteral("a property inspector") : holder.pluginName;
    QWebSocket* current = holder.socket;
    // A socket that repeats its own registration passes, and so does a new one when the old
    // connection is closed or closing. That lets a plugin reconnect under its old identifier.
    if (current && current != socket && !isDisconnected(current)
        && current->state() == QAbstractSocket::ConnectedState) {
        logStranger(QStringLiteral("identifier in use (%1 of %2)").arg(event, holderName),
                    QStringLiteral("TBPluginServer::onTextMessageReceived Refused %1 of %2: its identifier belongs "
                                   "to an open connection")
                        .arg(event, holderName));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("identifier in use"));
        return;
    }
    // The identifier is on the plugin's command line, which every local
    // process can read: knowing it proves nothing by itself.
    const QString foreign = foreignPeerReason(socket, holder);
    if (!foreign.isEmpty()) {
        logStranger(QStringLiteral("not its own (%1 of %2: %3)").arg(event, holderName, foreign),
                    QStringLiteral("TBPluginServer::onTextMessageReceived Refused %1 of %2: %3")
                        .arg(event, holderName, foreign));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not the plugin's own connection"));
        return;
    }

    manager->setPluginSocket(uuid, socket);
    unregisteredSockets.remove(socket);
    // The size limits are set only for an accepted socket, since every refusal has returned by
    // now.
    socket->setMaxAllowedIncomingFrameSize(maximumMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(maximumMessageBytes);
    // Read again instead of reusing holder, which was copied before setPluginSocket. This copy is
    // handed back to the manager at the end, and the older one would carry the former socket.
    PluginRuntimeRecord record = manager->pluginRecord(uuid);
    if (record.wakeUpPending)
        sendSystemDidWakeUp(uuid);

    if (event == QLatin1String("registerPlugin")) {
        record.isPropertyInspector = false;
        qInfo().noquote() << "TBPluginServer::onTextMessageReceived"
                          << QStringLiteral("Plugin %1 %2 is now connected")
                                 .arg(TBPluginManager::shortUUID(uuid), record.pluginName);
        if (!record.pluginName.isEmpty()) {
            // A missing key or a value of another type gives an empty object or array at each
            // step, so a manifest without this section ends in an empty list, which is still
            // passed to the monitor.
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
                // Asked once and used twice: the plugin is told of a program already running, and
                // the monitor gets the same state as its starting point.
                const bool launched = UtilitiesWindows::applicationIsLaunched(application);
                if (launched)
                    sendApplicationDidLaunch(uuid, application);
                applications.append(ApplicationToMonitor(application, launched));
            }
            MonitorApplicationsTool::instance(nullptr)->addMonitorApplication(uuid, applications);
        }
        emit sigRegisterPlugin(uuid);
    } else {
        // An inspector may have been let in by its issued identifier alone, so both the identifier
        // and the mark are written here; mayRegister accepts the mark next time.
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
