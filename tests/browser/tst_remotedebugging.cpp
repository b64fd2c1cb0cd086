// With the debug setting on, the developer-tools port opens on loopback only,
// whatever address the environment asked for.

#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include "browsertestkit.h"

class TestRemoteDebugging : public QObject
{
    Q_OBJECT
private slots:
    void listensOnLoopbackOnly();
};

void TestRemoteDebugging::listensOnLoopbackOnly()
{
    const int port = BrowserConfiguration::kRemoteDebuggingPort;
    QCOMPARE(qgetenv("QTWEBENGINE_REMOTE_DEBUGGING"), QByteArray("127.0.0.1:") + QByteArray::number(port));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(socket.waitForConnected(10000));

    // Every listening socket on the port is bound to 127.0.0.1 (IPv4 and IPv6 tables).
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int listening = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 4 || fields.at(3) != "0A" || !fields.at(1).endsWith(':' + portHex))
                continue;
            ++listening;
            QCOMPARE(fields.at(1), QByteArray("0100007F:") + portHex);
        }
    }
    QVERIFY(listening >= 1);
}

TB_BROWSER_TEST_MAIN(TestRemoteDebugging)
#include "tst_remotedebugging.moc"
