// The icon box's screen capture with the real capture program: the region
// dragged over a full-screen pattern becomes the bound key's state image, and
// the capture program has ended once the box took the clipboard.
#include "iconboxkit.h"

#include <QSignalSpy>
#include <QtTest>

// Last: Xlib defines names that Qt's headers use.
#include "snapkit.h"

using namespace IconBoxKit;

class TestIconBoxSnap : public QObject
{
    Q_OBJECT

    QTemporaryDir programDir;
    std::unique_ptr<Deck> deck;
    Page page;
    SnapKit::SnapSession session;

private slots:
    void initTestCase()
    {
        QVERIFY(session.open());
        QVERIFY(linkProgramFolder(programDir));
        builtIn(programDir, QStringLiteral("system.hotkey"));
        QVERIFY(openBench(programDir, QStringLiteral("SNAP1"), deck, page));
        QCOMPARE(session.showPattern({"full"}), QRect(0, 0, 1920, 1080));
    }

    void cleanupTestCase()
    {
        closeBench(deck);
    }

    void captureBecomesTheKeyImage()
    {
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(programDir.path()));
        TBActionPropertyInspectorLabel box;
        auto cell = bindCell(box, &deck->device, page, stored("system.hotkey"), 2, 0);
        QSignalSpy completed(&box, &TBActionPropertyInspectorLabel::sigScreenshotCompleted);
        box.startScreenCapture();
        QVERIFY(SnapKit::waitFor([this] { return session.overlayShown(); }));
        SnapKit::SnapSession::drag({10, 20}, {110, 100});
        SnapKit::SnapSession::clickAt({60, 60}, 2);
        // It may have ended while xdotool ran; if not, well before the
        // capture program's own limit of 30 s.
        QVERIFY(!completed.isEmpty() || completed.wait(15000));
        QCOMPARE(completed.size(), 1);

        const QString name = page.stateImage("2,0");
        QVERIFY2(isNewImageName(name, "png"), qPrintable(name));
        const QImage image(page.path + "/Images/" + name);
        QCOMPARE(image.size(), QSize(100, 80));
        QString why;
        QVERIFY2(SnapKit::showsPattern(image, {10, 20}, &why), qPrintable(why));
    }
};

QTEST_MAIN(TestIconBoxSnap)
#include "tst_iconboxsnap.moc"
