// Events to plugins and property inspectors. Every send holds the send mutex,
// does nothing once the program quits, and goes only to a socket that is alive
// and not lost.

#include "tbpluginserver.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QWebSocket>

#include "tbpluginmanager.h"

// Null is a normal answer here: sendFrame drops the frame then, so the senders pass the result on
// without a check of their own.
QWebSocket* TBPluginServer::targetSocket(const PluginRuntimeRecord& record) const
{
    QWebSocket* socket = record.socket.data();
    return socket && !isDisconnected(socket) ? socket : nullptr;
}

// toJson yields UTF-8 bytes while a text message takes a QString, hence the conversion; the
// compact form keeps the frame on one line.
void TBPluginServer::sendFrame(QWebSocket* socket, const QJsonObject& frame)
{
    if (socket)
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void TBPluginServer::sendApplicationDidLaunch(const QString& context, const QString& application)
{
    // Taken before the manager is asked for the record, which keeps the lock order the server
    // requires, and held until the frame is handed to the socket.
    QMutexLocker locker(&sendMutex);
    if (TBPluginManager::isQuitting() || context.isEmpty() || application.isEmpty())
        return;
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return;
    // For the application "editor" the frame is
    // {"event":"applicationDidLaunch","payload":{"application":"editor"}}.
    sendFrame(targetSocket(manager->pluginRecord(context)),
              QJsonObject{{QStringLiteral("event"), QStringLiteral("applicationDidLaunch")},
                          {QStringLiteral("payload"),
                           QJsonObject{{QStringLiteral("application"), application}}}});
}

void TBPluginServer::sendSystemDidWakeUp(const QString& context)
{
    QMutexLocker locker(&sendMutex);
    if (TBPluginManager::isQuitting() || context.isEmpty())
        return;
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return;
    // This event carries its name alone, without a payload.
    sendFrame(targetSocket(manager->pluginRecord(context)),
              QJsonObject{{QStringLiteral("event"), QStringLiteral("systemDidWakeUp")}});
}
