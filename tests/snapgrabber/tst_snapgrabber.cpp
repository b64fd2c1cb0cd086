// Whole runs of the capture program on a 1920 x 1080 X server: a pattern
// program shows colours that are a function of position, xdotool drives the
// overlay, xclip reads what lands on the clipboard.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Last: Xlib defines names that Qt's headers use.
#include "snapkit.h"

using namespace SnapKit;

namespace {

// Checks a screen capture program from outside: synthetic mouse and key input goes in, and the
// picture, clipboard text, saved file and exit status are compared with what is expected. One X
// connection and one full-screen pattern last the whole run, while each test row starts its own
// capture process through the shared session. A row prepares the clipboard or dialog answers
// first, then starts the program, drags a selection and finishes or abandons it. The pattern's
// colours depend on position, so a picture of the right size taken from the wrong place still
// fails.
const QSize kDesktop(1920, 1080);
const QStringList kPlain{"-language", "en", "-softwareUUID", "X", "-targetQSize", "100,100",
                         "-isRoundRect", "false", "-isTBScale", "false", "-isEllipse", "false"};

// Works on its own copy of the list, so kPlain stays as it is and calls can be nested. The option
// must already be in the list: indexOf gives -1 for an absent one, and the value would then
// replace element 0. For "-isEllipse" in kPlain the index is 10, so element 11 changes.
QStringList withOption(QStringList arguments, const QString& option, const QString& value)
{
    arguments[arguments.indexOf(option) + 1] = value;
    return arguments;
}

// The toolbar under a selection at (10, 20) of 100 x 80: right-aligned, 2 px
// below it; its buttons 24 px wide, 5 px apart, 3 px from its left edge.
QPoint toolbarButton(int index)
{
    // 88 is the toolbar's width: 3 + 3 * 24 + 2 * 5 + 3. With the selection's right edge at 110,
    // the left edge falls at 22.
    const int left = 10 + 100 - 88;
    // The 12s lead to a button's centre and 29 is one button plus its gap. Buttons 0, 1 and 2 are
    // thus hit at x = 37, 66 and 95, all at y = 116. The tests use them to save, cancel and
    // complete. The points hold only for the drag from (10, 20) to (110, 100).
    return {left + 3 + index * 29 + 12, 20 + 80 + 2 + 2 + 12};
}

}  // namespace

class TestSnapGrabber : public QObject
{
    Q_OBJECT

    SnapSession session;
    QTemporaryDir tmp;

    // Replaces the whole script, so answers from an earlier row don't stay behind. Call it before
    // starting the capture program.
    void writeDialogAnswers(const QByteArray& lines)
    {
        QFile script(qEnvironmentVariable("TB_DIALOG_SCRIPT"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(lines);
    }

    // Returns true only once the overlay is viewable, so a test can send input straight afterwards
    // without a delay of its own.
    bool startGrabber(const QStringList& arguments) { return session.startGrabber(arguments); }
    bool grabberExitedCleanly() { return session.grabberExitedCleanly(); }
    // Call it last in a run, and once: to see the program exit, it makes another client take the
    // clipboard. A failure on the way gives a null image, whose 0 x 0 size fails the comparisons
    // that follow.
    QImage takeResult() { return session.takeResult(); }
    static void drag(const QPoint& from, const QPoint& to) { SnapSession::drag(from, to); }
    static void clickAt(const QPoint& p, int repeat = 1) { SnapSession::clickAt(p, repeat); }
    static void putText(const QString& text) { SnapSession::putText(text); }
    static QString clipboardText() { return SnapSession::clipboardText(); }

private slots:
    void initTestCase()
    {
        // The connection must be open before the pattern starts, because showPattern looks up the
        // pattern's window through it. That window is then left out when the session looks for an
        // overlay of the same size.
        QVERIFY(session.open());
        QVERIFY(tmp.isValid());
        QCOMPARE(session.showPattern({"full"}), QRect(QPoint(0, 0), kDesktop));
    }

    // Runs after each data row, failed ones included. It kills a capture program that is still
    // running, empties the dialog script and puts the pointer at the screen's centre, so the next
    // row starts from the same state.
    void cleanup()
    {
        session.stopGrabber();
        writeDialogAnswers(QByteArray());
        xdotool({"mousemove", "960", "540"});
    }

    void completes_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("double click") << false;
        QTest::newRow("return") << true;
    }

    void completes()
    {
        QFETCH(bool, byReturn);
        QVERIFY(startGrabber(kPlain));
        drag({10, 20}, {110, 100});
        if (byReturn)
            xdotool({"key", "Return"});
        else
            clickAt({60, 60}, 2);
        const QImage image = takeResult();
        // The size is the plain difference of the drag's ends: 110 - 10 by 100 - 20.
        QCOMPARE(image.size(), QSize(100, 80));
        QString why;
        QVERIFY2(showsPattern(image, {10, 20}, &why), qPrintable(why));
    }

    void endsWithoutResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << "escape";
        QTest::newRow("right click") << "right click";
        QTest::newRow("toolbar cancel") << "cancel";
        QTest::newRow("escape with a selection") << "escape after drag";
    }

    void endsWithoutResult()
    {
        QFETCH(QString, how);
        // This process owns the clipboard before the capture program starts. Reading "before" at
        // the end therefore shows that the abandoned capture left it alone.
        putText(QStringLiteral("before"));
        QVERIFY(startGrabber(kPlain));
        if (how == QLatin1String("escape")) {
            xdotool({"key", "Escape"});
        } else if (how == QLatin1String("right click")) {
            xdotool({"mousemove", "500", "500", "click", "3"});
        } else {
            drag({10, 20}, {110, 100});
            if (how == QLatin1String("cancel"))
                clickAt(toolbarButton(1));
            else
                xdotool({"key", "Escape"});
        }
        QVERIFY(grabberExitedCleanly());
        QCOMPARE(clipboardText(), QStringLiteral("before"));
    }

    void rightClickReturnsToHovering_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::newRow("beside the selection") << QPoint(800, 800);
        QTest::newRow("on the selection") << QPoint(350, 320);
    }

    void rightClickReturnsToHovering()
    {
        QFETCH(QPoint, where);
        QVERIFY(startGrabber(kPlain));
        // This first selection is 100 x 50 and elsewhere, so a capture that wrongly kept it would
        // fail both the size and the pattern check below.
        drag({300, 300}, {400, 350});
        xdotool({"mousemove", QString::number(where.x()), QString::number(where.y()), "click", "3"});
        // Still there: a new selection is taken and completed.
        drag({10, 20}, {110, 100});
        clickAt({60, 60}, 2);
        const QImage image = takeResult();
        QCOMPARE(image.size(), QSize(100, 80));
        QString why;
        QVERIFY2(showsPattern(image, {10, 20}, &why), qPrintable(why));
    }

    void shapes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QSize>("size");  // invalid: only square
        QTest::addColumn<QList<QPoint>>("transparent");
        QTest::addColumn<QList<QPoint>>("opaque");

        QTest::newRow("ellipse") << withOption(kPlain, "-isEllipse", "true") << QPoint(110, 120) << QSize()
                                 << QList<QPoint>{{0, 0}} << QList<QPoint>{{50, 50}};
        QTest::newRow("rounded") << withOption(kPlain, "-isRoundRect", "true") << QPoint(110, 120) << QSize()
                                 << QList<QPoint>{{0, 0}, {-1, -1}} << QList<QPoint>{{50, 50}};
        // The drag spans 100 x 50; a 1:1 target is expected to cut that down to 50 x 50, which
        // makes (49, 49) the last pixel.
        QTest::newRow("aspect lock") << withOption(withOption(kPlain, "-isTBScale", "true"), "-targetQSize", "100,100")
                                     << QPoint(110, 70) << QSize(50, 50) << QList<QPoint>{}
                                     << QList<QPoint>{{0, 0}, {49, 49}};
    }

    void shapes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QPoint, to);
        QFETCH(QSize, size);
        QFETCH(QList<QPoint>, transparent);
        QFETCH(QList<QPoint>, opaque);
        QVERIFY(startGrabber(arguments));
        drag({10, 20}, to);
        // This point has to lie inside the selection in all rows. The aspect-locked one ends
        // before x = 60, so the (60, 60) used elsewhere would miss it.
        clickAt({40, 50}, 2);
        const QImage image = takeResult().convertToFormat(QImage::Format_ARGB32);
        // Needed before the size checks: a null image has equal width and height and would pass as
        // a square.
        QVERIFY(!image.isNull());
        if (size.isValid())
            QCOMPARE(image.size(), size);
        else
            QCOMPARE(image.width(), image.height());
        // Negative coordinates count from the far edge, as the rounded row's size isn't fixed in
        // its data: in a picture 100 wide, -1 means 99.
        auto at = [&image](QPoint p) {
            return image.pixelColor(p.x() < 0 ? image.width() + p.x() : p.x(),
                                    p.y() < 0 ? image.height() + p.y() : p.y()).alpha();
        };
        for (const QPoint& p : transparent)
            QVERIFY2(at(p) == 0, qPrintable(QStringLiteral("alpha %1 at (%2, %3) of a %4 x %5 picture")
                                                .arg(at(p)).arg(p.x()).arg(p.y()).arg(image.width())
                                                .arg(image.height())));
        for (const QPoint& p : opaque)
            QCOMPARE(at(p), 255);
    }

    void ellipseClickGivesOnePixel()
    {
        QVERIFY(startGrabber(withOption(kPlain, "-isEllipse", "true")));
        // The single click makes the selection, and the double click on the same point completes
        // it.
        clickAt({500, 500});
        clickAt({500, 500}, 2);
        QCOMPARE(takeResult().size(), QSize(1, 1));
    }

    void save_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("upper-case JPG") << "cap.JPG" << QByteArray("jpeg");
        QTest::newRow("no extension") << "cap" << QByteArray("png");
    }

    void save()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString path = tmp.filePath(name);
        writeDialogAnswers(path.toUtf8() + '\n');
        putText(QStringLiteral("before"));
        QVERIFY(startGrabber(kPlain));
        drag({10, 20}, {110, 100});
        clickAt(toolbarButton(0));
        // Saving ends the program by itself, so the file is complete when it is read below and no
        // clipboard handover is needed.
        QVERIFY(grabberExitedCleanly());
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(100, 80));
        // JPEG is lossy, so exact colours can be compared only for PNG.
        if (format == "png") {
            QString why;
            QVERIFY2(showsPattern(image, {10, 20}, &why), qPrintable(why));
        }
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        QFile::remove(path);
    }

    void cancelledOrFailedSaveKeepsTheCapture_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("warned");
        QTest::newRow("cancelled") << QByteArray("\n") << false;
        QTest::newRow("missing folder") << tmp.filePath("no/such/folder/cap.png").toUtf8() + '\n' << true;
    }

    void cancelledOrFailedSaveKeepsTheCapture()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, warned);
        writeDialogAnswers(answer);
        // A message logged by an earlier row would otherwise satisfy the wait below.
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        QVERIFY(startGrabber(kPlain));
        drag({10, 20}, {110, 100});
        clickAt(toolbarButton(0));
        QVERIFY(waitFor([] { return QFile::exists(qEnvironmentVariable("TB_DIALOG_LOG")); }));
        if (warned) {
            QVERIFY(waitFor([] { return QFile::exists(qEnvironmentVariable("TB_MSGBOX_LOG")); }));
            QFile log(qEnvironmentVariable("TB_MSGBOX_LOG"));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QCOMPARE(log.readAll(), QByteArray("warning|Save the Picture|The picture could not be saved.|Ok\n"));
        }
        // Neither outcome may close the overlay. Completing from the toolbar afterwards shows that
        // the selection has survived too, still at 100 x 80.
        QVERIFY(session.overlayShown());
        clickAt(toolbarButton(2));
        QCOMPARE(takeResult().size(), QSize(100, 80));
    }
};

QTEST_MAIN(TestSnapGrabber)
#include "tst_snapgrabber.moc"
