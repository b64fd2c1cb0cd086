// The list of a multi-action's steps with its real neighbours: key cells on
// TBDevices opened on VirtualDecks and bound to page profiles, the echo test
// plugin behind the real plugin server, drag data of action-list rows holding
// the shipped manifests. What a case asserts is read back from the page's
// manifest.json. The list stands where the panel puts it; the property
// inspector's part (the edited step follows the selected row) is played by a
// connection to the list's signal.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

#include "core/tbbuiltinactions.h"
#include "editors/tbmultiactionlistwidget.h"
#include "multiactionkit.h"

using namespace MultiActionKit;
using KeyCellKit::Deck;

namespace {

// The first three UUIDs are the actions stored on the keys under test, whose steps the list shows.
// The last one is used only as a step dragged or handed in, while routine is also dragged once, to
// be refused.
const QString routine = QStringLiteral("com.velmora.tessaboard.multiactions.routine");
const QString toggle = QStringLiteral("com.velmora.tessaboard.multiactions.toggle");
const QString knobGroup = QStringLiteral("com.velmora.tessaboard.system.KnobOperatingGroup");
const QString hotkey = QStringLiteral("com.velmora.tessaboard.system.hotkey");

// One shortcut with nothing assigned, as the list is expected to write it into a new step's
// Settings. The drop cases compare whole Settings objects, so an added, missing or differently
// typed field here fails the three hotkey rows.
QJsonObject emptyHotkey()
{
    return {{"KeyModifiers", 65536}, {"KeyCmd", false},    {"RKeyCmd", false},    {"KeyCtrl", false},
            {"RKeyCtrl", false},     {"KeyOption", false}, {"RKeyOption", false}, {"KeyShift", false},
            {"RKeyShift", false},    {"NativeCode", -1},   {"QTKeyCode", -1},     {"VKeyCode", -1}};
}

// Builds the stored steps of a key, one per name and in the same order, so that a case can state
// its expected order as a plain list of names and compare it with namesOf().
QJsonArray steps(const QStringList& names)
{
    QJsonArray out;
    for (const QString& name : names)
        out.append(step(name));
    return out;
}

// One entry of a context menu: its text, whether it runs, whether it is a label.
struct Entry
{
    QString text;
    bool enabled;
    // Set in menuOf() from the action being a QWidgetAction, independently of enabled, so the
    // cases can tell a greyed-out command from an item that is only a text.
    bool label;
};

}  // namespace

// Each case builds a Key on one of the shared decks, hands its cell to a fresh list through
// open(), acts on the list with synthetic events and then compares three things: the steps in the
// page's manifest, the rows of the list and the cell's subActionIndex. The signal spies are
// created after the preparing clicks, so they count only what the tested step emits.
class TestMultiActionList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test calls the function with the _data suffix first to fill a table, then runs the test
    // of the same name once per table row.
    void drops_data();
    void drops();
    void dropOnARowInsertsBeforeIt();
    void containerIsRefused();
    void addedBySignalIsAppended();
    void installedApplications();
    void knobGroupHotkeyFace_data();
    void knobGroupHotkeyFace();
    void toggleIndexFollowsDropsAndDeletions();
    void reorder_data();
    void reorder();
    void reorderOfOneRowClearsTheCurrentRow();
    void reorderInAScrolledList();
    void copyAndPaste();
    void pasteBeforeTheEditedRow();
    void pasteRefusedAndMenus();
    void slotCopiesPasteAndCanvasCopiesDoNot();
    void unavailableActionIsListedAsCustom();
    void rowPainting();
    void vanishingKey();

private:
    // The list editing key, shown, with the inspector's part played.
    void open(Key& key);
    // In viewport coordinates, so it already takes scrolling into account. The row has to exist,
    // since item() returns null beyond the last one.
    QPoint rowCentre(int row) const { return list->visualItemRect(list->item(row)).center(); }
    void pressRow(int row);
    void pressEmpty();
    // A press on row `from` and a drag of it, as the list starts one, dropped at `to` (viewport).
    void moveRow(int from, const QPoint& to);
    QList<Entry> menuOf(const QPoint& viewportPos);

    World world;
    // The decks stay open for the whole run and are shared by the cases, whereas a Key is local to
    // its case and so dies while the list is still alive.
    std::unique_ptr<Deck> w6;
    std::unique_ptr<Deck> w8;
    std::unique_ptr<TBMultiActionListWidget> list;
    // Kept so that open() can cut the link to the previous cell when a case opens a second key in
    // the same list.
    QMetaObject::Connection inspectorPart;
};

void TestMultiActionList::initTestCase()
{
    // A failed check here makes Qt Test skip all the cases, since none of them can run without the
    // server and both decks.
    QVERIFY(world.start(QStringLiteral("list-echo.log")));
    w6 = std::make_unique<Deck>(QStringLiteral("QVox-W6"), QStringLiteral("MALW6"));
    w8 = std::make_unique<Deck>(QStringLiteral("QVox-W8"), QStringLiteral("MALW8"));
    QVERIFY(w6->opened && w8->opened);
    Utilities::setShowReplaceActionQuery(false);
}

// Torn down from the user to the used: the list first, then the decks whose cells it was showing,
// and the world last.
void TestMultiActionList::cleanupTestCase()
{
    list.reset();
    w6.reset();
    w8.reset();
    world.stop();
}

// Runs before each case and before each table row, so no rows, selection or copied step carry
// over. The fixed size matters to the cases: with rows 40 pixels high, drop points such as y = 300
// or y = 390 have to lie inside the list and below its rows.
void TestMultiActionList::init()
{
    list = std::make_unique<TBMultiActionListWidget>();
    list->resize(400, 400);
    list->show();
    QGuiApplication::clipboard()->clear();
}

void TestMultiActionList::open(Key& key)
{
    // A failing QVERIFY returns from this helper only. The calling case goes on, with the list
    // still on its former key or on none.
    QVERIFY(key.stored);
    TBActionCanvasLabel* cell = key.cell.get();
    // Without this, a second open() in the same case would leave the first cell following the rows
    // of a key it does not belong to.
    disconnect(inspectorPart);
    // The cell is the connection's context object, so Qt drops the connection when the cell is
    // destroyed and the captured pointer is not used afterwards. The row is passed on unchanged,
    // including -1 when no row is current.
    inspectorPart = connect(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged, cell,
                            [cell](int row, const QString&) { cell->subActionIndex = row; });
    // Comes after the connection, so that a signal sent while the list takes over the cell would
    // reach it too.
    list->setActionCanvasLabel(cell);
}

void TestMultiActionList::pressRow(int row)
{
    // Sent to the viewport, because item views receive their mouse events there and not on the
    // widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(row));
}

void TestMultiActionList::pressEmpty()
{
    // Aims 60 pixels below the last row of an unscrolled list: with three rows that is 3 * 40 + 60
    // = 180. From nine rows on the point would be at y = 420, outside the 400 pixel high list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, list->count() * 40 + 60));
}

// Plays a drag without QDrag, whose exec() would block the test: it presses the row, lets the
// model produce the drag data and then sends the enter and drop events by hand. The drop is sent
// whether or not the enter event was accepted, so the cases judge it by its result.
void TestMultiActionList::moveRow(int from, const QPoint& to)
{
    // The fixed point serves the call on an empty list in vanishingKey(), where there is no row
    // whose centre could be taken.
    const QPoint start = from < list->count() ? rowCentre(from) : QPoint(30, 20);
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // The caller owns what mimeData() returns, and the model may return null when there is nothing
    // to drag. The empty object below then stands in, so that the events still carry data.
    std::unique_ptr<QMimeData> rows(list->model()->mimeData({list->model()->index(from, 0)}));
    if (!rows)
        rows = std::make_unique<QMimeData>();
    QDragEnterEvent enter(to, Qt::MoveAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(QPointF(to), Qt::MoveAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // Ends the press from above, so the view is not left with a button held down when the case
    // goes on.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, to);
}

// The timer has to be set before the mouse release: the release is expected to open the menu and
// not to return until it closes, so the entries can only be read from inside the menu's own event
// loop.
QList<Entry> TestMultiActionList::menuOf(const QPoint& viewportPos)
{
    QList<Entry> entries;
    bool seen = false;
    QTimer::singleShot(0, this, [&]() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = true;
        // Separators are left out, so the callers can index the result by command: 0 is Copy, 1 is
        // Paste and 2 is Delete.
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries.append({action->text(), action->isEnabled(), qobject_cast<QWidgetAction*>(action) != nullptr});
        }
        // Closing the menu ends its event loop and lets the mouse release below return.
        menu->close();
    });
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, viewportPos);
    if (!seen)
        entries.append({QStringLiteral("(no menu)"), false, false});
    return entries;
}

// ---- Drops ----------------------------------------------------------------------------------

void TestMultiActionList::drops_data()
{
    // Each row names the dragged action and the complete Settings its new step must be stored
    // with. They are compared as whole objects, so a field too many fails as well as a missing
    // one.
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");
    // The three hotkey actions below expect the same three unassigned shortcuts and differ only in
    // the fields around them.
    const QJsonArray three{emptyHotkey(), emptyHotkey(), emptyHotkey()};
    QTest::newRow("close") << prefix + "system.close" << QJsonObject{{"path", ""}, {"forceOut", false}};
    QTest::newRow("play audio") << prefix + "soundboard.playaudio"
                                << QJsonObject{{"actionType", 0}, {"outputType", ""}, {"path", ""}, {"volume", 50}};
    QTest::newRow("hotkey") << hotkey
                            << QJsonObject{{"Coalesce", true}, {"hotkeyRadioButtonIndex", 0}, {"Hotkeys", three}};
    QTest::newRow("hotkey switch") << prefix + "system.hotkeySwitch"
                                   << QJsonObject{{"Coalesce", true}, {"Index", 0}, {"Hotkeys", three}};
    QTest::newRow("website") << prefix + "system.website" << QJsonObject{{"openInBrowser", true}, {"path", ""}};
    QTest::newRow("text") << prefix + "system.text" << QJsonObject{{"isSendingEnter", false}, {"pastedText", ""}};
    QTest::newRow("volume") << prefix + "system.volume" << QJsonObject{{"actionIdx", 0}};
    QTest::newRow("super hotkey") << prefix + "system.super.hotkey"
                                  << QJsonObject{{"Coalesce", true}, {"hotkeyRadioButtonIndex", 0}, {"Hotkeys", three}};
    QTest::newRow("open") << prefix + "system.open" << QJsonObject{{"path", ""}};
    QTest::newRow("password") << prefix + "system.password"
                              << QJsonObject{{"isSendingEnter", false}, {"pastedText", ""}};
    QTest::newRow("multimedia") << prefix + "system.multimedia" << QJsonObject{{"actionIdx", 0}};
    QTest::newRow("obs scene") << prefix + "obsstudio.scene" << QJsonObject{{"sceneCollection", ""}, {"scene", ""}};
    QTest::newRow("obs source") << prefix + "obsstudio.source"
                                << QJsonObject{{"sceneCollection", ""}, {"sceneId", ""}, {"sceneItemId", ""},
                                               {"sourceId", ""}, {"groupSourceId", ""}};
    QTest::newRow("obs mixer") << prefix + "obsstudio.mixeraudio"
                               << QJsonObject{{"sceneCollection", ""}, {"mixerSourceId", ""}};
    QTest::newRow("vMix shortcut") << prefix + "vmix.shortcut" << QJsonObject{{"shortcutIdx", 0}};
    QTest::newRow("chat message") << prefix + "youtube.chatmessage" << QJsonObject{{"chatmessage", ""}};
    // A plugin's action gets no defaults from the list, so its step must be stored with empty
    // Settings.
    QTest::newRow("plugin action") << echoAction << QJsonObject();
}

// Starts from a routine without steps, so the new step has to end up at index 0 in the page, in
// the list, as the current row and as the edited step.
void TestMultiActionList::drops()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    Key key(*w6, QStringLiteral("QVox-W6"), routine, {});
    open(key);
    // Created after open(), so what the list emits while it loads the key is not counted.
    QSignalSpy current(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged);
    std::unique_ptr<QMimeData> data(rowDrag(uuid));
    QVERIFY(data);
    QVERIFY(dropOn(list.get(), data.get(), QPoint(20, 300)));

    const QJsonArray stored = key.storedSteps();
    QCOMPARE(stored.size(), 1);
    const QJsonObject added = stored.at(0).toObject();
    QCOMPARE(added.value("UUID").toString(), uuid);
    QCOMPARE(added.value("Settings").toObject(), settings);
    QVERIFY(QRegularExpression(idPattern).match(added.value("ActionID").toString()).hasMatch());
    QCOMPARE(added.value("State"), QJsonValue(0));
    // A dropped step has an empty Controller, unlike a pasted one, for which copyAndPaste()
    // expects "Keypad".
    QCOMPARE(added.value("Controller"), QJsonValue(""));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(key.cell->subActionIndex, 0);
    // Exactly one signal: announcing the row twice would make a connected inspector load the same
    // step twice.
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first(), (QList<QVariant>{0, uuid}));
}

// Row 1 spans y = 40 to 79, so its centre is at about y = 60. The new step must take index 1 and
// push A1 to index 2.
void TestMultiActionList::dropOnARowInsertsBeforeIt()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1"}));
    open(key);
    QSignalSpy current(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged);
    std::unique_ptr<QMimeData> data(rowDrag(echoAction));
    // Over the rows the viewport is under the pointer.
    QVERIFY(dropOn(list->viewport(), data.get(), rowCentre(1)));
    const QJsonArray stored = key.storedSteps();
    QCOMPARE(namesOf(stored), (QStringList{"A0", "Echo", "A1"}));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(key.cell->subActionIndex, 1);
    QCOMPARE(current.last(), (QList<QVariant>{1, echoAction}));
    // The stored step is named Echo, yet its row has no title: the name of an action and the title
    // given to a step are separate values.
    QCOMPARE(list->item(1)->data(TBMultiActionListWidget::TitleRole).toString(), QString());
    // A second drop of the same row gets an id of its own.
    QVERIFY(dropOn(list.get(), data.get(), QPoint(20, 390)));
    // Two steps at the start plus two drops make four. Both drops use the same drag object, so the
    // list has to create an id at each drop and cannot take one over from the data.
    const QStringList ids = idsOf(key.storedSteps());
    QCOMPARE(ids.size(), 4);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 4);
}

// A multi-action must not become a step of another one. Both the enter and the drop event have to
// stay unaccepted, on the list and on its viewport, because the pointer can be over either of
// them.
void TestMultiActionList::containerIsRefused()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0"}));
    open(key);
    const QByteArray before = key.manifestBytes();
    std::unique_ptr<QMimeData> data(rowDrag(routine));
    QVERIFY(data);
    for (QWidget* target : {static_cast<QWidget*>(list.get()), list->viewport()}) {
        QDragEnterEvent enter(QPoint(20, 30), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(20, 30), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(!drop.isAccepted());
    }
    // Comparing the bytes also catches a change to the page outside the steps, which a comparison
    // of step names would miss.
    QCOMPARE(key.manifestBytes(), before);
    QCOMPARE(list->count(), 1);
}

// Steps can also be added by a direct call instead of a drop. The case passes the centre of row 0
// as position, where a drop would insert before A0, and expects the step at the end all the same.
void TestMultiActionList::addedBySignalIsAppended()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1"}));
    open(key);
    // Puts the cell's subActionIndex at 0 through the connection made in open(), which gives the
    // check at the end a known value.
    pressRow(0);
    QSignalSpy current(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged);
    std::unique_ptr<QMimeData> data(rowDrag(hotkey));
    ActionData action(data->property("tbActionData").toJsonObject());
    PluginData plugin(data->property("tbPluginData").toJsonObject());
    // rowCentre() is relative to the viewport, so the point is mapped to the list's own
    // coordinates for this call.
    list->addMultiActionItem(plugin, action, list->viewport()->mapTo(list.get(), rowCentre(0)));

    const QJsonArray stored = key.storedSteps();
    QCOMPARE(stored.size(), 3);
    const QJsonObject added = stored.at(2).toObject();
    QCOMPARE(added.value("UUID").toString(), hotkey);
    // Neither the list's defaults nor the position: the action as it was handed over.
    QCOMPARE(added.value("Settings").toObject(), action.Settings);
    QVERIFY(QRegularExpression(idPattern).match(added.value("ActionID").toString()).hasMatch());
    QCOMPARE(list->currentRow(), 2);
    // The new row 2 is current but is not announced, so the inspector's part does not run and the
    // edited step stays at 0. A drop behaves differently: it emits the signal and moves the edited
    // step to the new row.
    QCOMPARE(key.cell->subActionIndex, 0);
    QCOMPARE(current.size(), 0);
}

// Puts two desktop entries with a real icon into a directory of its own and points XDG_DATA_DIRS
// there for the drop, so the stored applications do not depend on what the machine has listed in
// that variable.
void TestMultiActionList::installedApplications()
{
    const QString fixture = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("xdg");
    QDir().mkpath(fixture + "/applications");
    const QImage red = [] { QImage i(16, 16, QImage::Format_ARGB32); i.fill(Qt::red); return i; }();
    red.save(fixture + "/red.png");
    QStringList paths;
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        paths << fixture + "/applications/" + name.toLower() + ".desktop";
        // Both placeholders are filled by one arg() call with two arguments, so a percent sign
        // followed by a digit in the name could not be mistaken for the second placeholder.
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nIcon=%2\n");
        TestFiles::writeFile(paths.last(), entry.arg(name, fixture + "/red.png").toUtf8());
    }
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    // Has to be set before the drop, since that is when the list collects the applications. The
    // former value is put back right after it.
    qputenv("XDG_DATA_DIRS", fixture.toUtf8());
    Key key(*w6, QStringLiteral("QVox-W6"), routine, {});
    open(key);
    std::unique_ptr<QMimeData> data(rowDrag(prefix + "system.openApps"));
    QVERIFY(dropOn(list.get(), data.get()));
    qputenv("XDG_DATA_DIRS", dirs);

    const QJsonObject settings = key.storedSteps().at(0).toObject().value("Settings").toObject();
    QCOMPARE(settings.value("appId"), QJsonValue(0));
    const QJsonArray apps = settings.value("applications").toArray();
    QCOMPARE(apps.size(), 2);
    // Alpha comes before Beta both in the fixture and in the expected result, so the order of the
    // stored applications is checked too.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject app = apps.at(i).toObject();
        QCOMPARE(app.value("path").toString(), paths.at(i));
        // The icon's file name is the MD5 of the desktop entry's path, not of the application's
        // name, so two entries with the same name but different paths get separate images.
        const QString image = Utilities::getImagesPath() + "/appsImage/"
                              + QCryptographicHash::hash(paths.at(i).toUtf8(), QCryptographicHash::Md5).toHex()
                              + ".jpg";
        QCOMPARE(app.value("image").toString(), image);
        // The path alone is not enough: the file must exist and load as an image.
        QVERIFY(!QImage(image).isNull());
    }
}

// ---- Knob groups and toggles ----------------------------------------------------------------

void TestMultiActionList::knobGroupHotkeyFace_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("face");
    // The special face needs both the knob group as owner and the W6 as model. Each of the other
    // two rows takes away one of these conditions.
    QTest::newRow("knob group on W6") << knobGroup << "QVox-W6" << true;
    QTest::newRow("routine on W6") << routine << "QVox-W6" << false;
    QTest::newRow("knob group on W8") << knobGroup << "QVox-W8" << false;
}

void TestMultiActionList::knobGroupHotkeyFace()
{
    QFETCH(QString, owner);
    QFETCH(QString, model);
    QFETCH(bool, face);
    Key key(model == "QVox-W6" ? *w6 : *w8, model, owner, {});
    open(key);
    std::unique_ptr<QMimeData> data(rowDrag(hotkey));
    // The states carried by the drag data are the reference: they must be stored unchanged unless
    // the special face applies.
    const QJsonArray manifestStates =
        data->property("tbActionData").toJsonObject().value("States").toArray();
    QVERIFY(dropOn(list.get(), data.get()));
    const QJsonArray states = key.storedSteps().at(0).toObject().value("States").toArray();
    if (face) {
        // The first state is replaced as a whole and holds nothing but the image afterwards, while
        // the number of states stays that of the manifest.
        QCOMPARE(states.at(0).toObject(), (QJsonObject{{"Image", "Images/W6_Knob_btn_custom_trigger_hotkey"}}));
        QCOMPARE(states.size(), manifestStates.size());
    } else {
        QCOMPARE(states, manifestStates);
    }
}

// A toggle keeps the position of its next step in Settings under "Index", with -1 for none. The
// case follows that number through a drop and two deletions, and checks that the plugin is told
// about each deleted step.
void TestMultiActionList::toggleIndexFollowsDropsAndDeletions()
{
    // Only the growth of this number is tested. Images arrive some time after the change, hence
    // the waits of up to ten seconds.
    const auto images = [this] { return w6->images(); };
    const auto index = [](const Key& key) { return key.storedAction().value("Settings").toObject().value("Index"); };

    // A drop into a toggle pointing nowhere makes it point at the first step and redraws.
    Key empty(*w6, QStringLiteral("QVox-W6"), toggle, {}, {{"Index", -1}});
    open(empty);
    int before = images();
    std::unique_ptr<QMimeData> data(rowDrag(echoAction));
    QVERIFY(dropOn(list.get(), data.get()));
    QCOMPARE(index(empty), QJsonValue(0));
    QTRY_VERIFY_WITH_TIMEOUT(images() > before, 10000);

    // Deleting a step before or at "Index" moves it back; a later one leaves it.
    Key key(*w6, QStringLiteral("QVox-W6"), toggle, steps({"A0", "A1", "A2"}), {{"Index", 0}});
    open(key);
    const QStringList ids = idsOf(key.storedSteps());
    // Looks among the frames from number `from` on for a willDisappear of the step. The plugin
    // knows a step by its ActionID without the dashes, so these are removed before comparing.
    const auto goodbyeTo = [this](const QString& actionID, int from) {
        const QString context = QString(actionID).remove('-');
        for (const QJsonObject& frame : world.framesUpToMarker("QVox-W6", from)) {
            if (frame.value("event") == "willDisappear" && frame.value("context") == context)
                return true;
        }
        return false;
    };

    pressRow(2);
    // Taken just before the deletion, so that an earlier willDisappear cannot pass for this one.
    int frames = world.frameCount();
    QTest::keyClick(list.get(), Qt::Key_Delete);
    QCOMPARE(namesOf(key.storedSteps()), (QStringList{"A0", "A1"}));
    // The deleted step 2 lies after Index 0, so the index stays where it is.
    QCOMPARE(index(key), QJsonValue(0));
    QVERIFY(goodbyeTo(ids.at(2), frames));
    // No neighbouring row takes over the selection, so a second Delete would not remove another
    // step by accident.
    QCOMPARE(list->currentItem(), nullptr);

    pressRow(0);
    frames = world.frameCount();
    before = images();
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    QCOMPARE(namesOf(key.storedSteps()), (QStringList{"A1"}));
    // The deleted step 0 is the one Index points at, so Index goes from 0 to -1 although A1 is
    // still there and now has position 0.
    QCOMPARE(index(key), QJsonValue(-1));
    QVERIFY(goodbyeTo(ids.at(0), frames));
    QTRY_VERIFY_WITH_TIMEOUT(images() > before, 10000);
}

// ---- Reordering -----------------------------------------------------------------------------

void TestMultiActionList::reorder_data()
{
    // dropY is a viewport position written as row * 40 plus an offset into the row. An offset
    // below 20 means the upper half and inserts before that row, a larger one inserts after it.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("dropY");
    QTest::addColumn<QStringList>("expected");
    const QStringList same{"A0", "A1", "A2", "A3"};
    // The target position counts before A0 is taken out: y = 85 means before A2, and once A0 has
    // left its place that is index 1, not 2.
    QTest::newRow("A0 on A2's upper half") << 0 << 2 * 40 + 5 << QStringList{"A1", "A0", "A2", "A3"};
    QTest::newRow("A0 on A2's lower half") << 0 << 2 * 40 + 35 << QStringList{"A1", "A2", "A0", "A3"};
    // After A2 is where A3 already stands, so nothing may change.
    QTest::newRow("A3 on A2's lower half") << 3 << 2 * 40 + 35 << same;
    QTest::newRow("A3 on A0's upper half") << 3 << 5 << QStringList{"A3", "A0", "A1", "A2"};
    QTest::newRow("A3 on A1's upper half") << 3 << 40 + 5 << QStringList{"A0", "A3", "A1", "A2"};
    // y = 190 lies below the four rows, which end at 160, so the step goes to the end.
    QTest::newRow("A1 below the rows") << 1 << 4 * 40 + 30 << QStringList{"A0", "A2", "A3", "A1"};
    QTest::newRow("A1 on itself") << 1 << 40 + 10 << same;
}

// The page and the rows are compared separately, because either of them could be reordered without
// the other.
void TestMultiActionList::reorder()
{
    QFETCH(int, from);
    QFETCH(int, dropY);
    QFETCH(QStringList, expected);
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1", "A2", "A3"}));
    open(key);
    const QByteArray before = key.manifestBytes();
    moveRow(from, QPoint(30, dropY));

    QCOMPARE(namesOf(key.storedSteps()), expected);
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->data(TBMultiActionListWidget::TitleRole).toString();
    QCOMPARE(rows, expected);
    // A move that changes nothing must leave the page untouched and keep the row pressed by
    // moveRow() as the current one. After a real move no row is current.
    if (expected == QStringList{"A0", "A1", "A2", "A3"}) {
        QCOMPARE(key.manifestBytes(), before);
        QCOMPARE(list->currentRow(), from);
    } else {
        QCOMPARE(list->currentItem(), nullptr);
    }
}

// A single step cannot change its place, so the page stays as it is. Still, a drop at y = 100,
// below the only row, clears the current row, unlike the moves without effect in reorder().
void TestMultiActionList::reorderOfOneRowClearsTheCurrentRow()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0"}));
    open(key);
    const QByteArray before = key.manifestBytes();
    pressRow(0);
    QCOMPARE(list->currentRow(), 0);
    QSignalSpy current(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged);
    moveRow(0, QPoint(30, 100));
    QCOMPARE(list->currentItem(), nullptr);
    // With no current row the signal carries -1 and the UUID of the multi-action itself instead of
    // that of a step.
    QCOMPARE(current.last(), (QList<QVariant>{-1, routine}));
    QCOMPARE(key.manifestBytes(), before);
}

void TestMultiActionList::reorderInAScrolledList()
{
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QStringLiteral("A%1").arg(i);
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps(names));
    open(key);
    list->scrollToItem(list->item(8), QAbstractItemView::PositionAtTop);
    // Confirms the premise of the drop below: with row 8 at the top, row 12 is drawn at (12 - 8) *
    // 40 = 160. Had the list ignored scrolling, y = 165 would mean row 4.
    QCOMPARE(list->visualItemRect(list->item(12)).top(), 160);
    // Row 12's upper half as it is drawn.
    moveRow(15, QPoint(30, 165));
    // A15 comes from further down, so taking it out does not shift the target and it lands exactly
    // at index 12.
    QCOMPARE(namesOf(key.storedSteps()).indexOf("A15"), 12);
}

// ---- Copy and paste -------------------------------------------------------------------------

void TestMultiActionList::copyAndPaste()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1", "A2"}));
    open(key);
    const QString copiedID = idsOf(key.storedSteps()).at(1);
    pressRow(1);
    QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
    QSignalSpy current(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged);
    // Clearing the current row makes the paste append. With a row being edited it would insert
    // before that row, as the next case shows.
    pressEmpty();
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first(), (QList<QVariant>{-1, routine}));
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier);

    const QJsonArray stored = key.storedSteps();
    QCOMPARE(namesOf(stored), (QStringList{"A0", "A1", "A2", "A1"}));
    const QString pastedID = stored.at(3).toObject().value("ActionID").toString();
    QVERIFY(QRegularExpression(idPattern).match(pastedID).hasMatch());
    // The pasted step needs an id of its own, since edits and the plugin's contexts refer to a
    // step by its ActionID.
    QVERIFY(pastedID != copiedID);
    // The copy carries the controller of the key it came from.
    QCOMPARE(stored.at(3).toObject().value("Controller"), QJsonValue("Keypad"));
    QCOMPARE(current.last(), (QList<QVariant>{3, echoAction}));
    QCOMPARE(list->currentRow(), 3);
    QCOMPARE(key.cell->subActionIndex, 3);
    QCOMPARE(list->item(3)->data(TBMultiActionListWidget::TitleRole).toString(), QString("A1"));
}

// Pasting while step 0 is being edited inserts at index 0 and pushes the edited step to index 1.
// The selection and the cell have to move along with it.
void TestMultiActionList::pasteBeforeTheEditedRow()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1"}));
    open(key);
    // The steps are recognised by id, because after the paste two of them are named A1.
    const QString editedID = idsOf(key.storedSteps()).at(0);
    pressRow(1);
    QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
    pressRow(0);
    QCOMPARE(key.cell->subActionIndex, 0);
    QSignalSpy current(list.get(), &TBMultiActionListWidget::sigMultiActionCurrentItemChanged);
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(namesOf(key.storedSteps()), (QStringList{"A1", "A0", "A1"}));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(key.cell->subActionIndex, 1);
    // subActionIndex went from 0 to 1 without a signal, so the list must have set it itself. With
    // the old index the next edit would go into the pasted copy.
    QCOMPARE(current.size(), 0);
    // An edit through the cell still reaches the step the row shows.
    key.cell->setSettings({{"edited", true}});
    const QJsonObject edited = key.storedSteps().at(1).toObject();
    QCOMPARE(edited.value("ActionID").toString(), editedID);
    QCOMPARE(edited.value("Settings").toObject(), (QJsonObject{{"edited", true}}));
}

void TestMultiActionList::pasteRefusedAndMenus()
{
    Key keypad(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1"}));
    open(keypad);
    pressRow(0);
    QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
    // The expected texts go through the translation as well, so the comparison does not depend on
    // the language in use.
    const QString paste = LanguageUtilities::instance()->translate("Paste", "粘贴        Ctrl+V");
    const QString copy = LanguageUtilities::instance()->translate("Copy", "拷贝        Ctrl+C");
    const QString remove = LanguageUtilities::instance()->translate("Delete", "删除");

    // The same controller: Paste runs, from either menu.
    QList<Entry> row = menuOf(rowCentre(0));
    QCOMPARE(row.size(), 3);
    QCOMPARE(row.at(1).text, paste);
    QVERIFY(row.at(1).enabled && !row.at(1).label);
    // Ctrl+Shift+V is no paste.
    QByteArray before = keypad.manifestBytes();
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(keypad.manifestBytes(), before);

    // A knob key does not take a keypad copy: Paste is a disabled label, Ctrl+V nothing.
    Key knob(*w6, QStringLiteral("QVox-W6"), knobGroup, steps({"K0"}), {{"Index", 0}}, QStringLiteral("Knob"));
    open(knob);
    QVERIFY(!list->canPasteCopiedAction());
    row = menuOf(rowCentre(0));
    QCOMPARE(row.size(), 3);
    QCOMPARE(row.at(0).text, copy);
    QVERIFY(row.at(0).enabled);
    QCOMPARE(row.at(1).text, paste);
    QVERIFY(!row.at(1).enabled && row.at(1).label);
    QCOMPARE(row.at(2).text, remove);
    QVERIFY(row.at(2).enabled);
    before = knob.manifestBytes();
    // Makes a row current first, so that the refusal comes from the controller and not from a lack
    // of selection.
    pressRow(0);
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(knob.manifestBytes(), before);

    // Empty space: Copy and Delete are disabled labels.
    const QList<Entry> empty = menuOf(QPoint(50, 300));
    QCOMPARE(empty.size(), 3);
    QCOMPARE(empty.at(0).text, copy);
    QVERIFY(!empty.at(0).enabled && empty.at(0).label);
    // Paste is disabled here too, because the knob key is still open and the copied step came from
    // a keypad.
    QVERIFY(!empty.at(1).enabled);
    QCOMPARE(empty.at(2).text, remove);
    QVERIFY(!empty.at(2).enabled && empty.at(2).label);
}

void TestMultiActionList::slotCopiesPasteAndCanvasCopiesDoNot()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0"}));
    open(key);

    // A canvas key copies into the main window's list, not the clipboard.
    Key canvas(*w6, QStringLiteral("QVox-W6"), echoAction, {});
    // init() has emptied the clipboard, so if the list offered Paste now, it could only be because
    // of this copy.
    canvas.cell->copyAction();
    QVERIFY(!list->canPasteCopiedAction());
    QList<Entry> row = menuOf(rowCentre(0));
    QVERIFY(row.size() == 3 && !row.at(1).enabled);

    // A trigger slot's cell copies through the clipboard.
    TBDevice unopened(LanguageUtilities::instance());
    // Declared after the device it points to, so it is destroyed first. A triggerSlotIndex of 1 is
    // what makes this cell a trigger slot for copyAction().
    TBActionCanvasLabel slot(&unopened);
    slot.triggerSlotIndex = 1;
    QJsonObject slotStep = step("Slot");
    slot.setActionData(Utilities::actionDataFromJson(slotStep));
    slot.copyAction();
    QVERIFY(list->canPasteCopiedAction());
    pressEmpty();
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier);
    const QJsonArray stored = key.storedSteps();
    QCOMPARE(namesOf(stored), (QStringList{"A0", "Slot"}));
    const QString id = stored.at(1).toObject().value("ActionID").toString();
    QVERIFY(QRegularExpression(idPattern).match(id).hasMatch());
    // The slot's step must not keep its id in the list either, as the slot still holds the
    // original.
    QVERIFY(id != slotStep.value("ActionID").toString());
}

// A step whose action no plugin provides stays in the list, with a question mark icon and a
// generic caption, so that it can still be seen and deleted.
void TestMultiActionList::unavailableActionIsListedAsCustom()
{
    QJsonArray stored = steps({"A0"});
    stored.append(step("Gone", QStringLiteral("com.test.nowhere.act")));
    Key key(*w6, QStringLiteral("QVox-W6"), routine, stored);
    open(key);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->data(TBMultiActionListWidget::IconRole).toString(), QString(":/images/question_icon.png"));
    // The caption is the action's label and the step's name joined by a full-width colon, which
    // has to be that very character in the comparison.
    QCOMPARE(list->item(1)->data(TBMultiActionListWidget::CaptionRole).toString(),
             LanguageUtilities::instance()->translate("Custom", "自定义") + "：Gone");
    QVERIFY(list->item(0)->data(TBMultiActionListWidget::CaptionRole).toString().endsWith("：A0"));
    QCOMPARE(list->item(0)->data(TBMultiActionListWidget::HandleRole).toString(), QString(":/images/menu_icon_24.png"));
    // Opening a key selects nothing; the current row comes only from a click or a change to the
    // list.
    QCOMPARE(list->currentItem(), nullptr);
}

void TestMultiActionList::rowPainting()
{
    const QString dir = qEnvironmentVariable("TB_TEST_TMP");
    for (const auto& [name, colour] : {std::pair<const char*, QColor>{"red.png", Qt::red}, {"green.png", Qt::green}}) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        QVERIFY(image.save(dir + "/" + name));
    }
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1"}));
    open(key);
    for (int i = 0; i < 2; ++i) {
        // Plain red and green images replace the real icons, so that single pixels can tell where
        // each is painted.
        list->item(i)->setData(TBMultiActionListWidget::IconRole, dir + "/red.png");
        list->item(i)->setData(TBMultiActionListWidget::HandleRole, dir + "/green.png");
    }
    pressRow(0);
    const QImage shot = list->viewport()->grab().toImage();
    const QRect selected = list->visualItemRect(list->item(0));
    const QRect other = list->visualItemRect(list->item(1));
    // The icon in a 20 x 20 square centred in the first 40 pixels, the handle in
    // a 24 x 24 one in the last 40, the selected row filled blue around them.
    for (const QRect& row : {selected, other}) {
        // Within a 40 pixel square the 20 pixel icon covers 10 to 29, so (20, 20) is inside it and
        // (20, 5) is above it. right() is the last pixel of the row, so right() - 19 is the middle
        // of the last 40.
        QCOMPARE(shot.pixelColor(row.left() + 20, row.top() + 20), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(row.right() - 19, row.top() + 20), QColor(Qt::green));
        QVERIFY(shot.pixelColor(row.left() + 20, row.top() + 5) != QColor(Qt::red));
    }
    // The point (5, 5) lies outside the icon, so the selected row must show its fill there and the
    // other row must not.
    QCOMPARE(shot.pixelColor(selected.left() + 5, selected.top() + 5), QColor(0, 120, 255));
    QVERIFY(shot.pixelColor(other.left() + 5, other.top() + 5) != QColor(0, 120, 255));
}

// ---- A key that goes away -------------------------------------------------------------------

void TestMultiActionList::vanishingKey()
{
    Key key(*w6, QStringLiteral("QVox-W6"), routine, steps({"A0", "A1", "A2"}));
    open(key);
    pressRow(1);
    // Copied while the key is still alive, so that the later Ctrl+V has something to paste and the
    // missing key is the only obstacle.
    QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
    const QByteArray before = key.manifestBytes();
    // Destroys the cell while the list is still showing it. The list has to notice by itself and
    // drop its rows.
    key.cell.reset();
    QCOMPARE(list->count(), 0);

    // From here on each way of changing steps is tried without a key: drop, paste, both ways to
    // delete, a move and a new title. None may crash, bring back a row or write to the page, which
    // is why the single results are not checked.
    std::unique_ptr<QMimeData> data(rowDrag(echoAction));
    dropOn(list.get(), data.get());
    QTest::keyClick(list.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(list.get(), Qt::Key_Delete);
    list->onTriggeredDeleteItemAction();
    moveRow(0, QPoint(30, 100));
    list->setMultiActionTitle(QStringLiteral("T"), 0);
    QCOMPARE(TestFiles::readFile(key.page.path + "/manifest.json"), before);
    QCOMPARE(list->count(), 0);
}

// Creates the QApplication that the widgets need and runs the private slots. The moc include after
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMultiActionList)
#include "tst_multiactionlist.moc"
