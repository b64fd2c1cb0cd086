// The native pages of the built-in actions with real key cells on a stored page
// profile: which page and rows an action shows and what they are filled with,
// the validators, and what the writers store, redraw and send to a VirtualDeck.
#include "core/tbmodelcatalogue.h"
#include "dialogs/tbstandarddialogs.h"
#include "editors/audioplaytypeselectbutton.h"
#include "editors/fontstylewidget.h"
#include "editors/mouseeventpluginwidget.h"
#include "editors/multimediaactionselectbutton.h"
#include "hook.h"
#include "inspector/listenhotkeyinputbutton.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbbaseselectbutton.h"
#include "inspector/tbcomboboxwidget.h"
#include "inspector/tbdroptextedit.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "inspectorbench.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QValidator>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace InspectorBench;

namespace {

// A hotkey slot of Ctrl+A as the capture stores it.
QJsonObject ctrlA()
{
    // KeyModifiers is the integer value of Qt::ControlModifier (0x04000000) and QTKeyCode is
    // Qt::Key_A, so the slot holds both the combined modifier mask and the separate flags below. A
    // change of modifier has to touch both forms.
    QJsonObject slot{{"KeyModifiers", 67108864}, {"NativeCode", 38}, {"QTKeyCode", 65}, {"VKeyCode", 65}};
    // The other seven flags are written as explicit false values rather than left out. Only the
    // plain Ctrl flag is true, not the R-prefixed one, which is why hotkeyPressRow() expects the
    // caption "L-Ctrl+A".
    for (const char* flag : {"KeyCmd", "RKeyCmd", "RKeyCtrl", "KeyOption", "RKeyOption", "KeyShift", "RKeyShift"})
        slot.insert(QLatin1String(flag), false);
    slot.insert("KeyCtrl", true);
    return slot;
}

// Object names whose visibility rows() and itemDifferences() check in both directions: a listed
// name must be visible if the row expects it and hidden if not. A page missing from this list is
// never noticed when it shows by mistake, so a new page belongs here as well as in its data row.
const QStringList AllPages{"scenePage",   "pageNumberPage",  "brightnessPage",  "microphonePage", "webPage",
                           "hotkeyPage",  "hotkeySwitchPage", "openPage",       "closePage",      "textPage",
                           "passwordPage", "mediaPage",      "networkPage",     "hotkeyRow0",     "hotkeyRow1",
                           "hotkeyRow2",  "remarkEdit0",     "remarkEdit1",     "remarkEdit2",
                           "microphoneRotateRow", "hotkeySwitchRadioBox", "profileSelectButton", "sceneInfoLabel",
                           "openAppsPage", "mouseScrollArea", "soundPage", "obsPanel", "vMixPage", "youTubePanel"};

} // namespace

// The private base Bench supplies the inspector, the cell and the decks. Qt Test runs the private
// slots in order of declaration, but each test builds its own inspector, so none depends on
// settings an earlier one stored. What does outlive a test is global: environment variables, the
// language index, the page count in the profile manager and the profiles on disk.
class TestInspectorPages : public QObject, private Bench
{
    Q_OBJECT

    QTemporaryDir dir;
    // An index past the end gives an undefined JSON value and so an empty object. A missing state
    // therefore shows up as a failed comparison, not as a crash.
    QJsonObject storedState(int i) const { return storedAction().value("States").toArray().at(i).toObject(); }

    // The bench's fresh inspector and cell, with a marker in the last-edit memory.
    void show(const QJsonObject& stored, bool knob = false)
    {
        // The marker is planted after the bench has shown the action, so a later difference from
        // it comes from what the test did next. A test that makes several edits plants it again
        // before the edit it wants to judge.
        Bench::show(stored, knob);
        TBProfileManager::instance()->setActionTmpSettings(sentinel);
    }

    // A copy of the last-edit memory as a whole. Tests compare it with either sentinel (nothing
    // was remembered) or remembered() (the edit was), so an extra entry fails as surely as a
    // missing one.
    QMap<QString, QJsonObject> memory() const { return TBProfileManager::instance()->actionTmpSettings(); }

    // The images the key deck had received when a marker queued now after
    // them arrived; -1 when it never came.
    int imagesUpToMarker()
    {
        // Counted before the new marker is queued, because earlier calls leave their own markers
        // in the same log. With one marker already there, the wait is for the second.
        const int markers = keys->process.log("keyboardUp").size();
        keys->device.addKeyboardUpCommand({{uchar(0), false}});
        if (!keys->process.waitFor("keyboardUp", markers + 1))
            return -1;
        // Walks the log in order and stops at the new marker, so images that came in after it are
        // left out. For the log image, keyboardUp, image, image, keyboardUp with markers = 1, the
        // first keyboardUp raises seen to 1 and the walk goes on; the second makes it 2 and the
        // result is 3.
        int images = 0;
        int seen = 0;
        for (const QJsonObject& line : keys->process.log()) {
            if (line.value("cmd") == "keyboardUp" && ++seen == markers + 1)
                return images;
            // The comparison yields 0 or 1, so only image commands add to the count; other
            // commands pass through unnoticed.
            images += line.value("cmd") == "image";
        }
        return -1;
    }
    // What the memory holds after an edit that counts: a single entry under "0,0" with the
    // complete settings as stored, not just the changed key. It is built from storage at the time
    // of the call, so call it after the edit.
    QMap<QString, QJsonObject> remembered() const { return {{"0,0", storedSettings()}}; }

private slots:
    void initTestCase()
    {
        // Qt Test skips all the test functions when initTestCase() fails, so a bench that does not
        // start gives one failure here instead of a failure in each test.
        QVERIFY(start("INSPA001"));
    }

    void cleanupTestCase()
    {
        stop();
        // Tests that set this variable unset it themselves, but a check that fails in between
        // returns before they get there. This last reset covers that case.
        qunsetenv("TB_EDITION");
    }

    // ---- Rows and rules ------------------------------------------------------------------

    void rows_data()
    {
        // Each row names an action, whether it sits on a knob, and the complete set of AllPages
        // entries that must be visible. Rows inside a page are listed next to the page itself,
        // since the two are shown and hidden separately.
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("knob");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("hotkey on a key") << action("system.hotkey") << false << QStringList{"hotkeyPage", "hotkeyRow2"};
        // A knob has three gestures, so all three hotkey rows and their remark fields appear. A
        // key has only the press, which uses hotkeyRow2; the index 2 stays the press row in both
        // cases.
        QTest::newRow("hotkey on a knob")
            << action("system.hotkey") << true
            << QStringList{"hotkeyPage", "hotkeyRow0", "hotkeyRow1", "hotkeyRow2", "remarkEdit0", "remarkEdit1",
                           "remarkEdit2"};
        QTest::newRow("super hotkey") << action("system.super.hotkey") << false
                                      << QStringList{"hotkeyPage", "hotkeyRow2"};
        QTest::newRow("hotkey switch") << action("system.hotkeySwitch") << false
                                       << QStringList{"hotkeySwitchPage", "hotkeySwitchRadioBox"};
        QTest::newRow("web") << action("system.website") << false << QStringList{"webPage"};
        QTest::newRow("open") << action("system.open") << false << QStringList{"openPage"};
        QTest::newRow("close") << action("system.close") << false << QStringList{"closePage"};
        QTest::newRow("text") << action("system.text") << false << QStringList{"textPage"};
        QTest::newRow("hardware text") << action("hardware.system.text") << false << QStringList{"textPage"};
        QTest::newRow("password") << action("system.password") << false << QStringList{"passwordPage"};
        QTest::newRow("media") << action("system.multimedia") << false << QStringList{"mediaPage"};
        QTest::newRow("volume") << action("system.volume") << true << QStringList{"mediaPage"};
        QTest::newRow("network") << action("network.udp") << false << QStringList{"networkPage"};
        QTest::newRow("page goto") << action("page.goto", {{"PageIndex", 0}}) << false
                                   << QStringList{"pageNumberPage"};
        QTest::newRow("brightness on a key") << action("device.brightness") << false
                                             << QStringList{"brightnessPage"};
        // An empty list is a real expectation: none of the AllPages entries may be visible, while
        // rows() still requires mainWidget to be.
        QTest::newRow("brightness on a knob") << action("device.brightness") << true << QStringList{};
        QTest::newRow("microphone on a key") << action("quickcontrol.microphone") << false
                                             << QStringList{"microphonePage"};
        QTest::newRow("microphone on a knob") << action("quickcontrol.microphone") << true
                                              << QStringList{"microphonePage", "microphoneRotateRow"};
        QTest::newRow("scene") << action("profile.rotate") << false << QStringList{"scenePage", "profileSelectButton"};
        // On a knob the scene page swaps its profile selector for an information label, so exactly
        // one of profileSelectButton and sceneInfoLabel is expected in either case.
        QTest::newRow("scene on a knob") << action("profile.rotate") << true
                                         << QStringList{"scenePage", "sceneInfoLabel"};
        QTest::newRow("open apps") << action("system.openApps") << false << QStringList{"openAppsPage"};
        QTest::newRow("sound") << action("soundboard.playaudio") << false << QStringList{"soundPage"};
        QTest::newRow("obs record") << action("obsstudio.record") << false << QStringList{"obsPanel"};
        QTest::newRow("vmix") << action("vmix.shortcut") << false << QStringList{"vMixPage"};
        QTest::newRow("youtube chat") << action("youtube.chatmessage") << false << QStringList{"youTubePanel"};
        QTest::newRow("youtube viewers") << action("youtube.viewers") << false << QStringList{"youTubePanel"};
    }

    void rows()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(bool, knob);
        QFETCH(QStringList, shown);
        show(stored, knob);
        QVERIFY(visible("mainWidget"));
        // Compares visibility with membership for each name, so one loop catches both a missing
        // page and an unwanted one. The page name is the failure message, as the bare comparison
        // would not tell which page was wrong.
        for (const QString& page : AllPages)
            QVERIFY2(visible(page) == shown.contains(page), qPrintable(page));
        QCOMPARE(memory(), sentinel);  // filling stores nothing
    }

    void mouseDefaults_data()
    {
        QTest::addColumn<bool>("knob");
        QTest::addColumn<QJsonObject>("written");
        // The settings a mouse action must have once it was shown, although none were passed in. A
        // key gets three zero indexes; a knob gets the same three plus three of its own, so the
        // knob object starts as a copy of the key's.
        const QJsonObject key{{"mouseEventIndex", 0}, {"mouseButtonIndex", 0}, {"mouseRadioButtonIndex", 0}};
        QJsonObject knob = key;
        knob.insert("mouseEventIndexKnob", 0);
        knob.insert("mouseButtonIndexKnob", 0);
        knob.insert("openModifier", 0);
        QTest::newRow("key") << false << key;
        QTest::newRow("knob") << true << knob;
    }

    void mouseDefaults()
    {
        QFETCH(bool, knob);
        QFETCH(QJsonObject, written);
        show(action("mouse.event"), knob);
        QVERIFY(visible("mouseScrollArea"));
        // The whole object is compared, so a knob-only entry that slips into a key's settings
        // fails the test too.
        QCOMPARE(storedSettings(), written);
        QCOMPARE(memory(), sentinel);
    }

    void openAppsComboFromTheAction()
    {
        // appId is an index into applications: 1 selects the second entry, "Viewer". The combo
        // takes its entries from the stored array, so neither desktop file has to exist.
        show(action("system.openApps",
                    {{"appId", 1},
                     {"applications", QJsonArray{QJsonObject{{"name", "Editor"}, {"path", "/a.desktop"}},
                                                 QJsonObject{{"name", "Viewer"}, {"path", "/b.desktop"}}}}}));
        auto* combo = part<QComboBox>("appComboBox");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Editor"));
        QCOMPARE(combo->currentIndex(), 1);
    }

    // The same actions as in rows(), but as items of a multi-action, where some parts stay hidden:
    // the hotkey switch loses its radio box, the knob hotkey its remark fields, and the page jump
    // shows no listed page at all.
    void itemDifferences_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("knob");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("brightness item on a key") << "device.brightness" << false << QStringList{"brightnessPage"};
        QTest::newRow("brightness item on a knob") << "device.brightness" << true << QStringList{};
        QTest::newRow("hotkey switch item") << "system.hotkeySwitch" << false << QStringList{"hotkeySwitchPage"};
        QTest::newRow("knob hotkey item")
            << "system.hotkey" << true << QStringList{"hotkeyPage", "hotkeyRow0", "hotkeyRow1", "hotkeyRow2"};
        QTest::newRow("page goto item") << "page.goto" << false << QStringList{};
    }

    void itemDifferences()
    {
        QFETCH(QString, item);
        QFETCH(bool, knob);
        QFETCH(QStringList, shown);
        QJsonObject routine = action("multiactions.routine");
        // The item carries a CCWRemarks text on purpose. Even with a stored remark, the knob row
        // expects no remarkEdit field to appear for an item.
        routine.insert("Actions", QJsonArray{action(item, {{"CCWRemarks", "left"}})});
        show(routine, knob);
        // The cell and the inspector are both told which item is meant, here item 0. The value -1
        // set at the end stands for no selected item.
        cell->subActionIndex = 0;
        inspector->showMultiActionItemPropertyInspector(0, Prefix + item);
        for (const QString& page : AllPages)
            QVERIFY2(visible(page) == shown.contains(page), qPrintable(page));
        cell->subActionIndex = -1;
    }

    void mediaItemContexts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("knob");
        QTest::addColumn<QStringList>("context");
        QTest::addColumn<int>("current");
        // The codes the button announces: the knob deck's combined entry its
        // own two, then the item's; a key's the stored code.
        QTest::addColumn<QList<int>>("announced");
        // Each row's item is stored with actionIdx 4. The two key rows keep 4 as the current entry
        // and announce it once, while the knob row on this deck ends on 0 after four
        // announcements.
        QTest::newRow("knob media on a W6") << "system.multimedia" << true
                                            << QStringList{"Knob", "QVox-W6", Prefix + "system.multimedia"} << 0
                                            << QList<int>{0, 22, 0, 22};
        // A plain media key leaves the device and action UUIDs of the button empty. The volume row
        // fills in both although it is a key as well, so the context depends on the action and not
        // only on the controller.
        QTest::newRow("key media") << "system.multimedia" << false << QStringList{"Keypad", "", ""} << 4
                                   << QList<int>{4};
        QTest::newRow("volume") << "system.volume" << false
                                << QStringList{"Keypad", "QVox-W6", Prefix + "system.volume"} << 4 << QList<int>{4};
    }

    void mediaItemContexts()
    {
        QFETCH(QString, item);
        QFETCH(bool, knob);
        QFETCH(QStringList, context);
        QFETCH(int, current);
        QFETCH(QList<int>, announced);
        QJsonObject routine = action("multiactions.routine");
        routine.insert("Actions", QJsonArray{action(item, {{"actionIdx", 4}})});
        show(routine, knob);
        cell->subActionIndex = 0;
        auto* media = part<MultimediaActionSelectButton>("multimediaSelectButton");
        // The spy is attached after the routine is shown and before its item is. It thus records
        // what filling the item's page emits and nothing from the routine itself.
        QSignalSpy code(media, &MultimediaActionSelectButton::multimediaActionChanged);
        inspector->showMultiActionItemPropertyInspector(0, Prefix + item);
        QVERIFY(visible("mediaPage"));
        // Compared as one list in the order controller, device, action, so a failure cannot hide
        // behind an earlier part that happens to match.
        QCOMPARE((QStringList{media->controller(), media->deviceUUID(), media->actionUUID()}), context);
        QCOMPARE(media->currentAction(), current);
        QList<int> codes;
        for (const QList<QVariant>& emitted : qAsConst(code))
            codes.append(emitted.first().toInt());
        QCOMPARE(codes, announced);
        cell->subActionIndex = -1;
    }

    void hotkeyPressRow_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("full");
        // Without a stored hotkey the button shows a hint to assign one. The second row checks
        // that a stored slot replaces this hint with the key names.
        QTest::newRow("empty") << QJsonObject() << translated("GetHotkeyToolTips", "点击通过键盘输入进行分配");
        QTest::newRow("ctrl a") << QJsonObject{{"Coalesce", true}, {"Hotkeys", QJsonArray{ctrlA()}}}
                                << QStringLiteral("L-Ctrl+A");
    }

    void hotkeyPressRow()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, full);
        show(action("system.hotkey", settings));
        QCOMPARE(part<QWidget>("hotkeyRow2")->findChild<QLabel*>()->text(), translated("Hotkey_", "热键："));
        auto* button = part<QPushButton>("hotkeyInputButton2");
        QCOMPARE(button->toolTip(), full);
        // The tooltip holds the full caption, while the face of the button holds it cut to the
        // width inside the margins: a button 120 pixels wide with a margin of 6 leaves 108 for the
        // text. Taking font and style from the button itself keeps the expectation right on any
        // platform theme.
        QCOMPARE(button->text(), button->fontMetrics().elidedText(
                                     full, Qt::ElideRight,
                                     button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin)));
    }

    void knobHotkeyRows_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("remarks");
        // The remark fields depend on the edition: the default one shows them on a knob, UVRA
        // hides them. The captions checked at the end are the same for both.
        QTest::newRow("default edition") << QString() << true;
        QTest::newRow("UVRA") << "UVRA" << false;
    }

    void knobHotkeyRows()
    {
        QFETCH(QString, edition);
        QFETCH(bool, remarks);
        // The variable has to be set before show() builds the inspector and can go as soon as it
        // returns. Unsetting it ahead of the checks means that a failing one does not leave the
        // edition behind for later tests.
        if (!edition.isEmpty())
            qputenv("TB_EDITION", edition.toUtf8());
        show(action("system.hotkey", {{"CCWRemarks", "left"}, {"CWRemarks", "right"}, {"Remarks", "push"}}), true);
        qunsetenv("TB_EDITION");
        const QStringList texts{"left", "right", "push"};
        for (int i = 0; i < 3; ++i) {
            auto* edit = inspector->findChild<QLineEdit*>(QStringLiteral("remarkEdit%1").arg(i));
            // isVisibleTo() asks whether the field would be seen if the inspector were on screen.
            // Plain isVisible() would be false for all three, because the window is not shown
            // here.
            QCOMPARE(edit->isVisibleTo(inspector.get()), remarks);
            if (remarks)
                QCOMPARE(edit->text(), texts.at(i));
        }
        QCOMPARE(part<QWidget>("hotkeyRow0")->findChild<QLabel*>()->text(),
                 translated("Rotate", "旋转") + " " + translated("CCW", "CCW："));
        QCOMPARE(part<QWidget>("hotkeyRow1")->findChild<QLabel*>()->text(),
                 translated("Rotate", "旋转") + " " + translated("CW", "CW："));
        QCOMPARE(part<QWidget>("hotkeyRow2")->findChild<QLabel*>()->text(), translated("Press_", "按下："));
    }

    void japaneseTurnCaptions_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::newRow("PELIX") << "PELIX";
        QTest::newRow("UVRA") << "UVRA";
    }

    void japaneseTurnCaptions()
    {
        QFETCH(QString, edition);
        qputenv("TB_EDITION", edition.toUtf8());
        int japanese = -1;
        // Looks up the index for Japanese instead of fixing it, since the code is asked for per
        // edition. The loop ends at the first match with that index still set as the current
        // language, so the inspector built next comes up in Japanese.
        for (int i = 0; i < 32 && japanese < 0; ++i) {
            Utilities::setLanguageIndex(i);
            if (Utilities::getLanguageCode(edition) == QLatin1String("ja"))
                japanese = i;
        }
        QVERIFY(japanese >= 0);
        show(action("system.hotkey"), true);
        // The captions and the expected translations are all read while Japanese is active. Only
        // then are language and edition put back, so that a failing comparison does not leave
        // later tests in Japanese.
        const QString left = part<QWidget>("hotkeyRow0")->findChild<QLabel*>()->text();
        const QString right = part<QWidget>("hotkeyRow1")->findChild<QLabel*>()->text();
        const QString rotate = translated("Rotate", "旋转");
        const QString leftRotate = translated("LeftRotate", "左旋转");
        const QString rightRotate = translated("RightRotate", "右旋转");
        Utilities::setLanguageIndex(-1);
        qunsetenv("TB_EDITION");
        // PELIX builds each caption from one character for the side and the common word for
        // turning. UVRA uses a complete translation for each side, so the two editions cannot
        // share one expectation.
        if (edition == "PELIX") {
            QCOMPARE(left, QString::fromUtf8("左") + rotate);
            QCOMPARE(right, QString::fromUtf8("右") + rotate);
        } else {
            QCOMPARE(left, leftRotate);
            QCOMPARE(right, rightRotate);
        }
    }

    void selectsAndCounters()
    {
        show(action("page.goto", {{"PageIndex", 0}}));
        QCOMPARE(part<TBBaseSelectButton>("pageSelectButton")->currentIndex(), 0);
        // An absent actionIdx selects entry 0. The later call with actionIdx 1 shows that the
        // stored value, and not the default, decides when there is one.
        show(action("device.brightness"));
        QCOMPARE(part<TBBaseSelectButton>("brightnessSelectButton")->currentIndex(), 0);
        QCOMPARE(part<TBBaseSelectButton>("brightnessSelectButton")->items(),
                 (QStringList{translated("Brighten", "变亮"), translated("Darken", "变暗")}));
        show(action("device.brightness", {{"actionIdx", 1}}));
        QCOMPARE(part<TBBaseSelectButton>("brightnessSelectButton")->currentIndex(), 1);
        show(action("network.udp", {{"networkIP", "10.0.0.2"}, {"networkPort", "9000"}, {"networkPacket", "01 02"}}));
        QCOMPARE(part<QLineEdit>("networkIPLineEdit")->text(), QStringLiteral("10.0.0.2"));
        QCOMPARE(part<QLineEdit>("networkPortLineEdit")->text(), QStringLiteral("9000"));
        QCOMPARE(part<QTextEdit>("networkPacketEdit")->toPlainText(), QStringLiteral("01 02"));
        // The packet counter counts the characters typed, not the bytes they describe: "01 02" has
        // five characters, hence 5 of 256. The text counter below works alike, with 5 of 500 for
        // "hello".
        QCOMPARE(part<QLabel>("packetCounterLabel")->text(), QStringLiteral("5 / 256"));
        show(action("system.text", {{"pastedText", "hello"}, {"isSendingEnter", true}}));
        QCOMPARE(part<QTextEdit>("pastedTextEdit")->toPlainText(), QStringLiteral("hello"));
        QCOMPARE(part<QLabel>("textCounterLabel")->text(), QStringLiteral("5 / 500"));
        QVERIFY(part<QCheckBox>("textEnterCheckBox")->isChecked());
        QVERIFY(!part<QCheckBox>("textCopyCheckBox")->isChecked());
        // The check box is the inverse of the stored flag: openInBrowser false means that the
        // request is executed directly, so the box is ticked. boxWriters() checks the same
        // inversion in the writing direction.
        show(action("system.website", {{"path", "https://example.org"}, {"openInBrowser", false}}));
        QCOMPARE(part<QLineEdit>("webUrlLineEdit")->text(), QStringLiteral("https://example.org"));
        QVERIFY(part<QCheckBox>("executeGETRequestCheckBox")->isChecked());
        show(action("system.open", {{"path", "/usr/bin/env"}, {"appArguments", "-x"}}));
        QCOMPARE(part<QTextEdit>("openPathEdit")->toPlainText(), QStringLiteral("/usr/bin/env"));
        QCOMPARE(part<QLineEdit>("openArgumentsLineEdit")->text(), QStringLiteral("-x"));
        QCOMPARE(memory(), sentinel);
    }

    void scenePage_data()
    {
        // The list has two relative targets, an empty entry and then the profiles, so the second
        // profile sits at 3 + 1 = 4. An empty or unknown target falls back to 1, the next scene.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("index");
        QTest::newRow("previous") << "PreviousScene" << 0;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("no such profile") << "NOSUCH.sdProfile" << 1;
        QTest::newRow("a real profile") << "second" << 4;
    }

    void scenePage()
    {
        QFETCH(QString, target);
        QFETCH(int, index);
        show(action("profile.rotate"));
        TBProfileManager* store = TBProfileManager::instance();
        Utilities::setCurrentDevice(Model);
        // Row 4 needs a second profile, so profiles are created until there are two. The check
        // inside the loop also ends the test when creation fails; otherwise the list would never
        // grow and the loop would not stop.
        while (store->getProfileInformationList(Model).size() < 2)
            QVERIFY(!store->createProfile(Model, QString()).isEmpty());
        const QList<ProfileInformation> profiles = store->getProfileInformationList(Model);
        const QString profile = target == "second" ? profiles.at(1).profileName : target;
        // The real profile names are known only now, so the settings are replaced on the existing
        // cell and the inspector is asked to show it a second time.
        cell->setSettings({{"ProfileUUID", profile}, {"PageIndex", 2}});
        TBDeviceProfileManageWidget panel;
        // The panel lives on this function's stack, so the inspector's pointer to it is cleared at
        // the end, before the panel goes out of scope.
        inspector->setDeviceProfileManageWidget(&panel);
        inspector->showActionPropertyInspectorWidget(cell.get());
        auto* select = part<TBBaseSelectButton>("profileSelectButton");
        QCOMPARE(select->items().mid(0, 3), (QStringList{translated("PreviousScene", "上一个场景"),
                                                         translated("NextScene", "下一个场景"), QString()}));
        QCOMPARE(select->items().size(), 3 + profiles.size());
        QCOMPARE(select->currentIndex(), index);
        // The entry's data carries the .sdProfile suffix, while the "previous" row stores the name
        // without it and still has to select this entry.
        QCOMPARE(select->itemData().value(0), QStringLiteral("PreviousScene.sdProfile"));
        QCOMPARE(select->itemData().value(4), profiles.at(1).profileName);
        QCOMPARE(visible("pageNumberPage"), index > 1);
        // A page can be chosen only for a definite profile. The expected page count is read from
        // the manifest of that profile, so the test does not depend on how many pages a new
        // profile starts with.
        if (index > 1) {
            const int pages = store->getProfileData(profiles.at(1).profileName, profiles.at(1).profilePath)
                                  .manifest.object().value("Pages").toObject().value("Pages").toArray().size();
            QVERIFY(pages > 0);
            QStringList numbers;
            for (int i = 1; i <= pages; ++i)
                numbers << QString::number(i);
            QCOMPARE(part<TBBaseSelectButton>("pageSelectButton")->items(), numbers);
            QCOMPARE(store->selectedProfilePageCount, pages);
            // The stored PageIndex of 2 selects index 1, the entry labelled "2". With a single
            // page the result is limited to 0, the last entry there is.
            QCOMPARE(part<TBBaseSelectButton>("pageSelectButton")->currentIndex(), qMin(1, pages - 1));
        }
        inspector->setDeviceProfileManageWidget(nullptr);
    }

    void pageCountRefresh()
    {
        show(action("page.goto"));
        TBProfileManager* store = TBProfileManager::instance();
        auto* select = part<TBBaseSelectButton>("pageSelectButton");
        // The count is set directly in the profile manager, and refreshPageCount() rebuilds the
        // list from it. The steps follow one selection: page "2" survives the growth from three to
        // five entries.
        store->selectedProfilePageCount = 3;
        inspector->refreshPageCount();
        QCOMPARE(select->items(), (QStringList{"1", "2", "3"}));
        select->setCurrentIndex(1);
        store->selectedProfilePageCount = 5;
        inspector->refreshPageCount();
        QCOMPARE(select->items(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(select->currentText(), QStringLiteral("2"));
        select->setCurrentIndex(3);
        // A refresh with an unchanged count must leave the selection alone; page "4" stays chosen.
        inspector->refreshPageCount();
        QCOMPARE(select->currentText(), QStringLiteral("4"));
        // Now the chosen page "4" no longer exists, as only two are left. The selection falls back
        // to the first page, not to the last one remaining.
        store->selectedProfilePageCount = 2;
        inspector->refreshPageCount();
        QCOMPARE(select->items(), (QStringList{"1", "2"}));
        QCOMPARE(select->currentText(), QStringLiteral("1"));
    }

    // While its page cannot be seen the count is not followed; it is up to
    // date the moment the page shows (here: the window back from the tray).
    void pageCountIsFreshWhenItsPageShows()
    {
        show(action("page.goto", {{"PageIndex", 0}}));
        inspector->show();
        // This test needs a window that is really on screen, because hiding and showing it is what
        // it is about. The other tests ask only whether a part would be visible.
        QVERIFY(QTest::qWaitForWindowExposed(inspector.get()));
        QVERIFY(part("pageNumberPage")->isVisible());
        auto* select = part<TBBaseSelectButton>("pageSelectButton");
        TBProfileManager* store = TBProfileManager::instance();
        // Two rounds with different counts, so at least the second one differs from what the list
        // already holds. The list is read right after show() without a call to refreshPageCount()
        // or a turn of the event loop, so showing alone must have brought it up to date.
        for (int pages : {4, 2}) {
            inspector->hide();
            store->selectedProfilePageCount = pages;
            inspector->show();
            QStringList expected;
            for (int i = 1; i <= pages; ++i)
                expected << QString::number(i);
            QCOMPARE(select->items(), expected);
        }
        inspector->hide();
    }

    void pageStyleSheetsAndPictures()
    {
        // A bare inspector is enough: the style sheets must be in place after construction, before
        // any action is shown.
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        QVERIFY(part<QComboBox>("appComboBox")->styleSheet().contains("border-radius: 5px"));
        QVERIFY(part<QSlider>("volumeSlider")->styleSheet().contains("QSlider::groove:horizontal"));
        const QString scroll = part<QWidget>("mouseScrollArea")->styleSheet();
        QVERIFY(scroll.contains("QScrollBar:vertical"));
        // The area's own rule has to come last, after the scroll bar rules, so this checks the end
        // of the sheet and not just that the rule is contained.
        QVERIFY(scroll.endsWith("QScrollArea {background-color: rgb(45, 45, 45); border: none; }"));
        // Loading each picture proves that it is in the resources and can be decoded. A wrong path
        // in a style sheet would otherwise only lead to a missing icon at run time.
        for (const char* picture : {"selected.png", "select_arrow_down_icon.png", "arrow_up_icon.png", "password_show.png",
                                    "selectFolder_icon.png", "selectFolder_icon_969696.png", "selectFile_icon.png",
                                    "selectFile_icon_969696.png", "select_icon.png", "select_icon_969696.png"})
            QVERIFY2(!QImage(QStringLiteral(":/images/") + picture).isNull(), picture);
    }

    // ---- Validators and the password page ------------------------------------------------

    void validators_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("refused");
        // The pairs sit on the limits of each rule: an octet of 256 is one above the largest
        // allowed, and a password may have 32 characters but not 33.
        QTest::newRow("ip address") << "networkIPLineEdit" << "192.168.1.10" << false;
        QTest::newRow("ip octet 256") << "networkIPLineEdit" << "256.1.1.1" << true;
        QTest::newRow("port digits") << "networkPortLineEdit" << "8080" << false;
        QTest::newRow("port letter") << "networkPortLineEdit" << "12a" << true;
        QTest::newRow("password") << "passwordLineEdit" << "secret-1" << false;
        QTest::newRow("password with han") << "passwordLineEdit" << QString::fromUtf8("ab中") << true;
        QTest::newRow("password of 32") << "passwordLineEdit" << QString(32, 'x') << false;
        QTest::newRow("password of 33") << "passwordLineEdit" << QString(33, 'x') << true;
    }

    void validators()
    {
        QFETCH(QString, edit);
        QFETCH(QString, input);
        QFETCH(bool, refused);
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        auto* line = inspector->findChild<QLineEdit*>(edit);
        QVERIFY(line && line->validator());
        // validate() takes the cursor position by reference and so needs a variable. Only Invalid
        // counts as refused; an Intermediate result, which a line edit lets the user go on typing
        // from, passes as accepted.
        int position = 0;
        QCOMPARE(line->validator()->validate(input, position) == QValidator::Invalid, refused);
    }

    void passwordEye()
    {
        show(action("system.password", {{"pastedText", "hidden"}}));
        auto* line = part<QLineEdit>("passwordLineEdit");
        QCOMPARE(line->text(), QStringLiteral("hidden"));
        QCOMPARE(line->echoMode(), QLineEdit::Password);
        // The password is readable only while the pointer is over the eye. The events are sent
        // straight to the label and handled before sendEvent() returns, so no real pointer is
        // needed and the echo mode can be checked at once.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(part<QLabel>("passwordEyeLabel"), &enter);
        QCOMPARE(line->echoMode(), QLineEdit::Normal);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(part<QLabel>("passwordEyeLabel"), &leave);
        QCOMPARE(line->echoMode(), QLineEdit::Password);
    }

    // ---- Writers -----------------------------------------------------------------------

    void textWriterCutsAt500()
    {
        show(action("system.text"));
        const QString long600(600, 'a');
        part<QTextEdit>("pastedTextEdit")->setPlainText(long600);
        // The limit applies to what is stored and counted. The editor itself keeps all 600
        // characters, so its text and the stored text differ from here on.
        QCOMPARE(storedSettings().value("pastedText").toString(), QString(500, 'a'));
        QCOMPARE(part<QLabel>("textCounterLabel")->text(), QStringLiteral("500 / 500"));
        QCOMPARE(part<QTextEdit>("pastedTextEdit")->toPlainText(), long600);
        QCOMPARE(memory(), remembered());
        // The marker goes back in and the same text is set once more. Its first 500 characters
        // equal what is stored, so nothing changed and the edit must not be remembered.
        TBProfileManager::instance()->setActionTmpSettings(sentinel);
        part<QTextEdit>("pastedTextEdit")->setPlainText(long600);
        QCOMPARE(memory(), sentinel);
    }

    void boxWriters_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("value");
        QTest::newRow("get request ticked") << "executeGETRequestCheckBox" << 2 << "openInBrowser" << false;
        // State 1 is Qt::PartiallyChecked and must store the same value as a full tick. For this
        // box that value is false, as the stored flag is the opposite of what the box says.
        QTest::newRow("get request partial") << "executeGETRequestCheckBox" << 1 << "openInBrowser" << false;
        QTest::newRow("enter") << "textEnterCheckBox" << 2 << "isSendingEnter" << true;
        QTest::newRow("copy and paste") << "textCopyCheckBox" << 2 << "useCopyAndPaste" << true;
    }

    void boxWriters()
    {
        QFETCH(QString, box);
        QFETCH(int, state);
        QFETCH(QString, key);
        QFETCH(bool, value);
        show(action(key == "openInBrowser" ? "system.website" : "system.text"));
        auto* check = inspector->findChild<QCheckBox*>(box);
        check->setTristate(true);
        check->setCheckState(Qt::CheckState(state));
        // Comparing JSON values, not booleans, tells a stored false from a missing key, which
        // would read as false after a conversion.
        QCOMPARE(storedSettings().value(key), QJsonValue(value));
        QCOMPARE(memory(), remembered());
        check->setCheckState(Qt::Unchecked);
        // Clearing the box stores the opposite of the ticked value: true for openInBrowser and
        // false for the two text options. The comparison of the key's name gives just that.
        QCOMPARE(storedSettings().value(key), QJsonValue(key == "openInBrowser"));
    }

    void webWriter_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("remembers");
        QTest::newRow("valid") << "https://example.org/a" << true;
        // The bracket of the IPv6 host is never closed, so this is no valid URL. It is stored all
        // the same, as the user may still be typing, but it is not remembered as a last edit.
        QTest::newRow("invalid") << "http://[::1" << false;
    }

    void webWriter()
    {
        QFETCH(QString, address);
        QFETCH(bool, remembers);
        show(action("system.website", {{"path", "old"}}));
        // Selects the old address so that the first typed character replaces it; otherwise the new
        // text would be added to "old".
        QTest::keyClick(part<QLineEdit>("webUrlLineEdit"), Qt::Key_A, Qt::ControlModifier);
        // Every keystroke is an edit of its own; the last one decides.
        QTest::keyClicks(part<QLineEdit>("webUrlLineEdit"), address.chopped(1));
        // The prefixes typed so far can be valid addresses and be remembered themselves. Planting
        // the marker before the final character leaves only that keystroke to be judged.
        TBProfileManager::instance()->setActionTmpSettings(sentinel);
        QTest::keyClicks(part<QLineEdit>("webUrlLineEdit"), address.right(1));
        QCOMPARE(storedSettings().value("path").toString(), address);
        QCOMPARE(memory(), remembers ? remembered() : sentinel);
    }

    void titleWriter()
    {
        show(action("system.hotkey"));
        const int before = deckImages();
        inspector->findChild<QTextEdit*>("titleEdit")->setPlainText("New title");
        // The title goes into both states, so a key keeps its title when it switches between them.
        QCOMPARE(storedState(0).value("Title").toString(), QStringLiteral("New title"));
        QCOMPARE(storedState(1).value("Title").toString(), QStringLiteral("New title"));
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));
        const int after = deckImages();
        // Setting the same title again must have no effect. The manifest is compared byte for byte
        // to rule out a rewrite, and the short wait gives a needless redraw time to reach the deck
        // before the images are counted.
        const QByteArray manifest = TestFiles::readFile(profilePath + "/manifest.json");
        inspector->findChild<QTextEdit*>("titleEdit")->setPlainText("New title");
        QCOMPARE(TestFiles::readFile(profilePath + "/manifest.json"), manifest);
        QTest::qWait(200);
        QCOMPARE(deckImages(), after);
    }

    void itemShowsItsOwnPicture()
    {
        show(multiAction("multiactions.routine", {"system.hotkey", "system.website"}));
        cell->subActionIndex = 1;
        inspector->showMultiActionItemPropertyInspector(1, Prefix + "system.website");
        // With item 1 selected, the preview must show that item's picture. It is also compared
        // with the picture of the whole key, because a preview that ignored the selection would
        // otherwise go unnoticed if the two looked alike.
        const QImage shown = inspector->actionPropertyInspectorLabel()->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, cell->subActionPixmap(1).toImage());
        QVERIFY(shown != cell->pixmap(Qt::ReturnByValue).toImage());
        cell->subActionIndex = -1;
    }

    // With an item of the open multi-action editor selected, the title is the item's.
    void itemTitleWriter()
    {
        show(multiAction("multiactions.routine", {"system.hotkey", "system.website"}));
        inspector->onShowMultiActionConfigWidget();
        inspector->onMultiActionCurrentItemChanged(1, Prefix + "system.website");
        const int before = imagesUpToMarker();
        QVERIFY(before >= 0);
        QSignalSpy titled(inspector.get(), &TBPropertyInspectorWidget::sigMultiActionItemTitleChanged);
        auto* edit = inspector->findChild<QTextEdit*>("titleEdit");
        edit->clear();
        QTest::keyClicks(edit, "Item");
        QVERIFY(!titled.isEmpty());
        QCOMPARE(titled.last(), (QList<QVariant>{QStringLiteral("Item"), 1}));
        // Clearing the field and typing "Item" can announce several titles on the way. The last
        // one must be the full text, and each of them has to name item 1.
        for (const QList<QVariant>& args : qAsConst(titled))
            QCOMPARE(args.value(1).toInt(), 1);
        const QJsonArray items = storedAction().value("Actions").toArray();
        for (const QJsonValue& state : items.at(1).toObject().value("States").toArray())
            QCOMPARE(state.toObject().value("Title").toString(), QStringLiteral("Item"));
        // The edit must stay with the selected item: the title of item 0 and that of the
        // multi-action itself both keep their old value.
        QCOMPARE(items.at(0).toObject().value("States").toArray().at(0).toObject().value("Title").toString(),
                 QStringLiteral("Old"));
        QCOMPARE(storedState(0).value("Title").toString(), QStringLiteral("Old"));
        // An item's title is not drawn on the key, so no image may follow. The second marker goes
        // in after the edit, so an image queued by it would arrive first and raise the count; this
        // needs no fixed waiting time.
        QCOMPARE(imagesUpToMarker(), before);
        inspector->onHideMultiActionConfigWidget();
    }

    void fontWriters()
    {
        show(action("system.hotkey"));
        FontStyleWidget* fonts = inspector->findChild<FontStyleWidget*>();
        QVERIFY(fonts);
        const int before = deckImages();
        // The signals of the font widget are emitted directly, so the test covers the inspector's
        // handlers and not the buttons. Bold and italic share one FontStyle string: turning one
        // off must leave the other, and turning both off leaves it empty.
        emit fonts->sendFontBoldState(true);
        emit fonts->sendFontItalicState(true);
        QCOMPARE(storedState(0).value("FontStyle").toString(), QStringLiteral("Bold Italic"));
        emit fonts->sendFontBoldState(false);
        QCOMPARE(storedState(0).value("FontStyle").toString(), QStringLiteral("Italic"));
        emit fonts->sendFontItalicState(false);
        QCOMPARE(storedState(1).value("FontStyle").toString(), QString());
        // The values are Qt alignment flags: 0x24 is AlignTop with AlignHCenter, and 0x84 is
        // AlignVCenter with AlignHCenter. Only the vertical part decides the stored word, "top" or
        // "middle".
        emit fonts->sendFontPosition(0x24);
        QCOMPARE(storedState(0).value("TitleAlignment").toString(), QStringLiteral("top"));
        emit fonts->sendFontPosition(0x84);
        QCOMPARE(storedState(0).value("TitleAlignment").toString(), QStringLiteral("middle"));
        // Despite the signal's name, a checked state hides the title: Qt::Checked stores ShowTitle
        // as false.
        emit fonts->sendIsShowTitle(Qt::Checked);
        QCOMPARE(storedState(0).value("ShowTitle"), QJsonValue(false));
        emit fonts->sendFontUnderLineState(true);
        QCOMPARE(storedState(0).value("FontUnderline"), QJsonValue(true));
        emit fonts->sendFontColor(QColor(255, 0, 16));
        QCOMPARE(storedState(0).value("TitleColor").toString(), QStringLiteral("#ff0010"));
        emit fonts->sendFontSize(17);
        QCOMPARE(storedState(0).value("FontSize").toInt(), 17);
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));
    }

    void openPathWriter_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("an executable") << true;
        QTest::newRow("a missing path") << false;
    }

    void openPathWriter()
    {
        QFETCH(bool, exists);
        const QString program = dir.filePath("tools/launcher");
        TestFiles::writeFile(program, "#!/bin/sh\n");
        // The file needs the execute permission to count as a program, which the first row is
        // about. The second row uses a path where neither the file nor its folder exists.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString path = exists ? program : dir.filePath("nothing/here");
        show(action("system.open"));
        // The names present beforehand are kept so that the icon made for this path can be found
        // by subtraction, as its name is not known in advance.
        const QStringList imagesBefore = QDir(profilePath + "/Images").entryList(QDir::Files);
        const int before = deckImages();
        part<QTextEdit>("openPathEdit")->setPlainText(path);
        QCOMPARE(storedSettings().value("path").toString(), path);
        // The title follows the path even when nothing is there: "launcher" in one row and "here"
        // in the other. In contrast to the text writer, a new path leaves the last-edit memory
        // untouched.
        QCOMPARE(storedState(0).value("Title").toString(), QFileInfo(path).baseName());
        QCOMPARE(memory(), sentinel);
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));
        const QString image = storedState(0).value("Image").toString();
        const QStringList added = QDir(profilePath + "/Images").entryList(QDir::Files).toSet()
                                      .subtract(imagesBefore.toSet()).values();
        // A program must get an icon file of its own, with the state naming that new file. If it
        // ends up with the standard picture instead, control goes to the other branch, where the
        // check on exists reports it.
        if (exists && image != "Images/btn_launch") {
            QCOMPARE(added.size(), 1);
            QCOMPARE(image, added.first());
            QCOMPARE(QFileInfo(image).completeBaseName().size(), 27);
            QVERIFY(!QImage(profilePath + "/Images/" + image).isNull());
        } else {
            QVERIFY2(!exists, "an executable gets an icon");
            QCOMPARE(image, QStringLiteral("Images/btn_launch"));
        }
        // The folder of the path becomes the starting folder for the next file dialog. This holds
        // for the missing path too, since the folder is worked out from the text alone.
        QCOMPARE(QDir(Utilities::getOpenFilePath()).absolutePath(), QFileInfo(path).absolutePath());
    }

    void soundWriters()
    {
        show(action("soundboard.playaudio", {{"volume", 50}}));
        QSignalSpy volume(cell.get(), &TBActionCanvasLabel::sigAdjustAudioPlayVolume);
        QSignalSpy stop(cell.get(), &TBActionCanvasLabel::sigStopAudioPlay);
        auto* slider = part<QSlider>("volumeSlider");
        QCOMPARE(slider->value(), 50);
        QCOMPARE(slider->singleStep(), 10);
        slider->setValue(30);
        QCOMPARE(volume.size(), 1);
        QCOMPARE(volume.first().at(0).value<TBActionCanvasLabel*>(), cell.get());
        QCOMPARE(volume.first().at(1).toString(), cell->actionID());
        // The slider runs in percent while the player is sent a fraction: 30 becomes 0.3. The
        // stored volume stays at 30.
        QCOMPARE(volume.first().at(2).toDouble(), 0.3);
        QCOMPARE(storedSettings().value("volume").toInt(), 30);
        QCOMPARE(memory(), remembered());
        TBProfileManager::instance()->setActionTmpSettings(sentinel);
        // Calling the handler with the value already stored sends the volume to the player again
        // but does not count as an edit, so the marker survives.
        inspector->volumeChanged(30);
        QCOMPARE(volume.size(), 2);
        QCOMPARE(memory(), sentinel);
        // Choosing another play type stops the sound of this key before the type applies, and the
        // signal identifies the key by its action ID.
        emit part<AudioPlayTypeSelectButton>("audioPlayTypeSelectButton")->audioPlayTypeChanged(2);
        QCOMPARE(stop.size(), 1);
        QCOMPARE(stop.first().first().toString(), cell->actionID());
        QCOMPARE(storedSettings().value("actionType").toInt(), 2);
    }

    void knobHandlers()
    {
        show(action("mouse.event", {{"mouseEventIndexKnob", 0}, {"mouseButtonIndexKnob", 1}, {"Ctrl", true}}),
             true);
        auto* editor = part<MouseEventPluginWidget>("mouseEventWidget");
        TBProfileManager::instance()->setActionTmpSettings(sentinel);
        emit editor->sigKnobEventChanged(1);
        // Choosing another knob event also resets the button index, which started at 1, to 0. An
        // index kept from the previous event would point into a different list.
        QCOMPARE(storedSettings().value("mouseEventIndexKnob").toInt(), 1);
        QCOMPARE(storedSettings().value("mouseButtonIndexKnob").toInt(), 0);
        QCOMPARE(memory(), remembered());
        const QJsonObject before = storedSettings();
        // Modifiers are merged into the settings, not put in place of them. The expected object is
        // the earlier one plus the two named keys, so the stored Ctrl flag and both indexes have
        // to survive.
        emit editor->sigUpdateModifierSetting({{"Shift", true}, {"Win", false}});
        QJsonObject expected = before;
        expected.insert("Shift", true);
        expected.insert("Win", false);
        QCOMPARE(storedSettings(), expected);
        QCOMPARE(memory(), remembered());
        // The stored flags are what the picker shows.
        QCOMPARE(editor->modifierPicker()->modifierSetting().value("Ctrl"), true);
    }

    void emptyYouTubeMessageIsLogged()
    {
        inspector = std::make_unique<TBPropertyInspectorWidget>();
        // The expectation has to be registered before the call. Qt Test then fails the test if
        // this exact critical message does not appear, so the line both silences the message and
        // checks it.
        QTest::ignoreMessage(QtCriticalMsg, "无法将空的消息发送到YouTube");
        inspector->sendYouTubeChatMessage(QString());
    }

    void openAppsReload()
    {
        const QString fixture = dir.filePath("xdg");
        const QString icon = fixture + "/icon.png";
        // Both desktop entries point to this one real picture, since the reload has to produce a
        // readable image file for each application.
        TestFiles::writeFile(icon, TestFiles::pngOf(Qt::red, 48));
        const auto entry = [&icon](const QByteArray& name) {
            return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\nIcon="
                   + QFile::encodeName(icon) + "\n";
        };
        TestFiles::writeFile(fixture + "/applications/alpha.desktop", entry("Alpha"));
        TestFiles::writeFile(fixture + "/applications/beta.desktop", entry("Beta"));
        // The test's own home holds no desktop entries; the machine's must not join.
        QVERIFY(!QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/applications").exists());
        const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
        // Limits the search to the two fixture entries for the reload alone; the earlier value
        // comes back right after it, before any check can fail.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(fixture));
        // The old settings hold an index past the new list and an unrelated key. After the reload
        // appId is 0 and "earlier" is gone, as the settings are replaced and not merged.
        show(action("system.openApps", {{"appId", 3}, {"earlier", "gone"}}));
        QMetaObject::invokeMethod(part<QPushButton>("reloadAppButton"), "click");
        qputenv("XDG_DATA_DIRS", dirs);
        QJsonArray applications;
        for (const char* name : {"alpha", "beta"}) {
            const QString path = fixture + "/applications/" + name + ".desktop";
            // The image is named after the MD5 of the desktop file's full path, in hexadecimal.
            // The same application therefore gets the same file on each reload, and two entries
            // with equal names in different folders do not collide.
            const QString image = Utilities::getImagesPath() + "/appsImage/"
                                  + QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex() + ".jpg";
            QVERIFY2(!QImage(image).isNull(), qPrintable(image));
            QString title = QString::fromLatin1(name);
            title[0] = title[0].toUpper();
            applications.append(QJsonObject{{"name", title}, {"path", path}, {"image", image}});
        }
        QCOMPARE(storedSettings(), (QJsonObject{{"appId", 0}, {"applications", applications}}));
        auto* combo = part<QComboBox>("appComboBox");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Alpha"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Beta"));
    }

    void hookPositionReachesTheShownMousePage()
    {
        const QString fifo = dir.filePath("hook.fifo");
        // A named pipe lets the test feed the hook line by line while it runs. It lies in the
        // temporary directory and is removed along with it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The backend is chosen through the environment, so the variable is set first and any
        // existing hook is released. The next call of instance() then creates one that reads the
        // pipe.
        qputenv("TB_HOOK_BACKEND", "script:" + fifo.toUtf8());
        Hook::release();
        QVERIFY(Hook::instance());
        show(action("mouse.event"));
        // Showing a mouse action is enough to turn the mouse hook on; the test does not enable it
        // itself.
        QVERIFY(Hook::instance()->isMouseHookEnabled());
        auto* label = part<MouseEventPluginWidget>("mouseEventWidget")->coordinateLabel();
        QFile script(fifo);
        // Opening a pipe for writing blocks until someone has it open for reading, so this line
        // relies on the hook reading already. Unbuffered mode sends each command at once instead
        // of holding it until the file is closed.
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        script.write("move 100 200\n");
        const QString expected =
            translated("CurrentMouseCoordinate", "当前鼠标位置：X: %1 Y: %2").arg(100).arg(200);
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), expected, 10000);
        // Hidden, the page keeps what it showed; the hook stays on for the marker.
        inspector->findChild<QWidget*>("mouseScrollArea")->hide();
        // Waiting for the hook's own signal proves that the second position did arrive. Without
        // it, an unchanged label could just mean that the line had not been read yet.
        QSignalSpy moved(Hook::instance(), &Hook::sendCurrentMouseCoordinate);
        script.write("move 7 8\n");
        QVERIFY(moved.wait(10000));
        QCOMPARE(label->text(), expected);
        script.close();
        // The inspector follows the hook, so it is destroyed first. Releasing the hook before the
        // variable is cleared keeps the script backend from reaching later tests.
        inspector.reset();
        Hook::release();
        qunsetenv("TB_HOOK_BACKEND");
    }

    // Answers the next file dialog with this file.
    void answerFileDialog(const QString& file) { TBStandardDialogs::setTestAnswers({file}); }

    // The filters and the folder of the last dialog, as the dialog log has them.
    void lastDialog(QStringList* filters, QString* folder)
    {
        // Each dialog adds a line of four fields separated by "|", with the folder third and the
        // filters last, joined by ";;". A failed check returns from this helper only; the caller
        // then goes on with empty results and fails at its own comparison.
        QFile log(qEnvironmentVariable("TB_DIALOG_LOG"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QStringList fields = lines.last().split('|');
        QCOMPARE(fields.size(), 4);
        *folder = QDir(fields.at(2)).absolutePath();
        *filters = fields.at(3).split(";;");
        TBStandardDialogs::clearTestAnswers();
    }

    void otherChoosers()
    {
        const QString sounds = dir.filePath("sounds");
        QDir().mkpath(sounds);
        // Sounds have a starting folder of their own, separate from the one used for opening
        // files. The dialog log shows whether the chooser really began there.
        Utilities::setSelectAudioFilePath(sounds);
        const QString chime = dir.filePath("sounds/chime.wav");
        TestFiles::writeFile(chime, "RIFF");
        show(action("soundboard.playaudio"));
        QSignalSpy stop(cell.get(), &TBActionCanvasLabel::sigStopAudioPlay);
        QStringList filters;
        QString folder;
        answerFileDialog(chime);
        QMetaObject::invokeMethod(part<QPushButton>("audioFileSelectButton"), "click");
        lastDialog(&filters, &folder);
        QCOMPARE(filters, QStringList{translated("Audio", "音频")
                                      + " ( *.mp3 *.wav *.mp4 *.m4a *.m4b *.m4p *.mov *.aiff *.flac )"});
        QCOMPARE(folder, QDir(sounds).absolutePath());
        // Choosing a file writes the path and sets the title to the file's base name. It also
        // stops a sound that may be playing, at least once, because the key no longer stands for
        // that file.
        QCOMPARE(storedSettings().value("path").toString(), chime);
        QCOMPARE(storedState(0).value("Title").toString(), QStringLiteral("chime"));
        QVERIFY(stop.size() >= 1);
        QVERIFY(!storedState(0).contains("Image"));  // a sound key keeps its picture

        const QString program = dir.filePath("bin/closer");
        TestFiles::writeFile(program, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        show(action("system.close"));
        answerFileDialog(program);
        // The close page's chooser shares the open page's look (and name).
        QMetaObject::invokeMethod(part<QWidget>("closePage")->findChild<QPushButton*>("openFileSelectButton"), "click");
        lastDialog(&filters, &folder);
        QCOMPARE(filters, QStringList{translated("App", "应用程序") + " (*)"});
        QCOMPARE(part<QTextEdit>("closePathEdit")->toPlainText(), program);
        QCOMPARE(storedSettings().value("path").toString(), program);
    }

    void selectFileChooser()
    {
        const QString start = dir.filePath("start");
        QDir().mkpath(start);
        // Sets a known starting folder, since openPathWriter() and other choices change this
        // global value as they go.
        Utilities::setOpenFilePath(start);
        const QString chosen = dir.filePath("start/notes.txt");
        TestFiles::writeFile(chosen, "notes");
        show(action("system.open"));
        QStringList filters;
        QString folder;
        answerFileDialog(chosen);
        QMetaObject::invokeMethod(part<QPushButton>("openFileSelectButton"), "click");
        lastDialog(&filters, &folder);
        // The order counts as well: all files come first, so that one is preselected, and desktop
        // entries are offered second. The close page has only a single filter for programs.
        QCOMPARE(filters, (QStringList{translated("AllFile", "所有文件") + " (*)",
                                       translated("App", "应用程序") + " (*.desktop)"}));
        QCOMPARE(folder, QDir(start).absolutePath());
        // The chosen file goes into the path field, and from there the stored path and the title
        // follow as they do for a path typed by hand.
        QCOMPARE(part<QTextEdit>("openPathEdit")->toPlainText(), chosen);
        QCOMPARE(storedSettings().value("path").toString(), chosen);
        QCOMPARE(storedState(0).value("Title").toString(), QStringLiteral("notes"));
    }
};

// Supplies main() with an application object that can show widgets. The generated moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInspectorPages)
#include "tst_inspectorpages.moc"
