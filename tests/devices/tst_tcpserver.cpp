// The network-deck server with real sockets on 127.0.0.1 and a free port, and
// the settings it is started with.
#include "tbtcpserver.h"
#include "utilities.h"

#include <QHostAddress>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

// Each data row gets its own init() and cleanup(), so it listens again on a newly chosen port and
// no client socket carries over to the next row.
class TestTcpServer : public QObject
{
    Q_OBJECT

    TBTcpServer* server = nullptr;

    // The socket is parented to the test object, which is how cleanup() finds it again. A failed
    // connect only warns and still returns the socket, so it is the caller's next check that
    // fails. Being connected here does not yet mean the server has accepted the connection; tests
    // that depend on that wait for a server signal.
    QTcpSocket* connectClient()
    {
        auto* socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, server->serverPort());
        if (!socket->waitForConnected(10000))
            qWarning() << "no connection" << socket->errorString();
        return socket;
    }
    // Writing an empty array sends nothing, which the "no hello at all" row relies on.
    static void send(QTcpSocket* socket, const QByteArray& bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    // Waits (a hang guard) until the server has closed the client's side.
    static bool closedByServer(QTcpSocket* socket)
    {
        // qWaitFor() keeps the event loop turning, so socket events are handled while waiting, and
        // returns as soon as the state changes.
        return QTest::qWaitFor([socket] { return socket->state() == QAbstractSocket::UnconnectedState; },
                               20000);
    }
    // An invalid QVariant removes the key, so the getters see a missing setting and not an empty
    // one. The QSettings object is local: its destructor writes the change out before the caller
    // reads it back through Utilities.
    static void setSetting(const QString& key, const QVariant& value)
    {
        QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
    }

private slots:
    // The signals carry QTcpSocket pointers, and QSignalSpy needs the type registered to store
    // them as QVariants.
    void initTestCase() { qRegisterMetaType<QTcpSocket*>(); }
    void init()
    {
        server = TBTcpServer::instance();
        // Port 0 lets the system pick a free port, which connectClient() reads back through
        // serverPort(). Address and port are passed explicitly, so values the settings tests leave
        // behind do not matter here.
        QVERIFY(server->startListening(QHostAddress(QHostAddress::LocalHost), 0));
        QVERIFY(server->serverPort() != 0);
    }
    void cleanup()
    {
        TBTcpServer::release();
        qDeleteAll(findChildren<QTcpSocket*>());
    }

    // A missing or unreadable address must give loopback, and only the unreadable one must also
    // warn.
    void listenAddressFromSettings_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("warned");
        QTest::newRow("none") << QVariant() << "127.0.0.1" << false;
        QTest::newRow("every IPv4 address") << QVariant("0.0.0.0") << "0.0.0.0" << false;
        QTest::newRow("nonsense") << QVariant("nonsense") << "127.0.0.1" << true;
    }
    void listenAddressFromSettings()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, address);
        QFETCH(bool, warned);
        setSetting("NetworkDeck/listenAddress", setting);
        // This has to come before the call that warns. It also makes the test fail if the warning
        // never appears.
        if (warned)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("listenAddress.*nonsense"));
        QCOMPARE(Utilities::getNetworkDeckListenAddress(), QHostAddress(address));
    }

    void portFromSettingsAndEnvironment()
    {
        // The variable is cleared first because an inherited value would override the stored port.
        qunsetenv("TB_TCPSERVER_PORT");
        setSetting("NetworkDeck/port", QVariant());
        QCOMPARE(Utilities::getNetworkDeckPort(), quint16(18619));
        setSetting("NetworkDeck/port", 20001);
        QCOMPARE(Utilities::getNetworkDeckPort(), quint16(20001));
        // The environment wins over the stored 20001, and "0" counts as a real value, not as
        // unset.
        qputenv("TB_TCPSERVER_PORT", "0");
        QCOMPARE(Utilities::getNetworkDeckPort(), quint16(0));
        qunsetenv("TB_TCPSERVER_PORT");
    }

    // The "signal" column is the key into the map of spies; "values" holds the arguments expected
    // after the leading socket argument.
    void helloAndInput_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("keyDown") << QByteArray(R"({"event":"keyDown","actionLocation":3,"keyEvent":1})") << "keyDown"
                                 << QVariantList{3, 1};
        QTest::newRow("keyUp") << QByteArray(R"({"event":"keyUp","actionLocation":4,"keyEvent":0})") << "keyUp"
                               << QVariantList{4, 0};
        QTest::newRow("dialPress") << QByteArray(R"({"event":"dialPress","actionLocation":21,"value":7})")
                                   << "dialPress" << QVariantList{21, 7};
        QTest::newRow("dialRotate") << QByteArray(R"({"event":"dialRotate","actionLocation":22,"direction":-1,"pressed":true})")
                                    << "dialRotate" << QVariantList{22, -1, true};
    }
    void helloAndInput()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, signal);
        QFETCH(QVariantList, values);
        // All spies exist before any bytes are sent, so no emission can be missed.
        QSignalSpy connected(server, &TBTcpServer::sigClientConnected);
        QSignalSpy keyDown(server, &TBTcpServer::sigClientKeyDown);
        QSignalSpy keyUp(server, &TBTcpServer::sigClientKeyUp);
        QSignalSpy dialPress(server, &TBTcpServer::sigClientDialPressed);
        QSignalSpy dialRotate(server, &TBTcpServer::sigClientDialRotate);
        const QMap<QString, QSignalSpy*> spies{
            {"keyDown", &keyDown}, {"keyUp", &keyUp}, {"dialPress", &dialPress}, {"dialRotate", &dialRotate}};
        QTcpSocket* client = connectClient();
        send(client, R"({"event":"hello","vid":"5500","pid":"1001","deviceId":"D1"})" "\n");
        QVERIFY(connected.wait(10000));
        QCOMPARE(connected.at(0).at(1).toString(), QStringLiteral("5500"));
        QCOMPARE(connected.at(0).at(2).toString(), QStringLiteral("1001"));
        QCOMPARE(connected.at(0).at(3).toString(), QStringLiteral("D1"));
        // A bad line is skipped; the good line after it still arrives.
        send(client, "{not json\n" + line + "\n");
        QSignalSpy* spy = spies.value(signal);
        // wait() succeeds only on an emission that comes after it starts; nothing between send()
        // and here runs the event loop.
        QVERIFY(spy->wait(10000));
        QCOMPARE(spy->size(), 1);
        // Input must be reported with the same server-side socket as the hello. mid(1) then drops
        // that socket, leaving for example {22, -1, true} for dialRotate.
        QCOMPARE(spy->at(0).at(0).value<QTcpSocket*>(), connected.at(0).at(0).value<QTcpSocket*>());
        QCOMPARE(spy->at(0).mid(1), values);
        // One line must raise one kind of signal: in the keyDown row the other three spies stay
        // empty.
        for (QSignalSpy* other : spies) {
            if (other != spy)
                QCOMPARE(other->size(), 0);
        }
    }

    void refusedConnections_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("keyDown before hello") << QByteArray(R"({"event":"keyDown","actionLocation":3,"keyEvent":1})" "\n");
        QTest::newRow("vid not hexadecimal") << QByteArray(R"({"event":"hello","vid":"xyz","pid":"1001","deviceId":"D1"})" "\n");
        // This is 65537 bytes with no newline, one more than 64 KiB.
        QTest::newRow("64 KiB + 1 without a line end") << QByteArray(64 * 1024 + 1, 'a');
        // With nothing sent, the server has to give up on its own within the 20 seconds
        // closedByServer() allows.
        QTest::newRow("no hello at all") << QByteArray();
    }
    void refusedConnections()
    {
        QFETCH(QByteArray, bytes);
        QSignalSpy connected(server, &TBTcpServer::sigClientConnected);
        QSignalSpy disconnected(server, &TBTcpServer::sigClientDisconnected);
        QTcpSocket* client = connectClient();
        send(client, bytes);
        QVERIFY(closedByServer(client));
        // A refused client is reported as disconnected although it was never reported as
        // connected, so the two signals do not always come in pairs.
        QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 10000));
        QCOMPARE(connected.size(), 0);
    }

    void ninthWaitingConnectionIsClosed()
    {
        QSignalSpy disconnected(server, &TBTcpServer::sigClientDisconnected);
        // Log messages stand in for accepted connections, so the wait below needs exactly one
        // message per accept; an additional one would break the count.
        QSignalSpy accepted(server, &TBTcpServer::sigPrintLog);
        QList<QTcpSocket*> waiting;
        for (int i = 0; i < TBTcpServer::MaxWaitingClients; ++i)
            waiting.append(connectClient());
        // The server has taken all eight before the ninth comes.
        QVERIFY(QTest::qWaitFor([&] { return accepted.size() == TBTcpServer::MaxWaitingClients; }, 10000));
        QTcpSocket* ninth = connectClient();
        QVERIFY(closedByServer(ninth));
        QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 10000));
        // The newcomer is turned away; none of those already waiting is dropped to make room.
        for (QTcpSocket* socket : waiting)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        // Every socket is reported gone once, also those the client closes.
        for (QTcpSocket* socket : waiting)
            socket->disconnectFromHost();
        // Nine is the eight waiting clients plus the refused one, so this number and the one below
        // must follow MaxWaitingClients.
        QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 9; }, 10000));
        QSet<QTcpSocket*> gone;
        // The pointer is taken raw from the variant and serves only as a set key; it is never
        // dereferenced. Nine calls with nine different pointers mean no socket was reported twice.
        for (const QList<QVariant>& call : disconnected)
            gone.insert(*static_cast<QTcpSocket* const*>(call.at(0).constData()));  // deleted by now
        QCOMPARE(gone.size(), 9);
    }
};

QTEST_GUILESS_MAIN(TestTcpServer)
#include "tst_tcpserver.moc"
