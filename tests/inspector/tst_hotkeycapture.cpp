// Hotkey capture through the hook's script source and the hotkey menus, on
// real key cells of a stored page profile: what a capture stores and shows,
// when the hooks are on, and what a menu choice stores, titles and uploads.
// Built with TB_REAL_HOOK it is one capture of real keys through the display's
// hook instead.
#include "editors/hotkeyselectbutton.h"
#include "hook.h"
#include "inspector/listenhotkeyinputbutton.h"
#include "inspectorbench.h"

#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace InspectorBench;

namespace {

// What capturing left Ctrl, left Shift and A stores.
QJsonObject ctrlShiftA()
{
    // The key that ends a capture is kept in VKeyCode and the modifiers held with it in flags of
    // their own: 65 is A, with one flag each for left Ctrl and left Shift. RKeyCtrl is listed as
    // false so that a mix-up of the two Ctrl keys fails.
    return {{"KeyCtrl", true}, {"KeyShift", true}, {"RKeyCtrl", false}, {"VKeyCode", 65},
            {"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1}};
}

// Tool tip of a row that is capturing and has no key yet. A capture comes back to it when its only
// modifier is released again.
QString watching()
{
    return translated("WatchingForKeyInput", "正在观察按键输入...");
}

} // namespace

// One bench and one hook serve the whole run, while show() gives each test a new inspector and a
// new cell. Tests click a row to start a capture, write key lines for the hook, wait for the
// matching number of reports and then read the manifest back from disk.
class TestHotkeyCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Write end of the hook's FIFO, kept open from initTestCase() to cleanupTestCase().
    QFile script;
    Bench b;
    std::unique_ptr<QSignalSpy> reports;
    std::unique_ptr<QSignalSpy> mouseReports;

    // On a key cell the row numbered 2 writes entry 0 of Hotkeys. On a knob the rows 0, 1 and 2
    // write the entries of the same number.
    ListenHotKeyInputButton* pressRow() const { return b.part<ListenHotKeyInputButton>("hotkeyInputButton2"); }
    QJsonObject storedSettings() const { return b.storedSettings(); }
    // Reads the manifest anew on every call. An index past the end gives an empty object, so a
    // missing entry fails the comparison instead of crashing the test.
    QJsonObject storedHotkey(int n) const { return storedSettings().value("Hotkeys").toArray().at(n).toObject(); }
    int deckImages() const { return b.deckImages(); }
    Hook* hook() const { return Hook::instance(); }

    // A fresh inspector, shown and active, on a fresh cell at key 0,0 with this action.
    void show(const QJsonObject& stored, bool knob = false)
    {
        // The window is asked for because a capture lives as long as its button has the keyboard
        // focus, and a widget only gets that in an active window.
        b.show(stored, knob, true);
        QVERIFY(QTest::qWaitForWindowActive(b.inspector.get()));
        // Counting starts at zero here, so the numbers given to waitForReports() are totals since
        // the last show().
        reports->clear();
        mouseReports->clear();
    }

    // Comparing the length catches a short write, which would otherwise only show as a timeout
    // while waiting for reports.
    void write(const QByteArray& lines) { QCOMPARE(script.write(lines), qint64(lines.size())); }

    // Waits until the inspector has had this many key and mouse reports.
    void waitForReports(int count)
    {
        // Both spies are added up because a capture can mix the two: Ctrl followed by a mouse
        // button is one key report and one mouse report.
        QTRY_COMPARE_WITH_TIMEOUT(reports->size() + mouseReports->size(), count, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(b.start("HKCAP001"));
#ifndef TB_REAL_HOOK
        // The FIFO and the variable that names it have to be there before hook() is called below.
        // Opening a FIFO for writing waits until somebody has it open for reading, so the script
        // file comes last.
        const QString fifo = dir.filePath("hook.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        qputenv("TB_HOOK_BACKEND", "script:" + fifo.toUtf8());
        QVERIFY(hook());
        script.setFileName(fifo);
        // Without Unbuffered a line could stay in QFile's buffer while the test waits for its
        // report.
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
#endif
        QVERIFY(hook());
        // Connected after every inspector's own connection: a report counted
        // here has reached the inspector.
        reports = std::make_unique<QSignalSpy>(hook(), &Hook::sendKeyDownValue);
        mouseReports = std::make_unique<QSignalSpy>(hook(), &Hook::sendMousePressValue);
    }

    void cleanupTestCase()
    {
        // The inspector and the cell go first, then the spies and the script, and the hook they
        // all depend on goes last. The bench's decks live on until the test object is destroyed.
        b.stop();
        reports.reset();
        mouseReports.reset();
        script.close();
        Hook::release();
        qunsetenv("TB_HOOK_BACKEND");
    }

    void cleanup()
    {
        // Runs after every test and every data row, failed ones too: neither the edition of one
        // row nor a capture cut short by a failure may reach the next.
        qunsetenv("TB_EDITION");
        if (hook())
            hook()->disableHook();
    }

    // ---- Capture ---------------------------------------------------------------------

#ifdef TB_REAL_HOOK
    void realKeysThroughTheDisplaysHook()
    {
        show(action("system.hotkey"));
        QTest::mouseClick(pressRow(), Qt::LeftButton);
        QVERIFY(hook()->isKeyboardHookEnabled());
        QProcess xdotool;
        xdotool.start("xdotool", {"key", "ctrl+shift+a"});
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);
        // The full text can only appear once all three keys have arrived, so this wait stands in
        // for counting reports.
        QTRY_COMPARE_WITH_TIMEOUT(pressRow()->toolTip(), QStringLiteral("L-Ctrl+L-Shift+A"), 10000);
        const QJsonObject expected = ctrlShiftA();
        const QJsonObject stored = storedHotkey(0);
        // Only the listed keys are compared, so the stored entry may hold more. The message names
        // the key that differs.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(stored.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY(!hook()->isKeyboardHookEnabled());
    }
#else
    // In lines, "|" splits the script into parts written one after another, and count is the
    // number of reports from all parts. entry lists just the stored values to compare, and an
    // empty text leaves the tool tip unchecked.
    void capture_data()
    {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("count");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("text");
        // 162 is left Ctrl, 160 left Shift and 65 A. The two modifiers keep the capture going and
        // A ends it.
        QTest::newRow("ctrl shift a")
            << "system.hotkey" << QString() << QByteArray("down 162\ndown 160\ndown 65\n") << 3
            << ctrlShiftA() << "L-Ctrl+L-Shift+A";
        // 179 is still reported, hence a count of 2, but it does not end the capture: the main key
        // is the 65 after it.
        QTest::newRow("play/pause is ignored")
            << "system.hotkey" << QString() << QByteArray("down 179\ndown 65\n") << 2
            << QJsonObject{{"VKeyCode", 65}, {"KeyCtrl", false}} << "A";
        // 116 is F5. This action passes over it and takes the following A.
        QTest::newRow("function key on the super hotkey")
            << "system.super.hotkey" << QString() << QByteArray("down 116\ndown 65\n") << 2
            << QJsonObject{{"VKeyCode", 65}} << "A";
        // The mouse press ends the capture as a key would, and its number goes into VKeyCode
        // beside the Ctrl flag.
        QTest::newRow("mouse button as the main key")
            << "system.hotkey" << QString() << QByteArray("down 162\n|mouse 4\n") << 2
            << QJsonObject{{"VKeyCode", 4}, {"KeyCtrl", true}} << QString();
        QTest::newRow("caps lock is a key") << "system.hotkey" << QString() << QByteArray("down 20\n") << 1
                                            << QJsonObject{{"VKeyCode", 20}} << QString();
        // The same code 20 that ends the capture in the row above is only a flag in this edition,
        // so a second key is needed.
        QTest::newRow("caps lock is a modifier where shown")
            << "system.hotkey" << "KQT-ONE" << QByteArray("down 20\ndown 65\n") << 2
            << QJsonObject{{"CapsLock", true}, {"VKeyCode", 65}} << "Caps+A";
    }

    void capture()
    {
        QFETCH(QString, actionName);
        QFETCH(QString, edition);
        QFETCH(QByteArray, lines);
        QFETCH(int, count);
        QFETCH(QJsonObject, entry);
        QFETCH(QString, text);
        // Set before show(), which creates the inspector; cleanup() takes it away again.
        if (!edition.isEmpty())
            qputenv("TB_EDITION", edition.toUtf8());
        // The action starts with a single VKeyCode and no Hotkeys list. The capture has to turn
        // that into the list form checked below, with Coalesce and three entries.
        show(action(actionName, {{"VKeyCode", 70}}));
        QTest::mouseClick(pressRow(), Qt::LeftButton);
        QVERIFY(pressRow()->hasFocus());
        QCOMPARE(pressRow()->toolTip(), watching());
        QVERIFY(hook()->isKeyboardHookEnabled());
        // The mouse hook goes on as the modifier is stored: the line after
        // "|" is written once the lines before it have reached the inspector.
        const QList<QByteArray> chunks = lines.split('|');
        // Lines written so far. For "down 162\n|mouse 4\n" the first part goes out at once and
        // makes this 1; the second part waits for one report and makes it 2.
        int written = 0;
        for (const QByteArray& chunk : chunks) {
            if (written)
                waitForReports(written);
            write(chunk);
            written += chunk.count('\n');
        }
        waitForReports(count);
        const QJsonObject settings = storedSettings();
        QCOMPARE(settings.value("Coalesce"), QJsonValue(true));
        QCOMPARE(settings.value("Hotkeys").toArray().size(), 3);
        const QJsonObject stored = storedHotkey(0);
        for (auto it = entry.begin(); it != entry.end(); ++it)
            QVERIFY2(stored.value(it.key()) == it.value(), qPrintable(it.key()));
        if (!text.isEmpty())
            QCOMPARE(pressRow()->toolTip(), text);
        // The main key ends the capture, so both hooks must be off, even in the row where a held
        // Ctrl had switched the mouse hook on.
        QVERIFY(!hook()->isKeyboardHookEnabled());
        QVERIFY(!hook()->isMouseHookEnabled());
    }

    void aModifierPressedAgainIsReleased()
    {
        show(action("system.hotkey"));
        QTest::mouseClick(pressRow(), Qt::LeftButton);
        write("down 162\n");
        waitForReports(1);
        QVERIFY(storedHotkey(0).value("KeyCtrl").toBool());
        QCOMPARE(pressRow()->toolTip(), QStringLiteral("L-Ctrl"));
        QVERIFY(hook()->isMouseHookEnabled());
        // Two lines but one more report: the spies count presses, so the release adds nothing and
        // the total goes from 1 to 2. The second press of Ctrl is what clears its flag.
        write("up 162\ndown 162\n");
        waitForReports(2);
        QCOMPARE(storedHotkey(0).value("KeyCtrl"), QJsonValue(false));
        QCOMPARE(pressRow()->toolTip(), watching());
        // The mouse hook follows the held modifiers and goes off with the last one, while the
        // keyboard hook stays on because the capture is still waiting for a key.
        QVERIFY(!hook()->isMouseHookEnabled());
        QVERIFY(hook()->isKeyboardHookEnabled());
    }

    void aReportAfterTheCaptureEndedIsIgnored()
    {
        show(action("system.hotkey"));
        QTest::mouseClick(pressRow(), Qt::LeftButton);
        // Taken after the click, which has already cleared the entry: its VKeyCode is -1 before
        // any key arrives.
        const QJsonObject reset = storedSettings();
        // A click on the inspector's background takes the focus and ends the capture.
        QTest::mouseClick(b.inspector.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(!pressRow()->hasFocus());
        QCOMPARE(pressRow()->toolTip(), translated("GetHotkeyToolTips", "点击通过键盘输入进行分配"));
        QVERIFY(!hook()->isKeyboardHookEnabled());
        // The slot is called directly, as a report still on its way would call it, so the test
        // does not depend on the hook being on.
        b.inspector->getKeyDownValue(65);
        QCOMPARE(storedSettings(), reset);
        QCOMPARE(storedHotkey(0).value("VKeyCode"), QJsonValue(-1));
    }

    void knobRowsCaptureTheirOwnHotkey()
    {
        show(action("system.hotkey"), true);
        for (int row = 0; row < 3; ++row) {
            auto* button = b.part<ListenHotKeyInputButton>(QStringLiteral("hotkeyInputButton%1").arg(row));
            QTest::mouseClick(button, Qt::LeftButton);
            // Builds "down 65", "down 66" and "down 67" for the rows 0, 1 and 2.
            write(QByteArray::number(65 + row).prepend("down ") + '\n');
            waitForReports(row + 1);
        }
        // Checked after all three captures, so a row that wrote into another row's entry is
        // noticed.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(storedHotkey(row).value("VKeyCode"), QJsonValue(65 + row));
    }

    void theSecondSwitchRowCapturesTheSecondHotkey()
    {
        // Both entries start at 90. The click clears only entry 1 to -1 and the key sets it to 66,
        // so entry 0 must still read 90 at the end.
        const QJsonObject old{{"KeyModifiers", 65536}, {"VKeyCode", 90}};
        show(action("system.hotkeySwitch", {{"Coalesce", true}, {"Hotkeys", QJsonArray{old, old}}}));
        auto* row2 = b.part<ListenHotKeyInputButton>("switchInputButton1");
        QTest::mouseClick(row2, Qt::LeftButton);
        QCOMPARE(storedHotkey(1).value("VKeyCode"), QJsonValue(-1));
        write("down 66\n");
        waitForReports(1);
        QCOMPARE(storedHotkey(1).value("VKeyCode"), QJsonValue(66));
        QCOMPARE(storedHotkey(0).value("VKeyCode"), QJsonValue(90));
        QCOMPARE(row2->toolTip(), QStringLiteral("B"));
    }

    void aKeyOnTheButtonDoesNotStartOver()
    {
        show(action("system.hotkey"));
        QSignalSpy clicked(pressRow(), &QPushButton::clicked);
        QTest::mouseClick(pressRow(), Qt::LeftButton);
        // Space normally clicks a focused QPushButton. Here a key belongs to the capture, so the
        // mouse click has to remain the only one counted.
        QTest::keyClick(pressRow(), Qt::Key_Space);
        QTest::keyClick(pressRow(), Qt::Key_Return);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(pressRow()->hasFocus());
    }

    void pageChangesEndTheCapture_data()
    {
        QTest::addColumn<bool>("tips");
        QTest::newRow("hide all pages") << false;
        QTest::newRow("select-action tips") << true;
    }

    // A held Ctrl switches the mouse hook on as well, so both hooks have to be seen going off. The
    // row without tips shows the same cell again, which must end the capture too.
    void pageChangesEndTheCapture()
    {
        QFETCH(bool, tips);
        show(action("system.hotkey"));
        QTest::mouseClick(pressRow(), Qt::LeftButton);
        write("down 162\n");
        waitForReports(1);
        QVERIFY(hook()->isMouseHookEnabled());
        if (tips)
            b.inspector->resetToSelectActionTips();
        else
            b.inspector->showActionPropertyInspectorWidget(b.cell.get());
        QVERIFY(!hook()->isKeyboardHookEnabled());
        QVERIFY(!hook()->isMouseHookEnabled());
    }

    // ---- Menu choices ---------------------------------------------------------------

    void aMenuCombination()
    {
        show(action("system.hotkey"));
        const int before = deckImages();
        // Each row has a button of this name, so it is looked up inside its row. Its signal is
        // emitted directly and no menu opens.
        auto* menu = b.part<QWidget>("hotkeyRow2")->findChild<HotkeySelectButton*>("hotkeySelectButton");
        emit menu->selectHotKeyList({"R-Win", "D"});
        const QJsonObject entry = storedHotkey(0);
        QCOMPARE(entry.value("RKeyCmd"), QJsonValue(true));
        QCOMPARE(entry.value("KeyCmd"), QJsonValue(false));
        QCOMPARE(entry.value("VKeyCode"), QJsonValue(68));
        QCOMPARE(b.cell->title(0), QStringLiteral("R-Win+D"));
        QCOMPARE(pressRow()->toolTip(), QStringLiteral("R-Win+D"));
        // The profile store must hold the same settings as the manifest, under the coordinates of
        // the key.
        const QMap<QString, QJsonObject> pending = TBProfileManager::instance()->actionTmpSettings();
        QCOMPARE(pending, (QMap<QString, QJsonObject>{{"0,0", storedSettings()}}));
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));

        // The stored key again: nothing at all.
        b.cell->setTitle("Kept");
        // The title was changed by hand just above: if choosing the same hotkey again wrote
        // anything, it would become "R-Win+D" once more.
        const QJsonObject kept = storedSettings();
        emit menu->selectHotKeyList({"R-Win", "D"});
        QCOMPARE(storedSettings(), kept);
        QCOMPARE(b.cell->title(0), QStringLiteral("Kept"));
    }

    void aSingleModifierNameSetsNoFlag()
    {
        show(action("system.hotkey"));
        auto* menu = b.part<QWidget>("hotkeyRow2")->findChild<HotkeySelectButton*>("hotkeySelectButton");
        emit menu->selectHotKeyList({"L-Ctrl"});
        const QJsonObject entry = storedHotkey(0);
        // Alone, the modifier is the main key and fills VKeyCode. Its flag is only set when
        // another key comes with it.
        QCOMPARE(entry.value("KeyCtrl"), QJsonValue(false));
        QVERIFY(entry.value("VKeyCode").toInt() > 0);
        QCOMPARE(b.cell->title(0), QStringLiteral("L-Ctrl"));
    }

    void knobMenusWriteTheirRow()
    {
        const QJsonObject old{{"KeyModifiers", 65536}, {"VKeyCode", 90}};
        show(action("system.hotkey", {{"Coalesce", true}, {"Hotkeys", QJsonArray{old, old, old}}}), true);
        for (int row = 0; row < 3; ++row) {
            auto* menu = b.part<QWidget>(QStringLiteral("hotkeyRow%1").arg(row))
                             ->findChild<HotkeySelectButton*>("hotkeySelectButton");
            emit menu->selectHotKey(QStringLiteral("B"));
            // Row by row the entries change from 90 to 66: after row 1 they read 66, 66, 90.
            for (int n = 0; n < 3; ++n)
                QCOMPARE(storedHotkey(n).value("VKeyCode"), QJsonValue(n <= row ? 66 : 90));
        }
    }

    void aMenuInAnItemRetitlesTheItem()
    {
        QJsonObject routine = action("multiactions.routine");
        routine.insert("Actions", QJsonArray{action("system.hotkey"), action("system.hotkey"),
                                             action("system.hotkey")});
        show(routine);
        b.inspector->onShowMultiActionConfigWidget();
        b.inspector->onMultiActionCurrentItemChanged(2, Prefix + "system.hotkey");
        // Created after the item is selected, so only title changes caused by the menu choice are
        // counted.
        QSignalSpy retitled(b.inspector.get(), &TBPropertyInspectorWidget::sigMultiActionItemTitleChanged);
        const int before = deckImages();
        auto* menu = b.part<QWidget>("hotkeyRow2")->findChild<HotkeySelectButton*>("hotkeySelectButton");
        emit menu->selectHotKey(QStringLiteral("B"));
        QCOMPARE(retitled.size(), 1);
        // The new title goes out with the item's index, 2, for whoever lists the items.
        QCOMPARE(retitled.first(), (QVariantList{QStringLiteral("B"), 2}));
        QCOMPARE(b.cell->hotkeyCoalesce("VKeyCode", 0), 66);
        // One upload of the test's own as the fence: one of the choice would have come first.
        b.cell->refreshKeyOnDevice();
        QVERIFY(QTest::qWaitFor([&] { return deckImages() > before; }, 10000));
        QCOMPARE(deckImages(), before + 1);
        b.inspector->onHideMultiActionConfigWidget();
    }
#endif
};

// Creates the QApplication the widgets need and runs the private slots. The class is declared in
// this source file, so its moc output has to be included here as well.
QTEST_MAIN(TestHotkeyCapture)
#include "tst_hotkeycapture.moc"
