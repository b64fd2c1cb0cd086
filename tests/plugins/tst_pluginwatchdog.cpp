// The plugin watchdog: which records it examines, that a plugin crashing before
// it connects is restarted at each check, that stop never hangs, and that it
// keeps away from a manager being released.

#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/monitorpluginprogresstool.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;

class TestPluginWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void stopWithoutInstance();
    void examinedRecords_data();
    void examinedRecords();
    void crashBeforeConnectingIsRestartedAtEachCheck();
    // Ends the manager, so it comes last.
    void releaseWhileChecking();

private:
    // The UUIDs one check (the one at start) reports.
    QStringList reportedByOneCheck();

    TBPluginManager* manager = nullptr;
    QProcess running;  // a program that runs while the test does
    QString runningPath;
};

void TestPluginWatchdog::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    QVERIFY(TBPluginServer::instance()->port() != 0);

    runningPath = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath();
    QVERIFY(!runningPath.isEmpty());
    running.start(runningPath, {QStringLiteral("600")});
    QVERIFY(running.waitForStarted());
}

void TestPluginWatchdog::cleanupTestCase()
{
    running.kill();
    running.waitForFinished();
}

void TestPluginWatchdog::cleanup()
{
    MonitorPluginProgressTool::stop();
    qunsetenv("TB_ECHO_ON_START");
    if (TBPluginManager::isQuitting())
        return;
    for (const PluginRuntimeRecord& record : manager->pluginRecords()) {
        // Records made up here have no process of their own to end.
        PluginRuntimeRecord cleared = record;
        cleared.processId = -1;
        manager->setPluginRecord(record.pluginUUID, cleared);
        manager->stopPluginByName(record.pluginName);
    }
}

QStringList TestPluginWatchdog::reportedByOneCheck()
{
    QMutex lock;
    QStringList reported;
    MonitorPluginProgressTool* tool = MonitorPluginProgressTool::instance();
    tool->setCheckInterval(3600000);
    connect(tool, &MonitorPluginProgressTool::sigPluginProgressNeedToRestart, tool,
            [&](const QString& uuid) {
                QMutexLocker locker(&lock);
                reported.append(uuid);
            },
            Qt::DirectConnection);
    // The first check runs as the thread starts; stop waits for it to finish.
    tool->start();
    MonitorPluginProgressTool::stop();
    QMutexLocker locker(&lock);
    return reported;
}

void TestPluginWatchdog::stopWithoutInstance()
{
    MonitorPluginProgressTool::stop();
    MonitorPluginProgressTool::stop();
}

void TestPluginWatchdog::examinedRecords_data()
{
    QTest::addColumn<QString>("codePath");  // %R: the running program
    QTest::addColumn<bool>("detached");     // started without a process object
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<bool>("reported");

    QTest::newRow("detached, its program runs") << "%R" << true << true << false << false;
    QTest::newRow("detached, path in another case") << "%U" << true << true << false << true;
    QTest::newRow("detached, its program is gone") << "/nonexistent/plugin" << true << true << false << true;
    QTest::newRow("detached, not connected yet") << "/nonexistent/plugin" << true << false << false << false;
    QTest::newRow("a process plugin, connected") << "/nonexistent/plugin" << false << true << false << false;
    QTest::newRow("crashed, not connected again") << "/nonexistent/plugin.js" << false << false << true << true;
    // Found among the running programs, as a crashed executable started again would be.
    QTest::newRow("crashed, its program runs") << "%R" << false << false << true << false;
    QTest::newRow("crashed, connected again") << "/nonexistent/plugin" << false << true << true << false;
    QTest::newRow("a crashed web page") << "/nonexistent/index.html" << false << false << true << false;
}

void TestPluginWatchdog::examinedRecords()
{
    QFETCH(QString, codePath);
    QFETCH(bool, detached);
    QFETCH(bool, registered);
    QFETCH(bool, crashed);
    QFETCH(bool, reported);

    codePath.replace(QLatin1String("%R"), runningPath).replace(QLatin1String("%U"), runningPath.toUpper());
    PluginRuntimeRecord record;
    record.pluginUUID = QStringLiteral("WATCHED0000000000000000000000000");
    record.pluginName = QStringLiteral("com.test.watched.sdPlugin");
    record.codePath = codePath;
    record.processId = detached ? static_cast<int>(running.processId()) : -1;
    record.registered = registered;
    record.crashed = crashed;
    manager->setPluginRecord(record.pluginUUID, record);

    QCOMPARE(reportedByOneCheck(), reported ? QStringList{record.pluginUUID} : QStringList());
}

void TestPluginWatchdog::crashBeforeConnectingIsRestartedAtEachCheck()
{
    const EchoLog log(QStringLiteral("watchdog.log"));
    manager->loadPlugin(installEcho(QStringLiteral("com.test.healthy.sdPlugin")));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("registered")) == 1, 10000);
    const QString healthy = log.entries(QStringLiteral("registered")).first().value("uuid").toString();

    qputenv("TB_ECHO_ON_START", "crash");
    const QString folder = installEcho(QStringLiteral("com.test.crashing.sdPlugin"));
    manager->loadPlugin(folder);

    QStringList reported;
    MonitorPluginProgressTool* tool = MonitorPluginProgressTool::instance();
    tool->setCheckInterval(200);
    // As the main window wires it: the restart runs on the GUI thread.
    connect(tool, &MonitorPluginProgressTool::sigPluginProgressNeedToRestart, this, [&](const QString& uuid) {
        reported.append(uuid);
        manager->restartPlugin(uuid);
    });
    tool->start();

    // The first start and three restarts, each one a crash before connecting.
    auto crashingStarts = [&]() {
        int starts = 0;
        for (const QJsonObject& entry : log.entries(QStringLiteral("argv")))
            starts += entry.value("script").toString().startsWith(folder) ? 1 : 0;
        return starts;
    };
    QVERIFY2(QTest::qWaitFor([&]() { return crashingStarts() >= 4; }, 30000), "the plugin was not restarted");
    MonitorPluginProgressTool::stop();

    QVERIFY(!reported.contains(healthy));
    QCOMPARE(log.count(QStringLiteral("registered")), 1);
    const PluginRuntimeRecord latest = manager->pluginRecordByPath(QString(), folder);
    QVERIFY(latest.restartCount >= 3);
    QVERIFY(programLog().contains(QStringLiteral("The plugin 'com.test.crashing.sdPlugin' crashed")));
}

void TestPluginWatchdog::releaseWhileChecking()
{
    for (int i = 0; i < 20; ++i) {
        PluginRuntimeRecord record;
        record.pluginUUID = QStringLiteral("CRASHED00000000000000000000000%1").arg(i, 2, 10, QLatin1Char('0'));
        record.pluginName = QStringLiteral("com.test.gone.sdPlugin");
        record.codePath = QStringLiteral("/nonexistent/plugin");
        record.crashed = true;
        manager->setPluginRecord(record.pluginUUID, record);
    }
    QAtomicInt reports;
    MonitorPluginProgressTool* tool = MonitorPluginProgressTool::instance();
    tool->setCheckInterval(1);
    connect(tool, &MonitorPluginProgressTool::sigPluginProgressNeedToRestart, tool,
            [&](const QString&) { reports.ref(); }, Qt::DirectConnection);
    tool->start();
    QVERIFY(QTest::qWaitFor([&]() { return reports.loadAcquire() >= 40; }, 10000));

    // The manager goes while checks keep running; from then on a check finds
    // no records to copy, and the watchdog still stops.
    TBPluginManager::release();
    QHash<QString, PluginRuntimeRecord> records;
    QVERIFY(!TBPluginManager::copyRecordsUnlessQuitting(records));
    QVERIFY(records.isEmpty());
    MonitorPluginProgressTool::stop();
    TBPluginServer::release();
}

QTEST_MAIN(TestPluginWatchdog)
#include "tst_pluginwatchdog.moc"
