// The plugin host with real Node.js plugins: how they are started, that they
// register, restart, crash reports, and that the program's exit ends them.
// The server takes any free port here (TB_PLUGIN_SERVER_PORT=0), so this runs
// beside other tests; tst_pluginport covers the fixed port.

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;

// Installs small Node.js plugins, has the manager start them, and checks each run against what the
// plugin logged itself (EchoLog), the program log and the manager's record table. initTestCase
// gets the manager and connects the server's register signal, which fills registered. A test then
// takes a UUID from the plugin's log with waitForStart and looks for it in that list with
// waitForRegistration. The tests share the manager, the list and the process environment, so
// cleanup stops the plugins and unsets the variables a test leaves behind.
class TestPluginHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startArguments_data();
    void startArguments();
    void apostropheInInfo();
    void monitoredApplicationRunning();
    void droppedPluginRestartsUpToTheLimit();
    void crashIsLoggedAndRestarted();
    void commandsFromTheFifo();
    void missingCodeFileStartsNothing();
    // Ends the manager for good, so it comes last.
    void exitClosesEveryPlugin();

private:
    QString waitForStart(const EchoLog& log, int starts = 1);
    bool waitForRegistration(const QString& uuid);
    // UUIDs in order of registration. The list is not cleared between tests, which does no harm
    // because each lookup is for the UUID of one particular start.
    QStringList registered;
    // Belongs to the singleton, not to this class, and is not to be used once release() has been
    // called.
    TBPluginManager* manager = nullptr;
};

void TestPluginHost::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    // Connected before any plugin is loaded, since a registration signalled earlier would be
    // missing from the list and waitForRegistration would time out.
    connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, this,
            [this](const QString& context) { registered.append(context); });
    // Port 0 only asks for a free port. Plugins are given the number reported here, so with 0 none
    // of them could connect.
    QVERIFY(TBPluginServer::instance()->port() != 0);
}

void TestPluginHost::cleanup()
{
    // Child processes inherit the environment, so a variable left set would change how the plugins
    // of the next test behave.
    qunsetenv("TB_ECHO_ON_REGISTER");
    qunsetenv("TB_ECHO_CMD");
    // False after exitClosesEveryPlugin, which has released the manager; the pointer must not be
    // followed then.
    if (!TBPluginManager::isQuitting()) {
        for (const PluginRuntimeRecord& record : manager->pluginRecords())
            manager->stopPluginByName(record.pluginName);
    }
}

// The UUID of the latest start, once `starts` starts have been logged.
QString TestPluginHost::waitForStart(const EchoLog& log, int starts)
{
    // The plugin logs one "argv" entry per start. If there are too few after 10 s the result is an
    // empty string, which callers check.
    if (!QTest::qWaitFor([&]() { return log.count(QStringLiteral("argv")) >= starts; }, 10000))
        return QString();
    // With starts = 2 this is the UUID of the restart, not of the first run.
    return log.entries(QStringLiteral("argv")).last().value(QStringLiteral("uuid")).toString();
}

bool TestPluginHost::waitForRegistration(const QString& uuid)
{
    // The condition is also tested before any waiting, so a registration that came in before the
    // call counts.
    return QTest::qWaitFor([&]() { return registered.contains(uuid); }, 10000);
}

void TestPluginHost::startArguments_data()
{
    QTest::addColumn<QString>("codePath");  // empty: the fixture as it is
    QTest::addColumn<QString>("script");
    QTest::newRow("script at the root") << "plugin.js" << "plugin.js";
    // Plugins built with the usual SDK keep their code in bin/ and read their
    // manifest from the working directory.
    QTest::newRow("script in bin/") << "bin/plugin.js" << "bin/plugin.js";
    // The manifest says "main" but the file is main.js, so the host has to add the suffix itself.
    QTest::newRow("suffix found") << "main" << "main.js";
    // The empty code path selects the com.test.pyecho.sdPlugin fixture; the script column then
    // only says which file must have run.
    QTest::newRow("an executable") << QString() << "bin/plugin";
}

void TestPluginHost::startArguments()
{
    QFETCH(QString, codePath);
    QFETCH(QString, script);
    const EchoLog log(QStringLiteral("start.log"));
    const QString name = codePath.isEmpty() ? QStringLiteral("com.test.pyecho.sdPlugin") : QStringLiteral("com.test.echo.sdPlugin");
    const QString folder = codePath.isEmpty()
                               ? installFixture(name, name)
                               : installEcho(name, {{QStringLiteral("CodePath"), codePath}}, script);
    const auto loaded = manager->loadPlugin(folder);
    QCOMPARE(loaded.first, name);

    const QString uuid = waitForStart(log);
    QVERIFY2(!uuid.isEmpty(), "the plugin was not started");
    const QJsonObject start = log.entries(QStringLiteral("argv")).first();
    const QJsonArray argv = start.value(QStringLiteral("argv")).toArray();
    // Four pairs of option and value. The checks that follow fix their order as well as their
    // content.
    QCOMPARE(argv.size(), 8);
    QCOMPARE(argv.at(0).toString(), QStringLiteral("-port"));
    QCOMPARE(argv.at(1).toString(), QString::number(TBPluginServer::instance()->port()));
    QCOMPARE(argv.at(2).toString(), QStringLiteral("-pluginUUID"));
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]{32}$")).match(argv.at(3).toString()).hasMatch());
    QCOMPARE(argv.at(4).toString(), QStringLiteral("-registerEvent"));
    QCOMPARE(argv.at(5).toString(), QStringLiteral("registerPlugin"));
    QCOMPARE(argv.at(6).toString(), QStringLiteral("-info"));
    // The whole JSON text has to arrive as one argument. If it were split or damaged, the parse
    // would give an empty object and the key checks would fail.
    const QJsonObject info = QJsonDocument::fromJson(argv.at(7).toString().toUtf8()).object();
    for (const char* key : {"application", "colors", "devicePixelRatio", "devices", "plugin"})
        QVERIFY2(info.contains(QLatin1String(key)), key);

    // The process reports its directory with links resolved, so both sides are made canonical
    // before they are compared.
    QCOMPARE(QFileInfo(start.value(QStringLiteral("cwd")).toString()).canonicalFilePath(),
             QFileInfo(folder).canonicalFilePath());
    QCOMPARE(QFileInfo(start.value(QStringLiteral("script")).toString()).canonicalFilePath(),
             QFileInfo(folder + QLatin1Char('/') + script).canonicalFilePath());
    // The colon shows that the program folder is a whole PATH entry, and its place at the end that
    // it hides no command found in an earlier entry.
    QVERIFY(start.value(QStringLiteral("path"))
                .toString()
                .endsWith(QLatin1Char(':') + QDir::toNativeSeparators(Utilities::getProgramPath())));

    QVERIFY(waitForRegistration(uuid));
    QVERIFY(programLog().contains(
        QStringLiteral("Info: TBPluginServer::onTextMessageReceived Plugin %1 %2 is now connected")
            .arg(TBPluginManager::shortUUID(uuid), name)));
    // The log may show a plugin only by its short UUID, never by the full one it registers with.
    QVERIFY(!programLog().contains(uuid));
    const PluginRuntimeRecord record = manager->pluginRecord(uuid);
    QVERIFY(record.registered);
    QVERIFY(record.socket);
    QVERIFY(!record.isPropertyInspector);
    QCOMPARE(record.pluginUUID, uuid);
    QCOMPARE(record.restartCount, 0);
}

void TestPluginHost::apostropheInInfo()
{
    const EchoLog log(QStringLiteral("apostrophe.log"));
    manager->loadPlugin(installEcho(QStringLiteral("com.test.echo.sdPlugin"),
                                    {{QStringLiteral("Version"), QStringLiteral("1.0 'beta'")}}));
    QVERIFY(!waitForStart(log).isEmpty());
    const QString info = log.entries(QStringLiteral("argv")).first().value(QStringLiteral("argv")).toArray().at(7).toString();
    QVERIFY(!info.contains(QLatin1Char('\'')));
    QVERIFY(info.contains(QStringLiteral("\\u0027")));
    QCOMPARE(QJsonDocument::fromJson(info.toUtf8()).object().value(QStringLiteral("plugin")).toObject().value(QStringLiteral("version")).toString(),
             QStringLiteral("1.0 'beta'"));
}

void TestPluginHost::monitoredApplicationRunning()
{
    const EchoLog log(QStringLiteral("monitor.log"));
    // The plugin itself runs as node; the other one runs nowhere. The one that
    // runs is listed last, so its notice arriving first shows that none came
    // for the other.
    const QJsonObject monitor{{QStringLiteral("windows"),
                               QJsonArray{QStringLiteral("no-such-application-tb"), QStringLiteral("node")}}};
    // The list stands under the "windows" key, and the host is expected to use it on this POSIX
    // system too.
    const QString folder = installEcho(QStringLiteral("com.test.monitor.sdPlugin"),
                                       {{QStringLiteral("ApplicationsToMonitor"), monitor}});
    manager->loadPlugin(folder);
    const QString uuid = waitForStart(log);
    QVERIFY(waitForRegistration(uuid));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("frame")) > 0, 10000);
    // The plugin logs the received message as a string inside its own JSON entry, hence the second
    // parse.
    const QJsonObject frame =
        QJsonDocument::fromJson(log.entries(QStringLiteral("frame")).first().value(QStringLiteral("frame")).toString().toUtf8())
            .object();
    QCOMPARE(frame.value(QStringLiteral("event")).toString(), QStringLiteral("applicationDidLaunch"));
    QCOMPARE(frame.value(QStringLiteral("payload")).toObject().value(QStringLiteral("application")).toString(),
             QStringLiteral("node"));
}

void TestPluginHost::droppedPluginRestartsUpToTheLimit()
{
    const EchoLog log(QStringLiteral("restart.log"));
    // Makes the plugin close its connection once it has registered, so each start leads to the
    // next restart. It has to be set before the load, because a process gets its environment when
    // it starts.
    qputenv("TB_ECHO_ON_REGISTER", "close");
    const QString folder = installEcho(QStringLiteral("com.test.closing.sdPlugin"));
    manager->loadPlugin(folder);

    const QString giveUp = QStringLiteral("The plugin com.test.closing.sdPlugin is not restarted again");
    // 120 s for 51 starts in a row allows a little over 2 s for each.
    QVERIFY2(QTest::qWaitFor([&]() { return programLog().contains(giveUp); }, 120000),
             "the restarts did not end");
    const QList<QJsonObject> starts = log.entries(QStringLiteral("argv"));
    // The first start and 50 restarts.
    QCOMPARE(starts.size(), TBPluginManager::maximumRestartCount + 1);
    // A set drops duplicates, so equal sizes show that no two starts had the same UUID.
    QSet<QString> uuids;
    for (const QJsonObject& start : starts)
        uuids.insert(start.value(QStringLiteral("uuid")).toString());
    QCOMPARE(uuids.size(), starts.size());
    QVERIFY(manager->pluginRecordByPath(QString(), folder).pluginUUID.isEmpty());
}

void TestPluginHost::crashIsLoggedAndRestarted()
{
    const EchoLog log(QStringLiteral("crash.log"));
    manager->loadPlugin(installEcho());
    const QString uuid = waitForStart(log);
    // A plugin killed before it connects would have no connection to lose, and the restart below
    // depends on that loss.
    QVERIFY(waitForRegistration(uuid));
    const qint64 pid = log.entries(QStringLiteral("argv")).first().value(QStringLiteral("pid")).toVariant().toLongLong();
    // A missing pid reads as 0, and kill() with 0 would signal the test's own process group.
    QVERIFY(pid > 0);
    ::kill(static_cast<pid_t>(pid), SIGSEGV);

    QTRY_VERIFY_WITH_TIMEOUT(
        programLog().contains(QStringLiteral("Critical: The plugin 'com.test.echo.sdPlugin' crashed: ")), 10000);
    // Its lost connection brings it back under a new UUID.
    const QString next = waitForStart(log, 2);
    QVERIFY(!next.isEmpty());
    QVERIFY(next != uuid);
    QVERIFY(waitForRegistration(next));
    // The count moves on to the record under the new UUID; if it began again at 0, the restart
    // limit would never be reached.
    QCOMPARE(manager->pluginRecord(next).restartCount, 1);
}

void TestPluginHost::commandsFromTheFifo()
{
    const EchoLog log(QStringLiteral("fifo.log"));
    const QByteArray fifo = QFile::encodeName(qEnvironmentVariable("TB_TEST_TMP", QDir::tempPath()) + QStringLiteral("/echo.cmd"));
    ::unlink(fifo.constData());
    // mkfifo fails when the path exists, hence the unlink before it.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    qputenv("TB_ECHO_CMD", fifo);
    manager->loadPlugin(installEcho());
    const QString uuid = waitForStart(log);
    QVERIFY(waitForRegistration(uuid));

    // The plugin opens the FIFO once it has registered; until then there is no reader.
    int fd = -1;
    // With O_NONBLOCK, opening a FIFO for writing fails while nobody reads it, so the open is
    // repeated. Without the flag it would block, and with it the event loop the server needs to
    // accept the plugin.
    QVERIFY(QTest::qWaitFor([&]() { return (fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, 10000));
    const QByteArray command = "close\n";
    QCOMPARE(::write(fd, command.constData(), static_cast<size_t>(command.size())), ssize_t(command.size()));
    ::close(fd);

    // A plugin that closes its connection is started again under a new UUID
    // (the old process is ended at once, so it may not get to log its close).
    const QString next = waitForStart(log, 2);
    QVERIFY(!next.isEmpty() && next != uuid);
    QVERIFY(waitForRegistration(next));
}

void TestPluginHost::missingCodeFileStartsNothing()
{
    const QString folder = installEcho(QStringLiteral("com.test.nocode.sdPlugin"),
                                       {{QStringLiteral("CodePath"), QStringLiteral("missing/plugin.js")}});
    const auto loaded = manager->loadPlugin(folder);
    // The load itself succeeds, since the manifest can be read; only the start is left out.
    QCOMPARE(loaded.first, QStringLiteral("com.test.nocode.sdPlugin"));
    QVERIFY(programLog().contains(QStringLiteral("Critical: Can't find the code path file")));
    // The actions stay listed; nothing runs.
    QVERIFY(!manager->pluginManifest(QStringLiteral("com.test.nocode.sdPlugin")).isEmpty());
    for (const PluginRuntimeRecord& record : manager->pluginRecords())
        QVERIFY(record.pluginName != QLatin1String("com.test.nocode.sdPlugin"));
}

void TestPluginHost::exitClosesEveryPlugin()
{
    const EchoLog log(QStringLiteral("exit.log"));
    manager->loadPlugin(installEcho(QStringLiteral("com.test.first.sdPlugin")));
    manager->loadPlugin(installEcho(QStringLiteral("com.test.second.sdPlugin")));
    // The two plugins may log their starts in either order, so the loop below takes the UUIDs and
    // pids from the entries.
    QVERIFY(!waitForStart(log, 2).isEmpty());
    QList<qint64> pids;
    for (const QJsonObject& start : log.entries(QStringLiteral("argv"))) {
        // Both must be connected before the release, or there would be no connection to close with
        // a code.
        QVERIFY(waitForRegistration(start.value(QStringLiteral("uuid")).toString()));
        pids.append(start.value(QStringLiteral("pid")).toVariant().toLongLong());
    }

    // By the time this returns the plugins must have ended: the checks below do not wait.
    TBPluginManager::release();
    QVERIFY(TBPluginManager::isQuitting());
    // Once quitting, instance() returns null instead of creating a second manager.
    QVERIFY(!TBPluginManager::instance());
    QVERIFY(TBPluginManager::isActionUnavailable(QStringLiteral("UnknownDevice"), QStringLiteral("com.test.echo.act")));

    const QList<QJsonObject> closes = log.entries(QStringLiteral("close"));
    QCOMPARE(closes.size(), 2);
    // 1000 is the WebSocket code for a normal closure; a connection that merely broke off would
    // show as 1006.
    for (const QJsonObject& close : closes)
        QCOMPARE(close.value(QStringLiteral("close")).toInt(), 1000);
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not waited for still exists, so ESRCH shows that the host has also reaped it.
    for (qint64 pid : pids) {
        errno = 0;
        QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
        QCOMPARE(errno, ESRCH);
    }
    TBPluginServer::release();
}

QTEST_MAIN(TestPluginHost)
#include "tst_pluginhost.moc"
