// What one connection to the plugin server may cost, with real WebSocket
// clients: a message over the cap (a much smaller one before registering)
// closes its socket before it is held in memory, a socket that does not register in time is closed, only so many wait
// to register at once, and a live plugin's identifier cannot be taken over.

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A client frame header with a zero masking key, so the payload goes as written.
QByteArray frameHeader(quint8 firstByte, quint64 length)
{
    QByteArray header;
    header.append(char(firstByte));
    header.append(char(0x80 | 127));
    quint64 bigEndian = qToBigEndian(length);
    header.append(reinterpret_cast<const char*>(&bigEndian), sizeof bigEndian);
    header.append(4, '\0');
    return header;
}

// A whole client text frame of a short payload (under 126 bytes, the one-byte
// length form a peer must use), zero-masked.
QByteArray shortTextFrame(const QByteArray& payload)
{
    Q_ASSERT(payload.size() < 126);
    return QByteArray(1, char(0x81)) + char(0x80 | payload.size()) + QByteArray(4, '\0') + payload;
}

// A size of this process, which runs the server ("VmRSS:" now, "VmHWM:" at its
// peak), in bytes; -1 when /proc does not tell.
qint64 memoryOf(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The connections the server logged as closed for a message too big.
int tooBigCloses()
{
    return programLog().count(QRegularExpression(QStringLiteral("onSocketDisconnected [^\\r\\n]* 1009 ")));
}

}  // namespace

class TestPluginLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void oversizedMessages_data();
    void oversizedMessages();
    void messageUnderTheCap();
    void registrationUnderItsCap();
    void unregisteredSocketsAreClosed();
    void unregisteredSocketsAreCapped();
    void runningOutOfDescriptors();
    void secondRegistration_data();
    void secondRegistration();

private:
    QUrl serverUrl() const;
    // Registers the client as the identifier; false when it was refused.
    bool registerClient(QWebSocket& client, const QString& event, const QString& uuid) const;
    QString startedPluginUUID() const;
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
};

void TestPluginLimits::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance();
    server = TBPluginServer::instance();
    QVERIFY(server->port() != 0);
}

void TestPluginLimits::cleanupTestCase()
{
    TBPluginManager::release();
    TBPluginServer::release();
}

void TestPluginLimits::init()
{
    qunsetenv("TB_PLUGIN_REGISTER_TIMEOUT_MS");
}

QUrl TestPluginLimits::serverUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->port()));
}

bool TestPluginLimits::registerClient(QWebSocket& client, const QString& event, const QString& uuid) const
{
    QSignalSpy registered(server, event == QLatin1String("registerPlugin")
                                      ? &TBPluginServer::sigRegisterPlugin
                                      : &TBPluginServer::sigRegisterPropertyInspector);
    client.sendTextMessage(QStringLiteral(R"({"event":"%1","uuid":"%2"})").arg(event, uuid));
    (void)QTest::qWaitFor([&]() { return !registered.isEmpty() || client.state() != QAbstractSocket::ConnectedState; },
                          10000);
    return !registered.isEmpty();
}

// What a start leaves in the table before the plugin connects.
QString TestPluginLimits::startedPluginUUID() const
{
    const QString uuid = QStringLiteral("STARTED%1").arg(QRandomGenerator::global()->generate(), 25, 10,
                                                         QLatin1Char('0'));
    PluginRuntimeRecord record;
    record.pluginUUID = uuid;
    record.pluginName = QStringLiteral("com.test.started.sdPlugin");
    record.pluginPath = Utilities::getPluginsPath() + QStringLiteral("/com.test.started.sdPlugin");
    record.codePath = record.pluginPath + QStringLiteral("/plugin.js");
    manager->setPluginRecord(uuid, record);
    return uuid;
}

void TestPluginLimits::oversizedMessages_data()
{
    // Written once, then the chunk again and again while the server listens.
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("chunk");
    const QByteArray zeros(int(MiB), '\0');
    QTest::newRow("one text frame of 1 GiB") << true << frameHeader(0x81, 1024 * MiB) << zeros;
    QTest::newRow("one binary frame of 1 GiB") << true << frameHeader(0x82, 1024 * MiB) << zeros;
    QTest::newRow("a text message in fragments of 1 MiB")
        << true << frameHeader(0x01, MiB) + zeros << frameHeader(0x00, MiB) + zeros;
    // Before registering, a frame far below the cap of registered sockets.
    QTest::newRow("unregistered, one text frame of 1 MiB") << false << frameHeader(0x81, MiB) << zeros;
}

void TestPluginLimits::oversizedMessages()
{
    QFETCH(bool, registered);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, chunk);
    // The peak starts afresh from here.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY(clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1);
    clearRefs.close();
    const qint64 before = memoryOf("VmRSS:");
    QVERIFY(before > 0);

    const int closedBefore = tooBigCloses();
    QTcpSocket client;
    QCOMPARE(handshake(client, server->port()), 101);
    if (registered) {
        QSignalSpy inspectors(server, &TBPluginServer::sigRegisterPropertyInspector);
        const QByteArray registration =
            QStringLiteral(R"({"event":"registerPropertyInspector","uuid":"%1"})")
                .arg(manager->generatePluginUUID())
                .toUtf8();
        client.write(shortTextFrame(registration));
        QTRY_COMPARE_WITH_TIMEOUT(inspectors.count(), 1, 10000);
    }
    client.write(head);
    // Sent only as fast as the server reads, up to 256 MiB: a server that took
    // the message whole would hold all of it.
    const qint64 limit = 256 * MiB;
    qint64 sent = head.size();
    QVERIFY(QTest::qWaitFor(
        [&]() {
            while (client.state() == QAbstractSocket::ConnectedState && client.bytesToWrite() < MiB
                   && sent < limit) {
                client.write(chunk);
                sent += chunk.size();
            }
            return client.bytesAvailable() > 0 || client.state() != QAbstractSocket::ConnectedState;
        },
        60000));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 10000);
    QVERIFY2(sent < limit, qPrintable(QString::number(sent)));
    // Closed as too big (1009). The server's close frame seldom reaches a
    // client that is still sending, hence the server's own word for it.
    QTRY_COMPARE_WITH_TIMEOUT(tooBigCloses(), closedBefore + 1, 10000);
    const qint64 peak = memoryOf("VmHWM:");
    // Refused while it was read: the process grew by far less than it was
    // sent, by no more than the message allowed held as text and as frames.
    QVERIFY2(peak - before < 4 * qint64(TBPluginServer::maximumMessageBytes),
             qPrintable(QStringLiteral("%1 MiB more").arg((peak - before) / MiB)));

    // The server goes on.
    QWebSocket next;
    QVERIFY(connectClient(next, serverUrl()));
}

void TestPluginLimits::messageUnderTheCap()
{
    QWebSocket client;
    QVERIFY(connectClient(client, serverUrl()));
    const QString uuid = manager->generatePluginUUID();
    QVERIFY(registerClient(client, QStringLiteral("registerPropertyInspector"), uuid));
    const QString padding(int(TBPluginServer::maximumMessageBytes) - 1024, QLatin1Char('x'));
    QSignalSpy stored(server, &TBPluginServer::sigSetGlobalSettings);
    client.sendTextMessage(QStringLiteral(R"({"event":"setGlobalSettings","context":"%1","payload":{"padding":"%2"}})")
                               .arg(uuid, padding));
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
}

void TestPluginLimits::registrationUnderItsCap()
{
    // A registration may carry more than it needs, up to the registration cap.
    QWebSocket client;
    QVERIFY(connectClient(client, serverUrl()));
    const QString padding(int(TBPluginServer::maximumRegistrationBytes) - 1024, QLatin1Char('x'));
    QSignalSpy registered(server, &TBPluginServer::sigRegisterPropertyInspector);
    client.sendTextMessage(QStringLiteral(R"({"event":"registerPropertyInspector","uuid":"%1","padding":"%2"})")
                               .arg(manager->generatePluginUUID(), padding));
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 30000);
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
}

void TestPluginLimits::unregisteredSocketsAreClosed()
{
    qputenv("TB_PLUGIN_REGISTER_TIMEOUT_MS", "300");
    QWebSocket inspector;
    QVERIFY(connectClient(inspector, serverUrl()));
    QVERIFY(registerClient(inspector, QStringLiteral("registerPropertyInspector"), manager->generatePluginUUID()));

    // Connected after the inspector, so its deadline is the later one.
    QWebSocket idle;
    QVERIFY(connectClient(idle, serverUrl()));
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 30000);
    QCOMPARE(idle.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(programLog().contains(QStringLiteral("closed a connection that did not register in time")));
    QCOMPARE(inspector.state(), QAbstractSocket::ConnectedState);

    // Nor does a connection that never finishes its handshake stay.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server->port());
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::ConnectedState, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 30000);
    QVERIFY(programLog().contains(QStringLiteral("closed a connection that did not complete its handshake in time")));
}

void TestPluginLimits::unregisteredSocketsAreCapped()
{
    qputenv("TB_PLUGIN_REGISTER_TIMEOUT_MS", "600000");
    std::vector<std::unique_ptr<QWebSocket>> waiting;
    for (int i = 0; i < TBPluginServer::maximumUnregisteredSockets; ++i) {
        waiting.push_back(std::make_unique<QWebSocket>());
        QVERIFY(connectClient(*waiting.back(), serverUrl()));
    }
    // One more takes the place of the one that has waited longest, and the
    // rest wait on.
    QWebSocket oneMore;
    QVERIFY(connectClient(oneMore, serverUrl()));
    QTRY_COMPARE_WITH_TIMEOUT(waiting.front()->state(), QAbstractSocket::UnconnectedState, 10000);
    QVERIFY(programLog().contains(QStringLiteral("closed the connection that had waited longest to register")));
    waiting.erase(waiting.begin());
    for (const auto& socket : waiting)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    QVERIFY(registerClient(oneMore, QStringLiteral("registerPropertyInspector"), manager->generatePluginUUID()));

    // One that registers makes room, and so does one that leaves.
    QVERIFY(registerClient(*waiting.front(), QStringLiteral("registerPropertyInspector"),
                           manager->generatePluginUUID()));
    waiting.back()->abort();
    // The server hears of the one that left when it next reads that socket,
    // which may come after it has taken another connection.
    QWebSocket others[2];
    for (QWebSocket& other : others)
        QVERIFY(QTest::qWaitFor([&]() { return connectClient(other, serverUrl()); }, 30000));
    for (QWebSocket& other : others)
        QVERIFY(registerClient(other, QStringLiteral("registerPropertyInspector"), manager->generatePluginUUID()));

}

void TestPluginLimits::runningOutOfDescriptors()
{
    rlimit original{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &original) == 0);
    // Descriptors are handed out lowest first: the lowest free one and every
    // one after it lie in the reserve, so each connection is refused.
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree > 0);
    ::close(lowestFree);
    rlimit low = original;
    low.rlim_cur = rlim_t(lowestFree) + TBPluginServer::descriptorReserve;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server->port());
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.cbegin(), clients.cend(),
                                         [](const std::unique_ptr<QTcpSocket>& client) {
                                             return client->state() == QAbstractSocket::UnconnectedState;
                                         }),
                             30000);
    QVERIFY(programLog().contains(QStringLiteral("because the process is running out of open files")));
    clients.clear();
    // Refused only while the descriptors are short.
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &original) == 0);
    QWebSocket later;
    QVERIFY(connectClient(later, serverUrl()));
}

void TestPluginLimits::secondRegistration_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("name");  // in the log
    QTest::newRow("a plugin") << "registerPlugin" << "com.test.started.sdPlugin";
    QTest::newRow("an inspector") << "registerPropertyInspector" << "a property inspector";
}

void TestPluginLimits::secondRegistration()
{
    QFETCH(QString, event);
    QFETCH(QString, name);
    const QString uuid = event == QLatin1String("registerPlugin") ? startedPluginUUID()
                                                                   : manager->generatePluginUUID();
    QWebSocket first;
    QVERIFY(connectClient(first, serverUrl()));
    QVERIFY(registerClient(first, event, uuid));

    QWebSocket intruder;
    QVERIFY(connectClient(intruder, serverUrl()));
    QVERIFY(!registerClient(intruder, event, uuid));
    QTRY_COMPARE_WITH_TIMEOUT(intruder.state(), QAbstractSocket::UnconnectedState, 10000);
    QCOMPARE(intruder.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(programLog().contains(QStringLiteral("Refused %1 of %2: its identifier belongs to an open connection")
                                      .arg(event, name)));
    QVERIFY(!programLog().contains(uuid));

    // The first keeps its place: what is sent to the identifier reaches it.
    QStringList received;
    connect(&first, &QWebSocket::textMessageReceived, [&](const QString& message) { received.append(message); });
    server->sendDidReceiveGlobalSettings(uuid, QJsonObject{{QStringLiteral("still"), QStringLiteral("mine")}});
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QVERIFY(received.first().contains(QLatin1String(R"("still":"mine")")));
    QCOMPARE(first.state(), QAbstractSocket::ConnectedState);

    // An inspector's record goes with its connection; the plugin's with the
    // restart, which finds no folder to start from.
    first.close();
    QTRY_VERIFY_WITH_TIMEOUT(manager->pluginRecord(uuid).pluginUUID.isEmpty(), 10000);
    manager->stopPluginByName(QStringLiteral("com.test.started.sdPlugin"));
}

QTEST_MAIN(TestPluginLimits)
#include "tst_pluginlimits.moc"
