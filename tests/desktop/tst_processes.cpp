/*
 * Checks process lookup, the launch monitor, the autostart entry and the websocket singleton
 * against child processes and files that the tests make themselves. The programs looked for are
 * copies of sleep under names of their own, so a match comes from the test's own child. Where the
 * real system cannot be controlled, TB_PROC_ROOT and TB_WINDOW_LIST point the lookups at a fake
 * process tree or window list, and cleanup removes both after each test. Both monitor tests
 * release their singleton at the end, and the second relies on that when it expects a poll count
 * of zero.
 */
#include "monitorapplicationstool.h"
#include "tbwebsocketserver.h"
#include "utilitieswindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

// Process lists, launch state and its monitor, start with the system.
class TestProcesses : public QObject
{
    Q_OBJECT

    QString tmp;

    // A program of a name no other process has: a copy of sleep.
    QString copiedProgram(const QString& name)
    {
        // An existing copy is reused, so asking twice for a name gives the same path. A failed
        // copy gives an empty string, which the callers can check.
        const QString path = tmp + "/" + name;
        if (!QFile::exists(path)) {
            if (!QFile::copy("/bin/sleep", path))
                return {};
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        }
        return path;
    }

    // With XDG_CONFIG_HOME at /tmp/t/config and an application named demo this gives
    // /tmp/t/config/autostart/demo.desktop.
    QString autostartFile() const
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/" + QCoreApplication::applicationName()
               + ".desktop";
    }

    // On Linux an open socket appears in /proc/self/fd as a link to text such as "socket:[4711]".
    // readlink writes no terminating zero, so the returned length sets the end of the text. A
    // descriptor that is gone by now, such as the one used for the listing, gives -1 and is not
    // counted.
    static int openSocketCount()
    {
        int sockets = 0;
        const QStringList fds = QDir("/proc/self/fd").entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : fds) {
            char target[256];
            const ssize_t n = ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), target, sizeof target - 1);
            if (n > 0 && QByteArray(target, int(n)).startsWith("socket:"))
                ++sockets;
        }
        return sockets;
    }

private slots:
    void initTestCase()
    {
        // An empty value would put the copies straight into the root folder.
        tmp = qEnvironmentVariable("TB_TEST_TMP");
        QVERIFY(!tmp.isEmpty());
    }

    // Runs after a failed test too, so a fake tree or window list cannot leak into the next one.
    void cleanup()
    {
        qunsetenv("TB_PROC_ROOT");
        qunsetenv("TB_WINDOW_LIST");
    }

    // The lookup is checked before, during and after the life of the child, so a positive answer
    // can only come from the running process.
    void copiedProgramIsSeenWhileItRuns()
    {
        const QString program = copiedProgram("TbProbeApp");
        QVERIFY(!program.isEmpty());
        QVERIFY(!UtilitiesWindows::applicationIsLaunched("TbProbeApp.exe"));

        QProcess child;
        // Sleeps for sixty seconds, longer than a ten-second wait below, so the child does not end
        // by itself in the middle of a check.
        child.start(program, {"60"});
        QVERIFY(child.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(UtilitiesWindows::getAllProgressInfo().contains(program), 10000);
        // These forms must find the same program: with or without .exe, in another case, behind a
        // Windows path, and as the full path. "TbProbe" further down must not, since a mere prefix
        // is no match.
        const QStringList names{"TbProbeApp.exe", "tbprobeapp.EXE", "TbProbeApp", "C:\\Apps\\TbProbeApp.exe", program};
        for (const QString& name : names)
            QVERIFY2(UtilitiesWindows::applicationIsLaunched(name), qPrintable(name));
        QVERIFY(!UtilitiesWindows::applicationIsLaunched("TbProbe"));

        child.kill();
        // The wait also reaps the child; until then it would remain in the process table as a
        // zombie.
        QVERIFY(child.waitForFinished(10000));
        QVERIFY(!UtilitiesWindows::applicationIsLaunched("TbProbeApp.exe"));
        QVERIFY(!UtilitiesWindows::getAllProgressInfo().contains(program));
    }

    // The flag given at registration is the baseline, and only a state that differs from it is
    // reported. Two callers watch the same program, so one start must give two signals, one for
    // each caller.
    void monitorReportsChangesFromTheBaseline()
    {
        const QString program = copiedProgram("TbWatchedApp");
        MonitorApplicationsTool* monitor = MonitorApplicationsTool::instance(nullptr);
        QCOMPARE(MonitorApplicationsTool::instance(), monitor);
        QSignalSpy changes(monitor, &MonitorApplicationsTool::applicationLaunchedStateChanged);
        monitor->addMonitorApplication("plugin-a", {ApplicationToMonitor("TbWatchedApp.exe", false)});
        monitor->addMonitorApplication("plugin-b", {ApplicationToMonitor("TbWatchedApp.exe", false)});
        // This caller already said the application is gone: nothing to report for it.
        monitor->addMonitorApplication("plugin-c", {ApplicationToMonitor("TbNeverRuns.exe", false)});
        monitor->startThread();

        QProcess child;
        child.start(program, {"60"});
        QVERIFY(child.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 10000);
        QStringList uuids;
        for (const QList<QVariant>& change : qAsConst(changes)) {
            uuids << change.at(0).toString();
            QCOMPARE(change.at(1).toString(), QStringLiteral("TbWatchedApp.exe"));
            QCOMPARE(change.at(2).toBool(), true);
        }
        // The order in which the two callers are told is not part of the check.
        uuids.sort();
        QCOMPARE(uuids, QStringList({"plugin-a", "plugin-b"}));

        // Clearing the spy and removing plugin-b before the kill leaves exactly one report to
        // expect: plugin-a with false.
        changes.clear();
        monitor->removeMonitorApplication("plugin-b");
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QVERIFY(changes.wait(10000));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toString(), QStringLiteral("plugin-a"));
        QCOMPARE(changes.first().at(2).toBool(), false);

        MonitorApplicationsTool::release();
        // After a release, instance() must be able to create the monitor again.
        QVERIFY(MonitorApplicationsTool::instance() != nullptr);
        MonitorApplicationsTool::release();
    }

    // Uses isSleeping and pollCount to show when the worker reads the process table: not before
    // the first registration, again after one, and no longer once the last is removed.
    void monitorSleepsWhileNothingIsWatched()
    {
        const QString program = copiedProgram("TbLateWatchApp");
        MonitorApplicationsTool* monitor = MonitorApplicationsTool::instance(nullptr);
        QSignalSpy changes(monitor, &MonitorApplicationsTool::applicationLaunchedStateChanged);
        monitor->startThread();
        // Nothing watched: the worker waits with no timeout and reads no process table.
        QTRY_VERIFY_WITH_TIMEOUT(monitor->isSleeping(), 10000);
        QCOMPARE(monitor->pollCount(), 0);

        // A registration wakes it: the program already running differs from the baseline.
        QProcess child;
        child.start(program, {"60"});
        QVERIFY(child.waitForStarted(10000));
        // The program must be visible to the lookup before it is registered with a baseline of
        // false; the true report then comes from a state that already existed, not from a start
        // seen while watching.
        QTRY_VERIFY_WITH_TIMEOUT(UtilitiesWindows::applicationIsLaunched("TbLateWatchApp.exe"), 10000);
        monitor->addMonitorApplication("plugin-a", {ApplicationToMonitor("TbLateWatchApp.exe", false)});
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 10000);
        QCOMPARE(changes.first().at(2).toBool(), true);
        QVERIFY(monitor->pollCount() >= 1);

        // The last registration gone, it sleeps again.
        monitor->removeMonitorApplication("plugin-a");
        QTRY_VERIFY_WITH_TIMEOUT(monitor->isSleeping(), 10000);
        // Taken while the worker sleeps, so the number stands still. A higher one later proves
        // that the new registration caused a read.
        const int polls = monitor->pollCount();
        // Ends the program while nobody watches it, so its end is not reported and the count of
        // changes stays at one.
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // Registered again with the program gone: one more read, which reports nothing.
        monitor->addMonitorApplication("plugin-b", {ApplicationToMonitor("TbLateWatchApp.exe", false)});
        QTRY_VERIFY_WITH_TIMEOUT(monitor->pollCount() > polls, 10000);
        QCOMPARE(changes.count(), 1);
        MonitorApplicationsTool::release();
    }

    // Process 10 has only an exe link, 11 an exe link and a differing comm name, 12 nothing;
    // "self" is a folder without a number. The list must hold the paths of 10 and 11 in that order
    // and nothing for the other two.
    void fakeProcessTree()
    {
        // <pid>/exe links and comm files, as the kernel shows them.
        const QString root = tmp + "/proc";
        QVERIFY(QDir().mkpath(root + "/10"));
        QVERIFY(QDir().mkpath(root + "/11"));
        QVERIFY(QDir().mkpath(root + "/12"));
        QVERIFY(QDir().mkpath(root + "/self"));
        // The link target need not exist. Linux adds " (deleted)" when the running file was
        // removed, and the lookup has to strip it: "/opt/Tools/Editor (deleted)" becomes
        // "/opt/Tools/Editor", which "editor.exe" then matches.
        QVERIFY(QFile::link("/opt/Tools/Editor (deleted)", root + "/10/exe"));
        QVERIFY(QFile::link("/usr/bin/worker", root + "/11/exe"));
        QFile comm(root + "/11/comm");
        QVERIFY(comm.open(QIODevice::WriteOnly));
        // Process 11 must be found by this name as well as by "worker" from its exe link. The line
        // break has to be cut off first.
        comm.write("Renamed-Worker\n");
        comm.close();
        // 12 is another user's process: nothing can be read.
        qputenv("TB_PROC_ROOT", QFile::encodeName(root));

        QCOMPARE(UtilitiesWindows::getAllProgressInfo(), QStringList({"/opt/Tools/Editor", "/usr/bin/worker"}));
        QVERIFY(UtilitiesWindows::applicationIsLaunched("editor.exe"));
        QVERIFY(UtilitiesWindows::applicationIsLaunched("Renamed-Worker.exe"));
        QVERIFY(UtilitiesWindows::applicationIsLaunched("worker"));
        QVERIFY(!UtilitiesWindows::applicationIsLaunched("self"));
        QVERIFY(!UtilitiesWindows::applicationIsLaunched(""));
    }

    void elevatedStartIsNotAvailable()
    {
        // The named program just exits with 0, so -1 cannot be its exit code.
        QCOMPARE(UtilitiesWindows::runApplicationAsAdministrator("/usr/bin/true", {}, true), -1);
    }

    void windowListSeam()
    {
        const QString list = tmp + "/windows.txt";
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Expected are b, then a: the blank line is dropped, the second b is a duplicate, and the
        // order of first appearance is kept, not sorted.
        file.write("/usr/bin/b\n/usr/bin/a\n\n/usr/bin/b\n");
        file.close();
        qputenv("TB_WINDOW_LIST", QFile::encodeName(list));
        QCOMPARE(UtilitiesWindows::getAllRunningUIProcessInfo(), QStringList({"/usr/bin/b", "/usr/bin/a"}));
        qunsetenv("TB_WINDOW_LIST");
        // No display in this test: no windows, no crash.
        QCOMPARE(UtilitiesWindows::getAllRunningUIProcessInfo(), QStringList());
    }

    // Each row runs startWithTheSystem once, without and with the --RunInBackground argument.
    void startWithTheSystem_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addRow("shown") << false;
        QTest::addRow("in the background") << true;
    }

    void startWithTheSystem()
    {
        QFETCH(bool, minimised);
        const QString file = autostartFile();
        // Checked before anything is written, so a wrong XDG_CONFIG_HOME stops the test instead of
        // changing the autostart entry of whoever runs it.
        QVERIFY(file.startsWith(tmp));
        QCOMPARE(UtilitiesWindows::getProgramBootUpInfo(), QString());

        QVERIFY(UtilitiesWindows::programBootUp(true, minimised));
        QVERIFY(QFile::exists(file));
        // The query gives the bare path and the optional argument, while the Exec line in the file
        // puts the path in quotes. The check of that line ends at the closing quote, so it does
        // not cover the argument.
        const QString expected = QDir::toNativeSeparators(QCoreApplication::applicationFilePath())
                                 + (minimised ? " --RunInBackground" : "");
        QCOMPARE(UtilitiesWindows::getProgramBootUpInfo(), expected);
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\""));
        entry.close();

        QVERIFY(UtilitiesWindows::programBootUp(false, minimised));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(UtilitiesWindows::getProgramBootUpInfo(), QString());
        QVERIFY(UtilitiesWindows::programBootUp(false, minimised)); // already off
    }

    // An entry can exist and still be off: with Hidden=true the query must answer as if there were
    // none, and switching off must still succeed.
    void startWithTheSystemEdgeCases()
    {
        const QString file = autostartFile();
        QVERIFY(UtilitiesWindows::programBootUp(true, false));
        // A desktop that hides the entry has switched it off.
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
        entry.close();
        QCOMPARE(UtilitiesWindows::getProgramBootUpInfo(), QString());
        QVERIFY(UtilitiesWindows::programBootUp(false, false));

        // A file where the autostart folder belongs: the entry cannot be written.
        const QString folder = QFileInfo(file).absolutePath();
        // With a plain file in place of the folder the entry cannot be created even by root, whom
        // a write-protected folder would not stop.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!UtilitiesWindows::programBootUp(true, true));
        QCOMPARE(UtilitiesWindows::getProgramBootUpInfo(), QString());
        QVERIFY(QFile::remove(folder));
    }

    // The sockets are counted before the first instance() call, so one opened on creation would
    // show as before + 1. A second release in a row must be harmless, and instance() must work
    // again afterwards.
    void websocketServerIsAnEmptySingleton()
    {
        const int before = openSocketCount();
        TBWebsocketServer* server = TBWebsocketServer::instance();
        QVERIFY(server);
        QCOMPARE(TBWebsocketServer::instance(), server);
        QCOMPARE(openSocketCount(), before);
        TBWebsocketServer::release();
        TBWebsocketServer::release();
        QVERIFY(TBWebsocketServer::instance());
        TBWebsocketServer::release();
    }
};

QTEST_MAIN(TestProcesses)
#include "tst_processes.moc"
