/*
 * Drives volume control, audio capture and screen capture with no real device behind them.
 * PULSE_SERVER points at a socket that doesn't exist, and environment variables switch single
 * tests to fakes. The fake volume backend keeps its state in a JSON file, which the tests write
 * beforehand and read back afterwards. Capture results come as signals, so a spy is in place
 * before a capture starts and the event loop has to run before the result is checked.
 */
#include "audiocapturer.h"
#include "screencapturer.h"
#include "testfiles.h"
#include "volumecontroller.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

// Volume and capture without a sound server, and through the test seams.
class TestAudio : public QObject
{
    Q_OBJECT

    QString fakeFile;

    // Both helpers work on fakeFile, which is empty until initTestCase() has set it.
    void writeFake(const QJsonObject& values) { TestFiles::writeJson(fakeFile, values); }
    QJsonObject readFake() { return TestFiles::readJson(fakeFile); }

private slots:
    // QtTest calls this once before the other tests, so the server address is in place before the
    // first volume or capture object exists. If it fails, the tests are not run.
    void initTestCase()
    {
        // Make sure no sound server of the machine answers.
        const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
        // With an empty folder name the paths below would point into the root directory.
        QVERIFY(!tmp.isEmpty());
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + tmp + "/no-sound-server"));
        fakeFile = tmp + "/volumes.json";
    }

    // Runs after each test and each data row, also after a failed one, so a fake chosen by one
    // test can't reach the next.
    void cleanup()
    {
        qunsetenv("TB_VOLUME_BACKEND");
        qunsetenv("TB_AUDIOCAPTURE");
        qunsetenv("TB_SCREENCAPTURE");
    }

    void volumesWithoutSoundServerAreUnavailable()
    {
        VolumeController volume;
        // Zero is a valid volume, so a negative number means that there is none to read. Mute
        // reads as false in that case.
        QVERIFY(volume.getLoudspeakerVolume() < 0);
        QVERIFY(volume.getMicrophoneVolume() < 0);
        QVERIFY(!volume.isLoudspeakerMute());
        QVERIFY(!volume.isMicrophoneMute());
        // Without a server the changing calls have to return quietly and must not make up a
        // volume.
        volume.increaseMicrophoneVolume(2);
        volume.decreaseMicrophoneVolume(2);
        volume.toggleMicrophoneMute();
        QVERIFY(volume.getMicrophoneVolume() < 0);
    }

    void handlesFromManyThreadsAtOnce()
    {
        // Knob detents come from the action runner's threads, one handle each.
        QList<QFuture<int>> futures;
        // Eight tasks with 50 handles each make and destroy 400 handles, overlapping as far as the
        // thread pool allows.
        for (int i = 0; i < 8; ++i) {
            futures.append(QtConcurrent::run([] {
                int unavailable = 0;
                for (int j = 0; j < 50; ++j) {
                    VolumeController volume;
                    volume.increaseMicrophoneVolume(2);
                    // The readings are counted and returned because the QtTest check macros leave
                    // with a plain return, which doesn't fit a lambda that returns int.
                    unavailable += volume.getMicrophoneVolume() < 0 ? 1 : 0;
                }
                return unavailable;
            }));
        }
        // result() waits for its task, so all of them are done when the test ends. Fewer than 50
        // would mean that some handle reported a volume.
        for (QFuture<int>& future : futures)
            QCOMPARE(future.result(), 50);
    }

    void fakeBackend_data()
    {
        QTest::addColumn<int>("micBefore");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("micAfter");
        QTest::addRow("up") << 40 << "increase 2" << 42;
        // 99 + 2 would be 101 and is held at 100. In the last row 1 - 2 is held at 0; the step is
        // unsigned, so a plain unsigned subtraction would wrap to a huge number.
        QTest::addRow("up clamps at 100") << 99 << "increase 2" << 100;
        QTest::addRow("down") << 40 << "decrease 2" << 38;
        QTest::addRow("down clamps at 0") << 1 << "decrease 2" << 0;
    }

    void fakeBackend()
    {
        QFETCH(int, micBefore);
        QFETCH(QString, operation);
        QFETCH(int, micAfter);
        writeFake({{"speakerVolume", 70}, {"speakerMute", true}, {"micVolume", micBefore},
                   {"micMute", false}, {"available", true}});
        qputenv("TB_VOLUME_BACKEND", QFile::encodeName("fake:" + fakeFile));

        VolumeController volume;
        QCOMPARE(volume.getLoudspeakerVolume(), 70);
        QVERIFY(volume.isLoudspeakerMute());
        QCOMPARE(volume.getMicrophoneVolume(), micBefore);
        // Takes the part after the first space: "increase 2" gives 2, while the leading word picks
        // the call.
        const uint step = operation.section(' ', 1).toUInt();
        if (operation.startsWith("increase"))
            volume.increaseMicrophoneVolume(step);
        else
            volume.decreaseMicrophoneVolume(step);
        // A fresh handle has to see the new value too, which shows that it lives in the file and
        // not in the first object.
        QCOMPARE(VolumeController().getMicrophoneVolume(), micAfter);
        QCOMPARE(readFake().value("micVolume").toInt(), micAfter);
        // Changing the microphone must leave the loudspeaker at 70.
        QCOMPARE(readFake().value("speakerVolume").toInt(), 70);
    }

    void fakeBackendTogglesMuteAndReportsUnavailable()
    {
        writeFake({{"speakerVolume", 10}, {"speakerMute", false}, {"micVolume", 30},
                   {"micMute", false}, {"available", true}});
        qputenv("TB_VOLUME_BACKEND", QFile::encodeName("fake:" + fakeFile));
        VolumeController volume;
        volume.toggleMicrophoneMute();
        QVERIFY(volume.isMicrophoneMute());
        QCOMPARE(readFake().value("micMute").toBool(), true);
        volume.toggleMicrophoneMute();
        QVERIFY(!volume.isMicrophoneMute());

        // The handle made above stays in use, so it has to notice that the file changed under it.
        // The file says the microphone is muted, but unavailable wins and mute reads as false.
        writeFake({{"speakerVolume", 10}, {"micVolume", 30}, {"micMute", true}, {"available", false}});
        QVERIFY(volume.getLoudspeakerVolume() < 0);
        QVERIFY(volume.getMicrophoneVolume() < 0);
        QVERIFY(!volume.isMicrophoneMute());
        volume.increaseMicrophoneVolume(2);
        // An unavailable backend ignores the step: the file keeps 30 and doesn't go to 32.
        QCOMPARE(readFake().value("micVolume").toInt(), 30);
    }

    void captureStartFailureAnswersOnceLater_data()
    {
        QTest::addColumn<QString>("seam");
        // This row leaves TB_AUDIOCAPTURE unset, so the ordinary path runs into the missing
        // server. The other row asks for the failure by name.
        QTest::addRow("no sound server") << QString();
        QTest::addRow("seam none") << QStringLiteral("none");
    }

    void captureStartFailureAnswersOnceLater()
    {
        QFETCH(QString, seam);
        if (!seam.isEmpty())
            qputenv("TB_AUDIOCAPTURE", seam.toUtf8());
        AudioCapturer capturer;
        QSignalSpy levels(&capturer, &AudioCapturer::sigCaptureComplete);
        capturer.startCaptureAudioOutput(AudioCapturer::defaultAudioOutput(), nullptr, nullptr);
        QVERIFY(!capturer.isCapturing());
        QCOMPARE(levels.count(), 0); // never from inside the call
        QVERIFY(levels.wait(10000));
        // A failed start is reported as two zero levels, the same signal as a measurement, so a
        // waiting receiver gets its answer.
        QCOMPARE(levels.first().at(0).toDouble(), 0.0);
        QCOMPARE(levels.first().at(1).toDouble(), 0.0);
        // Exactly one answer: a second failing start is the marker.
        capturer.startCaptureAudioOutput(AudioOutputDevice{}, nullptr, nullptr);
        QVERIFY(levels.wait(10000));
        // One answer for each start makes two; a second answer to the first start would make it
        // three.
        QCOMPARE(levels.count(), 2);
    }

    void fakeCaptureRepeatsUntilStopped()
    {
        // The two levels differ, so swapped channels would show. Both are exact in binary, which
        // lets the compares below use them directly.
        qputenv("TB_AUDIOCAPTURE", "fake:0.5,0.25");
        AudioCapturer capturer;
        QSignalSpy levels(&capturer, &AudioCapturer::sigCaptureComplete);
        capturer.startCaptureAudioOutput(AudioCapturer::defaultAudioOutput(), nullptr, nullptr);
        QVERIFY(capturer.isCapturing());
        // The number of repeats depends on timing, so the test asks for at least three and then
        // looks at the last.
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 3, 10000);
        QCOMPARE(levels.last().at(0).toDouble(), 0.5);
        QCOMPARE(levels.last().at(1).toDouble(), 0.25);
        capturer.stopCaptureAudioOutput();
        QVERIFY(!capturer.isCapturing());
    }

    void screenCaptureWithoutDisplayGivesEmptyBytesLater()
    {
        ScreenCapturer capturer;
        QSignalSpy done(&capturer, &ScreenCapturer::sigCaptureComplete);
        capturer.captureScreen();
        // The answer may not come from inside the call. It follows from the event loop, and empty
        // bytes stand for the failure.
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait(10000));
        QVERIFY(done.first().at(0).toByteArray().isEmpty());
    }

    void screenCaptureSeamGivesPngDataUrl()
    {
        const QString png = qEnvironmentVariable("TB_TEST_TMP") + "/screen.png";
        // Width and height differ so that exchanged sides would show in the size check below.
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(png));
        qputenv("TB_SCREENCAPTURE", QFile::encodeName("file:" + png));

        ScreenCapturer capturer;
        QSignalSpy done(&capturer, &ScreenCapturer::sigCaptureComplete);
        capturer.captureScreen();
        QVERIFY(done.wait(10000));
        const QByteArray url = done.first().at(0).toByteArray();
        const QByteArray prefix = "data:image/png;base64,";
        QVERIFY(url.startsWith(prefix));
        // Catches a string terminator that was counted as part of the data.
        QVERIFY(!url.contains('\0'));
        // Cuts off the 22 characters of the prefix; what remains is the base64 text of the
        // picture.
        const QImage decoded = QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size())), "PNG");
        QCOMPARE(decoded.size(), QSize(32, 16));
        // PNG keeps colours exactly, so the red can be compared without a tolerance.
        QCOMPARE(decoded.pixelColor(5, 5), QColor(Qt::red));
    }
};

QTEST_MAIN(TestAudio)
#include "tst_audio.moc"
