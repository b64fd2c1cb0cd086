/*
 * Feeds events in by three routes, a direct injectEvent call, lines written to the control socket
 * and postInjectedEvent, and checks which signals come out and in what order. The five signals are
 * noted as words in one list, so a whole sequence can be compared at once. The source is a
 * singleton that cleanup releases after each test; a test creates it before it connects to the
 * socket. The foreground line takes a further step and ends at the front monitor.
 */
#include "monitordisplayfrontapplicationtool.h"
#include "systemnotificationsource.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

// Sleep, wake, lock, unlock and log-off as the main window receives them,
// driven through the test injection (TB_SYSNOTIFY=inject is set for this test).
class TestSysNotify : public QObject
{
    Q_OBJECT

    QStringList events;

    // Has to be called again in each test that reads events, because cleanup releases the source
    // these connections belong to. The list is shared, so it is emptied first.
    void record(SystemNotificationSource* source)
    {
        events.clear();
        connect(source, &SystemNotificationSource::sigSystemSuspend, this, [this] { events << "suspend"; });
        connect(source, &SystemNotificationSource::sigSystemResume, this, [this] { events << "resume"; });
        connect(source, &SystemNotificationSource::sigSessionLocked, this, [this] { events << "lock"; });
        connect(source, &SystemNotificationSource::sigSessionUnlocked, this, [this] { events << "unlock"; });
        connect(source, &SystemNotificationSource::sigSessionLogoff, this, [this] { events << "logoff"; });
    }

private slots:
    void cleanup()
    {
        SystemNotificationSource::release();
    }

    void injectedCallsReachTheSignalsInOrderLater()
    {
        SystemNotificationSource* source = SystemNotificationSource::instance();
        record(source);
        // The five known words are accepted. "reboot" is refused with false and must add no event,
        // which is why exactly five are expected below.
        for (const char* word : {"suspend", "resume", "lock", "unlock", "logoff"})
            QVERIFY(source->injectEvent(word));
        QVERIFY(!source->injectEvent("reboot"));
        QVERIFY(events.isEmpty()); // never from inside the call
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 5, 10000);
        QCOMPARE(events, QStringList({"suspend", "resume", "lock", "unlock", "logoff"}));
    }

    void controlSocketLinesReachTheSignals()
    {
        SystemNotificationSource* source = SystemNotificationSource::instance();
        record(source);
        const QString path = SystemNotificationSource::injectionSocketPath();
        QCOMPARE(QFileInfo(path).absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        // Masks out the read and write bits of group and others and requires none to be left: mode
        // 0600 passes, 0660 does not.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup
                                                   | QFile::WriteGroup),
                 QFile::Permissions());

        // One connection, lines split across writes and two lines in one write.
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(10000));
        // "susp" is sent on its own, so the receiver has to keep the unfinished line until "end"
        // and the line break complete it. The spaces around "resume" are trimmed, and "bogus" is
        // ignored without ending the connection, since "lock" still arrives over it.
        client.write("susp");
        QVERIFY(client.waitForBytesWritten(10000));
        client.write("end\n  resume \nbogus\n");
        QVERIFY(client.waitForBytesWritten(10000));
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"suspend", "resume"}), 10000);
        client.write("lock");  // the last line may lack its newline before the close
        // Data not yet written is sent before the connection closes.
        client.disconnectFromServer();

        // A separate connection per word, as the virtual deck sends them.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 10000);
        QVERIFY(SystemNotificationSource::postInjectedEvent("unlock"));
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"suspend", "resume", "lock", "unlock"}), 10000);
    }

    // The path in the line is reduced from /opt/apps/../apps/player to /opt/apps/player before it
    // is compared, here with slot 0 of appIdentifiers. The monitor's worker is not started, so the
    // report comes from the injected line alone.
    void foregroundLineDrivesTheFrontMonitor()
    {
        SystemNotificationSource::instance();
        MonitorDisplayFrontApplicationTool* monitor = MonitorDisplayFrontApplicationTool::instance();
        ProfileInformation bound("p1", "/profiles/p1", "DeckA", "P1", QString(), QString());
        bound.appIdentifiers[0] = "/opt/apps/player";
        monitor->addMonitorApplication(bound);
        QStringList reported;
        connect(monitor, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront, this,
                [&reported](const ProfileInformation& info) { reported << info.profileName; });
        QVERIFY(SystemNotificationSource::postInjectedEvent("foreground /opt/apps/../apps/player"));
        QTRY_COMPARE_WITH_TIMEOUT(reported, QStringList({"p1"}), 10000);
        // cleanup releases only the notification source, so the monitor is released here.
        MonitorDisplayFrontApplicationTool::release();
    }

    void withoutTheVariableThereIsNoSocket()
    {
        // Has to come before instance(): cleanup has released the earlier source, and the new one
        // is created without the variable. With no socket to connect to, postInjectedEvent must
        // return false.
        qunsetenv("TB_SYSNOTIFY");
        SystemNotificationSource::instance(); // no logind here: reports nothing, does not fail
        QVERIFY(!QFileInfo::exists(SystemNotificationSource::injectionSocketPath()));
        QVERIFY(!SystemNotificationSource::postInjectedEvent("lock"));
        qputenv("TB_SYSNOTIFY", "inject");
    }
};

QTEST_MAIN(TestSysNotify)
#include "tst_sysnotify.moc"
