/*
 * Drives FFmpegMediaPlayer as a record with an action id and checks the signals it sends, in
 * order, together with its state, log lines and threads. player() builds a ready but silent
 * record, Reports gathers its signals, and the tests poll those lines with a timeout. The sound
 * server started in initTestCase() gives the records a real output to play to. To show that
 * something does not happen, waitForMarker() lets a second record play through before the lines
 * are checked again.
 */
#include "FFmpegMediaPlayer/ffmpegmediaplayer.h"
#include "loggedlines.h"
#include "playerrecord.h"
#include "soundfixtures.h"
#include "soundserver.h"

#include <QtTest>

#include <memory>

// The soundboard's per-action player: what it reports by action id, the
// start over at the end, a broken file, records that never play.
class TestMediaPlayer : public QObject
{
    Q_OBJECT

    SoundServer sound;
    QString wav;

    // The player's signals as "start A1", "stop A1", in the order they came.
    struct Reports : QObject
    {
        QStringList lines;
        explicit Reports(FFmpegMediaPlayer& player)
        {
            // Passing this as the context ties the connection to the Reports object, which is
            // destroyed before its player. A signal sent from another thread is queued and arrives
            // while the test polls.
            connect(&player, &FFmpegMediaPlayer::sigStartPlaying, this, [this](QString id) { lines << "start " + id; });
            connect(&player, &FFmpegMediaPlayer::sigPausePlay, this, [this](QString id) { lines << "pause " + id; });
            connect(&player, &FFmpegMediaPlayer::sigStopPlaying, this, [this](QString id) { lines << "stop " + id; });
        }
    };

    std::unique_ptr<FFmpegMediaPlayer> player(const QString& id, const QString& file, int playOnce)
    {
        auto p = std::make_unique<FFmpegMediaPlayer>();
        p->setActionID(id);
        p->setMediaFile(file);
        p->setPlayOnce(playOnce);
        p->setVideoOutputEnabled(false);
        return p;
    }

    // A second player, started after the first, has played to its end.
    void waitForMarker()
    {
        // A wrong restart of the first player has the length of a whole tone in which to show
        // itself.
        auto marker = player("M", wav, 1);
        Reports reports(*marker);
        marker->play();
        QTRY_COMPARE_WITH_TIMEOUT(reports.lines, (QStringList{"start M", "stop M"}), 10000);
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!SoundServer::installed(&why))
            QSKIP(qPrintable(why));
        QVERIFY2(sound.start(&why), qPrintable(why));
        wav = SoundFixtures::make("tone.wav", SoundFixtures::tone() + QStringList{"-ac", "2", "-c:a", "pcm_s16le"});
        QVERIFY(!wav.isEmpty());
    }

    void cleanupTestCase() { sound.stop(); }

    void playOnceZeroStartsOverAndOneStays()
    {
        auto again = player("A1", wav, 0);
        Reports againReports(*again);
        again->play();
        // The record keeps starting over until stop(), so more lines may come between two looks.
        // Only the first three are compared.
        QTRY_VERIFY_WITH_TIMEOUT(againReports.lines.size() >= 3, 10000);
        QCOMPARE(againReports.lines.mid(0, 3), (QStringList{"start A1", "stop A1", "start A1"}));
        again->stop();
        // The state is 0 when stopped and 1 while playing, as the second half of this test shows.
        QCOMPARE(again->state(), 0);

        auto once = player("A1", wav, 1);
        Reports onceReports(*once);
        once->play();
        QCOMPARE(once->state(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(onceReports.lines, (QStringList{"start A1", "stop A1"}), 10000);
        waitForMarker();
        // The same two lines as before the marker show that the end did not start the record
        // again.
        QCOMPARE(onceReports.lines, (QStringList{"start A1", "stop A1"}));
        QCOMPARE(once->state(), 0);
    }

    void aBrokenFileIsReportedOnceAndNeverRestarts()
    {
        const QString broken = SoundFixtures::folder() + "/broken.mp3";
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();

        LoggedLines logged;
        // A playOnce of 0 makes a good file start over, so this is the setting in which a broken
        // file could loop without end.
        auto p = player("B1", broken, 0);
        Reports reports(*p);
        p->play();
        QTRY_COMPARE_WITH_TIMEOUT(reports.lines, (QStringList{"start B1", "stop B1"}), 10000);
        waitForMarker();
        QCOMPARE(reports.lines, (QStringList{"start B1", "stop B1"}));
        // The log must name the file in exactly one line; a second attempt to open it could add
        // another.
        QCOMPARE(logged.all().filter(broken).size(), 1);
        QCOMPARE(p->state(), 0);
    }

    void bothNamesOfFileAndActionAgree()
    {
        FFmpegMediaPlayer p;
        QCOMPARE(p.currentActionID(), QString());
        p.setActionID("A7");
        QCOMPARE(p.currentActionID(), p.actionID());
        QCOMPARE(p.actionID(), QStringLiteral("A7"));
        // setFilePath() and setMediaFile() set the same path, so mediaFile() returns whichever was
        // given last.
        p.setFilePath(wav);
        QCOMPARE(p.mediaFile(), wav);
        p.setMediaFile(wav + ".other");
        QCOMPARE(p.mediaFile(), wav + ".other");
        QCOMPARE(p.state(), 0);
    }

    void recordsThatNeverPlayMakeNoThreads()
    {
        const int before = threadCount();
        std::vector<std::unique_ptr<FFmpegMediaPlayer>> records;
        for (int i = 0; i < 50; ++i)
            records.push_back(player(QStringLiteral("R%1").arg(i), wav, 0));
        // Fifty records are set up but not played. A thread made for each would raise the count by
        // 50.
        QCOMPARE(threadCount(), before);
        records.clear();
        QCOMPARE(threadCount(), before);
    }

    void aRecordThatPlaysIsHeardOnTheDefaultOutput()
    {
        MonitorRecording speaker;
        QVERIFY(speaker.start("tbspeaker", qEnvironmentVariable("TB_TEST_TMP") + "/record.raw"));
        auto p = player("S1", wav, 1);
        Reports reports(*p);
        p->play();
        QTRY_COMPARE_WITH_TIMEOUT(reports.lines, (QStringList{"start S1", "stop S1"}), 10000);
        // The tone lasts 1000 ms, and half of it is enough here, as this test asks only whether
        // the record is heard.
        QVERIFY(speaker.waitForTone(500));
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
