/*
 * Drives VolumeController and AudioCapturer against a sound server started once for the whole run,
 * with pactl as the second view from outside: it sets the starting levels and confirms the
 * changes. Without the server installed the tests are skipped. They share the devices tbspeaker
 * and tbmic, so those that depend on a level set it first instead of relying on what an earlier
 * test left.
 */
#include "audiocapturer.h"
#include "soundserver.h"
#include "volumecontroller.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtConcurrent>
#include <QtTest>

// The real back end against a sound server of the test's own: a null sink
// (the loudspeaker) and a null source (the microphone).
class TestPulse : public QObject
{
    Q_OBJECT

    SoundServer sound;

    // Errors come back as text that begins with "failed", so callers test for that prefix.
    QString pactl(const QStringList& arguments) { return sound.pactl(arguments); }

private slots:
    void initTestCase()
    {
        QString why;
        if (!SoundServer::installed(&why))
            QSKIP(qPrintable(why + ": the real sound back end cannot be checked here"));
        // A missing installation only skips the tests, but an installed server that does not start
        // is a failure.
        QVERIFY2(sound.start(&why), qPrintable(why));
    }

    void cleanupTestCase() { sound.stop(); }

    void readsAndChangesTheDefaultDevices()
    {
        // The two devices get different levels and opposite mute states, so reading the wrong one
        // would show.
        QVERIFY(!pactl({"set-sink-volume", "tbspeaker", "40%"}).startsWith("failed"));
        QVERIFY(!pactl({"set-sink-mute", "tbspeaker", "1"}).startsWith("failed"));
        QVERIFY(!pactl({"set-source-volume", "tbmic", "50%"}).startsWith("failed"));
        QVERIFY(!pactl({"set-source-mute", "tbmic", "0"}).startsWith("failed"));

        VolumeController volume;
        // The first call may fall into the pause after a failed early connect.
        QTRY_COMPARE_WITH_TIMEOUT(volume.getLoudspeakerVolume(), 40, 10000);
        QVERIFY(volume.isLoudspeakerMute());
        QCOMPARE(volume.getMicrophoneVolume(), 50);
        QVERIFY(!volume.isMicrophoneMute());

        // 50 + 2 gives 52. A fresh controller reads it back, so the value must come from the
        // server and not from the object that set it.
        volume.increaseMicrophoneVolume(2);
        QCOMPARE(VolumeController().getMicrophoneVolume(), 52);
        QVERIFY(pactl({"get-source-volume", "tbmic"}).contains("52%"));
        // Steps stop at the ends of the range: 52 + 60 would be 112 and becomes 100, and 100 - 150
        // would be -50 and becomes 0.
        volume.increaseMicrophoneVolume(60);
        QCOMPARE(volume.getMicrophoneVolume(), 100);
        volume.decreaseMicrophoneVolume(150);
        QCOMPARE(volume.getMicrophoneVolume(), 0);

        // Starts from the unmuted state set above, so the first toggle mutes and the second
        // restores it.
        volume.toggleMicrophoneMute();
        QVERIFY(volume.isMicrophoneMute());
        QVERIFY(pactl({"get-source-mute", "tbmic"}).contains("yes"));
        volume.toggleMicrophoneMute();
        QVERIFY(!volume.isMicrophoneMute());
    }

    // Four tasks of five steps of 2 add 40 to the starting 10, giving 50. A step overwritten by
    // another would leave 48 or less, and the sum stays well below 100, so the upper limit cannot
    // hide a loss.
    void concurrentStepsAreNotLost()
    {
        QVERIFY(!pactl({"set-source-volume", "tbmic", "10%"}).startsWith("failed"));
        QList<QFuture<void>> futures;
        for (int i = 0; i < 4; ++i)
            futures.append(QtConcurrent::run([] {
                // A new controller for each step means that the steps must not get lost between
                // separate objects either.
                for (int j = 0; j < 5; ++j)
                    VolumeController().increaseMicrophoneVolume(2);
            }));
        for (QFuture<void>& future : futures)
            future.waitForFinished();
        QCOMPARE(VolumeController().getMicrophoneVolume(), 50);
    }

    void capturesTheOutputLevels()
    {
        const AudioOutputDevice output = AudioCapturer::defaultAudioOutput();
        QCOMPARE(output.name, QStringLiteral("tbspeaker"));
        AudioCapturer capturer;
        QSignalSpy levels(&capturer, &AudioCapturer::sigCaptureComplete);
        capturer.startCaptureAudioOutput(output, nullptr, nullptr);
        QVERIFY(capturer.isCapturing());
        // Two reports show that the capture goes on after the first. The sink may be silent, so
        // 0.0 is a valid level.
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 2, 10000);
        for (const QList<QVariant>& level : qAsConst(levels)) {
            QVERIFY(level.at(0).toDouble() >= 0.0 && level.at(0).toDouble() <= 1.0);
            QVERIFY(level.at(1).toDouble() >= 0.0 && level.at(1).toDouble() <= 1.0);
        }
        capturer.stopCaptureAudioOutput();
        QVERIFY(!capturer.isCapturing());
    }
};

QTEST_MAIN(TestPulse)
#include "tst_pulse.moc"
