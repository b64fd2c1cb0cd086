/*
 * Sends volume and media keys and checks their effect at the receiving end. initTestCase starts a
 * D-Bus daemon and a PulseAudio server with a null sink as child processes, registers a fake
 * player on that bus and switches the direct way on. Volume and mute are read back through
 * VolumeController, track keys through the list of calls the player keeps. Later cases depend on
 * this setup, and cleanupTestCase stops both servers.
 */
#include "mediakeysdirect.h"
#include "simulatedkeyboardevent.h"
#include "volumecontroller.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// A media player as the session bus sees it.
class Player : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
public:
    QStringList calls;
public slots:
    // The slots are exported under their own names, so these names are the D-Bus methods a caller
    // uses.
    void Next() { calls << "Next"; }
    void Previous() { calls << "Previous"; }
    void Stop() { calls << "Stop"; }
    void PlayPause() { calls << "PlayPause"; }
};

} // namespace

// With the direct way on, media keys change the default output's volume and
// drive the media player, without any desktop binding the keys (and here
// without a display at all).
class TestMediaKeysDirect : public QObject
{
    Q_OBJECT

    QProcess bus;
    QProcess sound;
    Player player;
    SimulatedKeyboardEvent keys;

    // True only if the program ends by itself with code 0 within ten seconds; one that can't be
    // started gives false.
    static bool run(const QStringList& argv)
    {
        QProcess p;
        p.start(argv.first(), argv.mid(1));
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static void setVolume(const QString& percent)
    {
        QVERIFY(run({"pactl", "set-sink-volume", "@DEFAULT_SINK@", percent}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        // --nofork keeps the daemon a direct child that can be terminated later, and the address
        // it prints on standard output is read below.
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForStarted(10000));
        QVERIFY(bus.waitForReadyRead(10000));
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Has to be set before the session bus is first used here and before the sound server
        // starts, which inherits it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        sound.setStandardErrorFile(QProcess::nullDevice());
        // -n skips the default startup script, so the null sink is the only output and therefore
        // the default one.
        sound.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm",
                                   "-L", "module-null-sink sink_name=tbnull",
                                   "-L", "module-native-protocol-unix"});
        QVERIFY(sound.waitForStarted(10000));
        // A started process doesn't accept clients at once, so this asks until the server answers.
        QTRY_VERIFY_WITH_TIMEOUT(run({"pactl", "info"}), 10000);

        // The player has a bus connection of its own, as a separate program would.
        QDBusConnection playerBus = QDBusConnection::connectToBus(QString::fromUtf8(address), "player");
        QVERIFY(playerBus.isConnected());
        QVERIFY(playerBus.registerObject("/org/mpris/MediaPlayer2", &player, QDBusConnection::ExportAllSlots));
        QVERIFY(playerBus.registerService("org.mpris.MediaPlayer2.tbtest"));
        MediaKeysDirect::setEnabled(true);
    }

    void volumeKeysStepByTwoAndStopAtFull()
    {
        setVolume("50%");
        VolumeController volume;
        QCOMPARE(volume.getLoudspeakerVolume(), 50);
        keys.sendKey(175, false);
        QCOMPARE(volume.getLoudspeakerVolume(), 52);
        // 52 goes to 50 here and to 48 with the next sendKey; had the key-up acted too, the result
        // would be 46.
        keys.sendKeyDown(174); // a key-down acts, its key-up does not
        keys.sendKeyUp(174);
        keys.sendKey(174, false);
        QCOMPARE(volume.getLoudspeakerVolume(), 48);
        // A step of 2 from 99 stops at 100, and another one stays there.
        setVolume("99%");
        keys.sendKey(175, false);
        keys.sendKey(175, false);
        QCOMPARE(volume.getLoudspeakerVolume(), 100);
    }

    void muteToggles()
    {
        VolumeController volume;
        QVERIFY(!volume.isLoudspeakerMute());
        keys.sendKey(173, false);
        QVERIFY(volume.isLoudspeakerMute());
        keys.sendKey(173, false);
        QVERIFY(!volume.isLoudspeakerMute());
    }

    void trackKeysReachThePlayer()
    {
        player.calls.clear();
        for (int vk : {176, 177, 178, 179})
            keys.sendKey(vk, false);
        // The player lives in this thread, so its slots run while this wait processes events.
        QTRY_COMPARE_WITH_TIMEOUT(player.calls, (QStringList{"Next", "Previous", "Stop", "PlayPause"}), 10000);
    }

    void offMeansKeys()
    {
        // Switched off, a media key is an ordinary (here: unsendable) key.
        player.calls.clear();
        MediaKeysDirect::setEnabled(false);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not available"));
        keys.sendKey(176, false);
        MediaKeysDirect::setEnabled(true);
        keys.sendKey(177, false); // marker
        // Previous arriving alone shows that Next was not sent. An empty list would prove nothing,
        // as a call could still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(player.calls, QStringList{"Previous"}, 10000);
    }

    void cleanupTestCase()
    {
        MediaKeysDirect::setEnabled(false);
        for (QProcess* p : {&sound, &bus}) {
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
        }
    }
};

QTEST_GUILESS_MAIN(TestMediaKeysDirect)
#include "tst_mediakeysdirect.moc"
