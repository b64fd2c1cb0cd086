// The item selector, the hotkey selector and the media action selector, each
// on its own, their menus driven as a user drives them.
#include "editors/hotkeyselectbutton.h"
#include "editors/multimediaactionselectbutton.h"
#include "hotkeykeyvaluehandler.h"
#include "inspector/customselectbutton.h"
#include "languageutilities.h"
#include "menukit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QWidgetAction>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Gives a test its expected label through the shared translator, so the comparisons hold no fixed
// interface language. The second argument goes through fromUtf8 because the Chinese literals are
// not Latin-1.
QString tr_(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

// Collects the first argument of each emission, in order. Comparing the result with a list checks
// the number, order and values of the emissions at once; no emission gives an empty list. The
// spied signal must carry at least one argument.
QList<int> ints(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& emitted : spy)
        values.append(emitted.first().toInt());
    return values;
}

// Every key entry of a menu and its submenus; the heading, the panel and the
// submenu titles are not entries.
QStringList keyEntries(QMenu* menu)
{
    // Walks depth first in menu order and keeps repeated names. hotkeyModes needs both: it
    // compares the order with keyNames and counts the duplicates.
    QStringList names;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            names += keyEntries(a->menu());
        else if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a))
            names.append(a->text());
    }
    return names;
}

// For a knob the action id matters as well as the model: with QVox-W6 the multimedia id leads to
// the combined entry and the volume id to the volume entry.
const QString Multimedia = QStringLiteral("com.velmora.tessaboard.system.multimedia");
const QString Volume = QStringLiteral("com.velmora.tessaboard.system.volume");

}  // namespace

// Each test builds its own selector, and Qt Test feeds a slot from the _data slot of the same
// name. The menu callbacks mostly copy what they see into locals that are compared after the menu
// has closed, since a failed QVERIFY or QCOMPARE in a lambda returns from the lambda alone. A
// callback also has to end its menu, by choosing or dismissing.
class TestSelectors : public QObject
{
    Q_OBJECT

private slots:
    // ---- The item selector ---------------------------------------------------------------

    void itemsDropDuplicatesAndKeepTheText()
    {
        CustomSelectButton button;
        button.setItems({"X", "Y"});
        button.setCurrentIndex(1);
        // Replaces the list while "Y" is shown. The second "A" goes and the first keeps its place,
        // giving A, B, C; the text stays "Y" although the new list has no such entry.
        button.setItems({"A", "B", "A", "C"});
        QCOMPARE(button.items(), (QStringList{"A", "B", "C"}));
        QCOMPARE(button.text(), QStringLiteral("Y"));
        button.show();
        // The opened menu is read as well, so a duplicate dropped from items() but still offered
        // to the user would fail.
        QStringList offered;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            offered = MenuKit::texts(menu);
            MenuKit::dismiss(menu);
        }));
        QCOMPARE(offered, (QStringList{"A", "B", "C"}));
    }

    void choices_data()
    {
        // The reported column holds the indexes expected from sigIndexChanged: "C" chosen while
        // index 0 is shown reports 2, while "C" chosen at index 2 reports nothing.
        QTest::addColumn<int>("shown");  // -1: none set
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<QString>("text");
        QTest::newRow("another entry") << 0 << "C" << QList<int>{2} << "C";
        QTest::newRow("the shown entry") << 2 << "C" << QList<int>{} << "C";
        QTest::newRow("from no entry") << -1 << "A" << QList<int>{0} << "A";
    }

    void choices()
    {
        QFETCH(int, shown);
        QFETCH(QString, choice);
        QFETCH(QList<int>, reported);
        QFETCH(QString, text);
        CustomSelectButton button;
        button.setItems({"A", "B", "C"});
        button.setCurrentIndex(shown);
        button.show();
        // The spies start after the preset index, so an emission from the setup cannot be mistaken
        // for one from the choice.
        QSignalSpy changed(&button, &CustomSelectButton::sigIndexChanged);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) { QVERIFY(MenuKit::choose(menu, choice)); }));
        QCOMPARE(ints(changed), reported);
        QCOMPARE(button.text(), text);
        // Opening the menu takes the place of an ordinary click: clicked is not emitted, and the
        // button must not stay pressed once the menu has closed.
        QCOMPARE(clicked.size(), 0);
        QVERIFY(!button.isDown());
    }

    void indexesOutsideTheListChangeNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("past the end") << 5;
        QTest::newRow("negative") << -1;
    }

    void indexesOutsideTheListChangeNothing()
    {
        QFETCH(int, index);
        CustomSelectButton button;
        button.setItems({"A", "B", "C"});
        // A valid index comes first, so the rejected call has a text and an index to preserve.
        // With three entries the valid range is 0 to 2.
        button.setCurrentIndex(1);
        QSignalSpy changed(&button, &CustomSelectButton::sigIndexChanged);
        button.setCurrentIndex(index);
        QCOMPARE(button.text(), QStringLiteral("B"));
        QCOMPARE(button.currentIndex(), 1);
        QCOMPARE(changed.size(), 0);
    }

    void marks_data()
    {
        // The rows tell the index and the text apart as sources of the mark. "B" with index -1
        // marks entry 1, but "Z" marks nothing, so falling back to the first entry is limited to a
        // button with neither text nor index.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("marked");  // -1: none
        QTest::newRow("no text, no index: the first") << -1 << "" << 0;
        QTest::newRow("the index") << 2 << "" << 2;
        QTest::newRow("the text") << -1 << "B" << 1;
        QTest::newRow("a text of no entry: none") << -1 << "Z" << -1;
    }

    void marks()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, marked);
        CustomSelectButton button;
        button.setItems({"A", "B", "C"});
        button.setCurrentIndex(index);
        // An empty text column means setText is not called at all, leaving whatever text
        // setCurrentIndex gave.
        if (!text.isEmpty())
            button.setText(text);
        button.show();
        QList<bool> icons;
        QPoint at;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            // An entry counts as marked if it has an icon and is also the menu's default action.
            // For "B" the list becomes false, true, false.
            for (QAction* a : menu->actions())
                icons.append(!a->icon().isNull() && a == menu->defaultAction());
            at = menu->pos();
            MenuKit::dismiss(menu);
        }));
        // Checks the unmarked entries too, so a second mark fails. With marked at -1 the right
        // side is false for each entry.
        for (int i = 0; i < icons.size(); ++i)
            QCOMPARE(icons.at(i), i == marked);
        // The menu's top left corner belongs at the button's bottom left. The position was taken
        // while the menu was open.
        QCOMPARE(at, button.mapToGlobal(QPoint(0, button.height())));
        // The selected mark is the shared one.
        if (marked >= 0) {
            // This works after the menu has closed because it is still a child of the button.
            // QIcon has no comparison operator, so both icons are rendered at the same size and
            // compared as images.
            QAction* a = button.findChild<QMenu*>()->actions().at(marked);
            QCOMPARE(a->icon().pixmap(12).toImage(), QIcon(":/images/selected.png").pixmap(12).toImage());
        }
    }

    void onlyTheLeftButtonOpens_data()
    {
        // The button travels as an int, which Qt Test can store without further registration, and
        // is cast back at the click. The hotkey selector's test uses these rows too.
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }

    void onlyTheLeftButtonOpens()
    {
        QFETCH(int, button);
        CustomSelectButton select;
        select.setItems({"A", "B"});
        select.show();
        // Success here means that clickWithMenu returns false. The callback is there to close a
        // menu that opens against expectation.
        QVERIFY(!MenuKit::clickWithMenu(&select, [](QMenu* menu) { MenuKit::dismiss(menu); },
                                        Qt::MouseButton(button)));
        QVERIFY(select.text().isEmpty());
    }

    void opensOnAReleaseAfterThePointerLeft()
    {
        CustomSelectButton button;
        button.setItems({"A", "B"});
        button.show();
        QSignalSpy changed(&button, &CustomSelectButton::sigIndexChanged);
        // The point is negative on both axes, so it lies outside the button, whose own rectangle
        // starts at (0, 0). A plain QPushButton emits no clicked for a release outside it, so
        // opening the menu must not depend on that signal.
        QVERIFY(MenuKit::clickWithMenu(&button, [](QMenu* menu) { MenuKit::choose(menu, "B"); }, Qt::LeftButton,
                                       QPoint(-30, -30)));
        QCOMPARE(ints(changed), QList<int>{1});
    }

    void theMenuIsAsWideAsTheWidenedButton()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* button = new CustomSelectButton(&row);
        // The expanding policy lets the layout stretch the button across the 420 pixel row, well
        // past the width its short texts need.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setItems({"A", "B"});
        layout->addWidget(button);
        row.resize(420, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // Guards the test itself: had the layout not widened the button, the later width
        // comparison could pass without proving anything.
        QVERIFY(button->width() > 300);
        int width = 0;
        QVERIFY(MenuKit::clickWithMenu(button, [&](QMenu* menu) {
            width = menu->width();
            MenuKit::dismiss(menu);
        }));
        QVERIFY2(width >= button->width(), qPrintable(QString("%1 < %2").arg(width).arg(button->width())));
    }

    // ---- The hotkey selector --------------------------------------------------------------

    void hotkeyChoices_data()
    {
        QTest::addColumn<QStringList>("clicks");  // boxes of the combinations panel, in order
        QTest::addColumn<QString>("submenu");     // "" for the top level
        QTest::addColumn<QString>("entry");       // "" to dismiss
        QTest::addColumn<QStringList>("reported");
        const QString letters = tr_("LettersAndNumbers", "字母和数字");
        const QString fKeys = tr_("FKey", "功能键");
        const QString hotkeysOnly = tr_("ModifierKeys_HotkeysOnly", "修饰键_仅热键");
        QTest::newRow("a letter") << QStringList{} << letters << "A" << QStringList{"A"};
        // The report follows a fixed order, not the order of the clicks: R-Shift then L-Ctrl still
        // gives L-Ctrl, R-Shift, with the chosen key last.
        QTest::newRow("modifiers ticked in any order")
            << QStringList{"R-Shift", "L-Ctrl"} << fKeys << "F5" << QStringList{"L-Ctrl", "R-Shift", "F5"};
        // The second click on R-Shift unticks it, so only L-Ctrl goes before F5.
        QTest::newRow("ticked and unticked")
            << QStringList{"R-Shift", "L-Ctrl", "R-Shift"} << fKeys << "F5" << QStringList{"L-Ctrl", "F5"};
        QTest::newRow("ticked and dismissed") << QStringList{"L-Alt"} << "" << "" << QStringList{};
        // The ticked box and the chosen entry each contribute a name, so L-Win is expected twice
        // and must not be merged.
        QTest::newRow("a hotkeys-only modifier with its box")
            << QStringList{"L-Win"} << hotkeysOnly << "L-Win" << QStringList{"L-Win", "L-Win"};
        QTest::newRow("an editing key") << QStringList{} << "" << "Esc" << QStringList{"Esc"};
    }

    void hotkeyChoices()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, submenu);
        QFETCH(QString, entry);
        QFETCH(QStringList, reported);
        HotkeySelectButton button;
        button.setStandardHotkeyMode(true);
        button.show();
        // Both signals are watched because a choice must arrive through the list signal alone,
        // even when it is a single key.
        QSignalSpy lists(&button, &HotkeySelectButton::selectHotKeyList);
        QSignalSpy singles(&button, &HotkeySelectButton::selectHotKey);
        const QString combinations = tr_("ModifierKeys_Combinations", "修饰键_组合");
        QPoint at;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            at = menu->pos();
            if (!clicks.isEmpty()) {
                QMenu* panel = MenuKit::openSubmenu(menu, combinations);
                QVERIFY(panel);
                for (const QString& name : clicks) {
                    // Finds the box by its label; an unknown name leaves the pointer null and
                    // stops the callback at the check below.
                    QCheckBox* box = nullptr;
                    for (QCheckBox* b : panel->findChildren<QCheckBox*>())
                        box = b->text() == name ? b : box;
                    QVERIFY(box);
                    QTest::mouseClick(box, Qt::LeftButton);
                }
                // Ticking a box must not close the panel, or a user could not tick several in one
                // opening. Only the panel is dismissed next, as the main menu is still needed for
                // the choice.
                QCOMPARE(MenuKit::activeMenu(), panel);
                MenuKit::dismiss(panel);
            }
            // Dismissing the main menu with boxes still ticked must report nothing, as in the
            // L-Alt row.
            if (entry.isEmpty()) {
                MenuKit::dismiss(menu);
                return;
            }
            QMenu* from = submenu.isEmpty() ? menu : MenuKit::openSubmenu(menu, submenu);
            QVERIFY(from);
            QVERIFY(MenuKit::choose(from, entry));
        }));
        // The menu's left edge meets the button's right edge. Only x is compared, so the vertical
        // position is left open.
        QCOMPARE(at.x(), button.mapToGlobal(QPoint(button.width(), 0)).x());
        if (reported.isEmpty()) {
            QCOMPARE(lists.size(), 0);
        } else {
            QCOMPARE(lists.size(), 1);
            QCOMPARE(lists.first().first().toStringList(), reported);
        }
        QCOMPARE(singles.size(), 0);

        // The next opening starts with every box unticked, and reports no modifier.
        QList<bool> ticked;
        // Opens the same button again, because ticks left over from the first opening would show
        // only then.
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            QMenu* panel = MenuKit::openSubmenu(menu, combinations);
            QVERIFY(panel);
            for (QCheckBox* b : panel->findChildren<QCheckBox*>())
                ticked.append(b->isChecked());
            MenuKit::dismiss(panel);
            MenuKit::choose(menu, "Tab");
        }));
        // Comparing whole lists also fixes the number of boxes at eight. The last report is the
        // one to read, since the first opening may or may not have added one before it.
        QCOMPARE(ticked, QVector<bool>(8, false).toList());
        QCOMPARE(lists.last().first().toStringList(), QStringList{"Tab"});
    }

    void hotkeyModes_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("otherEnd");
        QTest::addColumn<int>("otherWidth");
        QTest::newRow("super hotkey") << false << "/" << 60;
        QTest::newRow("standard") << true << "Clear" << 200;
    }

    void hotkeyModes()
    {
        QFETCH(bool, standard);
        QFETCH(QString, otherEnd);
        QFETCH(int, otherWidth);
        HotkeySelectButton button;
        button.setStandardHotkeyMode(standard);
        button.show();
        QStringList entries;
        QStringList otherEntries;
        int width = 0;
        int minimum = 0;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            // Submenu entries can be read from their actions without opening them. Only the
            // "Other" submenu is opened, because its actual width is measured on screen.
            entries = keyEntries(menu);
            QMenu* other = MenuKit::openSubmenu(menu, tr_("Other", "其他"));
            QVERIFY(other);
            otherEntries = MenuKit::texts(other);
            width = other->width();
            minimum = other->minimumWidth();
            MenuKit::dismiss(other);
            MenuKit::dismiss(menu);
        }));
        QCOMPARE(otherEntries.last(), otherEnd);
        // The minimum must match exactly, while the real width may exceed it if an entry needs
        // more room.
        QCOMPARE(minimum, otherWidth);
        QVERIFY(width >= otherWidth);
        // The mode flag is itself the expected result: these names must be present in standard
        // mode and absent in the other.
        for (const char* name : {"Print", "Select", "Execute"})
            QCOMPARE(entries.contains(name), standard);
        QCOMPARE(entries.contains("Browser Back"), standard);
        // removeDuplicates returns how many names it removed. Zero means no key is offered twice
        // and also leaves the list unchanged for the comparisons below.
        QCOMPARE(entries.removeDuplicates(), 0);
        QVERIFY(entries.contains("NumPad Enter") && entries.contains("F24") && entries.contains("R-Alt"));
        // Every name offered must have a nonzero value in the key handler; the message names the
        // one that does not.
        for (const QString& name : entries)
            QVERIFY2(HotkeyKeyValueHandler::instance()->getValue(name) != 0, qPrintable(name));
        // keyNames has to give the same names in the same order as the menu, so a change to one
        // must be made in the other.
        QCOMPARE(entries, HotkeySelectButton::keyNames(standard));
    }

    void hotkeyOnlyTheLeftButtonOpens_data()
    {
        // Borrows the item selector's rows, so both selectors are tested with the same mouse
        // buttons.
        onlyTheLeftButtonOpens_data();
    }

    void hotkeyOnlyTheLeftButtonOpens()
    {
        QFETCH(int, button);
        HotkeySelectButton select;
        select.show();
        QSignalSpy lists(&select, &HotkeySelectButton::selectHotKeyList);
        QVERIFY(!MenuKit::clickWithMenu(&select, [](QMenu* menu) { MenuKit::dismiss(menu); },
                                        Qt::MouseButton(button)));
        QCOMPARE(lists.size(), 0);
    }

    // ---- The media action selector --------------------------------------------------------

    void keypadCodes_data()
    {
        // Codes count the entries without the separator. The menu has eight actions with the
        // separator at position 4, so codes run from 0 to 6 and code 4 is the action at position
        // 5. Codes outside that range show the first text, "Previous".
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("mute, past the separator") << 4 << tr_("Mute", "静音");
        QTest::newRow("volume down") << 6 << tr_("LowerVolume", "降低音量");
        QTest::newRow("outside the table") << 9 << tr_("Previous", "上一曲");
        QTest::newRow("negative") << -1 << tr_("Previous", "上一曲");
    }

    void keypadCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        MultimediaActionSelectButton button;
        QSignalSpy codes(&button, &MultimediaActionSelectButton::multimediaActionChanged);
        button.setContext("Keypad", "QVox-W6", Multimedia);
        // For a keypad, setting the context reports nothing; the single code expected below comes
        // from setCurrentAction.
        QCOMPARE(codes.size(), 0);
        button.setCurrentAction(code);
        QCOMPARE(button.text(), text);
        // The code is reported as it was passed, even when the text falls back: 9 shows "Previous"
        // but still reports 9.
        QCOMPARE(ints(codes), QList<int>{code});
    }

    void keypadChoices()
    {
        MultimediaActionSelectButton button;
        button.setContext("Keypad", "", "");
        button.setCurrentAction(0);
        button.show();
        // Attached after setCurrentAction, which reports its code, so that only the menu choice is
        // counted.
        QSignalSpy codes(&button, &MultimediaActionSelectButton::multimediaActionChanged);
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            QCOMPARE(menu->actions().size(), 8);
            QAction* separator = menu->actions().at(4);
            QVERIFY(separator->isSeparator());
            // Return on the active separator must neither choose anything nor close the menu. The
            // single code 5 expected at the end confirms that it reported nothing.
            menu->setActiveAction(separator);
            QTest::keyClick(menu, Qt::Key_Return);
            QCOMPARE(MenuKit::activeMenu(), menu);
            MenuKit::choose(menu, tr_("IncreaseVolume", "提高音量"));
        }));
        QCOMPARE(ints(codes), QList<int>{5});
        QCOMPARE(button.text(), tr_("IncreaseVolume", "提高音量"));
    }

    void knobMenus_data()
    {
        // Each row follows one inspector session: the codes from setContext, those from the stored
        // code, then those from a menu choice. In the first row setContext reports 0 and 22, the
        // stored 22 adds nothing, and choosing the sole entry again is silent.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("fromContext");
        QTest::addColumn<int>("stored");  // what the inspector passes next
        QTest::addColumn<QList<int>>("fromStored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QList<int>>("fromChoice");
        const QString combined = tr_("PlayOrPause", "播放/暂停") + "/" + tr_("Previous", "上一曲") + "/"
                                 + tr_("Next", "下一曲");
        const QString volume = tr_("Volume", "音量");
        const QString play = tr_("Play", "播放");
        const QStringList both{volume, play};
        // The stored playback code has no second entry to show on a one-entry menu.
        QTest::newRow("W6 media: the combined entry again") << "QVox-W6" << Multimedia << QList<int>{0, 22} << 22
                                                            << QList<int>{} << combined << QStringList{combined}
                                                            << combined << QList<int>{};
        QTest::newRow("W6 volume") << "QVox-W6" << Volume << QList<int>{} << 18 << QList<int>{18} << volume
                                   << QStringList{volume} << volume << QList<int>{};
        // This row and the next mirror each other on the two-entry menu: stored 18 shows volume
        // and choosing play reports 22, stored 22 shows play and choosing volume reports 18.
        QTest::newRow("an unlisted model: play") << "TessaBoard[428]" << Multimedia << QList<int>{} << 18
                                                 << QList<int>{18} << volume << both << play << QList<int>{22};
        QTest::newRow("an unlisted model: volume") << "TessaBoard[428]" << Multimedia << QList<int>{} << 22
                                                   << QList<int>{22} << play << both << volume << QList<int>{18};
        QTest::newRow("a media model that is no code model") << "PK73W8" << Multimedia << QList<int>{0, 22} << 22
                                                             << QList<int>{} << combined << QStringList{combined}
                                                             << combined << QList<int>{};
        QTest::newRow("an id with its trailing blank") << "QVox-W8 " << Multimedia << QList<int>{0, 22} << 22
                                                       << QList<int>{} << combined << QStringList{combined}
                                                       << combined << QList<int>{};
        // The blank belongs to the id. With one blank the model gets the combined entry, with two
        // it is handled as unlisted and gets both entries, so trimming ids would break one of
        // these rows.
        QTest::newRow("an id with two trailing blanks") << "QVox-W8  " << Multimedia << QList<int>{} << 18
                                                        << QList<int>{18} << volume << both << play
                                                        << QList<int>{22};
    }

    void knobMenus()
    {
        QFETCH(QString, model);
        QFETCH(QString, action);
        QFETCH(QList<int>, fromContext);
        QFETCH(int, stored);
        QFETCH(QList<int>, fromStored);
        QFETCH(QString, shown);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(QList<int>, fromChoice);
        MultimediaActionSelectButton button;
        button.show();
        // Unlike in the keypad tests, the spy is attached before setContext, because the codes
        // that call reports are part of the expectation. Clearing it between the steps keeps each
        // column to its own step.
        QSignalSpy codes(&button, &MultimediaActionSelectButton::multimediaActionChanged);
        button.setContext("Knob", model, action);
        QCOMPARE(ints(codes), fromContext);
        codes.clear();
        button.setCurrentAction(stored);
        QCOMPARE(ints(codes), fromStored);
        QCOMPARE(button.text(), shown);
        codes.clear();
        QStringList offered;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            offered = MenuKit::texts(menu);
            // The entry matching the button's text must be the default action and carry an icon,
            // even when it is the only entry.
            QVERIFY(menu->defaultAction() && !menu->defaultAction()->icon().isNull());
            QCOMPARE(menu->defaultAction()->text(), shown);
            MenuKit::choose(menu, choice);
        }));
        QCOMPARE(offered, entries);
        QCOMPARE(ints(codes), fromChoice);
    }
};

// The macro creates the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSelectors)
#include "tst_selectors.moc"
