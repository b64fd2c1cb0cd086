// Quitting the program right after a sound key's press: the session's
// SIGTERM ends the event loop with 0, and the window's destruction ends the
// sound and returns. With $TB_TEST_NO_SOUND_DEVICE no sound server answers.
#include <QJsonArray>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "mainwindow/tessaboard.h"
#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindowkit.h"
#include "media/ftwidget.h"
#include "soundfixtures.h"
#include "soundserver.h"
#include "vdeckprocess.h"

class TestSoundboardExit : public QObject
{
    Q_OBJECT

    SoundServer sound;
    // Read when the test object is built, so it is set before initTestCase branches on it.
    const bool noDevice = qEnvironmentVariableIsSet("TB_TEST_NO_SOUND_DEVICE");

private slots:
    void initTestCase()
    {
        if (noDevice) {
            // Points the sound client at a socket under the test's own folder. It is set before
            // the window, and with it the player, is created.
            qputenv("PULSE_SERVER", QFile::encodeName("unix:" + qEnvironmentVariable("TB_TEST_TMP") + "/none"));
            return;
        }
        QString why;
        if (!SoundServer::installed(&why))
            QSKIP(qPrintable(why));
        QVERIFY2(sound.start(&why), qPrintable(why));
    }

    void sigtermRightAfterAPress()
    {
        // At 20 s the sound is still playing when the signal arrives.
        const QString file = SoundFixtures::make("tone20.wav", SoundFixtures::tone(44100, 20));
        QVERIFY(!file.isEmpty());
        std::unique_ptr<VDeckProcess> deck;
        std::unique_ptr<TessaBoard> window;
        MainWindowKit::openWindowOnDeck(QStringLiteral("TessaBoard[428V4]"), QStringLiteral("VSNDEXIT"), deck, window);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // here itself before it uses the window.
        if (QTest::currentTestFailed())
            return;
        TBActionCanvasWidget* canvas = window->actionCanvasWidget;
        TBActionCanvasLabel* cell = canvas->getCurrentActionCanvasLabels().value(0);
        QVERIFY(cell);
        ActionData action;
        action.UUID = TBBuiltInActions::PlayAudio;
        action.ActionID = QStringLiteral("50a4d000-0000-4000-8000-0000000e0017");
        action.States = QJsonArray{QJsonObject{{"Image", ""}}, QJsonObject{{"Image", ""}}};
        action.Settings = QJsonObject{{"path", file}, {"volume", 50}, {"actionType", 0}, {"outputType", ""}};
        cell->setActionData(action);

        emit cell->sigStartAudioPlay(cell, -1);
        QVERIFY(canvas->getSoundboardWidget()->playing || noDevice);
        // A zero timer fires only once exec() runs, so the signal arrives inside the event loop
        // and not before it.
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QTimer guard;
        guard.setSingleShot(true);
        // If the signal does not end the loop, this does after 60 s with 1, and the comparison
        // with 0 fails instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // Destroyed here and not at the end of the scope, so that the check below sees what the
        // destruction left playing.
        window.reset();
        if (!noDevice)
            QVERIFY(QTest::qWaitFor([&] { return sound.pactl({"list", "short", "sink-inputs"}).isEmpty(); }, 20000));
    }
};

QTEST_MAIN(TestSoundboardExit)
#include "tst_soundboard_exit.moc"
