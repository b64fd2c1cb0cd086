// The capture program's rules as functions of values: the command line, the
// selection's hit test, resize step and corner values, and where the
// magnifier, the size label and the toolbar go.
#include "amplifier.h"
#include "snapgeometry.h"
#include "snapgrabberoptions.h"

#include <QtTest>

using namespace SnapGeometry;

// A slot ending in _data fills a table, and the slot of the same name without the ending runs once
// per row; QTEST compares a result with the named column of that row. The expected values were
// worked out for the exact sizes and offsets in the rows, so a changed constant in the geometry
// shows up here as a shifted number.
class TestSnapRules : public QObject
{
    Q_OBJECT

    static QStringList twelve(const QString& size, const QString& round, const QString& scale,
                              const QString& ellipse)
    {
        // The program name stands at index 0, the option words at the odd indexes 1 to 11 and
        // their values at the even indexes 2 to 12. Rows that overwrite an entry by index rely on
        // this order.
        return {"SnapGrabber", "-language", "de", "-softwareUUID", "PELIX", "-targetQSize", size,
                "-isRoundRect", round, "-isTBScale", scale, "-isEllipse", ellipse};
    }

private slots:
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("shaped");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<bool>("ellipse");

        // With no arguments the defaults hold: English, no edition, a 100 x 100 target and a plain
        // rectangle.
        QTest::newRow("none") << QStringList{"SnapGrabber"} << "en" << "" << QSize(100, 100) << false << 0.0
                              << false << false;
        QTest::newRow("plain twelve") << twelve("80,60", "false", "false", "false") << "de" << "PELIX"
                                      << QSize(80, 60) << false << 0.0 << false << false;
        QTest::newRow("rounded") << twelve("100,100", "true", "false", "false") << "de" << "PELIX"
                                 << QSize(100, 100) << true << 25.0 << false << false;
        // The ellipse wins over the rounded rectangle: the radius is 999 instead of 25, and the
        // aspect lock is on although its own option says false.
        QTest::newRow("ellipse overrides") << twelve("100,100", "true", "false", "true") << "de" << "PELIX"
                                           << QSize(100, 100) << true << 999.0 << true << true;
        // Just the lower-case word "true" counts, so these three spellings all read as false.
        QTest::newRow("true compared with case") << twelve("100,100", "True", "TRUE", "tRUE") << "de" << "PELIX"
                                                 << QSize(100, 100) << false << 0.0 << false << false;
        // After the two changes -isEllipse stands at 9 with "true" behind it, and again at 11 with
        // "false". Neither the lock nor the ellipse is set, so an option counts at its own
        // position and is not searched for.
        QStringList moved = twelve("100,100", "false", "false", "false");
        moved[9] = "-isEllipse";
        moved[10] = "true";
        QTest::newRow("ellipse word at 9") << moved << "de" << "PELIX" << QSize(100, 100) << false << 0.0
                                           << false << false;
        // A size that does not split into two parts falls back to 100 x 100, while the options
        // after it are still read: the lock is on.
        QTest::newRow("size without comma") << twelve("100", "false", "true", "false") << "de" << "PELIX"
                                            << QSize(100, 100) << false << 0.0 << true << false;
        // Two parts are enough for the size to be taken, and a part that is no number becomes 0.
        // The result is 100 x 0, not the default, which is why the resize step has to cope with a
        // zero target.
        QTest::newRow("size not a number") << twelve("100,x", "false", "false", "false") << "de" << "PELIX"
                                           << QSize(100, 0) << false << 0.0 << false << false;
        QTest::newRow("three parts") << twelve("1,2,3", "false", "false", "false") << "de" << "PELIX"
                                     << QSize(100, 100) << false << 0.0 << false << false;
        // mid(0, 12) keeps the program name and eleven arguments. One short of the full set, the
        // size and the shape options are all ignored, though 80,60 is present; language and
        // edition still count.
        QTest::newRow("eleven") << QStringList(twelve("80,60", "true", "true", "true").mid(0, 12)) << "de" << "PELIX"
                                << QSize(100, 100) << false << 0.0 << false << false;
        // Language and edition are also taken together or not at all: with three arguments "de" is
        // there but the language stays "en".
        QTest::newRow("three") << QStringList{"SnapGrabber", "-language", "de", "-softwareUUID"} << "en" << ""
                               << QSize(100, 100) << false << 0.0 << false << false;
        // A wrong word at index 1 costs the language alone; edition and size are still read from
        // their own places.
        QStringList swapped = twelve("80,60", "false", "false", "false");
        swapped[1] = "-softwareUUID";
        QTest::newRow("language word missing") << swapped << "en" << "PELIX" << QSize(80, 60) << false << 0.0
                                               << false << false;
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        const SnapGrabberOptions o = SnapGrabberOptions::fromArguments(arguments);
        QTEST(o.language, "language");
        QTEST(o.editionId, "edition");
        QTEST(o.targetSize, "target");
        QTEST(o.shaped, "shaped");
        QTEST(o.cornerRadius, "radius");
        QTEST(o.aspectLock, "lock");
        QTEST(o.ellipse, "ellipse");
    }

    // A 100 x 80 selection at (10, 20): L 10, T 20, R 109, B 99.
    void hitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("code");
        QTest::newRow("top-left corner") << QPoint(10, 20) << int(TopLeft);
        // The band reaches six pixels in from the corner pixel: 10 + 6 = 16 and 20 + 6 = 26 still
        // hit, while (17, 27) below is already inside.
        QTest::newRow("top-left band end") << QPoint(16, 26) << int(TopLeft);
        // From the far edge the same six pixels count back from the last pixel: 99 - 6 = 93. The
        // point lies in the left and the bottom band at once, and the corner has to win over
        // either side.
        QTest::newRow("bottom-left overlap") << QPoint(16, 93) << int(BottomLeft);
        QTest::newRow("bottom-right") << QPoint(109, 99) << int(BottomRight);
        QTest::newRow("top-right") << QPoint(103, 20) << int(TopRight);
        QTest::newRow("left") << QPoint(12, 60) << int(Left);
        QTest::newRow("right") << QPoint(105, 60) << int(Right);
        QTest::newRow("top") << QPoint(60, 24) << int(Top);
        QTest::newRow("bottom") << QPoint(60, 99) << int(Bottom);
        QTest::newRow("inside") << QPoint(60, 60) << int(Inside);
        QTest::newRow("just past the band") << QPoint(17, 27) << int(Inside);
    }

    void hitTest()
    {
        QFETCH(QPoint, point);
        QTEST(SnapGeometry::hitTest(QRect(10, 20, 100, 80), point), "code");
    }

    // An ellipse selection of 100 x 100 at (0, 0): the outline point on the
    // ray through the cursor decides.
    void ellipseHitTest_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("code");
        // Centre (50, 50) and radius 50 put the diagonal outline point at 50 ± 35.4, so about (85,
        // 15) here and its mirror images in the next three rows.
        QTest::newRow("upper right on the outline") << QPoint(85, 15) << int(TopRight);
        QTest::newRow("lower right on the outline") << QPoint(85, 85) << int(BottomRight);
        QTest::newRow("upper left on the outline") << QPoint(15, 15) << int(TopLeft);
        QTest::newRow("lower left on the outline") << QPoint(15, 85) << int(BottomLeft);
        // This point and (2, 2) below lie on diagonals through the centre but far from the
        // outline, so neither starts a resize; the code is Inside even for the one beyond the
        // ellipse.
        QTest::newRow("upper right inside") << QPoint(60, 40) << int(Inside);
        QTest::newRow("corner outside the ellipse") << QPoint(2, 2) << int(Inside);
        // Straight above the centre the cursor belongs to neither the left nor the right half, and
        // no corner is reported.
        QTest::newRow("on the centre line") << QPoint(50, 10) << int(Inside);
    }

    void ellipseHitTest()
    {
        QFETCH(QPoint, cursor);
        QTEST(SnapGeometry::ellipseHitTest(QPoint(0, 0), QSize(100, 100), cursor), "code");
    }

    void resizeStep_data()
    {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QRect>("selection");

        // Width and height are the plain differences, 110 - 10 and 100 - 20, so the dragged point
        // itself lies one pixel past the last column and row.
        QTest::newRow("free down right") << QPoint(10, 20) << QPoint(110, 100) << false << QSize(100, 100)
                                         << int(DownRight) << QRect(10, 20, 100, 80);
        // Dragging up and left past the anchor gives a rectangle with positive sides: the point
        // becomes its top-left corner.
        QTest::newRow("free across the anchor") << QPoint(50, 50) << QPoint(20, 30) << false << QSize(100, 100)
                                                << int(UpLeft) << QRect(20, 30, 30, 20);
        // With the lock the largest rectangle of the target's ratio that fits the drag is taken:
        // 100 x 50 at 1:1 gives 50 x 50.
        QTest::newRow("lock, wide drag") << QPoint(10, 10) << QPoint(110, 60) << true << QSize(100, 100)
                                         << int(DownRight) << QRect(10, 10, 50, 50);
        QTest::newRow("lock, tall drag") << QPoint(10, 10) << QPoint(60, 110) << true << QSize(100, 100)
                                         << int(DownRight) << QRect(10, 10, 50, 50);
        // The target is 2:1 and the drag is 80 x 40, so nothing is cut; the top-left is the anchor
        // minus the size, (20, 60).
        QTest::newRow("lock, up left") << QPoint(100, 100) << QPoint(20, 60) << true << QSize(100, 50)
                                       << int(UpLeft) << QRect(20, 60, 80, 40);
        // The drag is 80 x 10, cut to 10 x 10. The anchor stays the bottom-left corner, so the top
        // is 100 - 10 = 90.
        QTest::newRow("lock, up right") << QPoint(100, 100) << QPoint(180, 90) << true << QSize(100, 100)
                                        << int(UpRight) << QRect(100, 90, 10, 10);
        // Here the anchor is the top-right corner: a 60 x 100 drag becomes 60 x 60, with its left
        // at 100 - 60 = 40.
        QTest::newRow("lock, down left") << QPoint(100, 100) << QPoint(40, 200) << true << QSize(100, 100)
                                         << int(DownLeft) << QRect(40, 100, 60, 60);
        // A target height of 0 gives no usable ratio, so the lock is dropped for the step and the
        // full 100 x 50 drag is kept.
        QTest::newRow("lock with a zero target stays free") << QPoint(10, 10) << QPoint(110, 60) << true
                                                            << QSize(100, 0) << int(DownRight)
                                                            << QRect(10, 10, 100, 50);
    }

    void resizeStep()
    {
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, point);
        QFETCH(bool, lock);
        QFETCH(QSize, target);
        // Starts as UpLeft, so rows that expect another direction pass only if the step writes it.
        int direction = UpLeft;
        QRect selection;
        QVERIFY(SnapGeometry::resizeStep(anchor, point, lock, target, &direction, &selection));
        QTEST(direction, "direction");
        QTEST(selection, "selection");
    }

    void resizeStepIgnoresNegativePoints()
    {
        int direction = DownRight;
        // An arbitrary rectangle that must come back unchanged when the step refuses the point.
        QRect selection(1, 2, 3, 4);
        QVERIFY(!SnapGeometry::resizeStep(QPoint(10, 10), QPoint(-1, 15), false, QSize(100, 100), &direction,
                                          &selection));
        QCOMPARE(selection, QRect(1, 2, 3, 4));
        // The direction follows the point even then; along an axis it stays.
        QCOMPARE(direction, int(DownLeft));
        // The point is straight below the anchor: the step is accepted with a width of 0, and the
        // left or right half of the direction cannot be told from it.
        QVERIFY(SnapGeometry::resizeStep(QPoint(10, 10), QPoint(10, 40), false, QSize(100, 100), &direction,
                                         &selection));
        QCOMPARE(direction, int(DownLeft));
        QCOMPARE(selection, QRect(10, 10, 0, 30));
    }

    void cornerValues_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("effective");
        QTest::addColumn<QPoint>("offset");
        // The radius is capped at half the shorter side, 30 / 2 = 15. The offset is the middle of
        // the corner's arc, radius x (1 - 0.707) in from the corner: 4.4 here, so 95.6 and 25.6,
        // cut to (95, 25).
        QTest::newRow("25 on 30 px high") << 25.0 << QSize(100, 30) << int(DownRight) << 15.0 << QPoint(95, 25);
        // 25 x 0.293 = 7.3, cut to 7 from the left and top; from the far side 100 - 7.3 = 92.7 is
        // cut to 92 in the next two rows.
        QTest::newRow("up left") << 25.0 << QSize(100, 100) << int(UpLeft) << 25.0 << QPoint(7, 7);
        QTest::newRow("up right") << 25.0 << QSize(100, 100) << int(UpRight) << 25.0 << QPoint(92, 7);
        QTest::newRow("down left") << 25.0 << QSize(100, 100) << int(DownLeft) << 25.0 << QPoint(7, 92);
        // 999 is capped to 50, which turns the square into a circle; the arc's middle is 100 -
        // 14.6, cut to 85.
        QTest::newRow("circle") << 999.0 << QSize(100, 100) << int(DownRight) << 50.0 << QPoint(85, 85);
        // Without rounding the offset is the corner itself, given as the full size and so one past
        // the last pixel.
        QTest::newRow("plain") << 0.0 << QSize(100, 80) << int(DownRight) << 0.0 << QPoint(100, 80);
    }

    void cornerValues()
    {
        QFETCH(double, radius);
        QFETCH(QSize, size);
        QFETCH(int, direction);
        const CornerValues values = SnapGeometry::cornerValues(radius, size, direction);
        QTEST(values.radius, "effective");
        QTEST(values.offset, "offset");
    }

    void reportedPointIsTheMagnifiedPointsInverse_data()
    {
        QTest::addColumn<int>("direction");
        for (int d = 0; d < 4; ++d)
            QTest::newRow(qPrintable(QString::number(d))) << d;
    }

    void reportedPointIsTheMagnifiedPointsInverse()
    {
        QFETCH(int, direction);
        // The offset and size differ in x and y, so a swapped axis or a wrong sign would not
        // cancel out in the round trip.
        CornerState corner{direction, QPoint(7, 9), QSize(60, 40)};
        const QPoint cursor(300, 200);
        const QPoint reported = reportedPoint(cursor, true, corner);
        QCOMPARE(magnifiedPoint(reported, true, corner), cursor);
        QCOMPARE(reportedPoint(cursor, false, corner), cursor);
        // Before the first painting (direction 0, no offset) the cursor itself.
        QCOMPARE(reportedPoint(cursor, true, CornerState{}), cursor);
    }

    void magnifierPlace_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("place");
        // A 122 x 122 magnifier on 1920 x 1080.
        QTest::newRow("free") << QPoint(100, 100) << QPoint(104, 126);
        // Normally the magnifier stands 4 right of and 26 below the point. Below 1000 there is no
        // room for 26 + 122, so it goes above: 1000 - 26 - 122 = 852.
        QTest::newRow("near the bottom") << QPoint(100, 1000) << QPoint(104, 852);
        // The x side flips on its own: 1850 - 4 - 122 = 1724, with y still 26 below. The next row
        // flips both.
        QTest::newRow("near the right") << QPoint(1850, 100) << QPoint(1724, 126);
        QTest::newRow("bottom right corner") << QPoint(1919, 1079) << QPoint(1793, 931);
    }

    void magnifierPlace()
    {
        QFETCH(QPoint, point);
        QTEST(SnapGeometry::magnifierPlace(point, QSize(122, 122), QSize(1920, 1080)), "place");
    }

    void sizeLabelPlace_data()
    {
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<bool>("inside");
        // The label is 20 high and keeps one pixel of distance: 50 - 20 - 1 = 29. At a corner y of
        // 21 this gives 0, which still counts as above.
        QTest::newRow("above the selection") << QPoint(10, 50) << QPoint(10, 29) << false;
        QTest::newRow("at the top it goes inside") << QPoint(10, 5) << QPoint(10, 5) << true;
        QTest::newRow("exactly fits") << QPoint(10, 21) << QPoint(10, 0) << false;
        // Negative coordinates are raised to 0, so the label stays on the desktop.
        QTest::newRow("negative corner") << QPoint(-5, -3) << QPoint(0, 0) << true;
    }

    void sizeLabelPlace()
    {
        QFETCH(QPoint, corner);
        bool inside = false;
        QTEST(SnapGeometry::sizeLabelPlace(corner, 20, &inside), "place");
        QTEST(inside, "inside");
    }

    void toolbarPlace_data()
    {
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<QPoint>("place");
        // An 88 x 28 toolbar on 1920 x 1080.
        QTest::newRow("under, right-aligned") << QRect(10, 20, 100, 80) << QPoint(22, 102);
        // Under the selection the toolbar would end at 1000 + 70 + 2 + 28 = 1100, past 1080, so it
        // goes above at 1000 - 2 - 28 = 970.
        QTest::newRow("near the bottom goes above") << QRect(10, 1000, 100, 70) << QPoint(22, 970);
        // Neither below nor above has room, so the toolbar lies inside, 2 from the top.
        QTest::newRow("whole desktop") << QRect(0, 0, 1920, 1080) << QPoint(1832, 2);
        // Right-aligned it would start at 0 + 40 - 88 = -48, which is raised to 2.
        QTest::newRow("never left of 2") << QRect(0, 20, 40, 40) << QPoint(2, 62);
        // Right-aligned it would start at 1912; the limit is 1920 - 88 = 1832, flush with the
        // desktop's edge.
        QTest::newRow("past the right edge") << QRect(1900, 20, 100, 40) << QPoint(1832, 62);
    }

    void toolbarPlace()
    {
        QFETCH(QRect, reference);
        QTEST(SnapGeometry::toolbarPlace(reference, QSize(88, 28), QSize(1920, 1080)), "place");
    }

    // The colour of a point outside the snapshot is its nearest pixel's.
    void magnifierColourOutside()
    {
        // Red grows with x and green with y, so every pixel has its own colour and a result tells
        // which pixel was read.
        QImage picture(4, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                picture.setPixelColor(x, y, QColor(x * 60, y * 100, 7));
        const QPixmap snapshot = QPixmap::fromImage(picture);
        QCOMPARE(Amplifier::colourAt(snapshot, QPoint(2, 1)), QColor(120, 100, 7));
        // Both coordinates are clamped separately: (-5, 10) reads pixel (0, 2), and (99, -1) below
        // reads (3, 0).
        QCOMPARE(Amplifier::colourAt(snapshot, QPoint(-5, 10)), QColor(0, 200, 7));
        QCOMPARE(Amplifier::colourAt(snapshot, QPoint(99, -1)), QColor(180, 0, 7));
    }
};

QTEST_MAIN(TestSnapRules)
#include "tst_snaprules.moc"
