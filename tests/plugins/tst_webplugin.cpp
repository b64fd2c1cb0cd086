// The hidden view of a web-page plugin, with the real manager and server and
// the webecho test plugin: the edition's background on the view's page, the
// view never shown and carrying its plugin name and connect call, and the stop
// path deleting it.

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "../browser/browsertestkit.h"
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

TB_BROWSER_TEST_MAIN(TestWebPlugin)
#include "tst_webplugin.moc"
