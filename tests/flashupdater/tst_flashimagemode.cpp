// The image-mode front end in process: the device check through a VirtualDeck
// with the image device's ids, the image choice through the dialog seam, and
// a fake outside upgrade program (a real process) publishing its progress.

#include "flashtestkit.h"
#include "flashupdater.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "tbdialogseam.h"

#include <csignal>

using namespace FlashTestKit;

// The tests talk to the fake upgrade program through files in the temporary folder. It leaves its
// arguments in upg-args and its process id in upg.pid; the test lets it go on by writing
// upg-release-N and sees the step confirmed in upg-written. These names are fixed, so init()
// clears them before each test, and cleanup() ends the processes that waitForFake() noted.
class tst_flashimagemode : public QObject
{
    Q_OBJECT
    QTemporaryDir m_programDir;
    // Process ids of the fakes started by the current test, kept for cleanup().
    QList<qint64> m_fakes;

    static QPushButton* button(FlashUpdater& w, const char* name) { return w.findChild<QPushButton*>(name); }
    // Counts the log lines that contain the text, so a part of a box's entry is enough. A log not
    // yet written gives 0, which the checks for "no such box" rely on.
    static int boxesWith(const QString& text)
    {
        int n = 0;
        for (const QString& l : lines(qEnvironmentVariable("TB_MSGBOX_LOG")))
            n += l.contains(text) ? 1 : 0;
        return n;
    }
    // Chooses an image through the dialog seam and clicks Start.
    void chooseAndStart(FlashUpdater& w, const QString& image)
    {
        // The answer must be set before the click on the load button, which asks for the file.
        TBDialogSeam::setTestAnswers({image});
        QTest::mouseClick(button(w, "UpgradeFileLoad_Button"), Qt::LeftButton);
        QVERIFY(button(w, "Pause_Continue_Button")->isEnabled());
        QTest::mouseClick(button(w, "Pause_Continue_Button"), Qt::LeftButton);
    }
    void waitForFake()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmpPath("upg-args")), 20000);
        // The id file can exist before anything is in it, so the wait is for content and not for
        // the file.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(tmpPath("upg.pid")).trimmed().isEmpty(), 10000);
        // Noted at once, so that cleanup() ends the fake even if a later check fails.
        m_fakes << readFile(tmpPath("upg.pid")).trimmed().toLongLong();
    }

private slots:
    void initTestCase()
    {
        qputenv("TB_DEVICE_BACKEND", "virtual");
        QVERIFY(QDir(m_programDir.path()).mkpath("upgcmd"));
        // The updater looks for this path below TB_PROGRAM_DIR; refusedStarts() points that
        // variable elsewhere to make the program disappear.
        const QString fake = m_programDir.filePath("upgcmd/upgcmd");
        QVERIFY(QFile::copy(qEnvironmentVariable("TB_SOURCE_DIR") + "/tests/flashupdater/fake-upgcmd.sh", fake));
        // The copy must be executable whatever mode the source file has.
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner));
        qputenv("TB_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
    }
    void init()
    {
        // Old boxes would spoil the counts of boxesWith(). An old upg.pid would end waitForFake()
        // too early and make cleanup() signal a process that is not this test's.
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        for (const char* f : {"upg-args", "upg.pid", "upg-stale", "upg-written", "upg-release-0", "upg-release-50",
                              "upg-release-100"})
            QFile::remove(tmpPath(f));
    }
    void cleanup()
    {
        TBDialogSeam::clearTestAnswers();
        // The updater never ends the outside program; the test ends its fakes.
        for (qint64 pid : qAsConst(m_fakes))
            ::kill(pid_t(pid), SIGTERM);
        // Without this the next cleanup() would signal the same ids again, which the system may
        // have given to other processes by then.
        m_fakes.clear();
    }

    // The window's controls and animation as both modes start, Pause, Continue and Close.
    void controlsAndAnimation()
    {
        FlashUpdater w;
        QCOMPARE(w.windowTitle(), QStringLiteral("FlashUpdater"));
        QCOMPARE(w.size(), QSize(600, 300));
        // Equal minimum and maximum mean that the window cannot be resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        auto* title = w.findChild<QLabel*>("Title_Label");
        QPushButton* pause = button(w, "Pause_Continue_Button");
        QPushButton* close = button(w, "Cancel_Button");
        QCOMPARE(title->text(), QStringLiteral("Updating"));
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        QVERIFY(pause->isEnabled());
        QVERIFY(!close->isEnabled());
        QVERIFY(!button(w, "UpgradeFileLoad_Button")->isEnabled());
        QVERIFY(!w.findChild<QLineEdit*>("UpgradeFilePath_EditLine")->isEnabled());

        // Zero to three pairs of dots, in turn.
        QStringList seen;
        const QString base = QStringLiteral("Please don't close when updating");
        // The lambda runs at each poll and notes titles not seen before. Five are expected: the
        // opening "Updating", then the base text with zero, one, two and three pairs of dots.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (!seen.contains(title->text()))
                    seen << title->text();
                return seen.size() == 5;
            }(),
            10000);
        QCOMPARE(seen, (QStringList{"Updating", base, base + "..", base + "....", base + "......"}));

        // Close is available only while the update is paused. The third click on Pause is there to
        // enable it again for the closing check.
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->text(), QStringLiteral("Continue"));
        QVERIFY(close->isEnabled());
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        QVERIFY(!close->isEnabled());
        QTest::mouseClick(pause, Qt::LeftButton);
        QTest::mouseClick(close, Qt::LeftButton);
        // The closing state is set at once, but the window may take a while to disappear, hence
        // the wait that follows.
        QVERIFY(w.isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
    }

    void wholeUpgrade()
    {
        VDeckProcess deck("IMG1");
        // The ids given here replace the model's own, so that Check_Image_Device() finds an image
        // device.
        QVERIFY(deck.start({"--model", "TestDeck", "--vid", "0x33C3", "--pid", "0x6677"}));
        // An earlier run's object at 100 must not pass for this run's success.
        const QString object = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Send_Data_Percent";
        // The progress is a single byte holding the percentage, so this is a finished run's
        // object.
        QVERIFY(writeFile(object, QByteArray(1, char(100))));

        FlashUpdater w;
        w.Check_Image_Device();
        QPushButton* start = button(w, "Pause_Continue_Button");
        QCOMPARE(start->text(), QStringLiteral("Start"));
        // A device alone is not enough: Start is shown but stays disabled until an image is
        // chosen.
        QVERIFY(!start->isEnabled());
        QVERIFY(button(w, "Cancel_Button")->isEnabled());

        const QString image = tmpPath("a.img");
        // The image file is never created by this test; the path is accepted without it.
        TBDialogSeam::setTestAnswers({image});
        QTest::mouseClick(button(w, "UpgradeFileLoad_Button"), Qt::LeftButton);
        QVERIFY(start->isEnabled());
        auto* path = w.findChild<QLineEdit*>("UpgradeFilePath_EditLine");
        QCOMPARE(path->text(), image);

        // Upper-case IMG is refused; the earlier choice stays.
        TBDialogSeam::setTestAnswers({tmpPath("a.IMG")});
        QTest::mouseClick(button(w, "UpgradeFileLoad_Button"), Qt::LeftButton);
        QCOMPARE(boxesWith("failed to Load Image File!|Please Load Correct Image File!|Ok,Cancel"), 1);
        QVERIFY(start->isEnabled());
        QCOMPARE(path->text(), image);

        auto* bar = w.findChild<QProgressBar*>("progressBar");
        QList<int> seen;
        // Connected before Start is clicked, so that the whole run of values is recorded.
        connect(bar, &QProgressBar::valueChanged, this, [&seen](int v) { seen << v; });
        QTest::mouseClick(start, Qt::LeftButton);
        waitForFake();
        QCOMPARE(lines(tmpPath("upg-args")), (QStringList{"-v", "-p", "image", image}));
        // The fake would leave this file if it still found the old object when it started.
        QVERIFY2(!QFile::exists(tmpPath("upg-stale")), "the old object is removed before the start");
        QCOMPARE(start->text(), QStringLiteral("Pause"));

        // One step at a time: release the fake, wait until it has published the value, then wait
        // for the bar. The two waits show which side failed.
        for (int p : {0, 50}) {
            QVERIFY(writeFile(tmpPath(QStringLiteral("upg-release-%1").arg(p)), "go"));
            QTRY_VERIFY_WITH_TIMEOUT(lines(tmpPath("upg-written")).contains(QString::number(p)), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(bar->value(), p, 10000);
        }
        // At 50 no success may be announced yet.
        QCOMPARE(boxesWith("Updating successfully!"), 0);
        QVERIFY(writeFile(tmpPath("upg-release-100"), "go"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
        QCOMPARE(bar->value(), 100);
        // A leftover 100 read at the start would have appeared as 100, 0, 50, 100 and been counted
        // twice.
        QCOMPARE(seen.count(100), 1);
        QCOMPARE(boxesWith("Updating successfully!|Updating successfully!!!Please click OK!|Ok"), 1);
    }

    void pauseThenCloseLeavesTheProgramRunning()
    {
        VDeckProcess deck("IMG2");
        QVERIFY(deck.start({"--model", "TestDeck", "--vid", "0x33C3", "--pid", "0x6677"}));
        FlashUpdater w;
        w.Check_Image_Device();
        chooseAndStart(w, tmpPath("b.img"));
        waitForFake();
        QVERIFY(!button(w, "Cancel_Button")->isEnabled());
        QTest::mouseClick(button(w, "Pause_Continue_Button"), Qt::LeftButton);
        QCOMPARE(button(w, "Pause_Continue_Button")->text(), QStringLiteral("Continue"));
        QTest::mouseClick(button(w, "Cancel_Button"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        // Signal 0 is not delivered; kill() merely checks that the process exists. A result of 0
        // means that the fake outlived the window.
        QCOMPARE(::kill(pid_t(m_fakes.last()), 0), 0);
        QCOMPARE(boxesWith("Updating successfully!"), 0);
    }

    // The columns say whether the deck runs and whether the upgrade program can be found. Each row
    // takes one of them away.
    void refusedStarts_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("program");
        QTest::newRow("no device: Start never offered") << false << true;
        QTest::newRow("no upgrade program: Start stays") << true << false;
    }
    void refusedStarts()
    {
        QFETCH(bool, device);
        QFETCH(bool, program);
        // Built in both rows but started only if the row wants a device.
        VDeckProcess deck("IMG3");
        if (device)
            QVERIFY(deck.start({"--model", "TestDeck", "--vid", "0x33C3", "--pid", "0x6677"}));
        QTemporaryDir empty;
        // An empty folder takes the place of the program folder, so the upgrade program is not
        // found when Start is clicked.
        if (!program)
            qputenv("TB_PROGRAM_DIR", empty.path().toLocal8Bit());
        FlashUpdater w;
        w.Check_Image_Device();
        QPushButton* start = button(w, "Pause_Continue_Button");
        // Without a device the window keeps the state it was built with: the button still reads
        // Pause, and loading and closing stay disabled.
        if (!device) {
            QCOMPARE(start->text(), QStringLiteral("Pause"));
            QVERIFY(!button(w, "UpgradeFileLoad_Button")->isEnabled());
            QVERIFY(!button(w, "Cancel_Button")->isEnabled());
            return;
        }
        chooseAndStart(w, tmpPath("c.img"));
        // Restored before the checks, because a failed one returns at once and would leave the
        // empty folder set for whatever runs next.
        qputenv("TB_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        QCOMPARE(boxesWith("failed to update|Upgrade program not found!|Ok"), 1);
        QCOMPARE(start->text(), QStringLiteral("Start"));
        // After the refusal the image is still chosen and Start can be clicked again.
        QVERIFY(start->isEnabled());
        QVERIFY(!QFile::exists(tmpPath("upg-args")));
    }
};

QTEST_MAIN(tst_flashimagemode)
#include "tst_flashimagemode.moc"
