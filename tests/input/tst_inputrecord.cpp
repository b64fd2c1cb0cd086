/*
 * Checks simulated input by reading back the JSON lines that the recording backend appends to a
 * file. Each case makes its calls and then compares what newLines() returns with the records it
 * expects; the shared counter of lines already read keeps the cases apart. Static helpers are
 * tested directly with data tables: the Win+L check, the mapping to X buttons and the parsing of
 * desktop entries. initTestCase has to run first, as it sets the file path and makes sure the
 * backend writes there.
 */
#include "desktopapplicationfinder.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"
#include "testfiles.h"
#include "winclipboard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The recording seam: with TB_INPUT_BACKEND=record:<file> every simulated key,
// mouse action, lock, sleep and launch is one JSON line in the file and
// nothing is sent, locked, suspended or started.
class TestInputRecord : public QObject
{
    Q_OBJECT

    QString tmp;
    QString recordPath;
    // Number of records handed out so far. It works as a read position because the file only grows
    // during the run.
    int seen = 0;

    // The lines written since the last call.
    QList<QJsonObject> newLines()
    {
        // The whole file is parsed again on each call and the first `seen` records are skipped.
        // After 6 records have been read and 4 more written, mid(6) returns those 4 and `seen`
        // becomes 10. Records that a case doesn't fetch turn up in the next case that calls this.
        // A file that can't be opened counts as having no records.
        QFile f(recordPath);
        QList<QJsonObject> all;
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n')) {
                // Splitting leaves an empty piece after the final newline. Counted as a record, it
                // would push `seen` one too far and hide the next real line.
                if (!line.isEmpty())
                    all << QJsonDocument::fromJson(line).object();
            }
        }
        const QList<QJsonObject> fresh = all.mid(seen);
        seen = all.size();
        return fresh;
    }

    // Builds an expected key record. Objects are compared by their whole content, whatever the
    // order of the fields, so an extra field in the file would fail the comparison too.
    static QJsonObject key(int vk, bool down)
    {
        return {{"event", "key"}, {"vk", vk}, {"down", down}};
    }

    void writeFile(const QString& path, const QByteArray& content, bool executable = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed check here leaves only this helper: the case is marked as failed, but the code
        // after the call still runs.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

private slots:
    void initTestCase()
    {
        tmp = qEnvironmentVariable("TB_TEST_TMP");
        QVERIFY(!tmp.isEmpty());
        // The test kit records simulated input by default.
        recordPath = tmp + "/input-record.jsonl";
        // If this fails, QtTest skips the test cases. Otherwise they would compare against a file
        // that the backend doesn't write.
        QCOMPARE(qEnvironmentVariable("TB_INPUT_BACKEND"), "record:" + recordPath);
    }

    void combinationPressesInOrderAndReleasesInReverse()
    {
        SimulatedKeyboardEvent().implementSimulateKeyboardInput(QList<uchar>{162, 160, 65}, false,
                                                                SimulateBySendInput);
        // Releasing in reverse keeps the modifiers 162 and 160 down until the main key 65 is up
        // again.
        QCOMPARE(newLines(), (QList<QJsonObject>{key(162, true), key(160, true), key(65, true),
                                                 key(65, false), key(160, false), key(162, false)}));
    }

    void namesAreLookedUp()
    {
        SimulatedKeyboardEvent().implementSimulateKeyboardInput(QStringList{"L-Ctrl", "V"}, true,
                                                                SimulateBySendInput);
        // L-Ctrl is looked up as 162 and V as 86; after that the names follow the same press and
        // release order as plain codes.
        QCOMPARE(newLines(), (QList<QJsonObject>{key(162, true), key(86, true), key(86, false),
                                                 key(162, false)}));
        // The clipboard's paste combination is spelled in the same key names.
        SimulatedKeyboardEvent().implementSimulateKeyboardInput(WinClipboard::getPasteCommand(), true,
                                                                SimulateBySendInput);
        QCOMPARE(newLines(), (QList<QJsonObject>{key(162, true), key(86, true), key(86, false),
                                                 key(162, false)}));
    }

    void singleKeysAndChords()
    {
        SimulatedKeyboardEvent keys;
        keys.sendKey(13, true);
        keys.sendKeyDown(17);
        keys.sendKeyUp(17);
        // sendKey gives a press and a release, while sendKeyDown and sendKeyUp give one half each.
        QCOMPARE(newLines(), (QList<QJsonObject>{key(13, true), key(13, false), key(17, true),
                                                 key(17, false)}));
        keys.sendChord({163, 67}, 3);
        QList<QJsonObject> expected;
        // Each round presses and releases the whole chord instead of holding the modifier across
        // rounds, so 3 rounds make 12 records.
        for (int i = 0; i < 3; ++i)
            expected << key(163, true) << key(67, true) << key(67, false) << key(163, false);
        QCOMPARE(newLines(), expected);
        // An empty chord or list writes no line at all, not even an empty record, however many
        // repeats are asked for.
        keys.sendChord({}, 5);
        keys.implementSimulateKeyboardInput(QList<uchar>{}, false, SimulateBySendInput);
        QCOMPARE(newLines(), QList<QJsonObject>{});
    }

    void textIsOneLinePerCharacter()
    {
        // The emoji takes two UTF-16 units in a QString but must arrive as one record, so the 8
        // units of this text give 7 lines.
        SimulatedKeyboardEvent().sendString(QString::fromUtf8("Grüße 😀"));
        QStringList chars;
        for (const QJsonObject& line : newLines()) {
            QCOMPARE(line.value("event").toString(), QString("char"));
            chars << line.value("text").toString();
        }
        QCOMPARE(chars, (QStringList{"G", "r", QString::fromUtf8("ü"), QString::fromUtf8("ß"), "e",
                                     " ", QString::fromUtf8("😀")}));
    }

    void lockCombination_data()
    {
        // The rows expect a lock when 76 comes last and one or both Win codes, 91 and 92, are all
        // that stands before it. Another modifier, the reverse order, a missing Win key or an
        // empty list give false.
        QTest::addColumn<QList<uchar>>("codes");
        QTest::addColumn<bool>("lock");
        QTest::newRow("L-Win L") << QList<uchar>{91, 76} << true;
        QTest::newRow("R-Win L") << QList<uchar>{92, 76} << true;
        QTest::newRow("both Win L") << QList<uchar>{91, 92, 76} << true;
        QTest::newRow("L alone") << QList<uchar>{76} << false;
        QTest::newRow("Win K") << QList<uchar>{91, 75} << false;
        QTest::newRow("Win Ctrl L") << QList<uchar>{91, 162, 76} << false;
        QTest::newRow("L Win") << QList<uchar>{76, 91} << false;
        QTest::newRow("empty") << QList<uchar>{} << false;
    }
    void lockCombination()
    {
        QFETCH(QList<uchar>, codes);
        QFETCH(bool, lock);
        QCOMPARE(SimulatedKeyboardEvent::isWinL(codes), lock);
    }

    void lockSleepAndLaunchAreOnlyRecorded()
    {
        // A launcher that would leave a mark if anything ever ran it.
        const QString bin = tmp + "/bin";
        const QString mark = tmp + "/launched";
        writeFile(bin + "/xdg-email", "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n", true);
        // The test's directory goes in front, so a search along PATH meets this xdg-email before
        // an installed one. The change lasts for the rest of the process.
        qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        // The quoted argument has to stay one argument in the record, and %U has to vanish because
        // no address is passed to a calculator.
        writeFile(apps + "/tb-calc.desktop",
                  "[Desktop Entry]\nType=Application\nName=Calc\nExec=" + mark.toUtf8()
                      + "-calc --mode \"basic one\" %U\nCategories=Utility;Calculator;\n");
        writeFile(apps + "/tb-web.desktop",
                  "[Desktop Entry]\nType=Application\nName=Web\nExec=tb-web %u\n"
                  "Categories=Network;WebBrowser;\n");
        writeFile(apps + "/tb-web2.desktop",
                  "[Desktop Entry]\nType=Application\nName=Web2\nExec=tb-web2 --new %u\n"
                  "Categories=Network;WebBrowser;\n");
        // Both entries are web browsers, so the category can't decide between them. Naming the
        // second one here shows that the configured default is what counts.
        writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/http=tb-web2.desktop;\n");

        SimulatedKeyboardEvent keys;
        keys.implementSimulateKeyboardInput(QList<uchar>{91, 76}, false, SimulateBySendInput);
        // Thirty repeats of Win+L must still give one lock record. With the lock before it, one
        // sleep and four launches that makes the seven lines expected below.
        keys.sendChord({92, 76}, 30);
        keys.computerSleep();
        keys.openEmail();
        keys.openCalculator();
        keys.openEdge();
        keys.openMusic();
        QList<QJsonObject> lines = newLines();
        QCOMPARE(lines.size(), 7);
        // takeFirst() shortens the list, so index 0 below is the chord's lock and index 1 the
        // sleep.
        QCOMPARE(lines.takeFirst(), (QJsonObject{{"event", "lock"}}));
        QCOMPARE(lines.at(0), (QJsonObject{{"event", "lock"}}));
        QCOMPARE(lines.at(1), (QJsonObject{{"event", "sleep"}}));
        auto launch = [](const char* what, const QStringList& argv) {
            return QJsonObject{{"event", "launch"}, {"what", what},
                               {"argv", QJsonArray::fromStringList(argv)}};
        };
        QCOMPARE(lines.at(2), launch("email", {"xdg-email"}));
        QCOMPARE(lines.at(3), launch("calculator", {mark + "-calc", "--mode", "basic one"}));
        // The %u of the entry is filled with about:blank, as a browser is opened without a page of
        // its own.
        QCOMPARE(lines.at(4), launch("browser", {"tb-web2", "--new", "about:blank"}));
        // None of the entries written above is a music player. The request is recorded all the
        // same, with an empty argument list.
        QCOMPARE(lines.at(5), launch("music", {}));
        // The script named xdg-email is what would create this file.
        QVERIFY(!QFile::exists(mark));
    }

    void mouseActions()
    {
        SimulatedMouseEvent mouse;
        mouse.simulateMouseClick(MouseRightButton, 10, 20, true, true, true, SimulateBySendInput);
        auto move = [](int x, int y) { return QJsonObject{{"event", "move"}, {"x", x}, {"y", y}}; };
        auto button = [](int b, bool down, int x, int y) {
            return QJsonObject{{"event", "button"}, {"button", b}, {"down", down}, {"x", x}, {"y", y}};
        };
        // A click at a position is one move followed by the press and the release, both carrying
        // that position. The right button is number 3 in X.
        QCOMPARE(newLines(), (QList<QJsonObject>{move(10, 20), button(3, true, 10, 20),
                                                 button(3, false, 10, 20)}));
        // Press only, then release only, at the current position.
        mouse.simulateMouseClick(MouseSideButton1, -1, -1, true, false, true, SimulateBySendInput);
        mouse.simulateMouseClick(MouseSideButton1, -1, -1, false, true, true, SimulateBySendInput);
        // With -1, -1 no move is recorded, and both lines carry 10, 20, where the earlier click
        // left the pointer.
        QCOMPARE(newLines(), (QList<QJsonObject>{button(8, true, 10, 20), button(8, false, 10, 20)}));
        mouse.simulateMouseDoubleClick(MouseSideButton2, 3, 4, true, SimulateBySendInput);
        // A double click moves once and then writes two full press and release pairs.
        QCOMPARE(newLines(), (QList<QJsonObject>{move(3, 4), button(9, true, 3, 4),
                                                 button(9, false, 3, 4), button(9, true, 3, 4),
                                                 button(9, false, 3, 4)}));
        mouse.simulateMouseMove(300, 200, true, SimulateBySendInput);
        QCOMPARE(newLines(), QList<QJsonObject>{move(300, 200)});
        // cursorPos() is static, so the last position can't belong to one mouse object.
        QCOMPARE(SimulatedMouseEvent::cursorPos(), QPoint(300, 200));
    }

    void mouseButtonsMapToX_data()
    {
        // Both wheel values map to the middle button, 2, since a click on a wheel is a middle
        // click. A value without a button, 6 here, gives 0.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("xButton");
        QTest::newRow("left") << int(MouseLeftButton) << 1;
        QTest::newRow("right") << int(MouseRightButton) << 3;
        QTest::newRow("vertical wheel") << int(MouseVerticalWheel) << 2;
        QTest::newRow("horizontal wheel") << int(MouseHorizontalWheel) << 2;
        QTest::newRow("side 1") << int(MouseSideButton1) << 8;
        QTest::newRow("side 2") << int(MouseSideButton2) << 9;
        QTest::newRow("none") << 6 << 0;
    }
    void mouseButtonsMapToX()
    {
        QFETCH(int, button);
        QFETCH(int, xButton);
        QCOMPARE(SimulatedMouseEvent::xButton(MouseButton(button)), xButton);
    }

    void wheelKeepsRemaindersPerAxis()
    {
        SimulatedMouseEvent mouse;
        // Fetches the pending records, so calling it a second time returns only what was written
        // in between.
        auto notches = [this] {
            QList<int> n;
            for (const QJsonObject& line : newLines())
                n << line.value("notches").toInt();
            return n;
        };
        // A notch is 120 units, and each axis keeps what is left over. Vertical: 60 gives 0, and
        // 60 more completes 1. Horizontal: -100 gives 0, and -20 more completes -1. Then 999 gives
        // 8 notches and leaves 39, and 39 - 999 = -960 gives exactly -8. Calls that don't complete
        // a notch are recorded too, with 0.
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, 60, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseHorizontalWheel, -100, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, 60, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseHorizontalWheel, -20, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, 999, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, -999, SimulateBySendInput);
        QCOMPARE(notches(), (QList<int>{0, 0, 1, -1, 8, -8}));
        // Must stand before the call that warns. QtTest also fails the case if the expected
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no wheel"));
        mouse.simulateMouseWheelMovement(MouseLeftButton, 120, SimulateBySendInput);
        QCOMPARE(newLines(), QList<QJsonObject>{});
    }

    void execLines_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("argv");
        QTest::newRow("plain") << "gnome-calculator" << "" << QStringList{"gnome-calculator"};
        // A field code standing alone disappears completely instead of leaving an empty argument
        // behind.
        QTest::newRow("field codes dropped") << "app %U --icon %i %c" << ""
                                             << QStringList{"app", "--icon"};
        QTest::newRow("url") << "browser %u" << "about:blank" << QStringList{"browser", "about:blank"};
        // Without the C++ escapes the last argument reads "a \"b\"": inside quotes a backslash
        // protects the next quote, and the outer quotes are removed.
        QTest::newRow("quoted") << "\"/opt/My App/run\" -x \"a \\\"b\\\"\"" << ""
                                << QStringList{"/opt/My App/run", "-x", "a \"b\""};
        QTest::newRow("percent") << "app 100%%" << "" << QStringList{"app", "100%"};
        // A code inside a word is replaced in place, so the address doesn't become a separate
        // argument.
        QTest::newRow("embedded") << "app --url=%u" << "x" << QStringList{"app", "--url=x"};
    }
    void execLines()
    {
        QFETCH(QString, exec);
        QFETCH(QString, url);
        QFETCH(QStringList, argv);
        QCOMPARE(DesktopApplicationFinder::splitExec(exec, url), argv);
    }

    // The value escapes come off before the Exec quoting is read, so a
    // backslash written as the format asks reaches the argument once.
    void entryValuesAreUnescaped()
    {
        const QString path = qEnvironmentVariable("TB_TEST_TMP") + "/escaped.desktop";
        // The eight backslashes in this literal are four in the file. readEntry() halves them to
        // two, and splitExec() turns those two into one.
        TestFiles::writeFile(path, "# a comment\n"
                                   "[Desktop Entry]\n"
                                   "Name=Two\\sWords\n"
                                   "Exec=\"/opt/a\\\\\\\\b/run\" %u\n"
                                   "Exec=second\n"
                                   "[Desktop Action New]\n"
                                   "Icon=other\n");
        const QHash<QString, QString> entry = DesktopApplicationFinder::readEntry(path);
        QCOMPARE(entry.value("Name"), QString("Two Words"));
        // Exec is given twice in the group, and the first value is the one kept.
        QCOMPARE(entry.value("Exec"), QString("\"/opt/a\\\\b/run\" %u"));
        // Icon stands in a later group, and only the keys of [Desktop Entry] are returned.
        QVERIFY(!entry.contains("Icon"));
        QCOMPARE(DesktopApplicationFinder::splitExec(entry.value("Exec"), "x"),
                 QStringList({"/opt/a\\b/run", "x"}));
        // A file that doesn't exist gives an empty hash.
        QVERIFY(DesktopApplicationFinder::readEntry(path + ".missing").isEmpty());
    }
};

// Creates a QCoreApplication, so these cases need neither a display nor a platform plugin.
QTEST_GUILESS_MAIN(TestInputRecord)
#include "tst_inputrecord.moc"
