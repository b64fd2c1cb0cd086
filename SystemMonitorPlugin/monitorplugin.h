#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include "systemreadings.h"

// The plugin's connection to the plugin server: registers, remembers which of
// its keys are on show (from willAppear to willDisappear) and gives each of
// them the current reading as its title once a second. The process ends when
// the connection does.
class MonitorPlugin : public QObject
{
    Q_OBJECT

public:
    MonitorPlugin(const QString& root, const QString& pluginUUID, const QString& registerEvent,
                  QObject* parent = nullptr);
    void open(int port);

private:
    void onConnected();
    void onMessage(const QString& message);
    void onTick();
    void sendTitle(const QString& context, const QString& action);

    SystemReadings readings;
    QString pluginUUID;
    QString registerEvent;
    QWebSocket socket;
    QTimer timer;
    bool connected = false;
    QHash<QString, QString> shown;  // context -> action
};
