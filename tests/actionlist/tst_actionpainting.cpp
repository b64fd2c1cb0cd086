// The action list's rows as the delegate paints them: where the icon and the
// check box lie with the hiding toggle off and on, the fallback icons, and the
// state entry every painted row leaves.
#include <QPainter>
#include <QTest>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbactiontreewidgetitemdelegate.h"
#include "actionlist/tbsearchwidget.h"
#include "testfiles.h"
#include "utilities.h"

namespace {

// The left edge is 10 and not 0, so a delegate that ignored the row's offset would paint in the
// wrong place and fail the checks.
const QRect rowRect(10, 0, 260, 50);

// Bounding box of the pixels of one colour.
QRect areaOf(const QImage& image, const QColor& colour)
{
    // Starts as a null rectangle, which a union replaces with the other operand. If no pixel
    // matches, the result stays empty, and the callers use that to tell that nothing was painted.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The match is exact, so pixels blended at a smoothed edge do not count towards the
            // area.
            if (image.pixelColor(x, y) == colour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QImage paintRow(TBActionTreeWidget& tree, const QModelIndex& index)
{
    // The row covers x from 10 to 269, which leaves ten pixels free on either side.
    QImage image(280, 50, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is filled first with a colour that none of the
    // checks look for.
    image.fill(Qt::black);
    QPainter painter(&image);
    // Only the rectangle is set; state and the other options keep their defaults, so the row is
    // painted neither selected nor hovered.
    QStyleOptionViewItem option;
    option.rect = rowRect;
    tree.itemDelegate->paint(&painter, option, index);
    return image;
}

} // namespace

class TestActionPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Pure red serves as a marker: areaOf can then find the icon in the painted row by its
        // colour.
        redIcon = qEnvironmentVariable("TB_TEST_TMP") + "/red.png";
        TestFiles::writeFile(redIcon, TestFiles::pngOf(Qt::red));
    }

    void iconAndCheckBox_data()
    {
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("boxCentre");  // from L; -1: no check box
        QTest::newRow("action") << false << false << 20 << -1;
        QTest::newRow("category") << true << false << 24 << -1;
        // Integer division gives 26 here and 14 in the next row, which puts the box centres at x =
        // 36 and x = 24.
        QTest::newRow("action editing") << false << true << 20 << 53 / 2;
        QTest::newRow("category editing") << true << true << 24 << 28 / 2;
    }

    void iconAndCheckBox()
    {
        QFETCH(bool, category);
        QFETCH(bool, editing);
        QFETCH(int, side);
        QFETCH(int, boxCentre);
        TBSearchWidget bar(nullptr, true);
        TBActionTreeWidget tree(nullptr, &bar);
        // Set before painting, since the shift of the icon and the check box depend on it.
        bar.imagebtnBox->isEditing = editing;
        const QModelIndex index = addRow(tree, category, redIcon, "com.test.paint.sdPlugin");

        const QImage image = paintRow(tree, index);
        const QRect icon = areaOf(image, Qt::red);
        const int left = rowRect.left() + (editing ? 25 : 0);
        QCOMPARE(icon.size(), QSize(side, side));
        // QRect::center rounds down. With left at 10, a 20 pixel icon spans 42 to 61, its centre
        // is 51, and adding 1 gives 52, which is left + 42. A 24 pixel icon spans 40 to 63 and
        // gives the same.
        QCOMPARE(icon.center().x() + 1, left + 42);  // the pixel right of the middle
        QCOMPARE(icon.center().y(), rowRect.center().y());
        QCOMPARE(bar.imagebtnBox->indent, editing ? 25 : 0);

        const QRect box = areaOf(image, QColor(0, 120, 255));
        if (boxCentre < 0) {
            QVERIFY(box.isEmpty());
        } else {
            QVERIFY(box.width() > 10 && box.width() <= 16);
            // Measured from the row's own edge and not from the shifted left, with one pixel of
            // tolerance for rounding.
            QVERIFY(qAbs(box.center().x() - (rowRect.left() + boxCentre)) <= 1);
        }
        // Every painted row has its entry in the state map.
        QVERIFY(tree.actionStateMap.value("com.test.paint.sdPlugin").contains("Painted"));
    }

    void missingIcons()
    {
        TBSearchWidget bar(nullptr, true);
        TBActionTreeWidget tree(nullptr, &bar);
        // The place where iconAndCheckBox expects a 20 pixel icon when not editing: x from 42 to
        // 61, y from 15 to 34.
        const QRect actionIcon(rowRect.left() + 32, 15, 20, 20);
        const QImage missing = paintRow(tree, addRow(tree, false, "/no/such/icon.png", "a.sdPlugin"));
        const QImage custom =
            paintRow(tree, addRow(tree, false, ":/images/CategoryIcon/customplugin.png", "a.sdPlugin"));
        QCOMPARE(missing.copy(actionIcon), custom.copy(actionIcon));
        // Guards the comparison above: if no icon were painted at all, the two pieces would match
        // as well, but then red would match too.
        QVERIFY(missing.copy(actionIcon) != paintRow(tree, addRow(tree, false, redIcon, "a.sdPlugin")).copy(actionIcon));

        // A category without its icon shows its own colour there.
        const QRect categoryIcon(rowRect.left() + 30, 13, 24, 24);
        const QImage empty = paintRow(tree, addRow(tree, true, "/no/such/icon.png", "b.sdPlugin")).copy(categoryIcon);
        // The copy has its own origin, so a full area starts at (0, 0). As a bounding box it shows
        // that the colour reaches all four sides, not that it fills every pixel.
        QCOMPARE(areaOf(empty, tree.itemDelegate->categoryColour), QRect(QPoint(0, 0), categoryIcon.size()));
    }

private:
    // A row of its own (a category, or an action under a category) named
    // "Painted"; its index.
    static QModelIndex addRow(TBActionTreeWidget& tree, bool category, const QString& icon, const QString& folder)
    {
        // The 0 is the item type, so the row starts without a parent; the tree takes ownership
        // once the row or its parent is added.
        auto* row = new QTreeWidgetItem(0);
        row->setData(0, TBActionTreeWidget::IsCategoryRole, category);
        row->setData(0, TBActionTreeWidget::IconPathRole, icon);
        row->setData(0, TBActionTreeWidget::DisplayNameRole, "Painted");
        row->setData(0, TBActionTreeWidget::PluginFolderRole, folder);
        if (category) {
            tree.addTopLevelItem(row);
            return tree.model()->index(tree.topLevelItemCount() - 1, 0);
        }
        // The delegate is given a real child index, so an action needs a category above it. This
        // one only has its category flag set.
        auto* parent = new QTreeWidgetItem(0);
        parent->setData(0, TBActionTreeWidget::IsCategoryRole, true);
        parent->addChild(row);
        tree.addTopLevelItem(parent);
        // The new category is the last top level row and the action its first child. The index
        // holds only until the model changes, so callers paint with it at once.
        return tree.model()->index(0, 0, tree.model()->index(tree.topLevelItemCount() - 1, 0));
    }

    // Path of the marker icon, filled in by initTestCase before the other tests use it.
    QString redIcon;
};

QTEST_MAIN(TestActionPainting)
#include "tst_actionpainting.moc"
