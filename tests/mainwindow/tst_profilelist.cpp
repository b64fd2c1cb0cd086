// The settings window's scene list, offscreen: the drop rule that moves a
// dragged row, renaming in place and the marks of bound applications.
#include "languageutilities.h"
#include "profilepanel/tbprofilelistwidget.h"

#include <QLineEdit>
#include <QPointer>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a QListWidgetItem pointer travel in a QVariant: the signal spy in renameInPlace records the
// arguments as variants, and value<QListWidgetItem*>() reads the pointer back.
Q_DECLARE_METATYPE(QListWidgetItem*)

namespace {

QStringList names(const TBProfileListWidget& list)
{
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.item(i)->data(TBProfileListWidget::NameRole).toString();
    return shown;
}

// A press on the row, then the row's drag data entering the viewport and
// dropped at y (Qt hands a drop only to the widget that took the drag in).
void drag(TBProfileListWidget& list, int fromY, int toY)
{
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(20, fromY));
    // indexAt takes viewport coordinates, so in a scrolled list this is the row visible at fromY
    // and not the one at fromY / 40 in the model.
    const QModelIndex pressed = list.indexAt(QPoint(20, fromY));
    // The caller owns what mimeData returns, and both events only borrow the raw pointer, so it
    // has to outlive the two sendEvent calls.
    std::unique_ptr<QMimeData> data(list.model()->mimeData({pressed}));
    QDragEnterEvent enter(QPoint(20, fromY), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    // A failure here leaves only this helper; the calling test still runs on to its own checks,
    // with no drop made.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, toY), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(20, toY));
}

QString none()
{
    return LanguageUtilities::instance()->translate("None", "无");
}

} // namespace

class TestProfileList : public QObject
{
    Q_OBJECT

private slots:
    void drop_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("toY"); // in the viewport; rows are 40 high
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("moved"); // oldIndex, newIndex; empty: no signal
        // Row 2 spans 80 to 119, so 110 is past its middle at 100 and the gap is the one after it,
        // 3. Taking row 0 out from above shifts that to 2.
        QTest::newRow("0 on the lower half of 2") << 0 << 110 << QStringList{"b", "c", "a"} << QList<int>{0, 2};
        QTest::newRow("0 on the upper half of 2") << 0 << 90 << QStringList{"b", "a", "c"} << QList<int>{0, 1};
        QTest::newRow("2 on the upper half of 0") << 2 << 10 << QStringList{"c", "a", "b"} << QList<int>{2, 0};
        // The gap after row 0 is 1. The dragged row comes from below it, so nothing shifts and the
        // new index stays 1.
        QTest::newRow("2 on the lower half of 0") << 2 << 30 << QStringList{"a", "c", "b"} << QList<int>{2, 1};
        // The gaps directly before and after a row are its own place: the order stays and no
        // signal is expected, here and in the next case.
        QTest::newRow("1 on the upper half of 2") << 1 << 90 << QStringList{"a", "b", "c"} << QList<int>{};
        QTest::newRow("2 on the lower half of 1") << 2 << 70 << QStringList{"a", "b", "c"} << QList<int>{};
        // Also the row's own place, but here a signal with two equal indexes is expected, so a
        // receiver has to take such a pair as no move.
        QTest::newRow("1 on the lower half of 0") << 1 << 30 << QStringList{"a", "b", "c"} << QList<int>{1, 1};
        // The rows end at 120, so no row lies under 150. The new index is then the row count, 3,
        // although the row ends up at 2; receivers must accept an index equal to the count.
        QTest::newRow("0 below the last") << 0 << 150 << QStringList{"b", "c", "a"} << QList<int>{0, 3};
        QTest::newRow("onto itself") << 1 << 50 << QStringList{"a", "b", "c"} << QList<int>{};
    }

    void drop()
    {
        QFETCH(int, from);
        QFETCH(int, toY);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, moved);
        TBProfileListWidget list;
        list.resize(300, 200);
        for (const QString& name : {"a", "b", "c"})
            list.addProfileItem(":/images/menu_icon_24.png", name, {});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The table's positions and the press below rest on rows 40 high; with another height the
        // drops would land on other halves.
        QCOMPARE(list.visualItemRect(list.item(1)).top(), 40);
        QSignalSpy moves(&list, &TBProfileListWidget::sigProfileItemPositionChanged);
        drag(list, from * 40 + 20, toY);
        QCOMPARE(names(list), order);
        QCOMPARE(moves.count(), moved.isEmpty() ? 0 : 1);
        // The inner parentheses keep the commas of the braced list from splitting the macro's
        // arguments. The count was checked first, so first() has an entry.
        if (!moved.isEmpty())
            QCOMPARE((QList<int>{moves.first().at(0).toInt(), moves.first().at(1).toInt()}), moved);
    }

    // Scrolled by five rows, the row under the pointer moves.
    void dropInAScrolledList()
    {
        TBProfileListWidget list;
        list.resize(300, 200);
        QStringList order;
        for (int i = 0; i < 20; ++i) {
            list.addProfileItem(":/images/menu_icon_24.png", QString::number(i), {});
            order << QString::number(i);
        }
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The bar counts pixels: 200 hides rows 0 to 4 and puts row 5 at the top, which the next
        // check confirms through row 6 at 40.
        list.verticalScrollBar()->setValue(5 * 40);
        QCOMPARE(list.visualItemRect(list.item(6)).top(), 40);
        QSignalSpy moves(&list, &TBProfileListWidget::sigProfileItemPositionChanged);
        // 60 is the middle of row 6. 190 falls in row 9, which spans 160 to 199, below its middle
        // at 180: the gap is 10, less one for the row taken out above it, 9.
        drag(list, 60, 4 * 40 + 30);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.first().at(0).toInt(), 6);
        QCOMPARE(moves.first().at(1).toInt(), 9);
        order.move(6, 9);
        QCOMPARE(names(list), order);
    }

    void renameInPlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reported");
        QTest::newRow("empty: kept") << "" << "b" << false;
        QTest::newRow("new name") << "New" << "New" << true;
    }

    void renameInPlace()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(bool, reported);
        TBProfileListWidget list;
        list.resize(300, 200);
        for (const QString& row : {"a", "b", "c"})
            list.addProfileItem(":/images/menu_icon_24.png", row, {});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Has to come before the spy is made, since the spy looks up the signal's argument types
        // when it is constructed.
        qRegisterMetaType<QListWidgetItem*>();
        QSignalSpy renames(&list, &TBProfileListWidget::sigProfileNameChanged);
        list.setCurrentItem(list.item(1));
        list.onTriggeredRenameProfile();
        // The editor is a child of the viewport. The QPointer turns null once it is destroyed, so
        // the wait below can watch it go without touching a dead pointer.
        QPointer<QLineEdit> editor = list.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("b"));
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits and closes after the key, then goes.
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);
        QCOMPARE(list.item(1)->data(TBProfileListWidget::NameRole).toString(), name);
        QCOMPARE(renames.count(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(renames.first().at(0).value<QListWidgetItem*>(), list.item(1));
            QCOMPARE(renames.first().at(1).toString(), name);
        }
    }

    // The default scene's mark in the rightmost slot; "None" and "" leave none
    // and the identifiers after them move up.
    void applicationMarks()
    {
        TBProfileListWidget list;
        list.resize(300, 200);
        list.addProfileItem(":/images/menu_icon_24.png", "default", {"*", "", ""});
        list.addProfileItem(":/images/menu_icon_24.png", "none", {none(), "", ""});
        list.addProfileItem(":/images/menu_icon_24.png", "empty", {"", "/opt/app", ""});
        QCOMPARE(list.item(2)->data(TBProfileListWidget::FirstAppRole).toString(), QStringLiteral("/opt/app"));
        // With no application left the role holds an invalid variant, not an empty string.
        QVERIFY(!list.item(1)->data(TBProfileListWidget::FirstAppRole).isValid());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage shown = list.viewport()->grab().toImage();
        const QImage mark = QImage(":/images/default.png");
        QCOMPARE(mark.size(), QSize(28, 28));
        const QColor gold = mark.pixelColor(2, 14);
        QCOMPARE(gold.alpha(), 255);
        // From the row's right edge, 36 back to the slot's start, 4 in to the mark and 2 to the
        // sampled column; down 6, half of 40 less 28, and 14 to the sampled line. A row from 0 to
        // 299 gives x 270. The grabbed image is in device pixels, hence the factor.
        auto slotPixel = [&](int row) {
            const QRect rect = list.visualItemRect(list.item(row));
            const QPoint inMark(rect.right() + 1 - 36 + 4 + 2, rect.top() + 6 + 14);
            return shown.pixelColor(inMark * shown.devicePixelRatio());
        };
        QCOMPARE(slotPixel(0), gold);
        QVERIFY(slotPixel(1) != gold);
        // The second row has nothing at all in its slots: the rightmost looks
        // like the row's empty middle.
        const QRect middle = list.visualItemRect(list.item(1));
        QCOMPARE(slotPixel(1), shown.pixelColor(QPoint(middle.center().x() + 60, middle.top() + 2)));
    }
};

// Supplies main with an application object, which widgets need, and runs the private slots. The
// include after it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestProfileList)
#include "tst_profilelist.moc"
