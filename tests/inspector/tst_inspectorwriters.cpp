// The writers of the mouse, network, open, password, loop, carousel and delay
// controls, the scene and page choices, the hotkey-switch radios, the vMix
// installer button and the multi-action mode, on real key cells of a stored
// page profile whose keys a VirtualDeck shows.
#include "editors/mouseeventpluginwidget.h"
#include "editors/tbmultiactiondelaysconfigwidget.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbbaseselectbutton.h"
#include "inspector/tbtextedit.h"
#include "inspectorbench.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Each test puts an action on one shared cell through show(), drives a control of the property
// inspector by signal, text or click, and then reads back what the cell's action has stored. Many
// tests also compare the profile store's map of pending edits, which tells a writer that hands its
// settings over from one that only stores them. The bench b, with its cell and inspector, lives
// through the whole run, so tests undo what would disturb the next one. The last test destroys the
// inspector, so its place at the end matters.
Q_DECLARE_METATYPE(std::function<void(TBPropertyInspectorWidget*)>)

using namespace InspectorBench;

namespace {

// Every message of the program while it lives.
QStringList* heardMessages = nullptr;
// qInstallMessageHandler takes a plain function pointer, which cannot capture, so the target list
// is reached through heardMessages. With that pointer null, messages are dropped. While this
// handler is installed it takes the place of the default one, so nothing is printed.
void hear(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (heardMessages)
        heardMessages->append(message);
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds each test from the slot of the
// same name with _data appended. The helpers above the slots section are not run as tests.
class TestInspectorWriters : public QObject
{
    Q_OBJECT

    Bench b;
    QJsonObject storedAction() const { return b.storedAction(); }
    QJsonObject storedSettings() const { return b.storedSettings(); }
    // Keyed by the cell's position, "0,0" in these tests. They compare the whole map, so an extra
    // entry fails as surely as a missing one.
    QMap<QString, QJsonObject> pending() const { return TBProfileManager::instance()->actionTmpSettings(); }
    int deckImages() const { return b.deckImages(); }

    // The profile store's pending edit is a sentinel until a writer hands it one.
    void show(const QJsonObject& stored, bool knob = false)
    {
        // The order matters: whatever showing the action hands to the store is overwritten by the
        // sentinel afterwards. A later pending() equal to b.sentinel therefore means that the edit
        // under test handed nothing over.
        b.show(stored, knob);
        TBProfileManager::instance()->setActionTmpSettings(b.sentinel);
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so they can rely on a
    // started bench.
    void initTestCase() { QVERIFY(b.start("INSPW001")); }
    void cleanupTestCase() { b.stop(); }

    // ---- Writers ------------------------------------------------------------------------

    void writers_data()
    {
        using Edit = std::function<void(TBPropertyInspectorWidget*)>;
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("knob");
        // The edit travels through a QVariant, which is what the metatype declaration above the
        // class is for. QFETCH in writers() must name the same std::function type.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QJsonObject>("expected");  // settings afterwards
        QTest::addColumn<bool>("remembered");       // handed to the profile store
        // Rows are built before any action is shown, so no row can hold a widget. The lookup by
        // object name happens only when writers() runs the edit.
        const auto mouse = [](TBPropertyInspectorWidget* w) {
            return w->findChild<MouseEventPluginWidget*>("mouseEventWidget");
        };
        // Emits textEdited directly, because QLineEdit::setText never emits that signal. The text
        // shown in the field stays as it was; only the signal's argument carries the new value.
        // Name and text are captured by value since the edit runs after this function has
        // returned.
        const auto lineEdit = [](const char* name, const QString& text) {
            return Edit([name, text](TBPropertyInspectorWidget* w) {
                emit w->findChild<QLineEdit*>(QString::fromLatin1(name))->textEdited(text);
            });
        };
        // Choosing another event also resets the button: event 0 with button 2 becomes event 3
        // with button 0.
        QTest::newRow("mouse event") << action("mouse.event", {{"mouseEventIndex", 0}, {"mouseButtonIndex", 2}})
                                     << false << Edit([mouse](auto* w) { emit mouse(w)->sigEventChanged(3); })
                                     << QJsonObject{{"mouseEventIndex", 3}, {"mouseButtonIndex", 0}} << true;
        // The counterpart of the row before: event 3 is already stored, so button 2 survives and
        // nothing is handed over.
        QTest::newRow("the stored mouse event")
            << action("mouse.event", {{"mouseEventIndex", 3}, {"mouseButtonIndex", 2}}) << false
            << Edit([mouse](auto* w) { emit mouse(w)->sigEventChanged(3); })
            << QJsonObject{{"mouseEventIndex", 3}, {"mouseButtonIndex", 2}} << false;
        // Zero has to be stored as a real value. A dropped key would read as undefined, which is
        // not equal to 0.
        QTest::newRow("knob wheel amount to 0")
            << action("mouse.event", {{"amountOfWheelMovementknob", 5}}) << true
            << Edit([mouse](auto* w) { emit mouse(w)->sigKnobAmountOfWheelMovementChanged(0); })
            << QJsonObject{{"amountOfWheelMovementknob", 0}} << true;
        // The signal carries both coordinates, though only y changes here, from 2 to 9; x must
        // stay 1.
        QTest::newRow("mouse coordinates") << action("mouse.event", {{"xCoordinate", 1}, {"yCoordinate", 2}})
                                           << false
                                           << Edit([mouse](auto* w) { emit mouse(w)->sigCoordinateChanged(1, 9); })
                                           << QJsonObject{{"xCoordinate", 1}, {"yCoordinate", 9}} << true;
        // One character more than the 256 that are stored.
        const QString packet(257, QLatin1Char('a'));
        // The parameter is auto, so w has a dependent type and findChild needs the template
        // keyword before its angle brackets.
        QTest::newRow("packet past the limit")
            << action("network.udp") << false
            << Edit([packet](auto* w) { w->template findChild<TBTextEdit*>("networkPacketEdit")->setPlainText(packet); })
            << QJsonObject{{"networkPacket", packet.left(256)}} << true;
        // Reports the text that is already stored, so the setting stays and nothing reaches the
        // store's pending map.
        QTest::newRow("the stored address")
            << action("network.udp", {{"networkIP", "10.0.0.1"}}) << false
            << lineEdit("networkIPLineEdit", "10.0.0.1") << QJsonObject{{"networkIP", "10.0.0.1"}} << false;
        // The port is kept as a JSON string, so the number 8080 would not compare equal.
        QTest::newRow("port") << action("network.udp", {{"networkPort", "80"}}) << false
                              << lineEdit("networkPortLineEdit", "8080") << QJsonObject{{"networkPort", "8080"}}
                              << true;
        // setText emits textChanged but not textEdited, so this row covers a writer that reacts to
        // changes made by code too. The remark is stored, yet the pending map keeps the sentinel.
        QTest::newRow("turn-left remark")
            << action("system.hotkey", {{"CCWRemarks", "old"}}) << true
            << Edit([](auto* w) { w->template findChild<QLineEdit*>("remarkEdit0")->setText("left"); })
            << QJsonObject{{"CCWRemarks", "left"}} << false;
        // setChecked signals only a real change, so the stored state must start as false for the
        // switch to true to reach the writer.
        QTest::newRow("open or show")
            << action("system.open", {{"openShowState", false}}) << false
            << Edit([](auto* w) { w->template findChild<QCheckBox*>("openShowStateCheckBox")->setChecked(true); })
            << QJsonObject{{"openShowState", true}} << false;
        // Clearing the field keeps the key with an empty string instead of removing it.
        QTest::newRow("arguments cleared")
            << action("system.open", {{"appArguments", "-x"}}) << false << lineEdit("openArgumentsLineEdit", "")
            << QJsonObject{{"appArguments", ""}} << true;
        // The loop edits, known by their placeholders.
        const std::pair<const char*, QString> loopEdits[] = {{"cycleNumber", translated("CycleNumber", "循环次数")},
                                                             {"cycleDelay", translated("CycleDelay", "循环延时")}};
        for (const auto& [name, placeholder] : loopEdits) {
            // Text that is no number counts as 0. Both values start at 7, so an edit that stores
            // nothing fails, and so does one that hits the wrong key: "12" for cycleNumber must
            // give 12 there and leave cycleDelay at 7.
            for (const auto& [text, value] : {std::pair<QString, int>{"12", 12}, {"abc", 0}, {"", 0}}) {
                // The structured bindings are copied into the lambda by init captures, as C++17
                // does not let a lambda capture them by name.
                QTest::addRow("%s %s", name, qPrintable(text))
                    << action("multiactions.random", {{"cycleNumber", 7}, {"cycleDelay", 7}, {"enablingCycle", 1},
                                                       {"cycleMode", 0}})
                    << false
                    << Edit([placeholder = placeholder, text = text](auto* w) {
                           // If no field has the placeholder, nothing is emitted, the value stays
                           // 7 and the row fails on its expected 12 or 0.
                           for (QLineEdit* edit : w->template findChildren<QLineEdit*>()) {
                               if (edit->placeholderText() == placeholder)
                                   emit edit->textEdited(text);
                           }
                       })
                    << QJsonObject{{"cycleNumber", QLatin1String(name) == QLatin1String("cycleNumber") ? value : 7},
                                   {"cycleDelay", QLatin1String(name) == QLatin1String("cycleDelay") ? value : 7},
                                   {"enablingCycle", 1}, {"cycleMode", 0}}
                    << false;
            }
        }
        // The starting 900 differs from each expected result, so a row cannot pass without a
        // write. Here the text is really set in the field, including the empty one.
        for (const auto& [text, value] : {std::pair<QString, int>{"12", 12}, {"abc", 0}, {"", 0}}) {
            QTest::addRow("StepTime %s", qPrintable(text))
                << action("multiactions.LunBo", {{"StepTime", 900}}) << false
                << Edit([text = text](auto* w) { w->stepTimeLineEdit->setText(text); })
                << QJsonObject{{"StepTime", value}} << false;
        }
        // The label's number is one higher than the stored value: choosing CycleMode2 turns
        // cycleMode from 0 into 1. Without a matching radio it would stay 0 and the row would
        // fail.
        QTest::newRow("cycle mode 2")
            << action("multiactions.random", {{"cycleMode", 0}, {"cycleNumber", 1}, {"cycleDelay", 0},
                                              {"enablingCycle", 1}})
            << false << Edit([](auto* w) {
                   const QString text = translated("CycleMode2", "按下循环/松开停止");
                   for (QRadioButton* radio : w->template findChildren<QRadioButton*>()) {
                       if (radio->text() == text)
                           radio->click();
                   }
               })
            << QJsonObject{{"cycleMode", 1}, {"cycleNumber", 1}, {"cycleDelay", 0}, {"enablingCycle", 1}} << false;
    }

    void writers()
    {
        using Edit = std::function<void(TBPropertyInspectorWidget*)>;
        QFETCH(QJsonObject, stored);
        QFETCH(bool, knob);
        QFETCH(Edit, edit);
        QFETCH(QJsonObject, expected);
        QFETCH(bool, remembered);
        show(stored, knob);
        edit(b.inspector.get());
        // Read straight after the edit, without a wait in this test, so writers are expected to
        // store at once.
        const QJsonObject settings = storedSettings();
        // Only the keys a row lists are compared, so the action may hold further settings. A
        // missing key reads as undefined and fails, and the message names the key.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(settings.value(it.key()) == it.value(), qPrintable(it.key()));
        // A writer that hands over must pass the complete stored settings, including keys the row
        // does not list.
        const QMap<QString, QJsonObject> handedOver{{"0,0", settings}};
        QCOMPARE(pending(), remembered ? handedOver : b.sentinel);
    }

    // The limit applies to the counter and the stored value, not to the editor: of 257 characters
    // typed, the counter shows 256 while the field keeps all 257.
    void packetCounter()
    {
        show(action("network.udp"));
        b.part<TBTextEdit>("networkPacketEdit")->setPlainText(QString(257, QLatin1Char('b')));
        QCOMPARE(b.part<QLabel>("packetCounterLabel")->text(), QStringLiteral("256 / 256"));
        QCOMPARE(b.part<TBTextEdit>("networkPacketEdit")->toPlainText().size(), 257);
    }

    void delayOfAnItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delay");
        QTest::newRow("number") << "12" << 12;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void delayOfAnItem()
    {
        QFETCH(QString, text);
        QFETCH(int, delay);
        QJsonObject routine = multiAction("multiactions.routine", {"multiactions.delay"});
        show(routine);
        // Selects which entry of Actions the inspector's edits go to; -1 stands for none, meaning
        // the action itself.
        b.cell->subActionIndex = 0;
        b.inspector->showMultiActionItemPropertyInspector(0, Prefix + "multiactions.delay");
        emit b.part<QLineEdit>("delayLineEdit")->textEdited(text);
        // The delay must land in the Settings of entry 0 and not in those of the routine. A
        // missing level reads as an empty object, so the comparison fails without a crash.
        QCOMPARE(storedAction().value("Actions").toArray().at(0).toObject().value("Settings").toObject()
                     .value("delay"),
                 QJsonValue(delay));
        b.cell->subActionIndex = -1;
    }

    void aPasswordIsStoredButNeverLogged()
    {
        show(action("system.password"));
        QStringList messages;
        // Set before the handler goes in, so that no message from the edit is lost.
        heardMessages = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(hear);
        // The debug window's lines too.
        const auto heardLine = [&messages](const QString& line) { messages.append(line); };
        connect(b.cell.get(), &TBActionCanvasLabel::sigPrintLog, this, heardLine);
        connect(b.inspector.get(), &TBPropertyInspectorWidget::sigPrintLog, this, heardLine);
        emit b.part<QLineEdit>("passwordLineEdit")->textEdited(QStringLiteral("Geheim-42"));
        // Showing the action again covers what is logged while a stored password is read back, not
        // just while it is typed.
        b.inspector->showActionPropertyInspectorWidget(b.cell.get());
        // Restored before the checks, because a failing QCOMPARE or QVERIFY returns at once and
        // would leave the handler writing to a list that no longer exists.
        qInstallMessageHandler(previous);
        heardMessages = nullptr;
        // Proves that the password did reach the settings; otherwise the search of the messages
        // could pass because nothing had happened.
        QCOMPARE(storedSettings().value("pastedText"), QJsonValue("Geheim-42"));
        QCOMPARE(pending(), (QMap<QString, QJsonObject>{{"0,0", storedSettings()}}));
        for (const QString& message : qAsConst(messages))
            QVERIFY2(!message.contains("Geheim-42"), qPrintable(message));
    }

    void hotkeySwitchRadios()
    {
        show(action("system.hotkeySwitch", {{"Index", 0}}));
        // Taken before the click, so that only an image sent afterwards ends the wait below.
        const int before = deckImages();
        QTest::mouseClick(b.part<QWidget>("hotkeySwitchRadioBox")->findChildren<QRadioButton*>().at(1),
                          Qt::LeftButton);
        // One click writes two places: State in the action itself and Index in its settings.
        QCOMPARE(storedAction().value("State"), QJsonValue(1));
        QCOMPARE(storedSettings().value("Index"), QJsonValue(1));
        QCOMPARE(pending(), (QMap<QString, QJsonObject>{{"0,0", storedSettings()}}));
        // The image reaches the deck with a delay, so the test keeps the event loop running for up
        // to ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));

        // The cell's own switch moves the radios and writes nothing.
        const QList<QRadioButton*> radios = b.part<QWidget>("hotkeySwitchRadioBox")->findChildren<QRadioButton*>();
        emit b.inspector->actionPropertyInspectorLabel()->sigHotkeySwitchRadio(0);
        QVERIFY(radios.at(0)->isChecked());
        // An index of 5 must leave the selection where it was, on the first radio.
        emit b.inspector->actionPropertyInspectorLabel()->sigHotkeySwitchRadio(5);
        QVERIFY(radios.at(0)->isChecked());
        // The first radio is checked by now, yet the stored Index is still the 1 from the click.
        QCOMPARE(storedSettings().value("Index"), QJsonValue(1));
    }

    // ---- Page and scene ------------------------------------------------------------------

    void sceneChoices()
    {
        show(action("profile.rotate"));
        TBProfileManager* store = TBProfileManager::instance();
        Utilities::setCurrentDevice(Model);
        // Makes sure of at least one profile, since first() must not be called on an empty list.
        if (store->getProfileInformationList(Model).isEmpty())
            QVERIFY(!store->createProfile(Model, QString()).isEmpty());
        const ProfileInformation scene = store->getProfileInformationList(Model).first();
        ProfileData data = store->getProfileData(scene.profileName, scene.profilePath);
        QJsonObject manifest = data.manifest.object();
        // QJsonObject values are copies, so each changed level is inserted back into the one
        // around it before saving. The page list sits in a Pages key inside the outer Pages
        // object.
        QJsonObject pages = manifest.value("Pages").toObject();
        pages.insert("Pages", QJsonArray{"p1", "p2", "p3"});
        manifest.insert("Pages", pages);
        data.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(data));
        TBDeviceProfileManageWidget panel;
        b.inspector->setDeviceProfileManageWidget(&panel);
        // Shown again now that the panel is set and the profile has its three pages.
        b.inspector->showActionPropertyInspectorWidget(b.cell.get());
        auto* scenes = b.part<TBBaseSelectButton>("profileSelectButton");
        auto* numbers = b.part<TBBaseSelectButton>("pageSelectButton");

        emit scenes->sigIndexChanged(0);
        QCOMPARE(storedSettings().value("ProfileUUID"), QJsonValue("PreviousScene"));
        QVERIFY(!b.visible("pageNumberPage"));
        emit scenes->sigIndexChanged(1);
        QCOMPARE(storedSettings().value("ProfileUUID"), QJsonValue(""));

        emit scenes->sigIndexChanged(3);
        // The stored id is the profile's name without its ".sdProfile" ending.
        QCOMPARE(storedSettings().value("ProfileUUID").toString() + ".sdProfile", scene.profileName);
        QCOMPARE(numbers->items(), (QStringList{"1", "2", "3"}));
        // Choosing a scene starts at its first page, and PageIndex counts from 1.
        QCOMPARE(storedSettings().value("PageIndex"), QJsonValue(1));
        QCOMPARE(store->selectedProfilePageCount, 3);
        QVERIFY(b.visible("pageNumberPage"));
        // The button counts from 0: index 2 is stored as PageIndex 3, while the store's temporary
        // page index keeps the plain 2.
        emit numbers->sigIndexChanged(2);
        QCOMPARE(storedSettings().value("PageIndex"), QJsonValue(3));
        QCOMPARE(store->actionTmpPageIndex(), (QMap<QString, int>{{"0,0", 2}}));

        // A scene whose profile is gone.
        scenes->setItemData({{3, "NOSUCH.sdProfile"}});
        // Entry 3 now names a profile that does not exist. The page list must become empty and
        // PageIndex must fall back from 3 to 1.
        emit scenes->sigIndexChanged(3);
        QVERIFY(numbers->items().isEmpty());
        QCOMPARE(storedSettings().value("PageIndex"), QJsonValue(1));
        // The panel is local to this test and the inspector outlives it, so the inspector has to
        // let go of it first.
        b.inspector->setDeviceProfileManageWidget(nullptr);
    }

    // ---- Multi-action mode ---------------------------------------------------------------

    void aStepTimeEditRenewsTheRunningCarousel()
    {
        show(multiAction("multiactions.LunBo", {"system.hotkey", "system.hotkey"}));
        b.cell->createCarouselTimer();
        b.cell->carouselTimer->start();
        // A QPointer turns null when its object is deleted, which lets the test see the old timer
        // go without touching freed memory.
        const QPointer<QTimer> old = b.cell->carouselTimer;
        b.inspector->stepTimeLineEdit->setText("800");
        // The wait runs the event loop, so the old timer may also be deleted later than the edit
        // itself.
        QTRY_VERIFY_WITH_TIMEOUT(!old, 10000);
        QVERIFY(b.cell->carouselTimer);
        QVERIFY(b.cell->carouselTimer->isActive());
        QCOMPARE(b.cell->carouselTimer->interval(), 800);
        // The cell stays in use, so the carousel must not keep firing during the tests that
        // follow.
        b.cell->carouselTimer->stop();
    }

    void anItemOfAnActionWheelIsEditedAsAKey()
    {
        show(multiAction("multiactions.ActionWheel", {"system.hotkey"}), true);
        b.inspector->onShowMultiActionConfigWidget();
        b.inspector->onMultiActionCurrentItemChanged(0, Prefix + "system.hotkey");
        // While an item is edited, the cell reports itself as a key and keeps its real kind in
        // savedController.
        QCOMPARE(b.cell->savedController(), QStringLiteral("Knob"));
        QCOMPARE(b.cell->controller(), QStringLiteral("Keypad"));
        QVERIFY(b.visible("hotkeyPage"));
        b.inspector->onHideMultiActionConfigWidget();
        // Leaving the mode also drops the choice of item 0.
        QCOMPARE(b.cell->subActionIndex, -1);
    }

    void delaysOfAnItem()
    {
        show(multiAction("multiactions.routine", {"system.hotkey", "system.hotkey"}));
        b.inspector->onShowMultiActionConfigWidget();
        b.inspector->onMultiActionCurrentItemChanged(1, Prefix + "system.hotkey");
        auto* delays = b.inspector->findChild<TBMultiActionDelaysConfigWidget*>();
        b.inspector->onShowMultiActionDelaysConfigWidget();
        // isVisibleTo asks whether the widget would show if the inspector did, so the answer does
        // not depend on the inspector being on screen.
        QVERIFY(delays->isVisibleTo(b.inspector.get()));
        // Before any edit, the item's delays read 1 and 100.
        QCOMPARE(delays->delay1(), 1);
        QCOMPARE(delays->delay2(), 100);
        emit delays->sigDelaysChanged(5, 200);
        // The new values must belong to item 1, the current one, and not to the first item.
        QCOMPARE(b.cell->multiActionDelays(1).value("Delay1"), QJsonValue(5));
        QCOMPARE(b.cell->multiActionDelays(1).value("Delay2"), QJsonValue(200));
        b.inspector->onHideMultiActionDelaysConfigWidget();
        QVERIFY(!delays->isVisibleTo(b.inspector.get()));
        b.inspector->onHideMultiActionConfigWidget();
    }

    void deleteKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("mode");
        QTest::addColumn<int>("deletions");
        // Only a plain Delete or Backspace on a selected cell, in multi-action mode and on an
        // ordinary item, asks for a deletion. The last four rows each break one of these
        // conditions and expect none.
        QTest::newRow("delete") << 0 << int(Qt::Key_Delete) << 0 << true << true << 1;
        QTest::newRow("backspace") << 0 << int(Qt::Key_Backspace) << 0 << true << true << 1;
        QTest::newRow("back to parent") << 1 << int(Qt::Key_Delete) << 0 << true << true << 0;
        QTest::newRow("shift delete") << 0 << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true << true << 0;
        QTest::newRow("unselected") << 0 << int(Qt::Key_Delete) << 0 << false << true << 0;
        QTest::newRow("mode off") << 0 << int(Qt::Key_Delete) << 0 << true << false << 0;
    }

    void deleteKeys()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selected);
        QFETCH(bool, mode);
        QFETCH(int, deletions);
        show(multiAction("multiactions.routine", {"system.hotkey", "profile.backtoparent"}));
        if (selected)
            b.cell->select();
        if (mode)
            b.inspector->onShowMultiActionConfigWidget();
        // The item is made current even with the mode off, so the "mode off" row differs from
        // "delete" in the mode alone.
        b.inspector->onMultiActionCurrentItemChanged(row, Prefix + (row ? "profile.backtoparent" : "system.hotkey"));
        // Created after the setup, so it counts only what the key press sets off.
        QSignalSpy deleted(b.inspector.get(), &TBPropertyInspectorWidget::sigDeleteMultiActionItemData);
        QTest::keyClick(b.inspector.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(deleted.size(), deletions);
    }

    void theVMixInstallerWindow()
    {
        // Searches the top-level widgets by object name. Hidden windows are found too, so a second
        // installer could not go unnoticed.
        const auto installers = [] {
            QList<QWidget*> found;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == QLatin1String("vMixPluginInstaller"))
                    found.append(window);
            }
            return found;
        };
        show(action("vmix.shortcut"));
        QVERIFY(installers().isEmpty());
        auto* button = b.part<QPushButton>("vMixPluginsInstallButton");
        button->click();
        QCOMPARE(installers().size(), 1);
        QWidget* installer = installers().first();
        QVERIFY(installer->isVisible());
        installer->hide();
        button->click();
        // Compares the pointer, not just the count: a second click must bring back the hidden
        // window instead of making a new one.
        QCOMPARE(installers(), QList<QWidget*>{installer});
        QVERIFY(installer->isVisible());
        b.inspector->closeVMixPluginInstaller();
        QVERIFY(!installer->isVisible());
        // The installer must go together with the inspector, at once and without a turn of the
        // event loop. b.inspector is null from here on.
        b.inspector.reset();
        QVERIFY(installers().isEmpty());
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestInspectorWriters)
#include "tst_inspectorwriters.moc"
