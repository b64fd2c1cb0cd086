// Local strangers at the plugin server, with the real echo plugin run by
// Node.js: a process that read a plugin's identifier from its command line
// cannot register in its place, and a crowd that keeps every waiting place
// taken neither locks a restarting plugin out nor floods the log.

#include <QProcess>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

#include <csignal>

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;

namespace {

// The script is used in two modes: "register" sends one registration with a given identifier, and
// "crowd" keeps many connections open for a number of seconds.
QString strangersScript()
{
    return QStringLiteral(TB_TEST_FIXTURES "/plugins/strangers.py");
}

QString testFile(const QString& name)
{
    return qEnvironmentVariable("TB_TEST_TMP", QDir::tempPath()) + QLatin1Char('/') + name;
}

// Every file of the program log of this run, rotated ones included.
qint64 programLogBytes()
{
    qint64 bytes = 0;
    // The base name drops only the last suffix, so for a log called program.log the pattern is
    // program* and also finds program.log.1 or program.1.log. Without the rotated files, a
    // rotation during the test would make the log seem to shrink.
    const QFileInfo current(TBLog::logFilePath());
    for (const QFileInfo& file : current.dir().entryInfoList({current.completeBaseName() + QStringLiteral("*")},
                                                            QDir::Files))
        bytes += file.size();
    return bytes;
}

}  // namespace

// Each test follows the echo plugin from two sides: the EchoLog shows what the plugin process did,
// and the server's signal, collected in registered, shows which identifiers the server accepted. A
// start is awaited in the log first, as that is where the identifier comes from.
class TestPluginStrangers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void strangerTakesNoIdentifier_data();
    void strangerTakesNoIdentifier();
    void pluginsOwnTree_data();
    void pluginsOwnTree();
    void crowdLocksNoPluginOut();

private:
    QString waitForStart(const EchoLog& log, int starts = 1);
    bool waitForRegistration(const QString& uuid);
    // Identifiers in order of acceptance. The list is not cleared between tests, so tests look for
    // their own identifier and never at the length.
    QStringList registered;
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
};

void TestPluginStrangers::initTestCase()
{
    installProgramLog();
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();
    connect(server, &TBPluginServer::sigRegisterPlugin, this,
            [this](const QString& context) { registered.append(context); });
    QVERIFY(server->port() != 0);
}

void TestPluginStrangers::cleanupTestCase()
{
    TBPluginManager::release();
    TBPluginServer::release();
}

void TestPluginStrangers::cleanup()
{
    // Plugins started later would inherit these variables, and a test that does not set them would
    // get a plugin that is held back or exits.
    qunsetenv("TB_ECHO_HOLD");
    qunsetenv("TB_ECHO_ON_START");
    for (const PluginRuntimeRecord& record : manager->pluginRecords())
        manager->stopPluginByName(record.pluginName);
}

QString TestPluginStrangers::waitForStart(const EchoLog& log, int starts)
{
    // The count covers the whole log, so starts is a total and not a number of further starts. The
    // newest entry gives the identifier; a timeout gives an empty string, which callers must
    // check.
    if (!QTest::qWaitFor([&]() { return log.count(QStringLiteral("argv")) >= starts; }, 10000))
        return QString();
    return log.entries(QStringLiteral("argv")).last().value(QStringLiteral("uuid")).toString();
}

bool TestPluginStrangers::waitForRegistration(const QString& uuid)
{
    // Waits with the event loop running, since the signal that fills the list is delivered through
    // it.
    return QTest::qWaitFor([&]() { return registered.contains(uuid); }, 10000);
}

void TestPluginStrangers::strangerTakesNoIdentifier_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<QString>("reason");  // in the log
    QTest::newRow("another user's process") << true << "its connection belongs to another user";
    // This test process: the program's own user, outside the plugin's tree.
    QTest::newRow("a process of the same user")
        << false << "its connection is not held by the plugin's process or one of its descendants";
}

void TestPluginStrangers::strangerTakesNoIdentifier()
{
    QFETCH(bool, otherUser);
    QFETCH(QString, reason);
    // Only the first row needs setpriv; the row with the same user runs without it.
    if (otherUser && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing: no process of another user to connect from");

    // The plugin is started, and its identifier is on its command line, but
    // it connects only when the test lets it: the stranger comes first.
    const EchoLog log(QStringLiteral("stranger.log"));
    const QString release = testFile(QStringLiteral("stranger.go"));
    // Both rows use the same file, and the first one creates it near its end. Left in place, it
    // would let the next plugin connect before the stranger.
    QFile::remove(release);
    qputenv("TB_ECHO_HOLD", release.toUtf8());
    manager->loadPlugin(installEcho());
    const QString uuid = waitForStart(log);
    QVERIFY(!uuid.isEmpty());

    if (otherUser) {
        QProcess stranger;
        // The other user may have no right to enter the directory the test runs in.
        stranger.setWorkingDirectory(QStringLiteral("/"));
        // Switches user and group and drops the supplementary groups, so that the process keeps
        // none of this user's group rights. This takes privileges the test may not have, which the
        // empty answer below allows for.
        stranger.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), strangersScript(),
                        QStringLiteral("register"), QString::number(server->port()), uuid});
        QVERIFY(stranger.waitForStarted(10000));
        // QProcess::waitForFinished would block the event loop, which the server in this same
        // process needs to answer the stranger.
        QVERIFY(QTest::qWaitFor([&]() { return stranger.state() == QProcess::NotRunning; }, 10000));
        const QString answer = QString::fromUtf8(stranger.readAllStandardOutput()).trimmed();
        if (answer.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot run a process as another user here: %1")
                                 .arg(QString::fromUtf8(stranger.readAllStandardError()).trimmed())));
        // 1008 is the WebSocket code for a policy violation, the one the other branch compares by
        // name.
        QCOMPARE(answer, QStringLiteral("close 1008"));
    } else {
        QWebSocket stranger;
        // Connecting must succeed: the stranger is turned away for its registration, not at the
        // handshake.
        QVERIFY(connectClient(stranger, QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->port()))));
        stranger.sendTextMessage(QStringLiteral(R"({"event":"registerPlugin","uuid":"%1"})").arg(uuid));
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(stranger.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }
    // The stranger's connection has ended by now, so its message has been dealt with and these
    // checks do not come too early.
    QVERIFY(!registered.contains(uuid));
    QVERIFY(!manager->pluginRecord(uuid).socket);
    QVERIFY(programLog().contains(
        QStringLiteral("Refused registerPlugin of com.test.echo.sdPlugin: %1").arg(reason)));
    QVERIFY(!programLog().contains(uuid));

    // The plugin itself then registers and is told about its key.
    QFile go(release);
    // Opening for writing creates the file, and its mere existence releases the plugin; nothing is
    // written to it.
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    // Same identifier as the stranger used: the refused attempt must not have used it up.
    QVERIFY(waitForRegistration(uuid));
    const QString context = QStringLiteral("STRANGERCONTEXT00000000000000000");
    server->sendWillAppear(QStringLiteral("com.test.echo.act"), context, QStringLiteral("TessaBoard[428]"), {}, 1, 0,
                           QStringLiteral("Keypad"), 0, false);
    // Looks for one frame that has both the event and this key's context, among the frames logged
    // under this identifier. It is polled because the frame reaches the plugin's log some time
    // after the send.
    const auto toldAboutItsKey = [&]() {
        for (const QJsonObject& entry : log.entries(QStringLiteral("frame"), uuid)) {
            const QString frame = entry.value(QStringLiteral("frame")).toString();
            if (frame.contains(QLatin1String("willAppear")) && frame.contains(context))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toldAboutItsKey(), 10000);
}

void TestPluginStrangers::pluginsOwnTree_data()
{
    // The plugin's program is a shell script that runs the echo plugin.
    QTest::addColumn<QString>("name");
    // Only the end of the script; the test puts the interpreter line and the NODE and FOLDER
    // variables in front of it.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("registers");
    // The exit line keeps node from being the script's last command, so the shell stays on as its
    // parent and node is a true descendant of the started process.
    QTest::newRow("a child of the plugin's process")
        << "com.test.child.sdPlugin" << "\"$NODE\" \"$FOLDER/plugin.js\" \"$@\"\nexit $?\n" << true;
    // Double-forked: its parent ends at once, and it lives on outside the tree.
    QTest::newRow("a process that left the plugin's tree")
        << "com.test.orphan.sdPlugin" << "(\"$NODE\" \"$FOLDER/plugin.js\" \"$@\" &)\nexec sleep 60\n" << false;
}

void TestPluginStrangers::pluginsOwnTree()
{
    QFETCH(QString, name);
    QFETCH(QString, script);
    QFETCH(bool, registers);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY(!node.isEmpty());
    const EchoLog log(QStringLiteral("tree.log"));
    const QString folder = installEcho(name, {{QStringLiteral("CodePath"), QStringLiteral("run")}});
    QFile run(folder + QStringLiteral("/run"));
    QVERIFY(run.open(QIODevice::WriteOnly));
    // The interpreter line must come first for the system to run the file. Single quotes keep
    // paths with spaces in one piece.
    run.write(QStringLiteral("#!/bin/sh\nNODE='%1'\nFOLDER='%2'\n").arg(node, folder).toUtf8() + script.toUtf8());
    run.close();
    QVERIFY(run.setPermissions(run.permissions() | QFileDevice::ExeOwner));
    manager->loadPlugin(folder);
    // Works for both rows, because the echo plugin logs its arguments whether or not the server
    // accepts it afterwards.
    const QString uuid = waitForStart(log);
    QVERIFY(!uuid.isEmpty());
    if (registers) {
        QVERIFY(waitForRegistration(uuid));
        return;
    }
    const QString refusal = QStringLiteral("Refused registerPlugin of %1: its connection is not held by the plugin's "
                                           "process or one of its descendants")
                                .arg(name);
    // The refusal is awaited before the list is checked; an identifier missing from it earlier
    // could simply mean that the plugin had not connected yet.
    QTRY_VERIFY_WITH_TIMEOUT(programLog().contains(refusal), 10000);
    QVERIFY(!registered.contains(uuid));
}

void TestPluginStrangers::crowdLocksNoPluginOut()
{
    // 80 strangers keep every waiting place taken for 30 s, each connecting
    // again as soon as the server lets go of it.
    constexpr int seconds = 30;
    QProcess crowd;
    // Errors of the script go straight to the test's output, which leaves standard output with
    // just the line parsed at the end.
    crowd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Taken before the crowd starts, so that everything logged because of it counts towards the
    // limit.
    const qint64 logBefore = programLogBytes();
    crowd.start(QStringLiteral("/usr/bin/python3"), {strangersScript(), QStringLiteral("crowd"),
                                                     QString::number(server->port()), QStringLiteral("80"),
                                                     QString::number(seconds)});
    QVERIFY(crowd.waitForStarted(10000));
    // This message means that the server had to close a waiting connection to make room. Starting
    // the plugin earlier would not test it against full places.
    QTRY_VERIFY_WITH_TIMEOUT(
        programLog().contains(QStringLiteral("closed the connection that had waited longest to register")), 10000);

    // A plugin that ends before it registers is started again, and registers.
    const EchoLog log(QStringLiteral("crowd.log"));
    // The file next to the log must not remain from an earlier run, as the test expects exactly
    // one early exit in this one.
    QFile::remove(log.path + QStringLiteral(".exited"));
    qputenv("TB_ECHO_ON_START", "exit-once");
    manager->loadPlugin(installEcho());
    QVERIFY(QTest::qWaitFor([&]() { return log.count(QStringLiteral("exited")) == 1; }, 10000));
    // Two starts in total: the one that exited and the restart.
    const QString restarted = waitForStart(log, 2);
    QVERIFY(!restarted.isEmpty());
    QVERIFY(waitForRegistration(restarted));

    // A killed plugin registers again.
    const PluginRuntimeRecord record = manager->pluginRecord(restarted);
    QVERIFY(record.process);
    // Counted before the kill, so that one start more can only be a new process.
    const int starts = log.count(QStringLiteral("argv"));
    ::kill(pid_t(record.process->processId()), SIGKILL);
    const QString again = waitForStart(log, starts + 1);
    QVERIFY(!again.isEmpty());
    QVERIFY(waitForRegistration(again));

    // 30 s for the crowd and 30 s to spare, 60000 ms in all.
    QVERIFY(QTest::qWaitFor([&]() { return crowd.state() == QProcess::NotRunning; }, (seconds + 30) * 1000));
    const QString made = QString::fromUtf8(crowd.readAllStandardOutput()).trimmed();
    // The script prints a line such as "connections 5000", whose second word is the number checked
    // next. Text that is not a number converts to 0 and fails there.
    QVERIFY2(made.startsWith(QLatin1String("connections ")), qPrintable(made));
    // The crowd did crowd: far more connections than there are places.
    QVERIFY2(made.section(QLatin1Char(' '), 1).toLongLong() > 10 * TBPluginServer::maximumUnregisteredSockets,
             qPrintable(made));
    // Includes what the plugin's own starts logged; 1 MiB is 1048576 bytes for the crowd and the
    // plugin together.
    const qint64 grown = programLogBytes() - logBefore;
    QVERIFY2(grown < 1024 * 1024, qPrintable(QStringLiteral("the log grew by %1 bytes").arg(grown)));
}

QTEST_MAIN(TestPluginStrangers)
#include "tst_pluginstrangers.moc"
