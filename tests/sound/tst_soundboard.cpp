// Sound keys on a virtual deck through the canvas, on a private sound server:
// what a press plays (read from the monitor's samples), the key's playing
// face, the four play modes, the output device and volume, files that cannot
// play, and the key state after its page is shown again.
#include "FFmpegMediaPlayer/ffmpegmediaplayer.h"
#include "core/tbcoreconfiguration.h"
#include "loggedlines.h"
#include "media/waveout.h"
#include "soundboardkit.h"
#include "soundfixtures.h"
#include "soundserver.h"

#include <QSignalSpy>

#include <cmath>

namespace {

// Upper limit in milliseconds for the waits below. They return as soon as their condition holds,
// so only a failing run spends all of it.
constexpr int Guard = 20000;

// The codec options come after the input, so ffmpeg applies them to the output file. Without them
// the name's extension decides the format.
QString toneFile(const QString& name, double seconds, int frequency = 440, const QStringList& codec = {})
{
    return SoundFixtures::make(name, QStringList{"-f", "lavfi", "-i",
                                                 QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                                                     .arg(frequency)
                                                     .arg(seconds)}
                                         + codec);
}

// The dominant frequency of the loud part of a recording, from its zero crossings.
QList<double> windowFrequencies(const QVector<double>& s)
{
    // A fiftieth of a second, 20 ms. Samples left over after the last whole window are ignored.
    const int window = MonitorRecording::kRate / 50;
    double loudest = 0;
    for (double v : s)
        loudest = qMax(loudest, std::fabs(v));
    QList<double> out;
    for (int i = 0; i + window <= s.size(); i += window) {
        double level = 0;
        int crossings = 0;
        for (int j = i; j < i + window; ++j) {
            level = qMax(level, std::fabs(s[j]));
            // The first sample of a window has no partner inside it, so a crossing on the border
            // between two windows is not counted.
            if (j > i && (s[j - 1] < 0) != (s[j] < 0))
                ++crossings;
        }
        // Silence and weak edges are dropped. In a silent recording no level exceeds zero, so the
        // list stays empty and callers must check its size.
        if (level > loudest / 2)
            out.append(crossings * 50.0 / 2);
    }
    return out;
}

// The file's loudest sample on a scale of 0 to 1, decoded by the player's own decoder. It is -1
// when the file does not decode.
double filePeak(const QString& path)
{
    QVector<qint16> samples;
    int rate = 0;
    if (!FTWidget::decodeAudioFile(path, samples, rate))
        return -1;
    int peak = 0;
    for (qint16 v : samples)
        peak = qMax(peak, qAbs(int(v)));
    return peak / 32768.0;
}

} // namespace

// The key cell at a deck location, as the page shown binds it.
TBActionCanvasLabel* keyAt(const SoundboardKit& kit, int location)
{
    // Cells are searched afresh on each call, since showing a page again can bind other cells. No
    // match gives null.
    for (TBActionCanvasLabel* cell : kit.keys()) {
        if (cell->actionLocation() == location)
            return cell;
    }
    return nullptr;
}

class TestSoundboard : public QObject
{
    Q_OBJECT

    SoundServer sound;
    // Declared after the sound server and so destroyed before it.
    SoundboardKit kit;
    QString recordings;

    // The server's own count of playing streams, one line of pactl output each. It shows what
    // really sounds, whatever the players' flags say.
    int streams() const
    {
        const QString list = sound.pactl({"list", "short", "sink-inputs"});
        // Splitting an empty string still gives one element, so no output has to be counted as
        // zero explicitly.
        return list.isEmpty() ? 0 : list.split('\n').size();
    }

    // Waits for exactly this count, so a stream too many fails as well as one too few. The wait
    // runs the event loop, which lets the players go on meanwhile.
    bool waitForStreams(int count) const
    {
        return QTest::qWaitFor([&] { return streams() == count; }, Guard);
    }

    // Everything stopped and every stream gone.
    void quiet()
    {
        kit.canvas->stopAudioPlay();
        QVERIFY(waitForStreams(0));
        SoundboardKit::settle();
    }

private slots:
    void initTestCase()
    {
        QString why;
        // A skip in initTestCase skips every test of the class.
        if (!SoundServer::installed(&why))
            QSKIP(qPrintable(why));
        QVERIFY2(sound.start(&why), qPrintable(why));
        recordings = qEnvironmentVariable("TB_TEST_TMP") + "/recordings";
        QVERIFY(QDir().mkpath(recordings));
        // Plugins are loaded before the kit starts and released only after it has stopped, in
        // cleanupTestCase.
        QVERIFY(SoundboardKit::loadPlugins());
        QVERIFY(kit.start());
    }

    void cleanupTestCase()
    {
        kit.stop();
        SoundboardKit::releasePlugins();
    }

    // Qt Test runs this after each test and each data row, failed ones included, so no sound is
    // left over to disturb the next stream count or recording.
    void cleanup() { quiet(); }

    void playStopShowsThePlayingFace_data()
    {
        QTest::addColumn<QString>("file");
        // -1: a lossy codec's length is not exact; -2: too short to be heard
        // reliably on a busy machine (the sound server starts it late or not
        // at all), so only the faces are checked.
        QTest::addColumn<int>("heardMs");
        // 900 ms are expected of 1 s because playback skips the first tenth of a second.
        QTest::newRow("wav 1 s") << toneFile("tone.wav", 1) << 900;
        QTest::newRow("flac 1 s") << toneFile("tone.flac", 1) << 900;
        QTest::newRow("mp3 1 s") << toneFile("tone.mp3", 1) << -1;
        QTest::newRow("ogg 1 s") << toneFile("tone.ogg", 1, 440, {"-c:a", "libvorbis"}) << -1;
        // A sound of just 100 ms is not shortened: skipping its first tenth would leave nothing to
        // hear.
        QTest::newRow("wav 100 ms, whole") << toneFile("tone100.wav", 0.1) << 100;
        QTest::newRow("wav 150 ms") << toneFile("tone150.wav", 0.15) << -2;
        QTest::newRow("wav 250 ms") << toneFile("tone250.wav", 0.25) << -2;
    }

    void playStopShowsThePlayingFace()
    {
        QFETCH(QString, file);
        QFETCH(int, heardMs);
        QVERIFY(!file.isEmpty());
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", file}, {"volume", 50}});
        QVERIFY(cell);
        const QString playingFace = kit.faceOf(cell, 1);
        const QString idleFace = kit.faceOf(cell, 0);
        // Were the two faces the same image, the order of faces checked below would prove nothing.
        QVERIFY2(!playingFace.isEmpty() && playingFace != idleFace, qPrintable(playingFace + " " + idleFace));

        MonitorRecording speaker;
        // Recording begins before the press, so the start of the sound is not missed.
        QVERIFY(speaker.start("tbspeaker", recordings + "/play.raw"));
        QSignalSpy started(kit.canvas->getSoundboardWidget(), &FTWidget::sigStart);
        // Marks the end of the deck's log before the press, so faces sent earlier are not counted.
        const int from = kit.deck->log().size();
        SoundboardKit::press(cell);
        QCOMPARE(started.count(), 1);
        // The deck's own record of the faces: a short sound may have ended
        // before a poll of the key's state would see it playing.
        const auto facesSince = [&] {
            QStringList faces;
            for (const QJsonObject& image : SoundboardKit::imagesOf(kit.deck->log().mid(from), cell))
                faces << image.value("sha1").toString();
            return faces;
        };
        // The idle face must come after the playing one. The list idle, playing gives 0 > 1 and
        // waits on; idle, playing, idle gives 2 > 1 and passes.
        QTRY_VERIFY_WITH_TIMEOUT(facesSince().contains(playingFace)
                                     && facesSince().lastIndexOf(idleFace) > facesSince().indexOf(playingFace),
                                 Guard);
        QCOMPARE(cell->state(), 0);
        QVERIFY(waitForStreams(0));
        // Read again up to a marker, so that images sent late are included. The first must be the
        // playing face and the last the idle one.
        const QList<QJsonObject> images = SoundboardKit::imagesOf(kit.linesUntilMarker(from, cell), cell);
        QVERIFY(images.size() >= 2);
        QCOMPARE(images.first().value("sha1").toString(), playingFace);
        QCOMPARE(images.last().value("sha1").toString(), idleFace);

        QTest::qWait(200);
        speaker.stop();
        if (heardMs == -2)
            return;
        // Volume 50 halves the amplitude. A file peak of 0.12 expects 0.06 and accepts 0.054 to
        // 0.066. A file that did not decode gives a negative limit, which no difference can meet.
        const double expected = filePeak(file) * 0.5;
        QVERIFY2(qAbs(speaker.peak() - expected) <= expected * 0.1,
                 qPrintable(QStringLiteral("%1 against %2").arg(speaker.peak()).arg(expected)));
        // Within 40 ms: a busy machine's recorder loses a few windows, while a
        // start that skipped nothing, or too much, is 100 ms off.
        if (heardMs >= 0)
            QVERIFY2(qAbs(speaker.toneMs() - heardMs) <= 40, qPrintable(QString::number(speaker.toneMs())));
    }

    // The first tenth of a second is skipped: a sound whose first tenth is
    // another tone is heard without it.
    void theFirstTenthIsSkipped()
    {
        // The skipped tenth is 880 Hz and the rest 440 Hz, so the recording's pitch tells which
        // part was played.
        const QString high = toneFile("high100.wav", 0.1, 880);
        const QString low = toneFile("low900.wav", 0.9, 440);
        const QString both = SoundFixtures::make(
            "highlow.wav", {"-i", high, "-i", low, "-filter_complex", "[0:a][1:a]concat=n=2:v=0:a=1"});
        QVERIFY(!both.isEmpty());
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", both}, {"volume", 100}});
        MonitorRecording speaker;
        QVERIFY(speaker.start("tbspeaker", recordings + "/highlow.raw"));
        SoundboardKit::press(cell);
        // The state must be seen going to 1 before it is awaited at 0. Waiting for 0 alone would
        // succeed at once, before the sound had begun.
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, Guard);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, Guard);
        QVERIFY(waitForStreams(0));
        speaker.stop();
        const QList<double> frequencies = windowFrequencies(speaker.samples());
        // The loop below would pass on an empty list. The 0.9 s that should be heard fill about 45
        // windows of 20 ms, so more than 20 shows that enough was recorded.
        QVERIFY(frequencies.size() > 20);
        for (double f : frequencies)
            QVERIFY2(f < 600, qPrintable(QString::number(f)));
    }

    void aSecondPressStopsAndAThirdPlaysAgain()
    {
        // Long enough that an end within this test can only come from a press, not from the file
        // running out.
        const QString file = toneFile("tone20.wav", 20);
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", file}});
        TBActionCanvasLabel* other = kit.bindSound(1, {{"path", toneFile("tone.wav", 1)}});
        MonitorRecording speaker;
        QVERIFY(speaker.start("tbspeaker", recordings + "/stop.raw"));
        SoundboardKit::press(cell);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, Guard);
        QVERIFY(speaker.waitForTone(500, Guard));
        SoundboardKit::press(cell);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, Guard);
        QVERIFY(waitForStreams(0));
        speaker.stop();
        // Played to its end the file would give about 19900 ms of tone, so less than 10000 shows
        // the press cut it short.
        QVERIFY2(speaker.toneMs() < 10000, qPrintable(QString::number(speaker.toneMs())));

        SoundboardKit::press(cell);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, Guard);
        // Another play/stop key only stops the sound that plays.
        SoundboardKit::press(other);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, Guard);
        // Gives a sound wrongly started by this press time to show before the other key is checked
        // to be idle.
        SoundboardKit::settle();
        QCOMPARE(other->state(), 0);
        QVERIFY(!kit.canvas->getSoundboardWidget()->playing);
        QVERIFY(waitForStreams(0));
        // Its next press plays it.
        SoundboardKit::press(other);
        QTRY_COMPARE_WITH_TIMEOUT(other->state(), 1, Guard);
    }

    void overlapPlaysCopiesUntilAnotherKey()
    {
        const QString file = toneFile("tone5.wav", 5);
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", file}, {"actionType", 1}});
        TBActionCanvasLabel* other = kit.bindSound(1, {{"path", file}});
        for (int i = 0; i < 3; ++i)
            SoundboardKit::press(cell);
        // All three copies must sound at the same moment, which the 5 s tone leaves time for.
        QVERIFY(waitForStreams(3));
        QCOMPARE(kit.canvas->getSoundboardWidgets().size(), 3);
        // One fewer than the presses: of the three copies counted above, two are detached players.
        QCOMPARE(kit.canvas->getDetachedPlayers().size(), 2);
        SoundboardKit::press(other);
        QTRY_COMPARE_WITH_TIMEOUT(other->state(), 1, Guard);
        // The other key's press ends all three copies and leaves only its own stream.
        QVERIFY(waitForStreams(1));
        QCOMPARE(kit.canvas->getSoundboardWidgets().size(), 0);

        kit.canvas->stopAudioPlay();
        QVERIFY(waitForStreams(0));
        QVERIFY(kit.canvas->getDetachedPlayers().isEmpty());
    }

    // A stored type means the next one in the edition file that says so.
    void replayAndLoopByEdition_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("loops");
        QTest::newRow("replay") << "ZOKA" << 2 << false;
        // Under this edition a stored 1 acts like 2. The longer edition name in the next rows
        // begins with the same text but is not shifted: 2 still replays and 3 loops.
        QTest::newRow("lumoro: 1 replays") << "lumoro" << 1 << false;
        QTest::newRow("lumoro_Command_Tile: 2 replays") << "lumoro_Command_Tile" << 2 << false;
        QTest::newRow("lumoro_Command_Tile: 3 loops") << "lumoro_Command_Tile" << 3 << true;
        QTest::newRow("loop") << "ZOKA" << 3 << true;
    }

    void replayAndLoopByEdition()
    {
        QFETCH(QString, edition);
        QFETCH(int, stored);
        QFETCH(bool, loops);
        const QByteArray before = qgetenv("TB_EDITION");
        qputenv("TB_EDITION", edition.toUtf8());
        // The variable belongs to the whole process. The guard puts it back even when a failed
        // check returns early, so later rows do not run under this edition.
        auto restore = qScopeGuard([&] { qputenv("TB_EDITION", before); });

        FTWidget* player = kit.canvas->getSoundboardWidget();
        QSignalSpy started(player, &FTWidget::sigStart);
        if (!loops) {
            TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", toneFile("tone5.wav", 5)}, {"actionType", stored}});
            // Each press comes while the 5 s tone still plays. It must start the sound once more
            // yet leave a single stream, neither stopping it nor adding an overlapping copy.
            for (int i = 1; i <= 3; ++i) {
                SoundboardKit::press(cell);
                QCOMPARE(started.count(), i);
                QVERIFY(waitForStreams(1));
                QCOMPARE(kit.canvas->getSoundboardWidgets().size(), 0);
            }
            return;
        }
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", toneFile("tone250.wav", 0.25)}, {"actionType", stored}});
        SoundboardKit::press(cell);
        // The key was pressed once, so a second start can only come from the loop.
        QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 2, Guard);
        SoundboardKit::press(cell);
        QVERIFY(!player->looping);
        const int after = started.count();
        // No replay before a later sound on another key has ended.
        TBActionCanvasLabel* marker = kit.bindSound(1, {{"path", toneFile("tone1500.wav", 1.5)}});
        SoundboardKit::press(marker);
        QTRY_COMPARE_WITH_TIMEOUT(marker->state(), 1, Guard);
        QTRY_COMPARE_WITH_TIMEOUT(marker->state(), 0, Guard);
        QCOMPARE(started.count(), after + 1);
        QCOMPARE(started.last().value(0).toString(), marker->actionData().ActionID);
    }

    void theChosenOutputAndItsVolume()
    {
        const QString file = toneFile("tone.wav", 1);
        MonitorRecording speaker, phones;
        QVERIFY(speaker.start("tbspeaker", recordings + "/out-speaker.raw"));
        QVERIFY(phones.start("tbphones", recordings + "/out-phones.raw"));
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", file}, {"outputType", "tbphones"}, {"volume", 100}});
        SoundboardKit::press(cell);
        // 800 ms is asked for, a little under the 900 ms the file gives after its skipped start.
        QVERIFY(phones.waitForTone(800, Guard));
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, Guard);
        QVERIFY(waitForStreams(0));
        QTest::qWait(200);
        // Both outputs were recorded from before the press, so zero here shows that nothing leaked
        // to the default output.
        QCOMPARE(speaker.toneMs(), 0);

        // A device that is gone: the default.
        MonitorRecording fallback;
        QVERIFY(fallback.start("tbspeaker", recordings + "/out-nope.raw"));
        TBActionCanvasLabel* gone = kit.bindSound(1, {{"path", file}, {"outputType", "Nope"}, {"volume", 100}});
        SoundboardKit::press(gone);
        QVERIFY(fallback.waitForTone(800, Guard));
    }

    void aVolumeChangeActsOnThePlayingSound()
    {
        // Long enough to go on playing through both recordings and the wait between them.
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", toneFile("tone20.wav", 20)}, {"volume", 100}});
        SoundboardKit::press(cell);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, Guard);
        MonitorRecording full;
        QVERIFY(full.start("tbspeaker", recordings + "/vol-full.raw"));
        QVERIFY(full.waitForTone(500, Guard));
        const double fullPeak = full.peak();
        full.stop();

        // Another sound's id changes nothing.
        kit.canvas->adjustAudioPlayVolume(cell, "another", 0.25);
        // Both calls carry an id that is not the playing sound's, so the volume stays at 1.0 and
        // the sound plays on.
        QCOMPARE(kit.canvas->getSoundboardWidget()->outputVolume(), 1.0);
        kit.canvas->stopAudioPlay("another");
        QVERIFY(kit.canvas->getSoundboardWidget()->playing);

        kit.canvas->adjustAudioPlayVolume(cell, cell->actionData().ActionID, 0.25);
        // What the server still held at full volume has played by then.
        QTest::qWait(1500);
        MonitorRecording quarter;
        QVERIFY(quarter.start("tbspeaker", recordings + "/vol-quarter.raw"));
        QVERIFY(quarter.waitForTone(500, Guard));
        quarter.stop();
        // The limit is a tenth of the expected quarter: a full peak of 0.12 expects 0.03 and
        // accepts 0.027 to 0.033.
        QVERIFY2(qAbs(quarter.peak() - fullPeak / 4) <= fullPeak / 40,
                 qPrintable(QStringLiteral("%1 against %2").arg(quarter.peak()).arg(fullPeak)));
    }

    void waveOutVolumeIsClamped_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("level");
        QTest::newRow("150") << 150 << 1.0;
        QTest::newRow("-5") << -5 << 0.0;
        // The level is held in 16 bits: half of 65535 is 32767.5, cut to 32767, so it reads
        // slightly below 0.5.
        QTest::newRow("50") << 50 << 32767.0 / 65535.0;
    }

    void waveOutVolumeIsClamped()
    {
        QFETCH(int, volume);
        QFETCH(double, level);
        WaveOut out(44100);
        out.setVolume(volume);
        QCOMPARE(out.volume(), level);
    }

    void filesThatCannotPlayAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        const QString folder = SoundFixtures::folder();
        QFile(folder + "/empty.wav").open(QIODevice::WriteOnly);
        // These local files are closed, and so written out, when this function returns, which is
        // before the first row runs.
        QFile png(folder + "/picture.wav");
        if (png.open(QIODevice::WriteOnly))
            png.write(TestFiles::pngOf(Qt::red));
        QFile text(folder + "/words.mp3");
        if (text.open(QIODevice::WriteOnly))
            text.write(QByteArray("no sound here, only words\n").repeated(200));
        QTest::newRow("empty") << folder + "/empty.wav" << "";
        QTest::newRow("a picture named .wav") << folder + "/picture.wav" << "";
        QTest::newRow("a text named .mp3") << folder + "/words.mp3" << "";
        // Judged from its length before anything is decoded.
        QTest::newRow("15 minutes") << SoundFixtures::make(
            "long.flac", {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "900", "-c:a", "flac"})
                                    << "it is too long";
    }

    void filesThatCannotPlayAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QVERIFY(QFile::exists(file));
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", file}});
        QSignalSpy started(kit.canvas->getSoundboardWidget(), &FTWidget::sigStart);
        LoggedLines logged;
        const int from = kit.deck->log().size();
        SoundboardKit::press(cell);
        // Exactly one logged line may name the file, and it is there right after the press,
        // without waiting.
        const QStringList critical = logged.all().filter(QFileInfo(file).absoluteFilePath());
        QCOMPARE(critical.size(), 1);
        QVERIFY2(critical.first().endsWith(reason), qPrintable(critical.first()));
        QCOMPARE(started.count(), 0);
        SoundboardKit::settle();
        QCOMPARE(cell->state(), 0);
        // No image at all may reach the key, so not even a brief flash of the playing face passes.
        QCOMPARE(SoundboardKit::imagesOf(kit.linesUntilMarker(from, cell), cell).size(), 0);
        QCOMPARE(streams(), 0);
    }

    void aCutFileplaysWhatDecodes()
    {
        const QString whole = toneFile("tone5.flac", 5);
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const QString cut = SoundFixtures::folder() + "/cut.flac";
        QFile target(cut);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(bytes.left(bytes.size() / 2));
        // Closing writes out what is still buffered. Otherwise the decoder could read a shorter
        // file.
        target.close();
        QVector<qint16> samples;
        int rate = 0;
        QVERIFY(FTWidget::decodeAudioFile(cut, samples, rate));
        // The bounds are 88200 and 352800 samples. At two samples per frame and 44100 Hz that is 1
        // to 4 s, around the 2.5 s that half of an even 5 s tone holds.
        QVERIFY(samples.size() > 44100 * 2 && samples.size() < 44100 * 2 * 4);
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", cut}});
        SoundboardKit::press(cell);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, Guard);
    }

    void aRoutinePlaysOnlyItsSoundStep_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("plays");
        // The routine has two steps, so -1 and 2 lie just outside its valid indexes 0 and 1.
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("beyond") << 2 << false;
        QTest::newRow("another step") << 0 << false;
        QTest::newRow("the sound step") << 1 << true;
    }

    void aRoutinePlaysOnlyItsSoundStep()
    {
        QFETCH(int, index);
        QFETCH(bool, plays);
        // Hides the member of the same name inside this test only; waitForStreams still asks the
        // sound server.
        const QJsonObject sound{{"path", toneFile("tone.wav", 1)}, {"volume", 50}, {"actionType", 0},
                                {"outputType", ""}};
        TBActionCanvasLabel* cell = kit.bindRoutine(
            2, {qMakePair(QString(TBBuiltInActions::StopAudio), QJsonObject()),
                qMakePair(QString(TBBuiltInActions::PlayAudio), sound)});
        QSignalSpy started(kit.canvas->getSoundboardWidget(), &FTWidget::sigStart);
        SoundboardKit::press(cell, index);
        QCOMPARE(started.count(), plays ? 1 : 0);
        SoundboardKit::settle();
        // A routine's key stays idle even while its sound step plays.
        QCOMPARE(cell->state(), 0);
        if (plays)
            QVERIFY(waitForStreams(1));
    }

    // The state stored in the profile outlives the sound; a page shown again
    // (bound anew from the profile) shows what plays.
    void theStateFollowsThePlayers()
    {
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", toneFile("tone5.wav", 5)}});
        const int location = cell->actionLocation();
        const QString actionID = cell->actionData().ActionID;
        // Reloading binds the page anew, so the old cell pointer must not be used afterwards. The
        // cell is found again by its location and checked by its action id.
        auto shownAgain = [&] {
            kit.canvas->reloadDeviceProfile(SoundboardKit::Deck, QString());
            return keyAt(kit, location);
        };
        // A state of 1 with no sound behind it, as a profile could have stored it. The reload must
        // bring it back to 0.
        cell->setState(1);
        cell = shownAgain();
        QVERIFY(cell);
        QCOMPARE(cell->actionData().ActionID, actionID);
        QCOMPARE(cell->state(), 0);

        SoundboardKit::press(cell);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 1, Guard);
        cell = shownAgain();
        QCOMPARE(cell->actionData().ActionID, actionID);
        QCOMPARE(cell->state(), 1);
        // The end of the sound must reach the newly bound cell, not just the one that was pressed.
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, Guard);
    }

    void destroyingTheCanvasEndsItsSounds()
    {
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", toneFile("tone20.wav", 20)}, {"actionType", 1}});
        SoundboardKit::press(cell);
        SoundboardKit::press(cell);
        QVERIFY(waitForStreams(2));
        kit.stop();
        QVERIFY(waitForStreams(0));
        // The cleanup after each test uses the kit's canvas, so a new one has to exist before this
        // test returns.
        QVERIFY(kit.start());
    }
};

QTEST_MAIN(TestSoundboard)
#include "tst_soundboard.moc"
