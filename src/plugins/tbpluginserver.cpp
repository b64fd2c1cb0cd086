#include "plugins/tbpluginserver.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include "audiocapturer.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbsocketowner.h"
#include "screencapturer.h"
#include "utilities.h"
#include "utilitieswindows.h"

#include <algorithm>

namespace {

TBPluginServer* serverInstance = nullptr;

// Tests run several servers side by side on ports of their own.
quint16 configuredPort()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("TB_PLUGIN_SERVER_PORT").toUInt(&ok);
    return ok && port <= 65535 ? static_cast<quint16>(port) : TBPluginServer::defaultPort;
}

// An allow list: processes send no Origin and the program's own pages are
// file:// pages. Every other origin is some page or extension of a browser
// (web sites, the "null" of sandboxed frames, chrome-extension://,
// moz-extension://), none of which may act as a plugin.
bool isAllowedOrigin(const QString& origin)
{
    const QString trimmed = origin.trimmed();
    return trimmed.isEmpty() || QUrl(trimmed).scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

int registerTimeout()
{
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue("TB_PLUGIN_REGISTER_TIMEOUT_MS", &ok);
    return ok && milliseconds > 0 ? milliseconds : TBPluginServer::registerTimeoutMilliseconds;
}

// Whether a descriptor lies in the reserve at the top of the open-file limit.
// Descriptors are handed out lowest first, so every one below it is in use.
bool isInDescriptorReserve(qintptr descriptor)
{
    const qint64 limit = UtilitiesWindows::openFileLimit();
    if (limit < 0)
        return false;
    return qint64(descriptor) + TBPluginServer::descriptorReserve >= limit;
}

bool hasIPv6Loopback()
{
    static const bool available = []() {
        QTcpServer probe;
        const bool listening = probe.listen(QHostAddress::LocalHostIPv6, 0);
        if (!listening)
            qWarning().noquote() << "TBPluginServer: no IPv6 loopback, listening on 127.0.0.1 only";
        return listening;
    }();
    return available;
}

// Fresh random ports tried at once after the default one was refused, before
// falling back to trying one every half second.
constexpr int immediatePortAttempts = 64;
constexpr int retryMilliseconds = 500;
// How often the count of unregistered connections refused or closed is written.
constexpr int strangerSummaryMilliseconds = 60 * 1000;

}  // namespace

TBPluginServer* TBPluginServer::instance()
{
    if (!serverInstance)
        serverInstance = new TBPluginServer(nullptr, configuredPort());
    return serverInstance;
}

void TBPluginServer::release()
{
    TBPluginServer* server = serverInstance;
    serverInstance = nullptr;
    delete server;
}

TBPluginServer::TBPluginServer(QObject* parent, quint16 port) : QObject(parent), currentPort(port)
{
    screenCapturer = new ScreenCapturer(nullptr);
    audioCapturer = new AudioCapturer(nullptr);

    server = new QTcpServer();
    serverV6 = new QTcpServer();
    handshakes = new QWebSocketServer(QStringLiteral("TBPluginServer"), QWebSocketServer::NonSecureMode);
    for (QObject* endpoint : std::initializer_list<QObject*>{server, serverV6, handshakes})
        connect(this, &QObject::destroyed, endpoint, &QObject::deleteLater);
    // Decided during the handshake, before any frame is read.
    connect(handshakes, &QWebSocketServer::originAuthenticationRequired, handshakes,
            [this](QWebSocketCorsAuthenticator* authenticator) {
                const bool allowed = isAllowedOrigin(authenticator->origin());
                if (!allowed)
                    logStranger(QStringLiteral("origin"),
                                QStringLiteral("TBPluginServer: refused a connection from the origin %1")
                                    .arg(authenticator->origin()));
                authenticator->setAllowed(allowed);
            },
            Qt::DirectConnection);
    connect(handshakes, &QWebSocketServer::newConnection, this, [this]() {
        while (handshakes && handshakes->hasPendingConnections())
            acceptConnection(handshakes->nextPendingConnection());
    });
    startListen(currentPort);

    strangerSummary = new QTimer(this);
    strangerSummary->setSingleShot(true);
    strangerSummary->setInterval(strangerSummaryMilliseconds);
    connect(strangerSummary, &QTimer::timeout, this, &TBPluginServer::writeStrangerSummary);

    // Both results are handled on the server's thread.
    connect(screenCapturer, &ScreenCapturer::sigCaptureComplete, this, &TBPluginServer::onScreenCaptureComplete);
    connect(audioCapturer, &AudioCapturer::sigCaptureComplete, this, &TBPluginServer::onAudioCaptureComplete);
}

TBPluginServer::~TBPluginServer()
{
    stopping = true;
    delete screenCapturer;
    screenCapturer = nullptr;
    screenshotWaiters.clear();
    delete audioCapturer;
    audioCapturer = nullptr;
    audioVolumeWaiters.clear();
    for (QTcpServer** endpoint : {&server, &serverV6}) {
        (*endpoint)->disconnect();
        (*endpoint)->close();
        (*endpoint)->deleteLater();
        *endpoint = nullptr;
    }
    handshakes->disconnect();
    handshakes->deleteLater();
    handshakes = nullptr;
}

quint16 TBPluginServer::port() const
{
    return currentPort;
}

void TBPluginServer::setSystemSleeping(bool sleeping)
{
    systemSleeping = sleeping;
}

bool TBPluginServer::listenOn(quint16 port, QString& error)
{
    if (!server->listen(QHostAddress::LocalHost, port)) {
        error = server->errorString();
        return false;
    }
    // Node.js plugins that dial "localhost" may reach ::1 first, so the port
    // counts as taken unless both addresses have it (where the system has ::1).
    if (hasIPv6Loopback() && !serverV6->listen(QHostAddress::LocalHostIPv6, server->serverPort())) {
        error = serverV6->errorString();
        server->close();
        return false;
    }
    currentPort = server->serverPort();
    for (QTcpServer* endpoint : {server, serverV6})
        connect(endpoint, &QTcpServer::newConnection, this, &TBPluginServer::handleNewConnection,
                Qt::UniqueConnection);
    return true;
}

bool TBPluginServer::startListen(quint16 port)
{
    if (stopping || !server)
        return false;
    if (server->isListening())
        return true;
    QString error;
    if (listenOn(port, error))
        return true;
    qCritical().nospace() << "Faild to listen plugin websocket server with port " << port << " because of "
                          << error;

    // Plugins may be started right after this returns: a port is taken now,
    // so every plugin is handed one that listens.
    for (int attempt = 0; attempt < immediatePortAttempts; ++attempt) {
        quint16 next = Utilities::getRandomPort();
        while (next == currentPort)
            next = Utilities::getRandomPort();
        currentPort = next;
        if (listenOn(currentPort, error)) {
            qInfo().noquote() << "TBPluginServer: listening on port" << currentPort;
            return true;
        }
    }
    qCritical().nospace() << "Faild to listen plugin websocket server with port " << currentPort
                          << " because of " << error;
    QTimer::singleShot(retryMilliseconds, this, [this]() {
        quint16 next = Utilities::getRandomPort();
        while (next == currentPort)
            next = Utilities::getRandomPort();
        currentPort = next;
        startListen(currentPort);
    });
    return false;
}

void TBPluginServer::handleNewConnection()
{
    for (QTcpServer* endpoint : {server, serverV6}) {
        while (endpoint && endpoint->hasPendingConnections())
            admitConnection(endpoint->nextPendingConnection());
    }
}

void TBPluginServer::admitConnection(QTcpSocket* connection)
{
    if (!connection)
        return;
    const char* refusal = nullptr;
    if (!connection->peerAddress().isLoopback())
        refusal = "it is not local";
    else if (isInDescriptorReserve(connection->socketDescriptor()))
        refusal = "the process is running out of open files";
    if (refusal) {
        const QString reason = QString::fromLatin1(refusal);
        logStranger(reason, QStringLiteral("TBPluginServer: refused a connection from %1 because %2")
                                .arg(connection->peerAddress().toString(), reason));
        connection->abort();
        connection->deleteLater();
        return;
    }
    // A stranger that keeps every place taken would lock out a plugin that
    // starts or restarts: the newcomer gets the place of the one that has
    // waited longest, so every connection has its turn to register.
    if (handshaking.size() + unregisteredSockets.size() >= maximumUnregisteredSockets)
        closeLongestWaiting();
    handshaking.insert(connection, ++admissions);
    connect(connection, &QObject::destroyed, this, [this, connection]() { handshaking.remove(connection); });
    QTimer::singleShot(registerTimeout(), this, [this, guarded = QPointer<QTcpSocket>(connection)]() {
        if (!guarded || !handshaking.remove(guarded))
            return;
        logStranger(QStringLiteral("handshake timeout"),
                    QStringLiteral("TBPluginServer: closed a connection that did not complete its handshake in time"));
        guarded->abort();
    });
    handshakes->handleConnection(connection);
}

void TBPluginServer::acceptConnection(QWebSocket* socket)
{
    if (!socket)
        return;
    // The socket carries on the connection that was admitted: the same peer,
    // and its place in the queue.
    quint64 admitted = ++admissions;
    for (auto it = handshaking.begin(); it != handshaking.end(); ++it) {
        if (it.key()->peerPort() == socket->peerPort() && it.key()->peerAddress() == socket->peerAddress()) {
            admitted = it.value();
            handshaking.erase(it);
            break;
        }
    }
    connect(this, &QObject::destroyed, socket, &QObject::deleteLater);
    // Enforced while a frame is read: a larger one is refused from its header,
    // before its payload is held in memory.
    socket->setMaxAllowedIncomingFrameSize(maximumRegistrationBytes);
    socket->setMaxAllowedIncomingMessageSize(maximumRegistrationBytes);
    unregisteredSockets.insert(socket, admitted);
    connect(socket, &QObject::destroyed, this, [this, socket]() { unregisteredSockets.remove(socket); });
    QTimer::singleShot(registerTimeout(), this, [this, guarded = QPointer<QWebSocket>(socket)]() {
        if (!guarded || !unregisteredSockets.contains(guarded))
            return;
        logStranger(QStringLiteral("register timeout"),
                    QStringLiteral("TBPluginServer: closed a connection that did not register in time"));
        guarded->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not registered"));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket]() { onSocketDisconnected(socket); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& message) { onBinaryMessageReceived(socket, message); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { onTextMessageReceived(socket, message); });
}

QSet<quint64> TBPluginServer::socketsOfWaitingPlugins() const
{
    QSet<quint64> inodes;
    TBPluginManager* manager = TBPluginManager::isQuitting() ? nullptr : TBPluginManager::instance();
    if (!manager)
        return inodes;
    for (const PluginRuntimeRecord& record : manager->pluginRecords()) {
        if (!record.registered && record.process && record.process->state() == QProcess::Running)
            inodes += TBSocketOwner::socketsOfProcess(record.process->processId());
    }
    return inodes;
}

void TBPluginServer::closeLongestWaiting()
{
    struct Waiting {
        quint64 admitted;
        QTcpSocket* connection;
        QWebSocket* socket;
        quint16 peerPort;
    };
    QVector<Waiting> waiting;
    waiting.reserve(handshaking.size() + unregisteredSockets.size());
    for (auto it = handshaking.cbegin(); it != handshaking.cend(); ++it)
        waiting.append({it.value(), it.key(), nullptr, it.key()->peerPort()});
    for (auto it = unregisteredSockets.cbegin(); it != unregisteredSockets.cend(); ++it)
        waiting.append({it.value(), nullptr, it.key(), it.key()->peerPort()});
    if (waiting.isEmpty())
        return;
    std::sort(waiting.begin(), waiting.end(),
              [](const Waiting& a, const Waiting& b) { return a.admitted < b.admitted; });

    // A stranger as quick as the server would close a plugin that is still
    // in its handshake: while a started plugin has not registered, the
    // connections its process holds keep their place. The system's list of
    // connections is read again only for one admitted since it was last read.
    const Waiting* chosen = &waiting.first();
    const QSet<quint64> plugins = socketsOfWaitingPlugins();
    if (!plugins.isEmpty()) {
        for (const Waiting& candidate : waiting) {
            if (candidate.admitted > clientsReadAt) {
                clientInodes = TBSocketOwner::clientsOfPort(currentPort);
                clientsReadAt = admissions;
            }
            if (!plugins.contains(clientInodes.value(candidate.peerPort))) {
                chosen = &candidate;
                break;
            }
        }
    }
    logStranger(QStringLiteral("room"),
                QStringLiteral("TBPluginServer: closed the connection that had waited longest to register, to make "
                               "room for a new one"));
    // Out of the count at once, not when its end is heard of.
    if (QTcpSocket* connection = chosen->connection) {
        handshaking.remove(connection);
        connection->abort();
    } else if (QWebSocket* socket = chosen->socket) {
        unregisteredSockets.remove(socket);
        socket->abort();
    }
}

void TBPluginServer::logStranger(const QString& reason, const QString& line)
{
    if (!strangerReasonsLogged.contains(reason)) {
        strangerReasonsLogged.insert(reason);
        qWarning().noquote() << line;
        return;
    }
    ++strangerCounts[reason];
    if (strangerSummary && !strangerSummary->isActive())
        strangerSummary->start();
}

void TBPluginServer::writeStrangerSummary()
{
    if (strangerCounts.isEmpty())
        return;
    QStringList counts;
    for (auto it = strangerCounts.cbegin(); it != strangerCounts.cend(); ++it)
        counts.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    strangerCounts.clear();
    qWarning().noquote() << "TBPluginServer: connections refused or closed before registering, besides those logged,"
                         << "in the last minute:" << counts.join(QStringLiteral(", "));
}

bool TBPluginServer::isDisconnected(QWebSocket* socket) const
{
    return std::any_of(disconnectedSockets.cbegin(), disconnectedSockets.cend(),
                       [socket](const QPointer<QWebSocket>& lost) { return lost && lost == socket; });
}

void TBPluginServer::removeSocket(QWebSocket* socket)
{
    for (int i = 0; i < disconnectedSockets.size(); ++i) {
        if (disconnectedSockets.at(i) == socket) {
            disconnectedSockets.removeAt(i);
            return;
        }
    }
}

void TBPluginServer::onSocketDisconnected(QWebSocket* socket)
{
    if (!socket)
        return;
    QMutexLocker locker(&sendMutex);
    unregisteredSockets.remove(socket);
    TBPluginManager* manager = TBPluginManager::isQuitting() ? nullptr : TBPluginManager::instance();
    const PluginRuntimeRecord record = manager ? manager->pluginRecordBySocket(socket) : PluginRuntimeRecord();
    if (socket->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
        if (record.socket)
            qCritical().noquote() << "TBPluginServer::onSocketDisconnected" << socket << socket->closeCode()
                                  << socket->closeReason();
        else
            logStranger(QStringLiteral("closed with %1").arg(int(socket->closeCode())),
                        QStringLiteral("TBPluginServer::onSocketDisconnected a connection that had not registered, "
                                       "closed with %1 \"%2\"")
                            .arg(int(socket->closeCode()))
                            .arg(socket->closeReason()));
    }
    // Entries of deleted sockets are dropped on the way.
    disconnectedSockets.removeAll(QPointer<QWebSocket>());
    disconnectedSockets.append(socket);

    if (TBPluginManager::isQuitting()) {
        socket->deleteLater();
        return;
    }
    if (!manager || !record.socket) {
        socket->deleteLater();
        return;
    }
    if (record.isPropertyInspector) {
        qInfo().noquote() << "TBPluginServer::onSocketDisconnected"
                          << QStringLiteral("Property inspector %1 %2 is now disconnected")
                                 .arg(TBPluginManager::shortUUID(record.pluginUUID), record.pluginName);
        const QString context = record.pluginUUID;
        // After this handler has let go of the send mutex, which the
        // receivers' sends take.
        QTimer::singleShot(0, this, [this, context]() { emit sigPropertyInspectorDidDisappear(context); });
    } else {
        qInfo().noquote() << "TBPluginServer::onSocketDisconnected"
                          << QStringLiteral("Plugin %1 %2 is now disconnected")
                                 .arg(TBPluginManager::shortUUID(record.pluginUUID), record.pluginName);
    }
    if (!record.webView.isNull()) {
        // A page that reloads connects again under the same UUID at its next
        // load end, and the reload after a suspend reconnects the rest:
        // restarting would take the page's view and UUID away while it reloads.
        manager->detachPluginSocket(socket);
        socket->deleteLater();
    } else {
        manager->handleSocketDisconnected(socket);
    }
}
