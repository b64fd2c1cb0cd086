// The plugin server with real WebSocket clients: who may connect, who may
// register, and what a lost inspector connection does.

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;

// Runs against the process-wide manager and server: each test opens its own client sockets, then
// checks what the server signals and what record the manager keeps. Identifiers and records
// outlive a single test function, so each test works with its own and gets rid of what it added.
class TestPluginServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void origins_data();
    void origins();
    void registration_data();
    void registration();
    void inspectorDisconnect();
    void listensOnLoopbackOnly();
    void startListenWhileListening();

private:
    QUrl serverUrl(const QString& host = QStringLiteral("127.0.0.1")) const;
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
};

void TestPluginServer::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance();
    server = TBPluginServer::instance();
    // Every URL in these tests is built from this port. A failure in initTestCase makes Qt Test
    // skip the test functions, so none of them runs against a server that is not listening.
    QVERIFY(server->port() != 0);
}

void TestPluginServer::cleanupTestCase()
{
    TBPluginManager::release();
    TBPluginServer::release();
}

QUrl TestPluginServer::serverUrl(const QString& host) const
{
    // Built from parts rather than from a formatted string, because QUrl adds the square brackets
    // an IPv6 host needs: listensOnLoopbackOnly passes a bare "::1".
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(server->port());
    return url;
}

void TestPluginServer::origins_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("a process sends none") << QString() << true;
    // The inspector client in inspectorDisconnect connects with this same origin.
    QTest::newRow("the program's file pages") << "file://" << true;
    // What a sandboxed frame of any web site sends.
    QTest::newRow("an opaque origin") << "null" << false;
    QTest::newRow("a web site") << "http://example.test" << false;
    QTest::newRow("a secure web site") << "https://example.test" << false;
    // Any browser extension would act as a plugin.
    QTest::newRow("a browser extension") << "chrome-extension://abcdefghijklmnopabcdefghijklmnop" << false;
    QTest::newRow("another browser's extension") << "moz-extension://0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9" << false;
    QTest::newRow("any other scheme") << "ws://x" << false;
}

void TestPluginServer::origins()
{
    QFETCH(QString, origin);
    QFETCH(bool, allowed);
    QWebSocket client(origin);
    // Each origin is tried twice. QWebSocket only tells whether the connection came up; the raw
    // handshake below also shows the HTTP status, 101 for an upgrade and 403 for a refusal.
    QCOMPARE(connectClient(client, serverUrl()), allowed);
    // Refused in the handshake's answer, as forbidden.
    QTcpSocket raw;
    QCOMPARE(handshake(raw, server->port(), origin), allowed ? 101 : 403);
}

void TestPluginServer::registration_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("identifier");  // "started", "issued" or "unknown"
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a started plugin") << "registerPlugin" << "started" << false << true;
    // The same JSON in a binary frame has to register just as the text frame does.
    QTest::newRow("a started plugin, binary frame") << "registerPlugin" << "started" << true << true;
    QTest::newRow("a plugin nobody started") << "registerPlugin" << "unknown" << false << false;
    QTest::newRow("an issued inspector") << "registerPropertyInspector" << "issued" << false << true;
    QTest::newRow("an inspector never issued") << "registerPropertyInspector" << "unknown" << false << false;
    // This identifier does have a record in the manager's table, but it was never issued to an
    // inspector, so being known is not enough: the kind of registration must fit as well.
    QTest::newRow("a plugin posing as an inspector") << "registerPropertyInspector" << "started" << false << false;
}

void TestPluginServer::registration()
{
    QFETCH(QString, event);
    QFETCH(QString, identifier);
    QFETCH(bool, binary);
    QFETCH(bool, accepted);

    QString uuid = QStringLiteral("UNKNOWN0000000000000000000000000");
    if (identifier == QLatin1String("issued")) {
        uuid = manager->generatePluginUUID();
    } else if (identifier == QLatin1String("started")) {
        // What a start leaves in the table before the plugin connects.
        uuid = QStringLiteral("STARTED%1").arg(QString::number(QRandomGenerator::global()->generate()), 25, QLatin1Char('0'));
        // The number above is padded on the left to 25 digits, so the identifier has 7 + 25 = 32
        // characters; 1234567890, for example, gets 15 leading zeros. Being random, it differs
        // from row to row.
        PluginRuntimeRecord record;
        record.pluginUUID = uuid;
        record.pluginName = QStringLiteral("com.test.started.sdPlugin");
        record.pluginPath = Utilities::getPluginsPath() + QStringLiteral("/com.test.started.sdPlugin");
        record.codePath = record.pluginPath + QStringLiteral("/plugin.js");
        manager->setPluginRecord(uuid, record);
    }
    const bool plugin = event == QLatin1String("registerPlugin");
    // The spy has to exist before the frame is sent, or a quick registration would go uncounted.
    // Both signals carry the identifier as their first argument, which is compared below.
    QSignalSpy registered(server, plugin ? &TBPluginServer::sigRegisterPlugin
                                         : &TBPluginServer::sigRegisterPropertyInspector);

    QWebSocket client;
    QVERIFY(connectClient(client, serverUrl()));
    const QByteArray frame = QJsonDocument(QJsonObject{{QStringLiteral("event"), event},
                                                       {QStringLiteral("uuid"), uuid}})
                                 .toJson(QJsonDocument::Compact);
    if (binary)
        client.sendBinaryMessage(frame);
    else
        client.sendTextMessage(QString::fromUtf8(frame));

    // An accepted client is recognised by the signal and by a record that now holds its socket. A
    // refused one is recognised by the server closing the connection.
    if (accepted) {
        QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 10000);
        QCOMPARE(registered.first().first().toString(), uuid);
        const PluginRuntimeRecord record = manager->pluginRecord(uuid);
        QVERIFY(record.socket);
        QVERIFY(record.registered);
        QCOMPARE(record.isPropertyInspector, !plugin);
        QCOMPARE(record.pluginUUID, uuid);
    } else {
        // The close is awaited first. Only after it do a signal count of 0 and a missing socket
        // show a refusal rather than a frame not yet handled.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(registered.count(), 0);
        QVERIFY(!manager->pluginRecord(uuid).socket);
    }
    client.close();
    // An inspector's record is dropped with its connection; the plugin's goes
    // with the restart, which finds no folder to start from.
    if (accepted)
        QTRY_VERIFY_WITH_TIMEOUT(manager->pluginRecord(uuid).pluginUUID.isEmpty(), 10000);
    // In the refused row with a started identifier no connection was ever tied to the record, so
    // nothing above removes it; stopping by name keeps it from reaching later tests.
    manager->stopPluginByName(QStringLiteral("com.test.started.sdPlugin"));
}

void TestPluginServer::inspectorDisconnect()
{
    const QString uuid = manager->generatePluginUUID();
    QSignalSpy disappeared(server, &TBPluginServer::sigPropertyInspectorDidDisappear);
    QWebSocket client(QStringLiteral("file://"));
    QVERIFY(connectClient(client, serverUrl()));
    client.sendTextMessage(QStringLiteral("{\"event\":\"registerPropertyInspector\",\"uuid\":\"%1\"}").arg(uuid));
    // Closing before the registration has been handled would end a connection that is not yet an
    // inspector's, and the signal awaited below would not be due.
    QTRY_VERIFY_WITH_TIMEOUT(manager->pluginRecord(uuid).registered, 10000);

    client.close();
    QTRY_COMPARE_WITH_TIMEOUT(disappeared.count(), 1, 10000);
    QCOMPARE(disappeared.first().first().toString(), uuid);
    // Checked without waiting: once the signal has been seen, the record must already be gone.
    QVERIFY(manager->pluginRecord(uuid).pluginUUID.isEmpty());
    // The two spaces after the identifier belong to the logged text. The log may name the short
    // form only, so the full identifier is looked for next and must be absent.
    QVERIFY(programLog().contains(
        QStringLiteral("Property inspector %1  is now disconnected").arg(TBPluginManager::shortUUID(uuid))));
    QVERIFY(!programLog().contains(uuid));
    // Its identifier was used up.
    QVERIFY(!manager->isIssuedInspectorUUID(uuid));
}

void TestPluginServer::listensOnLoopbackOnly()
{
    QWebSocket overIPv6;
    // A machine without the IPv6 loopback address leaves this part out instead of failing.
    if (QNetworkInterface::allAddresses().contains(QHostAddress::LocalHostIPv6))
        QVERIFY(connectClient(overIPv6, serverUrl(QStringLiteral("::1"))));

    QHostAddress outside;
    // Takes the first IPv4 address that is not loopback. A server listening on all interfaces
    // would answer there.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            outside = address;
            break;
        }
    }
    if (outside.isNull())
        QSKIP("this machine has no address besides loopback");
    QTcpSocket socket;
    socket.connectToHost(outside, server->port());
    QVERIFY(!socket.waitForConnected(10000));
    // The error tells a refused connection from one that merely timed out, for instance because
    // packets were dropped.
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestPluginServer::startListenWhileListening()
{
    const quint16 port = server->port();
    // Asking again for the port already in use must succeed, keep that port and leave the server
    // able to accept the client below.
    QVERIFY(server->startListen(port));
    QCOMPARE(server->port(), port);
    QWebSocket client;
    QVERIFY(connectClient(client, serverUrl()));
}

QTEST_MAIN(TestPluginServer)
#include "tst_pluginserver.moc"
