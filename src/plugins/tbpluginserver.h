#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include "plugins/pluginruntimerecord.h"

class AudioCapturer;
class QWebSocket;
class QWebSocketServer;
class QTcpServer;
class QTcpSocket;
class QTimer;
class ScreenCapturer;

// The program's one local WebSocket endpoint for the plugin protocol: plugin
// processes, web-page plugins and HTML property inspectors connect here and
// register. The server keeps no table of its own: a registered socket belongs
// to a runtime record of the plugin manager, and every route goes through it.
//
// Only this computer may connect: the server listens on the loopback addresses
// (IPv4 and IPv6) alone, and its handshake takes no Origin (processes) or a
// file:// one (the program's own pages) only, so that no page or extension of
// the user's browser can reach it. Only plugins the manager started and
// inspectors it issued an identifier to may register, each identifier on one
// open connection, and only from a socket of the user who runs the program; a
// plugin the manager started as a process, only from a socket open in that
// process or one of its descendants. An unregistered socket can do nothing else.
//
// What one connection may cost is bounded: a message larger than
// maximumMessageBytes (maximumRegistrationBytes before the socket registered)
// closes its socket before it is read into memory, a socket
// that has not registered within registerTimeoutMilliseconds is closed, no more
// than maximumUnregisteredSockets wait to register at once (a newcomer takes the
// place of the one waiting longest), and a connection is refused while the
// process has fewer than descriptorReserve open files left, which the rest of
// the program needs to keep running. What unregistered sockets make the server
// log is bounded too: each reason once, then a count a minute.
class TBPluginServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 18618;
    // Larger than any image a plugin sends, far below what hurts.
    static constexpr quint64 maximumMessageBytes = 16 * 1024 * 1024;
    // Before it has registered a socket may send nothing but its registration,
    // a few hundred bytes. Qt's JSON reader keeps memory it never frees for
    // some hostile documents, so what a stranger may have parsed stays small.
    static constexpr quint64 maximumRegistrationBytes = 64 * 1024;
    // Plugins and inspectors register as soon as they are connected;
    // $TB_PLUGIN_REGISTER_TIMEOUT_MS overrides it for tests.
    static constexpr int registerTimeoutMilliseconds = 5000;
    static constexpr int maximumUnregisteredSockets = 64;
    static constexpr int descriptorReserve = 256;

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
    // Each builds one compact JSON frame and sends it to its target's socket;
    // nothing once the program quits or when the target is not connected. They
    // may be called from any thread: a call from another thread is carried to
    // the server's thread, in the order of the calls, since the sockets may be
    // written only there.

    // About one action instance, sent to the plugin that declares the action.
    void sendKeyDown(const QString& action, const QString& context, const QString& device,
                     const QString& controller, const QJsonObject& settings, int column, int row, int state,
                     bool isInMultiAction);
    void sendKeyUp(const QString& action, const QString& context, const QString& device,
                   const QString& controller, const QJsonObject& settings, int column, int row, int state,
                   bool isInMultiAction);
    void sendDialDown(const QString& action, const QString& context, const QString& device,
                      const QString& controller, const QJsonObject& settings, int column, int row);
    void sendDialUp(const QString& action, const QString& context, const QString& device,
                    const QString& controller, const QJsonObject& settings, int column, int row);
    void sendDialRotate(const QString& action, const QString& context, const QString& device,
                        const QJsonObject& settings, int column, int row, int ticks, bool pressed);
    void sendWillAppear(const QString& action, const QString& context, const QString& device,
                        const QJsonObject& settings, int column, int row, const QString& controller, int state,
                        bool isInMultiAction);
    void sendWillDisappear(const QString& action, const QString& context, const QString& device,
                           const QJsonObject& settings, int column, int row, int state, bool isInMultiAction,
                           const QString& controller);
    void sendTitleParametersDidChange(const QString& action, const QString& context, const QString& device,
                                      const QJsonObject& settings, int column, int row, int state,
                                      const QString& title, const QString& fontFamily, int fontSize, bool italic,
                                      bool bold, bool underline, bool showTitle, const QString& titleAlignment,
                                      const QString& titleColor, const QString& controller);
    // To the inspector registered as propertyInspectorUUID when it is given,
    // else to the plugin that declares the action.
    void sendDidReceiveSettings(const QString& propertyInspectorUUID, const QString& action, const QString& context,
                                const QString& device, const QJsonObject& settings, int column, int row, int state,
                                bool isInMultiAction, const QString& controller);
    // An event object built by the caller (a multi-action's step), sent as it
    // is to the plugin that declares its "action"; dropped when that plugin's
    // socket is gone by the time it is sent.
    void sendActionEvent(const QJsonObject& event);
    void sendPropertyInspectorDidAppear(const QString& action, const QString& context, const QString& device);
    void sendPropertyInspectorDidDisappear(const QString& action, const QString& context, const QString& device);

    // About a plugin as a whole, sent to the record of context (a plugin UUID
    // or an inspector's identifier).
    void sendDidReceiveGlobalSettings(const QString& context, const QJsonObject& settings);
    void sendApplicationDidLaunch(const QString& context, const QString& application);
    void sendApplicationDidTerminate(const QString& context, const QString& application);
    void sendSystemDidWakeUp(const QString& context);
    void sendDeviceDidConnectTo(const QString& context, const QString& deviceUUID, const QString& deviceName);
    void sendLampDeviceDidConnectTo(const QString& context, int vid, int pid, const QString& serialNumber);

    // To every connected plugin (not to inspectors).
    void broadcastDeviceDidConnect(const QString& deviceUUID, const QString& deviceName);
    void broadcastLampDeviceDidConnect(int vid, int pid, const QString& serialNumber);
    void broadcastDeviceDidDisconnect(const QString& deviceUUID);
    void broadcastLampDeviceDidDisconnect(int vid, int pid, const QString& serialNumber);
    // To every connected record, inspectors included: "systemDidWakeUp",
    // "deviceDidConnect" and "deviceDidDisconnect"; any other name sends nothing.
    void broadcastEvent(const QString& event, const QString& device, const QString& deviceInfo);

    // The frame an inspector or a plugin sent, with its "context" replaced.
    void relayToPlugin(const QString& action, const QString& context, const QString& message);
    void relayToPropertyInspector(const QString& propertyInspectorUUID, const QString& context,
                                  const QString& message);

    // One audio volume reply to a socket that registered (tbpluginserver_capture.cpp).
    void sendSystemAudioVolume(QWebSocket* socket, double left, double right);

signals:
    void sigRegisterPlugin(QString context);
    void sigRegisterPropertyInspector(QString context);
    void sigPropertyInspectorDidDisappear(QString context);

    // Commands of plugins and inspectors, emitted only for a context the
    // sending socket may address (tbpluginserver_dispatch.cpp).
    void sigSetTitle(QString context, QString title, int target, int state);
    void sigSetImage(QString context, QString image, int target, int state);
    void sigShowAlert(QString context);
    void sigShowOk(QString context);
    void sigGetSettings(QString context);
    void sigSetSettings(QString context, QJsonObject payload);
    void sigGetGlobalSettings(QString context);
    void sigSetGlobalSettings(QString context, QJsonObject payload);
    void sigSetState(QString context, int state);
    void sigSwitchToProfile(QString context, QString action, QString device, QString profile);
    // message: the frame text exactly as it arrived.
    void sigSendToPropertyInspector(QString context, QString message, QString action);
    void sigSendToPlugin(QString context, QString message, QString action, QJsonObject payload);
    void sigSendToDevice(QString context, QString action, QJsonObject payload);
    void sigPrintLog(QString message);
    void sigGetDetectedSensorsData(QString message);

public slots:
    void handleNewConnection();
    void onSocketDisconnected(QWebSocket* socket);
    // Messages from plugins and inspectors (tbpluginserver_dispatch.cpp).
    void onBinaryMessageReceived(QWebSocket* socket, const QByteArray& message);
    void onTextMessageReceived(QWebSocket* socket, const QString& message);
    // Capture results, handed to the sockets waiting for them.
    void onScreenCaptureComplete(const QByteArray& image);
    void onAudioCaptureComplete(double left, double right);

private:
    // Listens on both loopback addresses; false (with the reason) when the
    // port cannot be had on either.
    bool listenOn(quint16 port, QString& error);
    // A TCP connection: refused, or handed to the WebSocket handshake.
    void admitConnection(QTcpSocket* connection);
    // A WebSocket after its handshake: heard, and closed unless it registers in time.
    void acceptConnection(QWebSocket* socket);
    // Registration (tbpluginserver_registration.cpp).
    void registerSocket(QWebSocket* socket, const QString& event, const QString& uuid);
    bool mayRegister(const QString& event, const QString& uuid) const;
    // Why the socket may not take the record's identifier although it knows
    // it: another user's socket, or, for a plugin started as a process, one
    // held by no process of that plugin's tree. Empty when it may.
    QString foreignPeerReason(QWebSocket* socket, const PluginRuntimeRecord& record) const;
    // Closes the admitted connection or unregistered socket that has waited
    // longest, to make room for a new one; one of a started plugin that has
    // not registered yet keeps its place.
    void closeLongestWaiting();
    QSet<quint64> socketsOfWaitingPlugins() const;
    // A line caused by a socket that has not registered: anyone on this
    // computer can cause them at any rate, so the first of each reason is
    // written and the rest are counted, a summary once a minute.
    void logStranger(const QString& reason, const QString& line);
    void writeStrangerSummary();

    // The socket of a record when it may be sent to: alive and not lost.
    QWebSocket* targetSocket(const PluginRuntimeRecord& record) const;
    bool isDisconnected(QWebSocket* socket) const;
    static void sendFrame(QWebSocket* socket, const QJsonObject& frame);

    // Commands (tbpluginserver_dispatch.cpp).
    void dispatch(QWebSocket* socket, const PluginRuntimeRecord& sender, const QString& message,
                  const QJsonObject& object);
    // Capture requests and replies (tbpluginserver_capture.cpp).
    void requestScreenshot(QWebSocket* socket);
    void requestSystemAudioVolume(QWebSocket* socket);
    // The socket when it still belongs to a registered record and may be sent to.
    QWebSocket* registeredSocket(QWebSocket* socket) const;
    void answerWaiters(QList<QPointer<QWebSocket>>& waiters, const QJsonObject& reply);
    // Whether the sender may address the context: a plugin its own UUID and the
    // contexts of its actions that were sent to it; an inspector its own
    // identifier and the context of the action it was opened for. Global
    // settings (pluginWide) go by the sender's own UUID alone.
    bool mayAddress(QWebSocket* socket, const PluginRuntimeRecord& sender, const QString& context,
                    bool pluginWide) const;

    // Sends (tbpluginserver_events.cpp). Runs the send on the server's thread
    // (queued when called from another one), under the send mutex, and not at
    // all once the program quits.
    void sendOnOwnThread(std::function<void()> send);
    // Now: the frame is written to the socket before the call returns (a
    // user's key or dial event); Batched: when the event loop comes round.
    enum class Delivery { Batched, Now };
    void sendToActionPlugin(const QString& event, const QString& action, const QString& context,
                            const QString& device, const QJsonObject& payload,
                            Delivery delivery = Delivery::Batched);
    void sendInspectorNotice(const QString& event, const QString& action, const QString& context,
                             const QString& device);
    void sendApplicationEvent(const QString& event, const QString& context, const QString& application);
    QWebSocket* socketForAction(const QString& action) const;
    QWebSocket* socketForContext(const QString& context) const;
    // Sends a frame about an action instance and remembers that the socket's
    // sender may address that context from now on.
    void sendActionFrame(QWebSocket* socket, const QJsonObject& frame);
    void noteContext(QWebSocket* socket, const QString& context);
    void sendToAllRecords(const QJsonObject& frame, bool includeInspectors);
    static QString deviceIdentifier(const QString& deviceUUID);
    static QJsonObject deviceDidConnectFrame(const QString& deviceUUID, const QString& deviceName);
    static QJsonObject lampDeviceDidConnectFrame(int vid, int pid, const QString& serialNumber);
    int userDesiredState(const QString& action) const;
    void relay(QWebSocket* socket, const QString& context, const QString& message);

    quint16 currentPort = defaultPort;
    QTcpServer* server = nullptr;    // 127.0.0.1
    QTcpServer* serverV6 = nullptr;  // ::1, when the system has it
    // Takes the connections of both after they were admitted: the handshake,
    // with the Origin check, and nothing else.
    QWebSocketServer* handshakes = nullptr;
    // Admitted connections in their handshake, and sockets that have not
    // registered yet, each with its place in the order of admission. Touched
    // on the server's thread only; an entry goes when its handshake is done,
    // its socket registers, it ends, or it is closed to make room.
    QHash<QTcpSocket*, quint64> handshaking;
    QHash<QWebSocket*, quint64> unregisteredSockets;
    quint64 admissions = 0;
    // The client end's inode of each connection to the port, as last read,
    // and the last admission it knows of.
    QHash<quint16, quint64> clientInodes;
    quint64 clientsReadAt = 0;
    // Server's thread only.
    QSet<QString> strangerReasonsLogged;
    QMap<QString, int> strangerCounts;
    QTimer* strangerSummary = nullptr;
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
    // Per socket, the action contexts the server has sent to it: the contexts
    // its commands may address. Touched on the server's thread only; an entry
    // goes when its socket is destroyed.
    QHash<QWebSocket*, QSet<QString>> socketContexts;
};
