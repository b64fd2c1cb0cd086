// The mouse on the key cells of a real deck display widget: selection, the
// double clicks that open what an action holds, the right click, and the
// decision whether a move starts dragging a cell away. The signals of the cells
// are read in order with one recorder.

#include <QApplication>
#include <QMimeData>
#include <QtTest>

#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbdevicegeometry.h"
#include "keycell/tbactioncanvaslabel.h"
#include "profiles/tbprofilemanager.h"

#include <memory>

namespace {

const QString model = QStringLiteral("TessaBoard[428V4]");
const QString prefix = QStringLiteral("com.velmora.tessaboard.");

// Builds an action without an ID and without storing it in a profile, which is enough for tests
// that look at the cell alone. The image goes into the first state.
ActionData actionOf(const QString& uuid, const QString& image = QString())
{
    ActionData action;
    action.UUID = uuid;
    action.States = QJsonArray{QJsonObject{{"Image", image}}};
    return action;
}

// The double click is sent straight to the cell, so it is handled before the final release
// follows.
void doubleClick(QWidget* cell, Qt::MouseButton button, const QPoint& at = QPoint(5, 5))
{
    // What a widget receives for a double click: press, release, double click, release.
    QTest::mousePress(cell, button, Qt::NoModifier, at);
    QTest::mouseRelease(cell, button, Qt::NoModifier, at);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, button, button, Qt::NoModifier);
    QApplication::sendEvent(cell, &event);
    QTest::mouseRelease(cell, button, Qt::NoModifier, at);
}

}  // namespace

// Every test gets a new display and an empty record. init() connects the cells to signalsSeen, the
// tests act on a cell and compare the list, and cleanup() drops both.
class TestKeyCellMouse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void leftPressSelects_data();
    void leftPressSelects();
    void doubleClicks_data();
    void doubleClicks();
    void quietButtons();
    void rightClickMovesTheSelection();
    void rightClickChangesNothing_data();
    void rightClickChangesNothing();
    void dragStart_data();
    void dragStart();
    void dragDataText();

private:
    // Uses the same list order as record(), so cell(2) is the cell whose entries start with "2".
    TBActionCanvasLabel* cell(int index) const { return display->getActionCanvasLabels().at(index); }
    // Records the interaction signals of every cell as "<index> <signal>".
    void record();

    std::unique_ptr<TBDeviceDisplayWidget> display;
    QStringList signalsSeen;
};

// The display has no parent, so the unique_ptr is its only owner. The layout has to be built
// before record(), which connects just the cells that exist at that time. Three cells are needed
// because the tests go up to cell(2).
void TestKeyCellMouse::init()
{
    display = std::make_unique<TBDeviceDisplayWidget>(model, QString(), nullptr);
    display->buildLayout(model, TBDeviceGeometry::layoutMode(model));
    QVERIFY(display->getActionCanvasLabels().size() >= 3);
    // record() compares the page of sigGotoFirstPage with this name, so the two strings must stay
    // the same.
    for (TBActionCanvasLabel* c : display->getActionCanvasLabels())
        c->setCurrentProfileName(QStringLiteral("MAIN.sdProfile"));
    record();
}

void TestKeyCellMouse::cleanup()
{
    // The display goes first: anything its cells emit while being destroyed is then cleared too
    // and cannot leak into the next test.
    display.reset();
    signalsSeen.clear();
}

void TestKeyCellMouse::record()
{
    const QList<TBActionCanvasLabel*> cells = display->getActionCanvasLabels();
    for (int i = 0; i < cells.size(); ++i) {
        TBActionCanvasLabel* c = cells.at(i);
        // The index is captured by value, and each connection below keeps its own copy of this
        // helper, so both outlast the loop.
        const auto add = [this, i](const char* name) { signalsSeen << QStringLiteral("%1 %2").arg(i).arg(name); };
        connect(c, &TBActionCanvasLabel::sigShowAddActionTipsWidget, this, [add] { add("addTips"); });
        connect(c, &TBActionCanvasLabel::sigShowSelectActionTipsWidget, this, [add] { add("selectTips"); });
        // Signals with an argument get a different entry when the argument is not the expected
        // one, so a wrong cell, controller or page fails the list comparison without a check of
        // its own.
        connect(c, &TBActionCanvasLabel::sigShowActionPropertyInspectorWidget, this, [add, c](TBActionCanvasLabel* s) {
            add(s == c ? "inspector" : "inspector of another");
        });
        connect(c, &TBActionCanvasLabel::sigControllerChanged, this, [add](const QString& controller) {
            add(controller == "Keypad" ? "controller" : "other controller");
        });
        connect(c, &TBActionCanvasLabel::doubleClickedFolderAction, this, [add](ActionData) { add("folder"); });
        connect(c, &TBActionCanvasLabel::doubleClickedReturnAction, this, [add](ActionData) { add("return"); });
        connect(c, &TBActionCanvasLabel::doubleClickedMultiAction, this, [add] { add("multi"); });
        connect(c, &TBActionCanvasLabel::sigDoubleClickedMultiActionToggle, this, [add] { add("toggle"); });
        connect(c, &TBActionCanvasLabel::sigNextPage, this, [add] { add("next page"); });
        connect(c, &TBActionCanvasLabel::sigGotoFirstPage, this, [add](const QString& page) {
            add(page == "MAIN.sdProfile" ? "first page" : "first page of another");
        });
    }
}

void TestKeyCellMouse::leftPressSelects_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty cell") << "" << "addTips";
    QTest::newRow("cell with an action") << "com.test.echo.act" << "inspector";
}

void TestKeyCellMouse::leftPressSelects()
{
    QFETCH(QString, uuid);
    QFETCH(QString, shown);
    // An empty UUID leaves the cell as init() made it, without an action.
    if (!uuid.isEmpty())
        cell(0)->setActionData(actionOf(uuid));
    QTest::mousePress(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(cell(0)->isSelected());
    // The whole list is compared, so the order counts and any extra signal fails: first the tips
    // or the inspector, then the controller.
    QCOMPARE(signalsSeen, (QStringList{"0 " + shown, "0 controller"}));
    QTest::mouseRelease(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // A second press keeps the cell selected and shows its settings again.
    signalsSeen.clear();
    QTest::mousePress(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(cell(0)->isSelected());
    // Just the last two entries are compared, which leaves room for other signals before them.
    // With four recorded, mid(2) gives the third and fourth.
    QCOMPARE(signalsSeen.mid(signalsSeen.size() - 2), (QStringList{"0 " + shown, "0 controller"}));
}

// The last column lists what the second release emits, in order. An empty list means that the
// double click opens nothing.
void TestKeyCellMouse::doubleClicks_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("onSecondRelease");
    QTest::newRow("folder") << prefix + "profile.openchild" << "" << QStringList{"0 folder", "0 selectTips"};
    QTest::newRow("back to the parent") << prefix + "profile.backtoparent" << ""
                                        << QStringList{"0 return", "0 selectTips"};
    QTest::newRow("routine") << prefix + "multiactions.routine" << "" << QStringList{"0 multi"};
    QTest::newRow("next page") << prefix + "page.next" << "" << QStringList{"0 next page"};
    // The one row with an image. It expects the first page to be opened instead of the "toggle"
    // signal, and then the cell's settings to be shown again.
    QTest::newRow("greyed toggle") << prefix + "multiactions.toggle" << "Images/toggle_grey"
                                   << QStringList{"0 first page", "0 inspector", "0 controller"};
    QTest::newRow("plugin action") << "com.test.echo.act" << "" << QStringList();
}

void TestKeyCellMouse::doubleClicks()
{
    QFETCH(QString, uuid);
    QFETCH(QString, image);
    QFETCH(QStringList, onSecondRelease);
    cell(0)->setActionData(actionOf(uuid, image));
    // The display opens the folder at once, and its own signals would come
    // between the cell's: only the cell is looked at here.
    disconnect(cell(0), nullptr, display.get(), nullptr);
    QTest::mousePress(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The first click just selects the cell and shows its settings. It is checked and cleared here
    // so that the rest of the test sees the second click alone.
    QCOMPARE(signalsSeen, (QStringList{"0 inspector", "0 controller"}));
    signalsSeen.clear();
    QMouseEvent event(QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell(0), &event);
    // The double click event itself must stay silent: the action opens on the release that
    // follows, not on the press.
    QCOMPARE(signalsSeen, QStringList());
    QTest::mouseRelease(cell(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(signalsSeen, onSecondRelease);
    // The cell stays selected even in the rows where "selectTips" was sent.
    QVERIFY(cell(0)->isSelected());
}

void TestKeyCellMouse::quietButtons()
{
    // A folder is used because a left double click on it would emit "folder"; silence therefore
    // shows that the other buttons do not open it.
    cell(0)->setActionData(actionOf(prefix + "profile.openchild"));
    // Without the flag the right button's release would open a menu, and its modal loop would hold
    // up the test.
    cell(0)->greyedNoMenu = true;  // no menu either
    doubleClick(cell(0), Qt::RightButton);
    QTest::mousePress(cell(0), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(cell(0), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(signalsSeen, QStringList());
    QVERIFY(!cell(0)->isSelected());
}

void TestKeyCellMouse::rightClickMovesTheSelection()
{
    // Two cells are selected to show that the right click clears the whole selection and not just
    // one cell.
    cell(0)->select();
    cell(1)->select();
    cell(2)->setActionData(actionOf("com.test.echo.act"));
    // The release opens the cell's menu, which runs modally until closed.
    QTimer closer;
    // The timer keeps firing until a popup is there to close. It has to be started before the
    // click, which does not return while the menu is open.
    connect(&closer, &QTimer::timeout, &closer, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    closer.start(20);
    QTest::mouseClick(cell(2), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // Both entries come from the cells losing their selection, as select() itself records nothing.
    // The clicked cell gains the selection without showing its inspector.
    QCOMPARE(signalsSeen, (QStringList{"0 selectTips", "1 selectTips"}));
    QVERIFY(!cell(0)->isSelected());
    QVERIFY(!cell(1)->isSelected());
    QVERIFY(cell(2)->isSelected());
}

void TestKeyCellMouse::rightClickChangesNothing_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("greyed");
    QTest::newRow("back to the parent") << prefix + "profile.backtoparent" << false;
    QTest::newRow("greyed placeholder") << "com.test.echo.act" << true;
}

// No timer closes a menu here, since neither row should open one; a menu that did open would keep
// mouseClick() from returning.
void TestKeyCellMouse::rightClickChangesNothing()
{
    QFETCH(QString, uuid);
    QFETCH(bool, greyed);
    // A selection elsewhere is needed to see that the right click leaves it where it was.
    cell(0)->select();
    cell(2)->setActionData(actionOf(uuid));
    cell(2)->greyedNoMenu = greyed;
    QTest::mouseClick(cell(2), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(signalsSeen, QStringList());
    QVERIFY(cell(0)->isSelected());
    QVERIFY(!cell(2)->isSelected());
}

// Each row after the first changes one condition of the row that starts a drag, so a failure
// points to the condition concerned.
void TestKeyCellMouse::dragStart_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("greyed");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("less");  // pixels short of the start-drag distance
    QTest::addColumn<bool>("starts");
    const QString echo = QStringLiteral("com.test.echo.act");
    QTest::newRow("far enough") << echo << false << int(Qt::LeftButton) << 0 << true;
    QTest::newRow("one pixel short") << echo << false << int(Qt::LeftButton) << 1 << false;
    QTest::newRow("right button") << echo << false << int(Qt::RightButton) << 0 << false;
    QTest::newRow("empty cell") << "" << false << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("back to the parent") << prefix + "profile.backtoparent" << false << int(Qt::LeftButton) << 0
                                        << false;
    QTest::newRow("greyed placeholder") << echo << true << int(Qt::LeftButton) << 0 << false;
}

void TestKeyCellMouse::dragStart()
{
    QFETCH(QString, uuid);
    QFETCH(bool, greyed);
    QFETCH(int, button);
    QFETCH(int, less);
    QFETCH(bool, starts);
    if (!uuid.isEmpty())
        cell(0)->setActionData(actionOf(uuid));
    // This is the flag for dragging; the right click tests set greyedNoMenu instead.
    cell(0)->greyedNoDrag = greyed;
    const QPoint at(3, 4);
    // The press gives the cell its starting point. No release follows, so the right button row
    // opens no menu.
    QTest::mousePress(cell(0), Qt::MouseButton(button), Qt::NoModifier, at);
    const int distance = QApplication::startDragDistance() - less;
    // The distance is split over both axes and adds up to the full amount even when odd. With a
    // start-drag distance of 10, the offset is (5, 5) for 0 less and (5, 4), so 9 in all, for 1
    // less. From (3, 4) that leads to (8, 9) and (8, 8).
    QCOMPARE(cell(0)->mayStartDrag(at + QPoint(distance - distance / 2, distance / 2)), starts);
}

void TestKeyCellMouse::dragDataText()
{
    TBActionCanvasLabel* c = cell(0);
    // The data is a child of the cell, yet the unique_ptr may delete it: a destroyed QObject
    // removes itself from its parent, and this happens before the cell goes in cleanup().
    std::unique_ptr<QMimeData> plain(c->createDragData());
    QCOMPARE(plain->parent(), c);
    // Without application data the text is this fixed word; with a target path, as set below, it
    // is the path.
    QCOMPARE(plain->text(), QStringLiteral("tbActionCanvasLabel"));
    // Drag data has no object name, unlike the named copies that travel over the clipboard.
    QVERIFY(plain->objectName().isEmpty());

    ApplicationData application;
    application.targetPath = QStringLiteral("/usr/bin/true");
    c->setApplicationData(application);
    std::unique_ptr<QMimeData> withPath(c->createDragData());
    QCOMPARE(withPath->text(), QStringLiteral("/usr/bin/true"));
}

QTEST_MAIN(TestKeyCellMouse)
#include "tst_keycellmouse.moc"
