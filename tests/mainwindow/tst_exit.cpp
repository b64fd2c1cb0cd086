// Quitting the main window as the program does (its event loop ended by
// quitApp, then the window destroyed): the icon library goes with it, and the
// log-off path darkens the decks before anything is torn down.
#include <QPointer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "loggedlines.h"
#include "mainwindow/tessaboard.h"
#include "mainwindowkit.h"
#include "TBStore/tbiconlibrary.h"
#include "vdeckprocess.h"

namespace {

// Runs the application's event loop, as main does, until something ends it;
// its exit code (1 when nothing did within a minute).
int runEventLoop()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    return QCoreApplication::exec();
}

} // namespace

class TestExit : public QObject
{
    Q_OBJECT

private slots:
    void quitWithTheIconLibrary_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("icon library opened") << true;
        QTest::newRow("icon library never opened") << false;
    }

    void quitWithTheIconLibrary()
    {
        QFETCH(bool, opened);
        auto window = std::make_unique<TessaBoard>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QPointer<TBIconLibrary> library;
        if (opened) {
            window->showIconLibraryWindow();
            library = window->iconLibrary;
            QVERIFY(library && library->isVisible());
        }

        const LoggedLines logged;
        QTimer::singleShot(0, window.get(), &TessaBoard::quitApp);
        const int code = runEventLoop();
        const bool closedByQuit = !library || !library->isVisible();
        window.reset();

        QCOMPARE(code, 0);
        QVERIFY(closedByQuit);
        QVERIFY(library.isNull());
        QCOMPARE(logged.all(), QStringList());
    }

    // SIGTERM is how the session ends the program here: the decks are dark
    // before the window is destroyed, which closes them.
    void logOffDarkensTheDecksFirst()
    {
        std::unique_ptr<VDeckProcess> deck;
        std::unique_ptr<TessaBoard> window;
        MainWindowKit::openWindowOnDeck(QStringLiteral("TessaBoard[428V4]"), QStringLiteral("VEX1"), deck, window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(deck->log("screenOff").isEmpty());
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QCOMPARE(runEventLoop(), 0);
        QVERIFY(deck->waitFor("screenOff"));
        QVERIFY(deck->log("close").isEmpty());
        window.reset();
        QVERIFY(deck->waitFor("close"));
    }
};

QTEST_MAIN(TestExit)
#include "tst_exit.moc"
