/*
 * Plays the login manager on a bus connection named fake-login1 and checks which signals
 * SystemNotificationSource makes of its messages. The two fake objects live on a worker thread;
 * the test thread sends the D-Bus signals, and lambdas collect the source's answers as words in
 * one list. The fakes have to be registered before the source is first asked for, because it
 * requests its inhibitor right then. The source and its lock state carry over from one test
 * function to the next, so their order matters, and the list is cleared between them.
 */
#include "systemnotificationsource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// The login manager's side that the source talks to. It runs on a thread of
// its own, because the source calls it with blocking requests from the GUI
// thread.
class FakeManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Stays -1 until Inhibit first succeeds. It belongs to the service thread, so the test reads
    // it through a blocking call.
    int inhibitorReadEnd = -1; // the other end of the last delay inhibitor handed out
    // One entry per Inhibit call in the form what/mode, for example "sleep/delay".
    QStringList inhibitRequests;

public slots:
    // Both lookups ignore their argument and give the same path, so either way of finding the
    // session ends at FakeSession.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
    // A pipe plays the lock: the caller gets the write end and the fake keeps the read end. Once
    // the last copy of the write end is closed, the read end reports a hang-up, and that is what
    // inhibitorReleased looks for.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        inhibitRequests << what + "/" + mode;
        int fds[2];
        // On failure the request is already recorded, the caller gets an invalid descriptor and
        // the previous read end stays in place.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        // Dropping the older read end makes inhibitorReleased speak of the newest inhibitor.
        if (inhibitorReadEnd >= 0)
            ::close(inhibitorReadEnd);
        inhibitorReadEnd = fds[0];
        // The wrapper duplicates the descriptor, so the original must be closed as well. Left
        // open, it would keep the pipe from hanging up after the caller lets go.
        QDBusUnixFileDescriptor handed(fds[1]); // a copy travels to the caller
        ::close(fds[1]);
        return handed;
    }

signals:
    // Declared as part of the interface; the tests build these messages with sendSignal and do not
    // emit them.
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);
};

// LockedHint has no notify signal here, so a change becomes known on the bus through the message
// that setLockedHint sends.
class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)

public:
    bool locked = false;
    bool lockedHint() const { return locked; }
};

} // namespace

// The real back end of the system-notification source against a login
// manager played by the test on a private bus (private-bus.sh).
class TestSysNotifyLogind : public QObject
{
    Q_OBJECT

    QThread serviceThread;
    // Both fakes are created on the test thread, then moved to serviceThread and deleted there.
    FakeManager* manager = nullptr;
    FakeSession* session = nullptr;
    QStringList events;

    // Finds the connection by the name initTestCase gave it, which works from either thread.
    static QDBusConnection service() { return QDBusConnection(QStringLiteral("fake-login1")); }

    // The message names no destination, so it is a broadcast. A failed send marks the test as
    // failed but returns from this helper alone; the caller goes on.
    void sendSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(args);
        QVERIFY(service().send(message));
    }

    void setLockedHint(bool locked)
    {
        // The value is in place before the change is announced, so a receiver that reads the
        // property back on the signal sees the new state.
        QMetaObject::invokeMethod(session, [this, locked] { session->locked = locked; },
                                  Qt::BlockingQueuedConnection);
        // The standard arguments in order: the interface, the changed values, and the names that
        // were invalidated, here none.
        sendSignal(sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                   {QStringLiteral("org.freedesktop.login1.Session"), QVariantMap{{"LockedHint", locked}},
                    QStringList()});
    }

    // Whether the caller has let go of the inhibitor (its end is closed).
    bool inhibitorReleased()
    {
        int fd = -1;
        QMetaObject::invokeMethod(manager, [this, &fd] { fd = manager->inhibitorReadEnd; },
                                  Qt::BlockingQueuedConnection);
        pollfd check{fd, POLLIN, 0};
        // With a timeout of 0 this is a look, not a wait, so false can also mean "not yet".
        // Nothing is written to the pipe, so the hang-up is the event that counts. Without an
        // inhibitor the answer is false.
        return fd >= 0 && ::poll(&check, 1, 0) == 1 && (check.revents & POLLHUP);
    }

private slots:
    void initTestCase()
    {
        const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        QVERIFY2(!address.isEmpty(), "run through private-bus.sh");
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-login1"));
        QVERIFY(bus.isConnected());
        manager = new FakeManager;
        session = new FakeSession;
        manager->moveToThread(&serviceThread);
        session->moveToThread(&serviceThread);
        serviceThread.start();
        // Registered from the objects' own thread, where their calls are handled.
        bool registered = false;
        QMetaObject::invokeMethod(manager, [this, &registered] {
            QDBusConnection bus = service();
            // The objects go up before the service name, so whoever sees the name can already call
            // them.
            registered = bus.registerObject("/org/freedesktop/login1", manager,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                         && bus.registerObject(sessionPath, session, QDBusConnection::ExportAllProperties)
                         && bus.registerService("org.freedesktop.login1");
        }, Qt::BlockingQueuedConnection);
        QVERIFY(registered);

        SystemNotificationSource* source = SystemNotificationSource::instance();
        // The lock is examined inside the handler because its state later says nothing about this
        // moment. A lock let go too early gives a different word and fails the comparison in the
        // sleep test.
        connect(source, &SystemNotificationSource::sigSystemSuspend, this, [this] {
            // The sleep is held back until this has run.
            events << (inhibitorReleased() ? "suspend after release" : "suspend");
        });
        connect(source, &SystemNotificationSource::sigSystemResume, this, [this] { events << "resume"; });
        connect(source, &SystemNotificationSource::sigSessionLocked, this, [this] { events << "lock"; });
        connect(source, &SystemNotificationSource::sigSessionUnlocked, this, [this] { events << "unlock"; });
        connect(source, &SystemNotificationSource::sigSessionLogoff, this, [this] { events << "logoff"; });
        // The list is borrowed to bring the requests over from the other thread, hence the clear
        // below. One request is expected, a delay for sleep.
        QMetaObject::invokeMethod(manager, [this] { events << manager->inhibitRequests; },
                                  Qt::BlockingQueuedConnection);
        QCOMPARE(events, QStringList({"sleep/delay"}));
        events.clear();
    }

    void cleanupTestCase()
    {
        SystemNotificationSource::release();
        // The fakes are deleted on their own thread, which therefore has to be running still; it
        // is stopped afterwards.
        QMetaObject::invokeMethod(manager, [this] {
            delete session;
            delete manager;
        }, Qt::BlockingQueuedConnection);
        serviceThread.quit();
        serviceThread.wait();
    }

    void sleepAndWakeHoldTheSleepUntilHandled()
    {
        sendSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"suspend"}), 10000);
        // The release follows the handlers, so it is waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(inhibitorReleased(), 10000);

        sendSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"suspend", "resume"}), 10000);
        // A new delay is taken for the next sleep.
        QVERIFY(!inhibitorReleased());
        events.clear();
    }

    // At the end the hint still reads true while the reported state is unlocked, and the next test
    // starts from there.
    void lockedHintAndScreensaverReportEachChangeOnce()
    {
        setLockedHint(true);
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"lock"}), 10000);
        // The screensaver then tells of the same lock (not reported again) and
        // of its end. Both come over one connection, so their order is kept.
        sendSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
        sendSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false});
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"lock", "unlock"}), 10000);
        events.clear();
    }

    void sessionUnlockFromTheHint()
    {
        setLockedHint(false);
        setLockedHint(true);
        setLockedHint(false);
        // The first false repeats the known state; the rest are changes.
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"lock", "unlock"}), 10000);
        events.clear();
    }

    void screensaverStateIsPassedOnAsItCame()
    {
        QSignalSpy screensaver(SystemNotificationSource::instance(),
                               &SystemNotificationSource::sigScreenSaverActiveChanged);
        sendSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
        sendSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false});
        QTRY_COMPARE_WITH_TIMEOUT(screensaver.size(), 2, 10000);
        QCOMPARE(screensaver.at(0).at(0).toBool(), true);
        QCOMPARE(screensaver.at(1).at(0).toBool(), false);
        // The same two messages also drive the lock state, so both kinds of signal are expected
        // from them.
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"lock", "unlock"}), 10000);
        events.clear();
    }

    // False is expected to add nothing and true to give one logoff.
    void shutdownIsALogoff()
    {
        sendSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", {false});
        sendSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", {true});
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList({"logoff"}), 10000);
    }
};

// The .moc include below is needed because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestSysNotifyLogind)
#include "tst_sysnotify_logind.moc"
