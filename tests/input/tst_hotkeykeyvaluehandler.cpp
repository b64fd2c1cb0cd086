/*
 * Checks the lookup table behind HotkeyKeyValueHandler from each side: name to code and back, code
 * to X keysym and back, code to Qt key, and code to the usage number and modifier bit of a
 * hardware keyboard report. Some tests walk allNames(), so a new key is covered as soon as it is
 * in the table, while others hold fixed values that stored profiles rely on. 0 stands for "no such
 * key" throughout. All tests share one handler pointer, which singleton() renews after releasing
 * the instance.
 */
#include "hotkeykeyvaluehandler.h"

#include <QSet>
#include <QtTest>

// The key table: every menu name round-trips through its code, the codes are
// the Windows virtual-key codes that profiles store, and the classification
// the hotkey paths depend on holds.
class TestHotkeyKeyValueHandler : public QObject
{
    Q_OBJECT

    HotkeyKeyValueHandler* h = HotkeyKeyValueHandler::instance();

private slots:
    void everyNameRoundTrips_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : HotkeyKeyValueHandler::allNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    // Going back from the code must give the very same name, so no two names in allNames() may
    // share a code. An alias such as L-Option has to stay out of that list, because its code 164
    // already belongs to L-Alt.
    void everyNameRoundTrips()
    {
        QFETCH(QString, name);
        const quint8 vk = h->getValue(name);
        QVERIFY(vk != 0);
        QCOMPARE(h->getKey(vk), name);
        // The keysym is what sends the key under X; a name without one could be picked in the menu
        // but not sent.
        QVERIFY2(h->keysymForVk(vk) != 0, "every key can be sent");
        QVERIFY(h->qtKeyForVk(vk) != 0);
    }

    void menuVocabularyIsComplete()
    {
        // The hotkey menu's entries, as the menu spells them.
        QStringList menu;
        for (char c = '0'; c <= '9'; ++c)
            menu << QString(QChar(c));
        for (char c = 'A'; c <= 'Z'; ++c)
            menu << QString(QChar(c));
        menu << "Left" << "Up" << "Right" << "Down" << "Tab" << "Caps" << "Space" << "Esc"
             << "Enter" << "Backspace" << "Applications" << "Ins" << "Del" << "Home" << "End"
             << "PgUp" << "PgDown" << "Print" << "Print Screen" << "Select" << "Pause Break"
             << "Help" << "Execute" << "NumPad Lock";
        for (int i = 0; i <= 9; ++i)
            menu << QStringLiteral("NumPad %1").arg(i);
        menu << "NumPad +" << "NumPad -" << "NumPad *" << "NumPad /" << "NumPad ."
             << "NumPad Clear" << "NumPad Enter";
        for (int i = 1; i <= 24; ++i)
            menu << QStringLiteral("F%1").arg(i);
        menu << "`" << "-" << "=" << "[" << "]" << "\\" << ";" << "'" << "," << "." << "/"
             << "Browser Back" << "Browser Forward" << "Browser Refresh" << "Browser Stop"
             << "Browser Search" << "Browser Favorites" << "Browser Start and Home"
             << "Volume Mute" << "Volume Down" << "Volume Up" << "Play/Pause Media"
             << "Next Track" << "Previous Track" << "Stop Media" << "Start Mail"
             << "Select Media" << "Start Application 1" << "Start Application 2" << "Play"
             << "Zoom" << "Clear" << "L-Win" << "L-Shift" << "L-Ctrl" << "L-Alt" << "R-Win"
             << "R-Shift" << "R-Ctrl" << "R-Alt";
        // 10 digits, 26 letters, 24 named keys, 10 + 7 for the number pad, 24 function keys and 40
        // others make 141. The next check shows that no entry was typed twice, which the set
        // compare would hide.
        QCOMPARE(menu.size(), 141);
        QCOMPARE(QSet<QString>(menu.begin(), menu.end()).size(), menu.size());
        const QStringList known = HotkeyKeyValueHandler::allNames();
        // Comparing sets catches both a menu name that the table lacks and a table name that the
        // menu lacks; the order does not matter.
        QCOMPARE(QSet<QString>(known.begin(), known.end()), QSet<QString>(menu.begin(), menu.end()));
    }

    // These numbers are saved in profiles, so a changed code would turn a stored hotkey into
    // another key. Option, Control and Command are accepted as other spellings of Alt, Ctrl and
    // Win and give the same codes.
    void storedCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("vk");
        QTest::newRow("L-Win") << "L-Win" << 91;
        QTest::newRow("R-Win") << "R-Win" << 92;
        QTest::newRow("L-Shift") << "L-Shift" << 160;
        QTest::newRow("R-Shift") << "R-Shift" << 161;
        QTest::newRow("L-Ctrl") << "L-Ctrl" << 162;
        QTest::newRow("R-Ctrl") << "R-Ctrl" << 163;
        QTest::newRow("L-Alt") << "L-Alt" << 164;
        QTest::newRow("R-Alt") << "R-Alt" << 165;
        QTest::newRow("L-Option") << "L-Option" << 164;
        QTest::newRow("R-Option") << "R-Option" << 165;
        QTest::newRow("L-Control") << "L-Control" << 162;
        QTest::newRow("R-Control") << "R-Control" << 163;
        QTest::newRow("L-Command") << "L-Command" << 91;
        QTest::newRow("R-Command") << "R-Command" << 92;
        QTest::newRow("Caps") << "Caps" << 20;
        QTest::newRow("Enter") << "Enter" << 13;
        QTest::newRow("0") << "0" << 48;
        QTest::newRow("9") << "9" << 57;
        QTest::newRow("A") << "A" << 65;
        QTest::newRow("Z") << "Z" << 90;
        QTest::newRow("F1") << "F1" << 112;
        QTest::newRow("F24") << "F24" << 135;
        QTest::newRow("Volume Mute") << "Volume Mute" << 173;
        QTest::newRow("Play/Pause Media") << "Play/Pause Media" << 179;
        QTest::newRow("unknown") << "Hyper" << 0;
        QTest::newRow("case matters") << "enter" << 0;
    }
    void storedCodes()
    {
        QFETCH(QString, name);
        QFETCH(int, vk);
        // An unknown name must give 0 and also a warning: QtTest fails the test if an announced
        // message does not appear.
        if (vk == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no key named"));
        QCOMPARE(int(h->getValue(name)), vk);
    }

    void codesWithoutName()
    {
        QCOMPARE(h->getKey(0), QString());
        QCOMPARE(h->getKey(255), QString());
        // The side-less modifiers have codes to send but no menu name.
        QCOMPARE(h->getKey(17), QString());
        QVERIFY(h->keysymForVk(17) != 0);
    }

    // The function group covers more than F1 to F24: browser, volume and application keys count
    // too. 111 (NumPad /) lies just below F1 at 112 and must stay out.
    void classification_data()
    {
        QTest::addColumn<int>("vk");
        QTest::addColumn<bool>("function");
        QTest::addColumn<bool>("modifier");
        QTest::addColumn<int>("bit");
        QTest::newRow("F1") << 112 << true << false << 0;
        QTest::newRow("F24") << 135 << true << false << 0;
        QTest::newRow("Browser Back") << 166 << true << false << 0;
        QTest::newRow("Volume Mute") << 173 << true << false << 0;
        QTest::newRow("Start Application 2") << 183 << true << false << 0;
        QTest::newRow("NumPad /") << 111 << false << false << 0;
        QTest::newRow("Clear") << 254 << false << false << 0;
        QTest::newRow("A") << 65 << false << false << 0;
        QTest::newRow("Caps") << 20 << false << false << 0;
        // The bits follow the modifier byte of a USB keyboard report: the left keys take the low
        // four bits and the right keys the same order four bits higher, so Ctrl is 0x01 on the
        // left and 0x10 on the right. Keys without a side use the left bit.
        QTest::newRow("L-Ctrl") << 162 << false << true << 0x01;
        QTest::newRow("L-Shift") << 160 << false << true << 0x02;
        QTest::newRow("L-Alt") << 164 << false << true << 0x04;
        QTest::newRow("L-Win") << 91 << false << true << 0x08;
        QTest::newRow("R-Ctrl") << 163 << false << true << 0x10;
        QTest::newRow("R-Shift") << 161 << false << true << 0x20;
        QTest::newRow("R-Alt") << 165 << false << true << 0x40;
        QTest::newRow("R-Win") << 92 << false << true << 0x80;
        QTest::newRow("Shift") << 16 << false << true << 0x02;
        QTest::newRow("Ctrl") << 17 << false << true << 0x01;
        QTest::newRow("Alt") << 18 << false << true << 0x04;
    }
    void classification()
    {
        QFETCH(int, vk);
        QFETCH(bool, function);
        QFETCH(bool, modifier);
        QFETCH(int, bit);
        QCOMPARE(h->isFunctionsKey(quint16(vk)), function);
        QCOMPARE(h->isModifiers(quint16(vk)), modifier);
        QCOMPARE(int(h->mapToHardwareModifiersKey(quint16(vk))), bit);
    }

    // Values are USB HID keyboard usages, whose order differs from the virtual-key codes: 0 comes
    // after 9 here (0x27, with 1 at 0x1E), while its virtual-key code 48 comes before that of 1.
    void hardwareKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("usage");
        QTest::newRow("A") << "A" << 0x04;
        QTest::newRow("Z") << "Z" << 0x1D;
        QTest::newRow("1") << "1" << 0x1E;
        QTest::newRow("0") << "0" << 0x27;
        QTest::newRow("Enter") << "Enter" << 0x28;
        QTest::newRow("Esc") << "Esc" << 0x29;
        QTest::newRow("Space") << "Space" << 0x2C;
        QTest::newRow("Caps") << "Caps" << 0x39;
        QTest::newRow("Right") << "Right" << 0x4F;
        QTest::newRow("NumPad 0") << "NumPad 0" << 0x62;
        QTest::newRow("/") << "/" << 0x38;
    }
    void hardwareKeys()
    {
        QFETCH(QString, name);
        QFETCH(int, usage);
        // The two lookups are chained: the name gives the virtual-key code and that code gives the
        // usage.
        QCOMPARE(int(h->mapToHardwareKey(h->getValue(name))), usage);
    }

    void everyKeyThatCanBeReportedHasAUsage()
    {
        // Whatever the super hotkey sends through the deck must have a report code.
        for (const QString& name : HotkeyKeyValueHandler::allNames()) {
            const quint8 vk = h->getValue(name);
            // Function-group keys, Play and Zoom are exempt from needing a usage; for any other
            // name a 0 would mean a key press that the deck cannot report.
            if (h->isFunctionsKey(vk) || name == "Play" || name == "Zoom")
                continue;
            QVERIFY2(h->mapToHardwareKey(vk) != 0, qPrintable(name));
        }
    }

    void keysymsBackToCodes()
    {
        // What the hook reports: the sided codes of the capture table.
        QCOMPARE(int(h->vkForKeysym(h->keysymForVk(162))), 162);
        // Ctrl without a side and L-Ctrl have the same keysym, so the way back settles on the left
        // key, 162.
        QCOMPARE(int(h->vkForKeysym(h->keysymForVk(17))), 162);
        QCOMPARE(int(h->vkForKeysym(h->keysymForVk(161))), 161);
        QCOMPARE(int(h->vkForKeysym(h->keysymForVk(92))), 92);
        QCOMPARE(int(h->vkForKeysym(h->keysymForVk(42))), 44);  // Print reads as Print Screen
        QCOMPARE(int(h->vkForKeysym('A')), 65);                 // either case
        QCOMPARE(int(h->vkForKeysym('a')), 65);
        // A keysym that is not in the table gives 0 rather than some nearby key.
        QCOMPARE(int(h->vkForKeysym(0x12345678)), 0);
        for (const QString& name : HotkeyKeyValueHandler::allNames()) {
            const quint8 vk = h->getValue(name);
            // Print reads back as 44, as checked above, so it cannot return to its own code; Play
            // is left out as well. For the remaining names this also shows that no two of them
            // share a keysym, since one of the pair would come back with the wrong code.
            if (name == "Print" || name == "Play")
                continue;
            QCOMPARE(int(h->vkForKeysym(h->keysymForVk(vk))), int(vk));
        }
    }

    void singleton()
    {
        QCOMPARE(HotkeyKeyValueHandler::instance(), h);
        HotkeyKeyValueHandler::release();
        // The pointer from before release() must not be used again, and other tests read the same
        // member, so it is renewed here.
        h = HotkeyKeyValueHandler::instance();
        QVERIFY(h);
        QCOMPARE(int(h->getValue("A")), 65);
    }
};

// The guiless main creates only a QCoreApplication, so the key table has to work with no display
// and no GUI application.
QTEST_GUILESS_MAIN(TestHotkeyKeyValueHandler)
#include "tst_hotkeykeyvaluehandler.moc"
