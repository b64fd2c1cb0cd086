/*
 * Accepts decks over TCP and turns their newline-ended JSON lines into signals. A socket enters
 * the clients map as not greeted and must send a valid hello in time; after that its key and dial
 * lines are passed on by event name. onReadyRead() cuts the lines and handleLine() tells it
 * whether to go on. Closing a socket from here is done by abort(), whose disconnected signal does
 * the cleanup in one place.
 */
#include "tbtcpserver.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

TBTcpServer* TBTcpServer::self = nullptr;

namespace {

// Accepts whole numbers only: 3 and 3.0 give 3, while 2.5, "3" and 2147483648 fail. The range is
// tested before the cast, which is undefined for values outside int. A failure leaves *out as it
// was.
bool intMember(const QJsonObject& object, const char* name, int* out)
{
    const QJsonValue value = object.value(QLatin1String(name));
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || std::fabs(number) > 2147483647.0)
        return false;
    *out = int(number);
    return true;
}

// The id must be a JSON string: "1a2B" passes, the number 1234 and "0x1A" do not.
bool isHexId(const QJsonValue& value)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    return value.isString() && hex.match(value.toString()).hasMatch();
}

bool isDeviceId(const QJsonValue& value)
{
    const QString text = value.toString();
    if (!value.isString() || text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

} // namespace

// Created at first use and without a lock, so instance() and release() belong on one thread. A
// call after release() makes a new server that is not listening yet.
TBTcpServer* TBTcpServer::instance()
{
    if (!self)
        self = new TBTcpServer;
    return self;
}

void TBTcpServer::release()
{
    delete self;
    self = nullptr;
}

TBTcpServer::TBTcpServer()
{
    connect(&server, &QTcpServer::newConnection, this, &TBTcpServer::onNewConnection);
}

TBTcpServer::~TBTcpServer()
{
    // The sockets go with the server; nobody is told any more.
    for (auto it = clients.begin(); it != clients.end(); ++it)
        it.key()->disconnect(this);
}

bool TBTcpServer::startListening(QHostAddress address, quint16 port)
{
    if (!server.listen(address, port)) {
        qCritical().noquote() << "TBTcpServer cannot listen on" << address.toString() + QLatin1Char(':')
                                                                          + QString::number(port)
                              << server.errorString();
        return false;
    }
    // Asks the server for its port, because a requested port of 0 lets the system choose one.
    qInfo().noquote() << QStringLiteral("TBTcpServer listening on %1:%2").arg(address.toString()).arg(server.serverPort());
    return true;
}

// Writes the line as given and adds no newline. After the flush, bytesToWrite() is what the system
// would not take yet, so a peer that stops reading is cut off instead of growing the buffer
// without end. That abort() removes the client before this call returns.
void TBTcpServer::sendLine(QTcpSocket* socket, const QByteArray& line)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(line);
    socket->flush();
    if (socket->bytesToWrite() > MaxUnwrittenBytes) {
        qWarning() << "TBTcpServer: a network deck does not read its lines; closed";
        socket->abort();
    }
}

int TBTcpServer::waitingClients() const
{
    int waiting = 0;
    for (const Client& client : clients) {
        if (!client.greeted)
            ++waiting;
    }
    return waiting;
}

void TBTcpServer::onNewConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // Counted before the new socket is inserted, so the limit itself can be reached but not
        // passed. Greeted decks do not count.
        const bool full = waitingClients() >= MaxWaitingClients;
        clients.insert(socket, Client());
        // Must be connected before refuse() can run, or the entry would stay in the map. It also
        // fires for sockets that never said hello, so sigClientDisconnected may come without a
        // sigClientConnected. The socket is the sender here, hence deleteLater().
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            clients.remove(socket);
            emit sigClientDisconnected(socket);
            socket->deleteLater();
        });
        if (full) {
            refuse(socket, QStringLiteral("too many connections waiting for their hello"));
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The socket is the timer's context, so deleting it cancels the call; contains() covers
        // one that has disconnected but is not deleted yet. Data that trickles in does not extend
        // the time.
        QTimer::singleShot(HelloTimeoutMs, socket, [this, socket] {
            if (clients.contains(socket) && !clients.value(socket).greeted)
                refuse(socket, QStringLiteral("no hello"));
        });
        emit sigPrintLog(QStringLiteral("TBTcpServer: connection from ") + socket->peerAddress().toString());
    }
}

void TBTcpServer::refuse(QTcpSocket* socket, const QString& why)
{
    emit sigPrintLog(QStringLiteral("TBTcpServer: connection closed: ") + why);
    // Emits disconnected before returning, so the client's map entry is gone and iterators to it
    // are invalid; callers must leave at once.
    socket->abort();
}

void TBTcpServer::onReadyRead(QTcpSocket* socket)
{
    // Each line leaves the buffer before it is handled: a receiver may run an
    // event loop, and this socket's next data may come in meanwhile.
    for (;;) {
        // Looked up anew in each round, because a receiver called from handleLine() may have
        // closed this socket or changed the map.
        const auto found = clients.find(socket);
        if (found == clients.end() || socket->state() != QAbstractSocket::ConnectedState)
            return;
        found->buffer += socket->readAll();
        const int end = found->buffer.indexOf('\n');
        // Without a newline the whole buffer counts, otherwise only the first line. Many short
        // lines that arrive together may therefore exceed MaxLineBytes in sum.
        if (end < 0 ? found->buffer.size() > MaxLineBytes : end > MaxLineBytes) {
            refuse(socket, QStringLiteral("line too long"));
            return;
        }
        if (end < 0)
            return;
        const QByteArray line = found->buffer.left(end);
        found->buffer.remove(0, end + 1);
        if (!handleLine(socket, line))
            return;
    }
}

bool TBTcpServer::handleLine(QTcpSocket* socket, const QByteArray& line)
{
    // Text that is no JSON object gives an empty object and so an empty event: fatal before the
    // hello, only logged after it.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString event = object.value(QLatin1String("event")).toString();
    if (!clients.value(socket).greeted) {
        const QJsonValue vid = object.value(QLatin1String("vid"));
        const QJsonValue pid = object.value(QLatin1String("pid"));
        const QJsonValue deviceId = object.value(QLatin1String("deviceId"));
        if (event != QLatin1String("hello") || !isHexId(vid) || !isHexId(pid) || !isDeviceId(deviceId)) {
            refuse(socket, QStringLiteral("the first line is no valid hello"));
            return false;
        }
        // Set before the signals go out: if a receiver runs an event loop, the next line must not
        // be taken for a hello, nor the timer close the socket.
        clients[socket].greeted = true;
        emit sigPrintLog(QStringLiteral("TBTcpServer: hello from a deck %1:%2").arg(vid.toString(), pid.toString()));
        emit sigClientConnected(socket, vid.toString(), pid.toString(), deviceId.toString());
        return true;
    }
    int location = 0;
    int value = 0;
    const bool located = intMember(object, "actionLocation", &location);
    // The second member is read only once the event name fits, so value comes from the field that
    // belongs to that event. A known event with a missing or wrong field ends up in the log as
    // skipped.
    if (located && event == QLatin1String("keyDown") && intMember(object, "keyEvent", &value))
        emit sigClientKeyDown(socket, location, value);
    else if (located && event == QLatin1String("keyUp") && intMember(object, "keyEvent", &value))
        emit sigClientKeyUp(socket, location, value);
    else if (located && event == QLatin1String("dialPress") && intMember(object, "value", &value))
        emit sigClientDialPressed(socket, location, value);
    else if (located && event == QLatin1String("dialRotate") && intMember(object, "direction", &value)
             && object.value(QLatin1String("pressed")).isBool())
        emit sigClientDialRotate(socket, location, value, object.value(QLatin1String("pressed")).toBool());
    else if (event != QLatin1String("hello"))
        emit sigPrintLog(QStringLiteral("TBTcpServer: skipped line: ")
                         + (event.isEmpty() ? QStringLiteral("bad line") : event.left(32)));
    // After the hello no line content closes the connection; a repeated hello is ignored without a
    // log entry.
    return true;
}
