// Messages from plugins and property inspectors.

#include "tbpluginserver.h"

#include <QJsonDocument>
#include <QWebSocket>

#include "tbpluginmanager.h"

void TBPluginServer::onBinaryMessageReceived(QWebSocket* socket, const QByteArray& message)
{
    onTextMessageReceived(socket, QString::fromUtf8(message));
}

void TBPluginServer::onTextMessageReceived(QWebSocket* socket, const QString& message)
{
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString event = object.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("registerPlugin") || event == QLatin1String("registerPropertyInspector")) {
        registerSocket(socket, event, object.value(QStringLiteral("uuid")).toString());
        return;
    }
    // Nothing but a registration is taken from a socket that never registered.
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager || !manager->pluginRecordBySocket(socket).socket)
        return;
    // No command of a registered socket is acted on yet.
}
