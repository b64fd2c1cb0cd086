/*
 * Plays generated tones through QAVAudioOutput into a private sound server and checks the result
 * from two sides: what the output says of its device, format and queue, and what MonitorRecording
 * captures from a sink. The server is started once and shared by the tests, while each test makes
 * its own output. A recording has to be running before the frames it should hold are pushed. The
 * device is opened some time after play(), so device and format are polled with a timeout.
 */
#include "FFmpegMediaPlayer/QtAVPlayer/qavaudiooutput.h"
#include "editors/audiooutputdeviceselectbutton.h"
#include "soundfixtures.h"
#include "soundserver.h"

#include <QtTest>

#include <memory>

// The audio output on a sound server of the test's own: the device it opens,
// what its sinks' monitors record, volume, format changes and the close.
class TestAudioOutput : public QObject
{
    Q_OBJECT

    SoundServer sound;
    QString recordings;

    // A failed QVERIFY here marks the test as failed but returns only from push(), so the calling
    // test still runs on.
    static void push(QAVAudioOutput& output, const QVector<QAVAudioFrame>& frames)
    {
        for (const QAVAudioFrame& frame : frames)
            QVERIFY(output.play(frame));
    }

    int sinkInputs() const
    {
        const QString list = sound.pactl({"list", "short", "sink-inputs"});
        // Splitting an empty string gives one empty entry, so without this check no sink input
        // would count as one.
        return list.isEmpty() ? 0 : list.split('\n').size();
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!SoundServer::installed(&why))
            QSKIP(qPrintable(why));
        QVERIFY2(sound.start(&why), qPrintable(why));
        recordings = qEnvironmentVariable("TB_TEST_TMP");
    }

    void cleanupTestCase() { sound.stop(); }

    void playsOnTheDefaultThenOnTheChosenDevice()
    {
        MonitorRecording speaker;
        QVERIFY(speaker.start("tbspeaker", recordings + "/speaker.raw"));
        QAVAudioOutput output;
        push(output, SoundFixtures::toneFrames(44100, 2, 1.0, 0.5));
        QTRY_COMPARE_WITH_TIMEOUT(output.currentDevice().deviceName(), QStringLiteral("tbspeaker"), 10000);
        const QAudioFormat format = output.currentFormat();
        QCOMPARE(format.sampleRate(), 44100);
        QCOMPARE(format.channelCount(), 2);
        QCOMPARE(format.sampleSize(), 16);
        QCOMPARE(format.sampleType(), QAudioFormat::SignedInt);
        // One output must hold one stream on the server, even after many play() calls.
        QCOMPARE(sinkInputs(), 1);
        QVERIFY(speaker.waitForTone(900));
        // The tone has amplitude 0.5, so a recorded peak from 0.475 to 0.525 passes.
        QVERIFY2(qAbs(speaker.peak() - 0.5) <= 0.025, qPrintable(QString::number(speaker.peak())));

        MonitorRecording phones;
        QVERIFY(phones.start("tbphones", recordings + "/phones.raw"));
        const QAudioDeviceInfo chosen = audioOutputDeviceByName("tbphones");
        QVERIFY(!chosen.isNull());
        // The switch is made on a live output, and the second tone must then reach the other sink
        // without a new QAVAudioOutput.
        output.setOutputDevice(chosen);
        push(output, SoundFixtures::toneFrames(44100, 2, 1.0, 0.5));
        QTRY_COMPARE_WITH_TIMEOUT(output.currentDevice().deviceName(), QStringLiteral("tbphones"), 10000);
        QVERIFY(phones.waitForTone(900));
        QVERIFY2(qAbs(phones.peak() - 0.5) <= 0.025, qPrintable(QString::number(phones.peak())));
    }

    void aNamedDeviceThatIsGoneGivesTheDefault()
    {
        const QAudioDeviceInfo phones = audioOutputDeviceByName("tbphones");
        QVERIFY(!phones.isNull());
        QString module;
        for (const QString& line : sound.pactl({"list", "short", "modules"}).split('\n')) {
            // The first tab-separated field of a module line is its index, which unload-module
            // takes below.
            if (line.contains("sink_name=tbphones"))
                module = line.section('\t', 0, 0);
        }
        QVERIFY(!module.isEmpty());
        QVERIFY(SoundServer::ok(sound.pactl({"unload-module", module})));
        // Qt's device list may lag behind the server. Until the name is gone from it, the old
        // device could still be found and the fallback would not be tested.
        QTRY_VERIFY_WITH_TIMEOUT(audioOutputDeviceByName("tbphones").isNull(), 10000);

        QAVAudioOutput output;
        output.setOutputDevice(phones);
        push(output, SoundFixtures::toneFrames(44100, 2, 0.2, 0.5));
        QTRY_COMPARE_WITH_TIMEOUT(output.currentDevice().deviceName(), QStringLiteral("tbspeaker"), 10000);
        QVERIFY(SoundServer::ok(sound.pactl({"load-module", "module-null-sink", "sink_name=tbphones"})));
    }

    void anotherRateReplacesTheOutputOnceTheQueueIsFull()
    {
        QAVAudioOutput output;
        push(output, SoundFixtures::toneFrames(44100, 2, 0.5, 0.5));
        QTRY_COMPARE_WITH_TIMEOUT(output.currentFormat().sampleRate(), 44100, 10000);
        // More than 96000 bytes at 48000 Hz.
        push(output, SoundFixtures::toneFrames(48000, 2, 1.0, 0.5));
        // One second of stereo 16-bit sound at 48000 Hz is 192000 bytes, twice the amount named
        // above, so the new frames alone pass that mark.
        QTRY_COMPARE_WITH_TIMEOUT(output.currentFormat().sampleRate(), 48000, 10000);
        QCOMPARE(output.currentDevice().deviceName(), QStringLiteral("tbspeaker"));
    }

    void halfTheVolumeHalvesThePeak()
    {
        QAVAudioOutput output;
        MonitorRecording full;
        QVERIFY(full.start("tbspeaker", recordings + "/full.raw"));
        const QVector<QAVAudioFrame> first = SoundFixtures::toneFrames(44100, 2, 0.5, 0.8);
        push(output, first);
        QVERIFY(full.waitForTone(400));
        const double fullPeak = full.peak();
        full.stop();
        // A weak or missing first tone would make the ratio below meaningless, so the full peak
        // must come near its 0.8.
        QVERIFY(fullPeak > 0.7);
        // The first tone's end must have left the server before the second
        // recording starts, or that recording holds it at full volume.
        QTRY_COMPARE_WITH_TIMEOUT(output.handedOnFrames(), first.size(), 10000);
        QTest::qWait(output.drainTime());

        MonitorRecording half;
        QVERIFY(half.start("tbspeaker", recordings + "/half.raw"));
        // The volume is set before the second tone is pushed, so the whole recording is made at
        // half volume.
        output.setVolume(0.5);
        push(output, SoundFixtures::toneFrames(44100, 2, 0.5, 0.8));
        QVERIFY(half.waitForTone(400));
        // Dividing by the measured peak instead of 0.8 cancels any constant gain on the way: 0.4 /
        // 0.8 gives 0.5, and 0.45 to 0.55 passes.
        const double ratio = half.peak() / fullPeak;
        QVERIFY2(qAbs(ratio - 0.5) <= 0.05, qPrintable(QString::number(ratio)));
    }

    void aToneClosedAfterTheDrainTimeIsRecordedWhole()
    {
        MonitorRecording speaker;
        QVERIFY(speaker.start("tbspeaker", recordings + "/drain.raw"));
        auto output = std::make_unique<QAVAudioOutput>();
        const QVector<QAVAudioFrame> frames = SoundFixtures::toneFrames(44100, 2, 1.0, 0.5);
        push(*output, frames);
        QTRY_COMPARE_WITH_TIMEOUT(output->handedOnFrames(), frames.size(), 10000);
        const int drain = output->drainTime();
        QVERIFY(drain > 0);
        // The close itself waits what the output and the server still hold.
        QTest::qWait(drain);
        // Destroying the output is the close under test, which is why it is held by a pointer and
        // not as a plain local.
        output.reset();
        // The tone lasts 1000 ms, so at most 15 ms may be missing from the recording.
        QVERIFY2(speaker.waitForTone(985), qPrintable(QString::number(speaker.toneMs())));
    }
};

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
