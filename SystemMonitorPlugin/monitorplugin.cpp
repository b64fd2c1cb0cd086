/*
 * Links a web socket to the system readings: server messages add keys to the shown table or drop
 * them, and a timer samples once for all shown keys and sends each its title. open() only starts
 * connecting; registration and the timer follow in onConnected(), and a disconnect ends the event
 * loop.
 */
#include "monitorplugin.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtDebug>

MonitorPlugin::MonitorPlugin(const QString& root, const QString& pluginUUID, const QString& registerEvent,
                             QObject* parent)
    : QObject(parent), readings(root), pluginUUID(pluginUUID), registerEvent(registerEvent)
{
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &MonitorPlugin::onTick);
    connect(&socket, &QWebSocket::connected, this, &MonitorPlugin::onConnected);
    connect(&socket, &QWebSocket::textMessageReceived, this, &MonitorPlugin::onMessage);
    connect(&socket, &QWebSocket::disconnected, this, [this]() {
        // A server that went away ends the plugin normally; one never reached is a failure.
        if (!connected)
            qWarning() << "cannot reach the plugin server:" << socket.errorString();
        QCoreApplication::exit(connected ? 0 : 1);
    });
}

void MonitorPlugin::open(int port)
{
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
}

void MonitorPlugin::onConnected()
{
    connected = true;
    const QJsonObject registration{{QStringLiteral("event"), registerEvent}, {QStringLiteral("uuid"), pluginUUID}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(registration).toJson(QJsonDocument::Compact)));
    timer.start();
}

void MonitorPlugin::onMessage(const QString& message)
{
    // Text that is no JSON object leaves all three strings empty, so neither branch below is
    // taken.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString event = object.value(QStringLiteral("event")).toString();
    const QString context = object.value(QStringLiteral("context")).toString();
    const QString action = object.value(QStringLiteral("action")).toString();
    if (event == QLatin1String("willAppear") && SystemReadings::actions().contains(action) && !context.isEmpty()) {
        shown.insert(context, action);
        // Before the first sample title() would return an empty string. Later keys get the last
        // titles at once and fresh ones at the next tick.
        if (!readings.sampled())
            readings.sample();
        sendTitle(context, action);
    } else if (event == QLatin1String("willDisappear")) {
        shown.remove(context);
    }
}

void MonitorPlugin::onTick()
{
    // Nothing is read while no key is shown. The first rates after such a pause are averages over
    // all of it, since sample() divides by the time since its previous call.
    if (shown.isEmpty())
        return;
    readings.sample();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        sendTitle(it.key(), it.value());
}

void MonitorPlugin::sendTitle(const QString& context, const QString& action)
{
    const QJsonObject command{{QStringLiteral("event"), QStringLiteral("setTitle")},
                              {QStringLiteral("context"), context},
                              {QStringLiteral("payload"),
                               QJsonObject{{QStringLiteral("title"), readings.title(action)},
                                           {QStringLiteral("target"), 0}}}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
}
