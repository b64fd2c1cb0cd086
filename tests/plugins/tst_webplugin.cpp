// The hidden view of a web-page plugin, with the real manager and server and
// the webecho test plugin: the edition's background on the view's page, the
// view never shown and carrying its plugin name and connect call, and the stop
// path deleting it; and a plugin page that tries to leave its folder, which
// stays where it is and hands its connect values to nobody else.

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "../browser/browsertestkit.h"
#include "../common/loggedlines.h"
#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "qcefview_p.h"

using namespace PluginHostKit;

class TestWebPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hiddenView_data();
    void hiddenView();
    void pageStaysInItsFolder_data();
    void pageStaysInItsFolder();

private:
    TBPluginManager* manager = nullptr;
    QStringList registered;
};

void TestWebPlugin::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, this,
            [this](const QString& context) { registered.append(context); });
}

void TestWebPlugin::hiddenView_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("background");
    QTest::newRow("Glimmerwave") << "Glimmerwave" << "#000000";
    QTest::newRow("TROMVAL_DECK") << "TROMVAL_DECK" << "#2c2d31";
    QTest::newRow("the default edition") << QString() << "#2D2D2D";
}

void TestWebPlugin::hiddenView()
{
    QFETCH(QString, edition);
    QFETCH(QString, background);
    if (edition.isEmpty())
        qunsetenv("TB_EDITION");
    else
        qputenv("TB_EDITION", edition.toUtf8());
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    const QString name = QStringLiteral("com.test.webecho.sdPlugin");
    manager->loadPlugin(installFixture(name, name));

    PluginRuntimeRecord record;
    for (const PluginRuntimeRecord& r : manager->pluginRecords()) {
        if (r.pluginName == name)
            record = r;
    }
    QVERIFY(record.webView);
    QPointer<QtCefViewWidget> view = record.webView;
    QCOMPARE(record.processId, -1);
    QVERIFY(!record.process);
    QCOMPARE(view->property("pluginName").toString(), name);
    QVERIFY(view->property("jsCommand").toString().startsWith(QStringLiteral("connectElgatoStreamDeckSocket(")));
    QCOMPARE(QCefViewPrivate::engineView(*view)->page()->backgroundColor(), QColor(background));
    // Only a page that runs registers; it does so without ever being shown.
    QTRY_VERIFY_WITH_TIMEOUT(registered.contains(record.pluginUUID), 90000);
    QVERIFY(!view->parent());
    QVERIFY(!view->isVisible());
    QVERIFY(!view->testAttribute(Qt::WA_WState_ExplicitShowHide));

    QVERIFY(manager->stopPluginByName(name));
    QVERIFY(!view);
}

namespace {

// A local web server that notes the path of every request and answers each
// with a page whose connect function sends the identifier it is given back
// to this server.
class NotingServer : public QTcpServer
{
public:
    NotingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray line = socket->readLine();
                    paths.append(QString::fromLatin1(line.split(' ').value(1)));
                    const QByteArray page =
                        "<script>function connectElgatoStreamDeckSocket(port, uuid) {"
                        " new Image().src = '/leak?' + uuid; }</script>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QStringList paths;
};

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

}  // namespace

void TestWebPlugin::pageStaysInItsFolder_data()
{
    // What the page does while it loads; WEB is the local server, OUTSIDE a
    // page next to the plugins folder whose connect function also reports to
    // the server.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("refused");
    QTest::newRow("navigates to a web page")
        << "<script>location.href = 'WEB/away';</script>" << "WEB/away";
    QTest::newRow("frames a web page") << "<iframe src=\"WEB/framed\"></iframe>" << "WEB/framed";
    QTest::newRow("navigates to a file outside its folder")
        << "<script>location.href = 'OUTSIDE';</script>" << "OUTSIDE";
    QTest::newRow("frames a file outside its folder") << "<iframe src=\"OUTSIDE\"></iframe>" << "OUTSIDE";
}

void TestWebPlugin::pageStaysInItsFolder()
{
    QFETCH(QString, body);
    QFETCH(QString, refused);
    NotingServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString web = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    QVERIFY(QDir().mkpath(Utilities::getPluginsPath()));
    const QString outsidePath = Utilities::getPluginsPath() + QStringLiteral("/../outside.html");
    QVERIFY(writeFile(outsidePath,
                      QStringLiteral("<script>function connectElgatoStreamDeckSocket(port, uuid) {"
                                     " new Image().src = '%1/leak?' + uuid; }</script>").arg(web)));
    const QString outside = QUrl::fromLocalFile(QFileInfo(outsidePath).canonicalFilePath()).toString();
    body.replace(QStringLiteral("WEB"), web).replace(QStringLiteral("OUTSIDE"), outside);
    refused.replace(QStringLiteral("WEB"), web).replace(QStringLiteral("OUTSIDE"), outside);

    // The page's own connect function registers, then asks the server for the
    // marker: a leave of the page that was let through would have reached
    // the server before it, or replaced the page that asks for it.
    static int row = 0;
    const QString name = QStringLiteral("com.test.webstay%1.sdPlugin").arg(++row);
    const QString folder = Utilities::getPluginsPath() + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/manifest.json"),
                      QStringLiteral("{\"Name\": \"Web stay\", \"Version\": \"1.0\", \"CodePath\": \"page.html\","
                                     " \"Actions\": [{\"UUID\": \"com.test.webstay.act\", \"States\": [{}]}]}")));
    QVERIFY(writeFile(folder + QStringLiteral("/page.html"),
                      QStringLiteral("<!DOCTYPE html><html><body><script>"
                                     "function connectElgatoStreamDeckSocket(port, uuid, registerEvent) {"
                                     " const socket = new WebSocket('ws://127.0.0.1:' + port);"
                                     " socket.onopen = () => { socket.send(JSON.stringify({event: registerEvent, uuid: uuid}));"
                                     " fetch('%1/marker').catch(() => {}); }; }"
                                     "</script>%2</body></html>")
                          .arg(web, body)));
    const LoggedLines logged;
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    manager->loadPlugin(folder);
    PluginRuntimeRecord record;
    for (const PluginRuntimeRecord& r : manager->pluginRecords()) {
        if (r.pluginName == name)
            record = r;
    }
    QPointer<QtCefViewWidget> view = record.webView;
    QVERIFY(view);

    QTRY_VERIFY2_WITH_TIMEOUT(server.paths.contains(QStringLiteral("/marker")),
                              qPrintable(server.paths.join(QLatin1Char(' '))), 90000);
    QCOMPARE(server.paths, QStringList{QStringLiteral("/marker")});
    QVERIFY(registered.contains(record.pluginUUID));
    QCOMPARE(QCefViewPrivate::engineView(*view)->page()->url(),
             QUrl::fromLocalFile(QFileInfo(folder + QStringLiteral("/page.html")).canonicalFilePath()));
    QCOMPARE(logged.all().filter(QUrl(refused).toDisplayString()).size(), 1);

    QVERIFY(manager->stopPluginByName(name));
    QVERIFY(!view);
}

TB_BROWSER_TEST_MAIN(TestWebPlugin)
#include "tst_webplugin.moc"
