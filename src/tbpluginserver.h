#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "pluginruntimerecord.h"

class AudioCapturer;
class QWebSocket;
class QWebSocketServer;
class ScreenCapturer;

// The program's one local WebSocket endpoint for the plugin protocol: plugin
// processes, web-page plugins and HTML property inspectors connect here and
// register. The server keeps no table of its own: a registered socket belongs
// to a runtime record of the plugin manager, and every route goes through it.
//
// Only this computer may connect: the server listens on the loopback addresses
// (IPv4 and IPv6) alone, and refuses the handshake of any page of a web site
// (an http or https Origin), so that a page open in the user's browser cannot
// reach it. Only plugins the manager started and inspectors it issued an
// identifier to may register; an unregistered socket can do nothing else.
class TBPluginServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 18618;

    TBPluginServer(QObject* parent, quint16 port);
    ~TBPluginServer() override;

    // Created on first use, listening on the default port (or on the port in
    // $TB_PLUGIN_SERVER_PORT, which lets tests run side by side; 0 takes any
    // free port).
    static TBPluginServer* instance();
    static void release();

    // The port plugins are told to connect to.
    quint16 port() const;
    // Listens on the port; when it is taken, on a free random port at once, so
    // that no plugin is ever handed a port nobody listens on.
    bool startListen(quint16 port);
    void setSystemSleeping(bool sleeping);
    // Forgets a socket the plugin manager has closed and released.
    void removeSocket(QWebSocket* socket);

    // ---- Events to plugins (tbpluginserver_events.cpp) ---------------------
    void sendApplicationDidLaunch(const QString& context, const QString& application);
    void sendSystemDidWakeUp(const QString& context);

signals:
    void sigRegisterPlugin(QString context);
    void sigRegisterPropertyInspector(QString context);
    void sigPropertyInspectorDidDisappear(QString context);

public slots:
    void handleNewConnection();
    void onSocketDisconnected(QWebSocket* socket);
    // Messages from plugins and inspectors (tbpluginserver_dispatch.cpp).
    void onBinaryMessageReceived(QWebSocket* socket, const QByteArray& message);
    void onTextMessageReceived(QWebSocket* socket, const QString& message);

private:
    // Listens on both loopback addresses; false (with the reason) when the
    // port cannot be had on either.
    bool listenOn(quint16 port, QString& error);
    void acceptConnection(QWebSocket* socket);
    // Registration (tbpluginserver_registration.cpp).
    void registerSocket(QWebSocket* socket, const QString& event, const QString& uuid);
    bool mayRegister(const QString& event, const QString& uuid) const;

    // The socket of a record when it may be sent to: alive and not lost.
    QWebSocket* targetSocket(const PluginRuntimeRecord& record) const;
    bool isDisconnected(QWebSocket* socket) const;
    static void sendFrame(QWebSocket* socket, const QJsonObject& frame);

    quint16 currentPort = defaultPort;
    QWebSocketServer* server = nullptr;    // 127.0.0.1
    QWebSocketServer* serverV6 = nullptr;  // ::1, when the system has it
    bool stopping = false;
    bool systemSleeping = false;
    // Sockets whose connection is lost. Guarded pointers: an entry turns null
    // when its socket is deleted, so a new socket at the same address is never
    // mistaken for a lost one.
    QList<QPointer<QWebSocket>> disconnectedSockets;
    // Serialises every send and the handling of a lost connection; taken
    // before the plugin manager's record lock, never the other way round.
    QMutex sendMutex;
    ScreenCapturer* screenCapturer = nullptr;
    QList<QPointer<QWebSocket>> screenshotWaiters;
    AudioCapturer* audioCapturer = nullptr;
    QList<QPointer<QWebSocket>> audioVolumeWaiters;
};
