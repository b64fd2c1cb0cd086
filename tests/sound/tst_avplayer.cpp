/*
 * Runs QAVPlayer on files made by ffmpeg and compares what it reports with ffprobe, with ffmpeg's
 * own decoding or with a fixed list of states. The tests share one pattern: attach a PlayerRecord,
 * set the source, play, poll until the record shows the awaited point, then lock its mutex and
 * check what was gathered. The record must be attached before play(), or early signals would be
 * missed. No sound device is involved, so only the decoding side is tested.
 */
#include "playerrecord.h"
#include "qavplayer.h"
#include "soundfixtures.h"

#include <QtTest>

// The media kit: decoding of common files, bad input, stopping, pictures.
class TestAvPlayer : public QObject
{
    Q_OBJECT

    QString wav;

private slots:
    void initTestCase()
    {
        // Most fixtures of decodes() are converted from this file, so a failure here ends the run
        // at once.
        wav = SoundFixtures::make("tone.wav", SoundFixtures::tone() + QStringList{"-ac", "2", "-c:a", "pcm_s16le"});
        QVERIFY2(!wav.isEmpty(), "ffmpeg makes the fixtures");
    }

    void decodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tolerance");
        const QStringList stereo{"-ac", "2"};
        // The tolerance is in samples per channel. PCM and FLAC must match ffprobe exactly, while
        // lossy formats may differ: 2304 samples are about 52 ms at 44100 Hz.
        QTest::addRow("wav") << "tone.wav" << QStringList{} << int(QAVAudioFormat::Int16) << 0;
        QTest::addRow("mp3") << "tone.mp3" << QStringList{"-c:a", "libmp3lame"} << int(QAVAudioFormat::Float) << 2304;
        QTest::addRow("ogg") << "tone.ogg" << QStringList{"-c:a", "libvorbis"} << int(QAVAudioFormat::Float) << 2048;
        QTest::addRow("flac") << "tone.flac" << QStringList{"-c:a", "flac"} << int(QAVAudioFormat::Int16) << 0;
        QTest::addRow("mono 48000 wav") << "mono48.wav" << QStringList{"-ar", "48000", "-ac", "1"}
                                        << int(QAVAudioFormat::Int16) << 0;
        // These arguments follow the sound input, so the test picture becomes the second input and
        // the file gets one stream of each kind.
        QTest::addRow("mp4 with sound") << "sound.mp4"
                                        << QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                                       "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}
                                        << int(QAVAudioFormat::Float) << 2048;
    }

    void decodes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(int, format);
        QFETCH(int, tolerance);
        // The wav row uses the shared file itself, as converting it would name the same file as
        // input and output.
        const QString path = name == "tone.wav" ? wav : SoundFixtures::make(name, QStringList{"-i", wav} + arguments);
        QVERIFY(!path.isEmpty());
        const qint64 expected = SoundFixtures::probedSamples(path);
        QVERIFY(expected > 0);

        QAVPlayer player;
        PlayerRecord record(player);
        player.setSource(path);
        QCOMPARE(player.source(), path);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(record.stopped(), 10000);
        // Declared after the player and its record, the lock is released before either of them is
        // destroyed.
        QMutexLocker lock(&record.mutex);
        QVERIFY2(qAbs(record.frames - expected) <= tolerance,
                 qPrintable(QStringLiteral("%1 frames, ffprobe %2").arg(record.frames).arg(expected)));
        QCOMPARE(record.formats, QVector<QAVAudioFormat::SampleFormat>{QAVAudioFormat::SampleFormat(format)});
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The order counts too: loaded first, then the end.
        QCOMPARE(record.statuses, (QVector<QAVPlayer::MediaStatus>{QAVPlayer::LoadedMedia, QAVPlayer::EndOfMedia}));
        QCOMPARE(record.states, (QVector<QAVPlayer::State>{QAVPlayer::PlayingState, QAVPlayer::StoppedState}));
        QVERIFY(record.errors.isEmpty());
        QCOMPARE(player.state(), QAVPlayer::StoppedState);
        QCOMPARE(player.mediaStatus(), QAVPlayer::EndOfMedia);
    }

    void badInputIsOneClearError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("zero bytes") << "empty";
        QTest::addRow("text named mp3") << "text";
        QTest::addRow("png named wav") << "png";
        QTest::addRow("missing path") << "missing";
        QTest::addRow("neither audio nor video") << "subtitles";
    }

    // Builds one bad file for each kind, then expects the same from all: a single error that names
    // the path, InvalidMedia as the only status, no frames, and a player that still comes to a
    // stop.
    void badInputIsOneClearError()
    {
        QFETCH(QString, kind);
        const QString dir = SoundFixtures::folder();
        QString path;
        if (kind == "empty") {
            path = dir + "/empty.wav";
            QFile file(path);
            // Opening for writing creates the file, and nothing is written, so it stays at zero
            // bytes.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "text") {
            path = dir + "/notes.mp3";
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 200 lines of 40 bytes give 8000 bytes, so the player has real content to reject and
            // not just a short file.
            for (int i = 0; i < 200; ++i)
                file.write("These are plain notes, no sound at all.\n");
        } else if (kind == "png") {
            const QString png = SoundFixtures::make("picture.png", {"-f", "lavfi", "-i", "color=c=red:size=16x16",
                                                                    "-frames:v", "1"});
            QVERIFY(!png.isEmpty());
            path = dir + "/picture.wav";
            // QFile::copy() does not overwrite, so a copy left by an earlier run would make it
            // fail.
            QFile::remove(path);
            QVERIFY(QFile::copy(png, path));
        } else if (kind == "missing") {
            path = dir + "/no-such-sound.wav";
        } else {
            const QString srt = dir + "/words.srt";
            QFile file(srt);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
            // Closing flushes the text to disk before ffmpeg reads it.
            file.close();
            // The file is a valid container, but its one stream holds subtitles, so opening it can
            // succeed while there is nothing to play.
            path = SoundFixtures::make("words.mkv", {"-i", srt});
            QVERIFY(!path.isEmpty());
        }

        QAVPlayer player;
        PlayerRecord record(player);
        player.setSource(path);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(record.stopped(), 10000);
        QMutexLocker lock(&record.mutex);
        QCOMPARE(record.errors.size(), 1);
        QVERIFY2(record.errors.first().contains(path), qPrintable(record.errors.first()));
        // LoadedMedia must not come before the error, nor EndOfMedia after it.
        QCOMPARE(record.statuses, QVector<QAVPlayer::MediaStatus>{QAVPlayer::InvalidMedia});
        QCOMPARE(record.frames, 0);
        QCOMPARE(player.mediaStatus(), QAVPlayer::InvalidMedia);
    }

    void fileCutInTheMiddleEndsAtTheCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addRow("wav") << "long.wav" << QStringList{"-ac", "2", "-c:a", "pcm_s16le"};
        QTest::addRow("mp3") << "long.mp3" << QStringList{"-ac", "2", "-c:a", "libmp3lame"};
    }

    void fileCutInTheMiddleEndsAtTheCut()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        const QString whole = SoundFixtures::make(name, SoundFixtures::tone(44100, 2) + arguments);
        QVERIFY(!whole.isEmpty());
        // The cut is made on a copy, since make() would give a shortened original to every later
        // caller of that name.
        const QString cut = SoundFixtures::folder() + "/cut-" + name;
        QFile::remove(cut);
        QVERIFY(QFile::copy(whole, cut));
        QFile file(cut);
        // For the wav, two seconds of stereo 16-bit sound are 352800 bytes and a small header, so
        // about one second remains.
        QVERIFY(file.resize(QFileInfo(whole).size() / 2));

        QAVPlayer player;
        PlayerRecord record(player);
        player.setSource(cut);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(record.stopped(), 10000);
        QMutexLocker lock(&record.mutex);
        QVERIFY(record.frames > 0);
        // The whole file has 88200 samples, so fewer show that the cut was reached. No exact count
        // is asked, as a compressed file need not break at a frame's edge.
        QVERIFY2(record.frames < 2 * 44100, qPrintable(QString::number(record.frames)));
        QCOMPARE(record.statuses.last(), QAVPlayer::EndOfMedia);
        // A file that ends early counts as a normal end and not as an error.
        QVERIFY(record.errors.isEmpty());
    }

    void stopEndsTheThreadAndReportsOnce()
    {
        const QString path = SoundFixtures::make("ten.wav", SoundFixtures::tone(44100, 10) + QStringList{"-ac", "2"});
        QVERIFY(!path.isEmpty());
        // Counted before the player exists, so that any thread it starts shows up as an increase.
        const int threadsBefore = threadCount();
        QAVPlayer player;
        PlayerRecord record(player);
        player.setSource(path);
        player.play();
        QCOMPARE(player.state(), QAVPlayer::PlayingState);
        // The macro evaluates this expression again and again. The lambda takes the lock for one
        // look and frees it, so the record can grow between looks.
        QTRY_VERIFY_WITH_TIMEOUT([&] { QMutexLocker lock(&record.mutex); return record.frames > 0; }(), 10000);
        // The mutex is free here, as the last reports must still be recorded while the player
        // stops.
        player.stop();
        QCOMPARE(player.state(), QAVPlayer::StoppedState);
        QMutexLocker lock(&record.mutex);
        // Its signals have all come: the thread's work has ended.
        QCOMPARE(record.states, (QVector<QAVPlayer::State>{QAVPlayer::PlayingState, QAVPlayer::StoppedState}));
        QVERIFY(!record.statuses.contains(QAVPlayer::EndOfMedia));
        // The file holds 441000 samples, so a smaller count proves that decoding was broken off
        // and did not run out.
        QVERIFY(record.frames < 10 * 44100);
        // The wait below can last ten seconds and does not read the record.
        lock.unlock();
        // The system task of a joined thread may linger for a moment.
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore, 10000);
    }

    void pauseHoldsAndPlayResumes()
    {
        const QString path = SoundFixtures::make("ten.wav", SoundFixtures::tone(44100, 10) + QStringList{"-ac", "2"});
        QVERIFY(!path.isEmpty());
        QAVPlayer player;
        PlayerRecord record(player);
        player.setSource(path);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT([&] { QMutexLocker lock(&record.mutex); return record.frames > 0; }(), 10000);
        player.pause();
        // The paused state is polled, since it need not be reached by the time pause() returns.
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), QAVPlayer::PausedState, 10000);
        qint64 held;
        {
            QMutexLocker lock(&record.mutex);
            // The count is taken once the player is paused, and passing it later shows that play()
            // made decoding go on.
            held = record.frames;
        }
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT([&] { QMutexLocker lock(&record.mutex); return record.frames > held; }(), 10000);
        QCOMPARE(player.state(), QAVPlayer::PlayingState);
        player.stop();
        QMutexLocker lock(&record.mutex);
        // The second PlayingState must follow the pause directly: resuming may not pass through a
        // stop.
        QCOMPARE(record.states, (QVector<QAVPlayer::State>{QAVPlayer::PlayingState, QAVPlayer::PausedState,
                                                           QAVPlayer::PlayingState, QAVPlayer::StoppedState}));
    }

    void picturesCarryThePatternInBgra()
    {
        const QString path = SoundFixtures::make("pattern.mp4", {"-f", "lavfi", "-i",
                                                                 "testsrc=size=320x240:rate=25:duration=1",
                                                                 "-c:v", "mpeg4", "-q:v", "2"});
        QVERIFY(!path.isEmpty());
        QProcess reference;
        // ffmpeg decodes the first picture of the same file to raw bytes on its standard output,
        // so both sides start from the same compressed data.
        reference.start("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
        QVERIFY(reference.waitForFinished(30000));
        const QByteArray expected = reference.readAllStandardOutput();
        // At least one pixel of 4 bytes is needed for the comparison below; a whole picture would
        // be 320 * 240 * 4 = 307200 bytes.
        QVERIFY(expected.size() >= 4);

        QAVPlayer player;
        PlayerRecord record(player, true);
        player.setSource(path);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(record.stopped(), 10000);
        QMutexLocker lock(&record.mutex);
        QVERIFY(!record.pictures.isEmpty());
        QVERIFY(record.errors.isEmpty());
        QVideoFrame picture = record.pictures.first().convertTo();
        QCOMPARE(picture.size(), QSize(320, 240));
        // Format_ARGB32 is a 32-bit value with alpha on top, so on a little-endian machine its
        // bytes lie as blue, green, red, alpha, the order of bgra.
        QCOMPARE(picture.pixelFormat(), QVideoFrame::Format_ARGB32);
        // The bits may be read only while the frame is mapped.
        QVERIFY(picture.map(QAbstractVideoBuffer::ReadOnly));
        // Compares blue, green and red of the top left pixel. Two steps of difference are allowed,
        // since two converters may round differently.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(qAbs(int(picture.bits()[i]) - int(uchar(expected[i]))) <= 2,
                     qPrintable(QStringLiteral("byte %1: %2 against %3").arg(i).arg(picture.bits()[i]).arg(uchar(expected[i]))));
        picture.unmap();
    }
};

QTEST_GUILESS_MAIN(TestAvPlayer)
#include "tst_avplayer.moc"
