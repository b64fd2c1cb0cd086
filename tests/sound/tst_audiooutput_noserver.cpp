/*
 * Checks what QAVAudioOutput does when no device can be opened, and tests its queue device
 * QAVAudioOutputDevice alone. With nothing reading the queue, byte counts stay put after play()
 * and can be compared exactly. initTestCase() has to point PULSE_SERVER at a socket path without a
 * server before any output is made. LoggedLines collects the warnings that the tests count.
 */
#include "FFmpegMediaPlayer/QtAVPlayer/qavaudiooutput.h"
#include "loggedlines.h"
#include "soundfixtures.h"

#include <QtTest>

// The audio output without any sound server, and its queue device.
class TestAudioOutputNoServer : public QObject
{
    Q_OBJECT

    // Runs work on the output's audio thread and waits for it: everything
    // posted there before has run then.
    template <typename Work>
    static void onAudioThread(QAVAudioOutput& output, Work work)
    {
        // The helper has no parent, as moveToThread() refuses an object that has one. It deletes
        // itself on the audio thread. The blocking call lets work refer to the caller's locals,
        // but would deadlock if made from the audio thread itself.
        auto* helper = new QObject;
        helper->moveToThread(output.audioThread());
        QMetaObject::invokeMethod(helper, [helper, work] {
            work();
            helper->deleteLater();
        }, Qt::BlockingQueuedConnection);
    }

private slots:
    void initTestCase()
    {
        // Before Qt Multimedia is touched: no sound server of the machine answers.
        const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
        QVERIFY(!tmp.isEmpty());
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + tmp + "/no-sound-server"));
    }

    void framesQueueWithinTheBoundWithOneWarning()
    {
        LoggedLines logged;
        QAVAudioOutput output;
        // Sixty seconds are 10584000 bytes, far more than the queue may hold, and play() must
        // still accept each frame while others are dropped.
        const QVector<QAVAudioFrame> frames = SoundFixtures::toneFrames(44100, 2, 60.0, 0.5);
        for (const QAVAudioFrame& frame : frames)
            QVERIFY(output.play(frame));
        QVERIFY(output.currentDevice().isNull());
        QCOMPARE(output.drainTime(), 0);
        // The bound is four seconds of stereo 16-bit sound, 705600 bytes. The next check wants
        // more than three seconds, 529200 bytes, so that dropping does not empty the queue.
        QVERIFY2(output.queuedBytes() <= 4 * 44100 * 4, qPrintable(QString::number(output.queuedBytes())));
        QVERIFY(output.queuedBytes() > 3 * 44100 * 4);
        QCOMPARE(logged.all().filter("dropped").size(), 1);
        // The posted resets have all run: still no output.
        onAudioThread(output, [] {});
        QVERIFY(output.currentDevice().isNull());
        QVERIFY(output.currentFormat().sampleRate() <= 0);
        output.clear();
        QCOMPARE(output.queuedBytes(), 0);
    }

    void unsupportedFramesAreRefused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("8-bit") << int(QAVAudioFormat::UInt8) << 2 << true;
        QTest::addRow("32-bit") << int(QAVAudioFormat::Int32) << 1 << true;
        QTest::addRow("float") << int(QAVAudioFormat::Float) << 2 << true;
        QTest::addRow("unknown") << int(QAVAudioFormat::Unknown) << 2 << false;
        // The sample format is a good one here, so only the channel count can cause the refusal.
        QTest::addRow("no channels") << int(QAVAudioFormat::Int16) << 0 << false;
    }

    void unsupportedFramesAreRefused()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(bool, accepted);
        QAVAudioOutput output;
        const QAVAudioFrame frame(QAVAudioFormat(QAVAudioFormat::SampleFormat(format), 44100, channels),
                                  QByteArray(4096, '\1'));
        QCOMPARE(output.play(frame), accepted);
        // A refused frame must leave nothing in the queue, and an accepted one must be held
        // although no device is open.
        QCOMPARE(output.queuedBytes() > 0, accepted);
    }

    void playOnTheAudioThreadIsLoggedAndQueued()
    {
        LoggedLines logged;
        QAVAudioOutput output;
        const QVector<QAVAudioFrame> frames = SoundFixtures::toneFrames(44100, 2, 0.1, 0.5);
        QVERIFY(output.play(frames.at(0)));
        const qint64 before = output.queuedBytes();
        bool played = false;
        onAudioThread(output, [&] { played = output.play(frames.at(1)); });
        QVERIFY(played);
        QCOMPARE(logged.all().filter("QAVAudioOutput::play() must not be called on the audio thread").size(), 1);
        // The second frame is full, 1024 samples of 2 channels and 2 bytes, so the queue must grow
        // by exactly 4096 bytes.
        QCOMPARE(output.queuedBytes(), before + frames.at(1).data().size());
    }

    void aStoppedDeviceReadsSilenceAtOnce_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addRow("empty queue") << false;
        QTest::addRow("frames queued") << true;
    }

    void aStoppedDeviceReadsSilenceAtOnce()
    {
        QFETCH(bool, queued);
        QAVAudioOutputDevice device;
        QVERIFY(device.isOpen());
        // The expected warning has to be announced before the write that causes it, and the test
        // fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QAVAudioOutputDevice): ReadOnly device");
        QVERIFY(device.write("xx", 2) <= 0);
        QCOMPARE(device.size(), 0);
        QVERIFY(!device.atEnd());
        const QAVAudioFrame frame(QAVAudioFormat(QAVAudioFormat::Int16, 44100, 2), QByteArray(400, '\7'));
        if (queued) {
            device.queueFrame(frame);
            // This reads 100 of the frame's 400 bytes, so the stop below falls in the middle of a
            // frame.
            QCOMPARE(device.read(100), QByteArray(100, '\7'));
        }
        device.stop();
        // A stopped device fills the whole request with zeros and leaves the queue alone: the 300
        // unread bytes come out after resume().
        QCOMPARE(device.read(1000), QByteArray(1000, '\0'));
        // A frame counts whole until it is read to its end.
        QCOMPARE(device.queuedBytes(), queued ? 400 : 0);
        device.resume();
        // With an empty queue a resumed device would wait for a frame, and this thread would hang,
        // so only the other row reads on.
        if (queued)
            QCOMPARE(device.read(300), QByteArray(300, '\7'));
        // The reads of 100 and 300 bytes finish the 400-byte frame, which only now counts as
        // handed on.
        QCOMPARE(device.handedOnFrames(), queued ? 1 : 0);
    }

    void aReadWaitsForTheNextFrame()
    {
        QAVAudioOutputDevice device;
        QByteArray got;
        // The read may begin before or after the frame is queued, and both orders must give the
        // same bytes.
        QThread* reader = QThread::create([&] { got = device.read(64); });
        reader->start();
        device.queueFrame(QAVAudioFrame(QAVAudioFormat(QAVAudioFormat::Int16, 44100, 2), QByteArray(64, '\5')));
        // Joining the reader first makes it safe to compare the bytes it wrote.
        QVERIFY(reader->wait(10000));
        delete reader;
        QCOMPARE(got, QByteArray(64, '\5'));
    }
};

QTEST_GUILESS_MAIN(TestAudioOutputNoServer)
#include "tst_audiooutput_noserver.moc"
