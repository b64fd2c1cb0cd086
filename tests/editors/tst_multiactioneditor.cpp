// The action trigger's three slots, the multi-action panel and the delay
// boxes, with the same neighbours as the list's test: key cells on a TBDevice
// opened on a VirtualDeck and bound to page profiles, the echo test plugin
// behind the real plugin server, drag data of action-list rows. The property
// inspector's part (the edited step follows the selection) is played by a
// connection to the editor's signal.

#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "editors/tbmultiactionconfigwidget.h"
#include "editors/tbmultiactiondelaysconfigwidget.h"
#include "editors/tbmultiactionlistwidget.h"
#include "editors/tbmultiactiontriggerwidget.h"
#include "inspector/tbspinbox.h"
#include "multiactionkit.h"

using namespace MultiActionKit;
using KeyCellKit::Deck;

namespace {

const QString trigger = QStringLiteral("com.velmora.tessaboard.multiactions.ActionTrigger");
const QString wheel = QStringLiteral("com.velmora.tessaboard.multiactions.ActionWheel");
const QString routine = QStringLiteral("com.velmora.tessaboard.multiactions.routine");

// Looks up the expected title in the same way the interface texts are looked up, with text passed
// along as the second argument; fromUtf8 keeps the Chinese ones intact.
QString translated(const char* key, const char* text)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(text));
}

// Three steps told apart by name. Every call asks the profile store for new ActionIDs, so two keys
// built from abc() share names but no ids.
QJsonArray abc()
{
    return QJsonArray{step("A"), step("B"), step("C")};
}

}  // namespace

// initTestCase starts the plugin side and opens one deck that all cases share; each case then
// builds its own editor or panel and its own keys on new page profiles. In most cases the editor
// is declared before the key, so the key is destroyed first while the editor still exists.
class TestMultiActionEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void slotsShowTheirEntries();
    void dropOnASlotStoresAllThree();
    void deleteEmptiesTheSlot();
    void backgroundClickEditsTheTrigger();
    void doubleClickOpensNoEditor();
    void shortActionsArePadded();
    void linkedOnceAndReloadedOnce();
    void vanishingKeyInTheSlots();

    void panelKinds_data();
    void panelKinds();
    void returnEmitsOnlyCompleted();
    void triggerModeLeavesTheListAlone();

    void delayBoxes();
    void setDelays_data();
    void setDelays();
    void delayEmissions();

private:
    // The editor on key, with the inspector's part played.
    void open(TBMultiActionTriggerWidget& editor, Key& key);
    // Returns the slots in their order on screen, left to right. That is not the order of the
    // steps: the slots hold steps 1, 0 and 2.
    QVector<TBMultiActionTriggerQLabel*> slotsOf(TBMultiActionTriggerWidget& editor)
    {
        return {editor.leftSlot, editor.middleSlot, editor.rightSlot};
    }

    // Has to be started before a deck or key is made, because the keys take their page profiles
    // and ActionIDs from the managers behind it.
    World world;
    // Held by pointer so that the deck can be opened after world has started and closed before it
    // stops.
    std::unique_ptr<Deck> w6;
    // The connection made by the last open(), kept so that the next one can end it.
    QMetaObject::Connection inspectorPart;
};

void TestMultiActionEditor::initTestCase()
{
    QVERIFY(world.start(QStringLiteral("editor-echo.log")));
    w6 = std::make_unique<Deck>(QStringLiteral("QVox-W6"), QStringLiteral("MAEW6"));
    QVERIFY(w6->opened);
    // Several cases drop onto slots that already hold a step, which has to go through without a
    // question to the user.
    Utilities::setShowReplaceActionQuery(false);
}

// The deck goes first, while the plugin and profile managers still exist; world.stop() then
// releases them.
void TestMultiActionEditor::cleanupTestCase()
{
    w6.reset();
    world.stop();
}

// Links the editor to the key's cell and lets the cell's subActionIndex follow the location the
// editor reports, -1 meaning the trigger itself. The link is made before the cell is handed over,
// so reports sent while the editor loads are followed too.
void TestMultiActionEditor::open(TBMultiActionTriggerWidget& editor, Key& key)
{
    QVERIFY(key.stored);
    TBActionCanvasLabel* cell = key.cell.get();
    disconnect(inspectorPart);
    // The cell is the context object of the connection, so Qt drops the link when the cell is
    // destroyed and the lambda cannot run with a dead pointer.
    inspectorPart = connect(&editor, &TBMultiActionTriggerWidget::sigMultiActionCurrentItemChanged, cell,
                            [cell](int location, const QString&) { cell->subActionIndex = location; });
    editor.setActionCanvasLabel(cell);
}

// ---- The trigger's slots --------------------------------------------------------------------

void TestMultiActionEditor::slotsShowTheirEntries()
{
    TBMultiActionTriggerWidget editor;
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, abc());
    open(editor, key);
    const QVector<TBMultiActionTriggerQLabel*> cells = slotsOf(editor);
    // Labels, locations, places and steps are listed left to right. The first step sits in the
    // middle: A has location 0, B on the left has 1 and C on the right has 2. The labels are
    // compared exactly as the widget shows them.
    const QStringList names{"left", "meider", "right"};
    const QList<int> locations{1, 0, 2};
    const QList<QPoint> places{{20, 40}, {200, 20}, {340, 40}};
    const QStringList shown{"B", "A", "C"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cells.at(i)->nameLabel->text(), names.at(i));
        QCOMPARE(cells.at(i)->location, locations.at(i));
        QCOMPARE(cells.at(i)->cell->triggerSlotIndex, locations.at(i));
        QCOMPARE(cells.at(i)->pos(), places.at(i));
        QCOMPARE(cells.at(i)->size(), QSize(80, 100));
        QCOMPARE(cells.at(i)->cell->actionData().Name, shown.at(i));
    }
}

void TestMultiActionEditor::dropOnASlotStoresAllThree()
{
    TBMultiActionTriggerWidget editor;
    // The outer steps carry values that differ from the defaults of step(), so the case can tell
    // whether storing the drop on the left slot keeps the State and Controller of its neighbours.
    QJsonObject a = step("A");
    a.insert("State", 1);
    a.insert("States", QJsonArray{QJsonObject(), QJsonObject{{"Title", "second"}}});
    a.insert("Controller", "Knob");
    QJsonObject c = step("C");
    c.insert("Controller", "Keypad");
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, QJsonArray{a, step("B"), c});
    open(editor, key);
    const QStringList before = idsOf(key.storedSteps());
    QSignalSpy current(&editor, &TBMultiActionTriggerWidget::sigMultiActionCurrentItemChanged);
    // The drop events only borrow the drag data, so the case owns it and frees it at the end.
    std::unique_ptr<QMimeData> data(rowDrag(echoAction));
    QVERIFY(dropOn(editor.leftSlot->cell, data.get()));

    const QJsonArray stored = key.storedSteps();
    // The left slot is location 1, so the dropped action replaces B and the stored order stays
    // middle, left, right.
    QCOMPARE(namesOf(stored), (QStringList{"A", "Echo", "C"}));
    const QStringList after = idsOf(stored);
    // A drop gives all three steps new ids, not just the dropped one; none of the old ids may be
    // left at any position.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QRegularExpression(idPattern).match(after.at(i)).hasMatch());
        QVERIFY(!before.contains(after.at(i)));
    }
    QCOMPARE(stored.at(0).toObject().value("State"), QJsonValue(1));
    QCOMPARE(stored.at(0).toObject().value("Controller"), QJsonValue("Knob"));
    QCOMPARE(stored.at(2).toObject().value("Controller"), QJsonValue("Keypad"));
    // Selected at once and again after the drop has settled.
    const QList<QVariant> left{1, echoAction};
    // The second selection comes later from the event loop, so the count is polled for up to 10
    // seconds instead of being read at once.
    QTRY_COMPARE_WITH_TIMEOUT(current.count(left), 2, 10000);
}

void TestMultiActionEditor::deleteEmptiesTheSlot()
{
    TBMultiActionTriggerWidget editor;
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, abc());
    open(editor, key);
    const QJsonArray before = key.storedSteps();
    editor.show();
    QSignalSpy current(&editor, &TBMultiActionTriggerWidget::sigMultiActionCurrentItemChanged);
    // The click goes to the slot's name label and not to its cell, which shows that the label
    // selects the slot as well.
    QTest::mouseClick(editor.rightSlot->nameLabel, Qt::LeftButton);
    QCOMPARE(current.last(), (QList<QVariant>{2, echoAction}));
    QCOMPARE(key.cell->subActionIndex, 2);
    // Counted before the key press, so the search below looks only at frames the plugin received
    // because of the deletion.
    const int frames = world.frameCount();
    QTest::keyClick(editor.rightSlot->cell, Qt::Key_Delete);

    // The deleted step leaves an empty object in its place. The array keeps its three entries,
    // since the position in it decides which slot a step belongs to.
    QCOMPARE(key.storedSteps(), (QJsonArray{before.at(0), before.at(1), QJsonObject()}));
    // The emptied slot stays selected: location 2 is reported again, now with an empty action
    // UUID.
    QCOMPARE(current.last(), (QList<QVariant>{2, QString()}));
    QVERIFY(editor.rightSlot->cell->actionData().UUID.isEmpty());
    // The plugin knows the step by its ActionID without the hyphens, taken here from the steps as
    // they were before the deletion.
    const QString context = before.at(2).toObject().value("ActionID").toString().remove('-');
    bool goodbye = false;
    // The marker is sent after the deletion and ends the frames returned, so the search has a
    // definite end and needs no fixed waiting time.
    for (const QJsonObject& frame : world.framesUpToMarker("QVox-W6", frames))
        goodbye = goodbye || (frame.value("event") == "willDisappear" && frame.value("context") == context);
    QVERIFY(goodbye);
}

void TestMultiActionEditor::backgroundClickEditsTheTrigger()
{
    TBMultiActionTriggerWidget editor;
    editor.resize(440, 160);
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, abc());
    open(editor, key);
    editor.show();
    // A slot is selected first so that the background click has something to clear. The spy is
    // made after this click and counts only the second one.
    QTest::mouseClick(editor.middleSlot->cell, Qt::LeftButton);
    QVERIFY(editor.middleSlot->cell->isSelected());
    QSignalSpy current(&editor, &TBMultiActionTriggerWidget::sigMultiActionCurrentItemChanged);
    // The point lies between two slots: the left one covers x from 20 to 99 and the middle one
    // from 200 to 279, so 150 hits the editor itself.
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first(), (QList<QVariant>{-1, trigger}));
    for (TBMultiActionTriggerQLabel* slot : slotsOf(editor))
        QVERIFY(!slot->cell->isSelected());
    QCOMPARE(key.cell->subActionIndex, -1);
}

void TestMultiActionEditor::doubleClickOpensNoEditor()
{
    QJsonObject inner = step("Inner", routine);
    // A cell outside the editor opens the routine's editor on a double-click.
    Key plain(*w6, QStringLiteral("QVox-W6"), routine, {});
    QSignalSpy plainOpens(plain.cell.get(), &TBActionCanvasLabel::doubleClickedMultiAction);
    // A double-click is a press, a release, the double-click and its release.
    QTest::mouseDClick(plain.cell.get(), Qt::LeftButton);
    QTest::mouseRelease(plain.cell.get(), Qt::LeftButton);
    // Proves that the simulated double-click does open an editor on an ordinary cell. Without
    // this, the zero expected for the slot could also mean that the events had no effect.
    QCOMPARE(plainOpens.size(), 1);

    TBMultiActionTriggerWidget editor;
    // The routine is the first step and so lands in the middle slot, the one double-clicked below.
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, QJsonArray{inner, step("B"), step("C")});
    open(editor, key);
    editor.show();
    QCOMPARE(editor.middleSlot->cell->actionData().UUID, routine);
    QSignalSpy opens(editor.middleSlot->cell, &TBActionCanvasLabel::doubleClickedMultiAction);
    QTest::mouseDClick(editor.middleSlot->cell, Qt::LeftButton);
    QTest::mouseRelease(editor.middleSlot->cell, Qt::LeftButton);
    QCOMPARE(opens.size(), 0);
}

void TestMultiActionEditor::shortActionsArePadded()
{
    TBMultiActionTriggerWidget editor;
    // Only one step is stored. It fills the middle slot, and the other two open empty.
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, QJsonArray{step("A")});
    open(editor, key);
    QCOMPARE(editor.middleSlot->cell->actionData().Name, QString("A"));
    QVERIFY(editor.leftSlot->cell->actionData().UUID.isEmpty());
    QVERIFY(editor.rightSlot->cell->actionData().UUID.isEmpty());
    std::unique_ptr<QMimeData> data(rowDrag(echoAction));
    QVERIFY(dropOn(editor.rightSlot->cell, data.get()));
    const QJsonArray stored = key.storedSteps();
    QCOMPARE(stored.size(), 3);
    // Dropping at location 2 writes a full array of three: the gap at location 1 becomes an entry
    // without a name, so the dropped step is not moved up into the left slot.
    QCOMPARE(namesOf(stored), (QStringList{"A", "", "Echo"}));
}

void TestMultiActionEditor::linkedOnceAndReloadedOnce()
{
    TBMultiActionTriggerWidget editor;
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, abc());
    open(editor, key);
    // Opening the same key a second time must not link the slots again, so three linked cells are
    // expected and not six.
    open(editor, key);
    QCOMPARE(key.cell->linkedTriggerCells.size(), 3);
    // QList needs elements that can be copied, which a QSignalSpy is not, hence the shared
    // pointers.
    QList<std::shared_ptr<QSignalSpy>> redraws;
    for (TBMultiActionTriggerQLabel* slot : slotsOf(editor))
        redraws << std::make_shared<QSignalSpy>(slot->cell, &TBActionCanvasLabel::sigActionTriggerImage);
    // One update of the key redraws each slot exactly once; a slot linked twice would report two.
    key.cell->updateDisplay();
    for (const auto& spy : redraws)
        QCOMPARE(spy->size(), 1);
}

void TestMultiActionEditor::vanishingKeyInTheSlots()
{
    TBMultiActionTriggerWidget editor;
    Key key(*w6, QStringLiteral("QVox-W6"), trigger, abc());
    open(editor, key);
    editor.show();
    const QByteArray before = key.manifestBytes();
    const QString manifest = key.page.path + "/manifest.json";
    // The key's cell is destroyed while the editor still shows its steps. From here on a drop, a
    // key press or a click finds no key to write to.
    key.cell.reset();

    QSignalSpy current(&editor, &TBMultiActionTriggerWidget::sigMultiActionCurrentItemChanged);
    std::unique_ptr<QMimeData> data(rowDrag(echoAction));
    QVERIFY(!dropOn(editor.leftSlot->cell, data.get()));
    // Delete goes to the cell inside the slot and Backspace to the slot around it, so both keys
    // and both receivers are tried.
    QTest::keyClick(editor.rightSlot->cell, Qt::Key_Delete);
    QTest::keyClick(editor.rightSlot, Qt::Key_Backspace);
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
    // The page's manifest is compared byte for byte, so even a rewrite with the same steps in
    // another form would fail.
    QCOMPARE(TestFiles::readFile(manifest), before);
    QCOMPARE(current.count(QList<QVariant>{-1, trigger}), 0);
}

// ---- The panel --------------------------------------------------------------------------------

void TestMultiActionEditor::panelKinds_data()
{
    // The kinds are set one after another and the last one counts. "list" tells whether the list
    // is shown or, when false, the trigger's slots.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("list");
    QTest::newRow("wheel") << QList<int>{4} << wheel << translated("MultiactionActionWheel", "Action Wheel") << true;
    QTest::newRow("trigger") << QList<int>{5} << trigger << translated("MultiactionActionTrigger", "Action Trigger")
                             << false;
    // Kind 7 has no title, so the trigger's title stays, yet the panel leaves trigger mode and
    // shows the list again.
    QTest::newRow("unknown kind after the trigger")
        << QList<int>{5, 7} << routine << translated("MultiactionActionTrigger", "Action Trigger") << true;
    QTest::newRow("routine") << QList<int>{0} << routine << translated("Multiaction", "操作流") << true;
    QTest::newRow("knob group") << QList<int>{1} << prefix + "system.KnobOperatingGroup"
                                << translated("KnobOperationGroup", "旋钮操作组") << true;
    QTest::newRow("carousel") << QList<int>{2} << prefix + "multiactions.LunBo"
                              << translated("MultiactionActionLunBo", "插件轮播") << true;
    QTest::newRow("toggle") << QList<int>{3} << prefix + "multiactions.toggle"
                            << translated("MultiactionActionToggle", "单步") << true;
}

void TestMultiActionEditor::panelKinds()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(bool, list);
    TBMultiActionConfigWidget panel;
    QCOMPARE(panel.returnButton->size(), QSize(150, 48));
    Key key(*w6, QStringLiteral("QVox-W6"), action, abc());
    for (int kind : kinds)
        panel.setMultiActionType(kind);
    // The mode follows from the kind alone and is already right before a key is attached.
    QCOMPARE(panel.triggerMode, !list);
    panel.setActionCanvasLabel(key.cell.get());
    QCOMPARE(panel.returnButton->text(), title);
    // isHidden reads the widget's own hidden flag, so it works although the panel itself is never
    // shown.
    QCOMPARE(panel.listWidget->isHidden(), !list);
    QCOMPARE(panel.triggerWidget->isHidden(), list);
    QCOMPARE(panel.multiActionType(), kinds.last());
    QCOMPARE(panel.actionCanvasLabel(), key.cell.get());
    if (list)
        QCOMPARE(panel.listWidget->count(), 3);
    else
        QCOMPARE(panel.triggerWidget->middleSlot->cell->actionData().Name, QString("A"));
    // The list's and the slots' selections reach the inspector through the panel.
    QSignalSpy current(&panel, &TBMultiActionConfigWidget::sigMultiActionCurrentItemChanged);
    // The signal is emitted by whichever part is in use. It has to leave the panel once with the
    // same arguments; a second link would make it two.
    if (list)
        emit panel.listWidget->sigMultiActionCurrentItemChanged(2, echoAction);
    else
        emit panel.triggerWidget->sigMultiActionCurrentItemChanged(2, echoAction);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first(), (QList<QVariant>{2, echoAction}));
}

void TestMultiActionEditor::returnEmitsOnlyCompleted()
{
    TBMultiActionConfigWidget panel;
    Key key(*w6, QStringLiteral("QVox-W6"), routine, abc());
    panel.setMultiActionType(0);
    panel.setActionCanvasLabel(key.cell.get());
    QSignalSpy completed(&panel, &TBMultiActionConfigWidget::sigMultiActionConfigCompleted);
    QSignalSpy current(&panel, &TBMultiActionConfigWidget::sigMultiActionCurrentItemChanged);
    QSignalSpy show(&panel, &TBMultiActionConfigWidget::sigShowMultiActionDelaysConfigWidget);
    QSignalSpy hide(&panel, &TBMultiActionConfigWidget::sigHideMultiActionDelaysConfigWidget);
    QSignalSpy add(&panel, &TBMultiActionConfigWidget::sigAddMultiActionItem);
    QSignalSpy remove(&panel, &TBMultiActionConfigWidget::sigDeleteMultiActionItemData);
    panel.returnButton->click();
    QCOMPARE(completed.size(), 1);
    // The counts are added up, so a single stray report from any of the five other signals fails
    // the case.
    QCOMPARE(current.size() + show.size() + hide.size() + add.size() + remove.size(), 0);
    // Returning only reports. The key stays attached and the list stays filled until
    // setActionCanvasLabel is called again.
    QCOMPARE(panel.actionCanvasLabel(), key.cell.get());
    QCOMPARE(panel.listWidget->count(), 3);
}

void TestMultiActionEditor::triggerModeLeavesTheListAlone()
{
    TBMultiActionConfigWidget panel;
    Key routineKey(*w6, QStringLiteral("QVox-W6"), routine, abc());
    Key triggerKey(*w6, QStringLiteral("QVox-W6"), trigger, abc());
    panel.setMultiActionType(0);
    panel.setActionCanvasLabel(routineKey.cell.get());
    // A selected row gives a later title change or deletion something to act on, should the list
    // still be tied to the routine.
    panel.listWidget->setCurrentRow(1);
    // Closing detaches the key; the trigger opens next.
    panel.setActionCanvasLabel(nullptr);
    QCOMPARE(panel.listWidget->count(), 0);
    panel.setMultiActionType(5);
    panel.setActionCanvasLabel(triggerKey.cell.get());
    const QByteArray routineBefore = routineKey.manifestBytes();
    const QByteArray triggerBefore = triggerKey.manifestBytes();
    // Both actions are aimed at the list's steps. In trigger mode they may change neither the
    // routine opened before nor the trigger open now, which the two manifests show.
    panel.setMultiActionTitle(QStringLiteral("retitled"), 0);
    emit panel.sigDeleteMultiActionItemData();
    QCOMPARE(routineKey.manifestBytes(), routineBefore);
    QCOMPARE(triggerKey.manifestBytes(), triggerBefore);
    QCOMPARE(panel.listWidget->count(), 0);
}

// ---- The delay boxes --------------------------------------------------------------------------

void TestMultiActionEditor::delayBoxes()
{
    TBMultiActionDelaysConfigWidget delays;
    // Both boxes carry the same object name, so they are found as a pair and held to the same
    // limits.
    const QList<QSpinBox*> boxes = delays.findChildren<QSpinBox*>(QStringLiteral("clickDelaySpinBox"));
    QCOMPARE(boxes.size(), 2);
    for (QSpinBox* box : boxes) {
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), 5000);
        QCOMPARE(box->suffix(), QString(" ms"));
        // With keyboard tracking off a box reports a typed value when the entry is finished.
        // Typing 250 would otherwise pass through 2 and 25 first.
        QVERIFY(!box->keyboardTracking());
    }
    QCOMPARE(delays.delay1(), 1);
    QCOMPARE(delays.delay2(), 100);
}

void TestMultiActionEditor::setDelays_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("shownFirst");
    QTest::addColumn<int>("shownSecond");
    // Values outside 1 to 5000 are moved to the nearer end: 0 and -5 become 1, and 6000 becomes
    // 5000.
    QTest::newRow("beyond both ends") << 0 << 6000 << 1 << 5000;
    QTest::newRow("negative") << -5 << 1 << 1 << 1;
    QTest::newRow("inside") << 250 << 250 << 250 << 250;
}

void TestMultiActionEditor::setDelays()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, shownFirst);
    QFETCH(int, shownSecond);
    TBMultiActionDelaysConfigWidget delays;
    delays.setDelays(first, second);
    QCOMPARE(delays.delay1SpinBox->value(), shownFirst);
    QCOMPARE(delays.delay2SpinBox->value(), shownSecond);
    QCOMPARE(delays.delay1(), shownFirst);
    QCOMPARE(delays.delay2(), shownSecond);
}

void TestMultiActionEditor::delayEmissions()
{
    TBMultiActionDelaysConfigWidget delays;
    QSignalSpy changed(&delays, &TBMultiActionDelaysConfigWidget::sigDelaysChanged);
    // 1 and 100 are the values a new widget starts with, so nothing changes and nothing is
    // reported.
    delays.setDelays(1, 100);
    QCOMPARE(changed.size(), 0);
    delays.setDelays(7, 100);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), (QList<QVariant>{7, 100}));
    // Both new: one emission per box, the first with the old second value.
    changed.clear();
    // The boxes are set one after the other and each change reports both values: first 8 with the
    // old 100, then 8 with 9. A receiver therefore sees a mixed pair for a moment.
    delays.setDelays(8, 9);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0), (QList<QVariant>{8, 100}));
    QCOMPARE(changed.at(1), (QList<QVariant>{8, 9}));
    // The user's change counts as well.
    changed.clear();
    // One step up takes the second box from 9 to 10, reported together with the unchanged 8.
    delays.delay2SpinBox->stepUp();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), (QList<QVariant>{8, 10}));
}

// Makes the main function, with the QApplication that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMultiActionEditor)
#include "tst_multiactioneditor.moc"
