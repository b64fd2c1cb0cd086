// The plugin server on its fixed port 18618, and what happens when something
// else holds that port: plugins are always handed a port that listens.

#include <QTcpServer>
#include <QtTest>

#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;

class TestPluginPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void defaultPort();
    void portTaken();

private:
    // Starts the echo plugin; its -port, once it has registered.
    QString startEcho(const QString& logName);
    TBPluginManager* manager = nullptr;
};

void TestPluginPort::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance();
}

void TestPluginPort::cleanupTestCase()
{
    TBPluginManager::release();
    TBPluginServer::release();
}

QString TestPluginPort::startEcho(const QString& logName)
{
    const EchoLog log(logName);
    QStringList registered;
    QMetaObject::Connection connection =
        connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, this,
                [&registered](const QString& context) { registered.append(context); });
    manager->loadPlugin(installEcho());
    (void)QTest::qWaitFor([&]() { return log.count(QStringLiteral("registered")) > 0; }, 10000);
    const QList<QJsonObject> starts = log.entries(QStringLiteral("argv"));
    QString port;
    if (!starts.isEmpty()) {
        const QString uuid = starts.first().value(QStringLiteral("uuid")).toString();
        if (QTest::qWaitFor([&]() { return registered.contains(uuid); }, 10000))
            port = starts.first().value(QStringLiteral("argv")).toArray().at(1).toString();
    }
    disconnect(connection);
    manager->stopPluginByName(QStringLiteral("com.test.echo.sdPlugin"));
    return port;
}

void TestPluginPort::defaultPort()
{
    // The lock keeps the tests of one run apart, not other programs (or other
    // runs) on the same machine.
    if (TBPluginServer::instance()->port() != 18618)
        QSKIP("port 18618 is held by another program");
    QCOMPARE(TBPluginServer::instance()->port(), quint16(18618));
    QCOMPARE(startEcho(QStringLiteral("default.log")), QStringLiteral("18618"));
}

void TestPluginPort::portTaken()
{
    TBPluginServer::release();
    QTcpServer holder;
    // Held by another program already, it is just as taken.
    holder.listen(QHostAddress::LocalHost, 18618);

    TBPluginServer* server = TBPluginServer::instance();
    QVERIFY(programLog().contains(
        QStringLiteral("Critical: Faild to listen plugin websocket server with port 18618 because of ")));
    const quint16 port = server->port();
    QVERIFY(port >= 1024);
    QVERIFY(port != 18618);
    // Listening already: a plugin started right away connects.
    QCOMPARE(startEcho(QStringLiteral("taken.log")), QString::number(port));
}

QTEST_MAIN(TestPluginPort)
#include "tst_pluginport.moc"
