// Sound keys on a machine without a sound device: a press is refused by the
// output, the key ends idle, and nothing waits for a device that never reads.
#include "loggedlines.h"
#include "soundboardkit.h"
#include "soundfixtures.h"

#include <QSignalSpy>

class TestSoundboardNoDevice : public QObject
{
    Q_OBJECT

    SoundboardKit kit;

    static QString tone()
    {
        return SoundFixtures::make("tone5.wav", SoundFixtures::tone(44100, 5));
    }

private slots:
    void initTestCase()
    {
        // Before Qt Multimedia is touched: no sound server answers.
        const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
        QVERIFY(!tmp.isEmpty());
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + tmp + "/no-sound-server"));
        QVERIFY(!tone().isEmpty());
        QVERIFY(kit.start());
    }

    void cleanupTestCase() { kit.stop(); }

    void aPressIsRefusedByTheOutput()
    {
        TBActionCanvasLabel* cell = kit.bindSound(0, {{"path", tone()}});
        QSignalSpy stopped(kit.canvas->getSoundboardWidget(), &FTWidget::sigStop);
        LoggedLines logged;
        SoundboardKit::press(cell);
        QVERIFY(QTest::qWaitFor([&] { return !logged.all().filter("waveOutOpen fail").isEmpty(); }, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(stopped.count() > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cell->state(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!kit.canvas->getSoundboardWidget()->playing
                                     && !kit.canvas->getSoundboardWidget()->updating,
                                 20000);
        // A second press plays again and is refused again.
        SoundboardKit::press(cell);
        QVERIFY(QTest::qWaitFor([&] { return logged.all().filter("waveOutOpen fail").size() == 2; }, 20000));
    }

    void destroyingTheCanvasRightAfterAPressReturns()
    {
        TBActionCanvasLabel* cell = kit.bindSound(1, {{"path", tone()}, {"actionType", 3}});
        SoundboardKit::press(cell);
        TBActionCanvasLabel* overlap = kit.bindSound(2, {{"path", tone()}, {"actionType", 1}});
        SoundboardKit::press(overlap);
        kit.stop();
        QVERIFY(kit.start());
    }
};

QTEST_MAIN(TestSoundboardNoDevice)
#include "tst_soundboard_nodevice.moc"
