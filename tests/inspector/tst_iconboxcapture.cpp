// The icon box's screen capture under X11, where the clipboard between two
// processes works: a stand-in of the capture program (built by the tests)
// in a program folder of the test's own records its arguments and hands a
// picture over on the clipboard.
#include "iconboxkit.h"

#include "core/tbcoreconfiguration.h"
#include "settings/tbsetting.h"

#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace IconBoxKit;

// Each test binds a new icon box to the key at 2,0 of one page, starts a capture, waits for
// sigScreenshotCompleted and then checks the page's image, with the clipboard and recorded
// arguments where they matter. The deck and page are opened once in initTestCase() and shared,
// while init() resets the program folder and the argument record before every test. Environment
// variables steer the outcome: TB_TEST_SNAPGRABBER_RESULT asks for a picture, TB_PROGRAM_DIR names
// the folder the program is started from.
class TestIconBoxCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir programDir;
    QTemporaryDir emptyProgramDir;
    std::unique_ptr<Deck> deck;
    Page page;

    static QStringList recordedArguments()
    {
        // The record is a JSON array with one string per argument, in order. Content that doesn't
        // parse gives an empty list, so a comparison fails instead of crashing.
        const QString path = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("snapgrabber-arguments.json");
        QStringList out;
        for (const QJsonValue& value : QJsonDocument::fromJson(TestFiles::readFile(path)).array())
            out.append(value.toString());
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linkProgramFolder(programDir));
        // QFile::link() fails when the name already exists, so an entry left by
        // linkProgramFolder() has to go first.
        QFile::remove(programDir.filePath("SnapGrabber"));
        QVERIFY(QFile::link(QStringLiteral(SNAPGRABBER_STANDIN), programDir.filePath("SnapGrabber")));
        builtIn(programDir, QStringLiteral("system.hotkey"));
        QVERIFY(openBench(programDir, QStringLiteral("CAPTURE1"), deck, page));
    }

    void cleanupTestCase()
    {
        closeBench(deck);
    }

    void init()
    {
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(programDir.path()));
        // Without this, a test whose capture never ran could pass on the arguments of the one
        // before.
        QFile::remove(QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("snapgrabber-arguments.json"));
    }

    void captureBecomesTheKeyImage()
    {
        // Set before the start, since a child process takes its environment at launch, and cleared
        // after the wait so that the next test runs without a picture.
        qputenv("TB_TEST_SNAPGRABBER_RESULT", "1");
        TBSetting settings;
        settings.roundedCornersCheckBox->setChecked(true);
        settings.proportionalScalingCheckBox->setChecked(true);
        QWidget window;
        TBActionPropertyInspectorLabel box;
        box.setMainWindow(&window);
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 2, 0);
        // The spy has to exist before the start. wait() only counts signals emitted while it
        // waits, so completion must arrive from the event loop, not from within
        // startScreenCapture().
        QSignalSpy completed(&box, &TBActionPropertyInspectorLabel::sigScreenshotCompleted);
        box.startScreenCapture();
        QVERIFY(completed.wait(30000));
        qunsetenv("TB_TEST_SNAPGRABBER_RESULT");

        const QString edition = TBCoreConfiguration::getSoftwareUUID();
        QCOMPARE(recordedArguments(),
                 (QStringList{"-language", Utilities::getLanguageCode(edition), "-softwareUUID", edition,
                              "-targetQSize", QStringLiteral("%1,%2").arg(cell->width()).arg(cell->height()),
                              "-isRoundRect", "true", "-isTBScale", "true", "-isEllipse", "false"}));
        const QString name = page.stateImage("2,0");
        QVERIFY2(isNewImageName(name, "png"), qPrintable(name));
        QCOMPARE(QImage(page.path + "/Images/" + name).size(), QSize(30, 20));
        const QMimeData* clipboard = QApplication::clipboard()->mimeData();
        QVERIFY(clipboard->hasImage());
        QCOMPARE(qvariant_cast<QImage>(clipboard->imageData()).size(), QSize(30, 20));
        QCOMPARE(clipboard->text(), QString());
        // Leaves time for a stray second completion, which the count would then show.
        QTest::qWait(200);
        QCOMPARE(completed.size(), 1);
    }

    void cancelledCaptureKeepsTheClipboard()
    {
        QApplication::clipboard()->setText(QStringLiteral("the user's text"));
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 2, 0);
        QSignalSpy completed(&box, &TBActionPropertyInspectorLabel::sigScreenshotCompleted);
        box.startScreenCapture();
        QVERIFY(completed.wait(30000));
        // Index 11 is the value after -isEllipse, last in the list the test above expects. value()
        // gives an empty string for a shorter list, so an unrecorded run fails here.
        QCOMPARE(recordedArguments().value(11), QStringLiteral("false"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("the user's text"));
        QCOMPARE(page.stateImage("2,0"), QStringLiteral("Images/default"));
    }

    void missingProgramIsReported()
    {
        // Overrides what init() has just set; this folder holds no SnapGrabber, so the launch
        // itself fails.
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(emptyProgramDir.path()));
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 2, 0);
        QSignalSpy completed(&box, &TBActionPropertyInspectorLabel::sigScreenshotCompleted);
        // Has to be registered before the message appears; the test also fails if no critical
        // message matches.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("cannot start .*SnapGrabber"));
        box.startScreenCapture();
        QVERIFY(completed.wait(30000));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(page.stateImage("2,0"), QStringLiteral("Images/default"));
    }
};

QTEST_MAIN(TestIconBoxCapture)
#include "tst_iconboxcapture.moc"
