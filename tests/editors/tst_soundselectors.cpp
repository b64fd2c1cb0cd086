// The sound output device and play type selectors. The devices come from a
// sound server of the test's own (tests/common/soundserver.h): two null sinks,
// "tbspeaker" the default.
#include "editors/audiooutputdeviceselectbutton.h"
#include "editors/audioplaytypeselectbutton.h"
#include "languageutilities.h"
#include "menukit.h"
#include "soundserver.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Expected labels are looked up through the same LanguageUtilities instance as the rest of the
// program, so the comparisons hold in whatever language is current. The key is read as Latin-1,
// but the Chinese text must be read as UTF-8, since its characters take several bytes and would be
// garbled otherwise.
QString tr_(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

}  // namespace

// One sound server serves the whole class: initTestCase() starts it and cleanupTestCase() stops
// it. The device tests read its sinks. The play type tests need no server, but they depend on
// TB_EDITION, which stays set for the rest of the process, so each of them sets it again before it
// builds a button.
class TestSoundSelectors : public QObject
{
    Q_OBJECT

    SoundServer server;
    // SoundServer::installed() gets the address of this string, and needsServer() takes an empty
    // one to mean that the tools are there.
    QString skipReason;

    void needsServer()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
    }

private slots:
    // The server must be up before the program's first look at the devices.
    void initTestCase()
    {
        // Only missing tools skip; a server that does not start fails.
        if (!SoundServer::installed(&skipReason))
            return;
        // The reason for a failed start goes into a string of its own, because text in skipReason
        // would read as missing tools. A failure here also keeps Qt Test from running the test
        // functions.
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
    }

    // This also runs after initTestCase() returned early, so stop() must accept a server that was
    // never started.
    void cleanupTestCase() { server.stop(); }

    void devicesByName()
    {
        needsServer();
        // The later tests build on this: currentDevice() expects the fallback to be "tbspeaker",
        // and deviceMenu() expects it at the head of the menu.
        QCOMPARE(QAudioDeviceInfo::defaultOutputDevice().deviceName(), QStringLiteral("tbspeaker"));
        QCOMPARE(audioOutputDeviceByName("tbspeaker").deviceName(), QStringLiteral("tbspeaker"));
        QCOMPARE(audioOutputDeviceByName("tbphones").deviceName(), QStringLiteral("tbphones"));
        // An unknown name gives a null device and not the default one, so the fallback seen in
        // currentDevice() is the button's own work.
        QVERIFY(audioOutputDeviceByName("Nope").isNull());
    }

    void currentDevice_data()
    {
        QTest::addColumn<QString>("name");
        // This is the number of signals expected, and it doubles as the flag for the fallback. For
        // "Nope" it is 1: the button shows "tbspeaker" and reports that device once. For a device
        // that exists it is 0: the name is shown and nothing is reported.
        QTest::addColumn<int>("announced");
        QTest::newRow("the default") << "tbspeaker" << 0;
        QTest::newRow("another sink") << "tbphones" << 0;
        QTest::newRow("a device that is gone") << "Nope" << 1;
    }

    void currentDevice()
    {
        QFETCH(QString, name);
        QFETCH(int, announced);
        needsServer();
        AudioOutputDeviceSelectButton button;
        // The spy is attached after construction, so it counts what setCurrentDevice() emits and
        // nothing from the constructor.
        QSignalSpy changed(&button, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
        button.setCurrentDevice(name);
        const QString shown = announced ? QStringLiteral("tbspeaker") : name;
        QCOMPARE(button.text(), shown);
        QCOMPARE(changed.size(), announced);
        if (announced)
            QCOMPARE(changed.first().first().value<QAudioDeviceInfo>().deviceName(), shown);
    }

    void deviceMenu()
    {
        needsServer();
        AudioOutputDeviceSelectButton button;
        button.setCurrentDevice("tbspeaker");
        button.show();
        QSignalSpy changed(&button, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
        QStringList offered;
        QString marked;
        // The callback works on the open menu. Texts and mark are copied out there, before a
        // choice closes it, and compared afterwards.
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            offered = MenuKit::texts(menu);
            marked = menu->defaultAction() ? menu->defaultAction()->text() : QString();
            MenuKit::choose(menu, "tbspeaker");
        }));
        // The expected layout is the default device, one entry without text, then the devices. A
        // minimum is checked and not an exact size, so further devices do not break the test.
        QVERIFY(offered.size() >= 3);
        QCOMPARE(offered.at(0), QStringLiteral("tbspeaker"));
        QCOMPARE(offered.at(1), QString());
        QCOMPARE(offered.mid(2).count(QString()), 0);
        // removeDuplicates() returns how many entries it took out. Zero means that the default
        // device at the top is not listed a second time below the empty entry.
        QCOMPARE(offered.removeDuplicates(), 0);
        QVERIFY(offered.contains("tbphones"));
        QCOMPARE(marked, QStringLiteral("tbspeaker"));
        // Choosing the device that is already current reports nothing.
        QCOMPARE(changed.size(), 0);

        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) { MenuKit::choose(menu, "tbphones"); }));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<QAudioDeviceInfo>().deviceName(), QStringLiteral("tbphones"));
        QCOMPARE(button.text(), QStringLiteral("tbphones"));
    }

    // The code belongs to the play type, not to its place in the menu. Without the overlap entry,
    // replay moves up to position 1 but still reports 2, and loop sits at position 2 but reports
    // 3.
    void playTypes_data()
    {
        QTest::addColumn<QByteArray>("edition");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("code");
        const QString stop = tr_("PlayOrStop", "播放/停止");
        const QString overlap = tr_("PlayOrOverlap", "播放/重叠");
        const QString replay = tr_("PlayOrReplay", "播放/重启");
        const QString loop = tr_("LoopOrStop", "循环/停止");
        QTest::newRow("full: replay") << QByteArray("ZOKA") << QStringList{stop, overlap, replay, loop} << replay << 2;
        QTest::newRow("full: overlap") << QByteArray("ZOKA") << QStringList{stop, overlap, replay, loop} << overlap
                                       << 1;
        QTest::newRow("without overlap: replay")
            << QByteArray("lumoro_Command_Tile") << QStringList{stop, replay, loop} << replay << 2;
        QTest::newRow("without overlap: loop")
            << QByteArray("lumoro_Command_Tile") << QStringList{stop, replay, loop} << loop << 3;
    }

    void playTypes()
    {
        QFETCH(QByteArray, edition);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(int, code);
        // Set before the button is built, so the button finds the row's edition whenever it looks.
        qputenv("TB_EDITION", edition);
        AudioPlayTypeSelectButton button;
        button.show();
        QSignalSpy changed(&button, &AudioPlayTypeSelectButton::audioPlayTypeChanged);
        QStringList offered;
        QString marked;
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            offered = MenuKit::texts(menu);
            // The default action counts as marked only if it carries an icon too. Otherwise the
            // text stays empty and the comparison with the first entry fails.
            if (menu->defaultAction() && !menu->defaultAction()->icon().isNull())
                marked = menu->defaultAction()->text();
            MenuKit::choose(menu, choice);
        }));
        QCOMPARE(offered, entries);
        QCOMPARE(marked, entries.first());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), code);
        QCOMPARE(button.text(), choice);
        // The code shows its entry again, and marks it at the next opening.
        button.setCurrentIndex(0);
        // Index 0 was set just before so that this call has something to change. Without that step
        // the text would already be right from the menu choice.
        button.setCurrentIndex(code);
        QCOMPARE(button.text(), choice);
        QVERIFY(MenuKit::clickWithMenu(&button, [&](QMenu* menu) {
            marked = menu->defaultAction() ? menu->defaultAction()->text() : QString();
            MenuKit::dismiss(menu);
        }));
        QCOMPARE(marked, choice);
        // Still the one signal from the menu choice: setting an index by code and dismissing the
        // menu add none.
        QCOMPARE(changed.size(), 1);
    }

    // Codes outside 0 to 3 are ignored, not clamped or reset to the first entry. Each row
    // therefore expects the text of code 3, which the test sets first.
    void playTypeIndexes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        const QString loop = tr_("LoopOrStop", "循环/停止");
        QTest::newRow("loop") << 3 << loop;
        QTest::newRow("past the end") << 4 << loop;
        QTest::newRow("negative") << -1 << loop;
    }

    void playTypeIndexes()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        qputenv("TB_EDITION", "ZOKA");
        AudioPlayTypeSelectButton button;
        QSignalSpy changed(&button, &AudioPlayTypeSelectButton::audioPlayTypeChanged);
        // Gives the button a known state that differs from a new button's, so an ignored index can
        // be told from a reset.
        button.setCurrentIndex(3);
        button.setCurrentIndex(index);
        QCOMPARE(button.text(), text);
        QCOMPARE(changed.size(), 0);
    }

    void theEditionWithoutOverlapIgnoresItsCode()
    {
        qputenv("TB_EDITION", "lumoro_Command_Tile");
        AudioPlayTypeSelectButton button;
        // In this edition the menu is stop, replay, loop. Code 2 must show replay; read as a menu
        // position it would show loop. Code 1 has no entry here, so replay stays.
        button.setCurrentIndex(2);
        button.setCurrentIndex(1);
        QCOMPARE(button.text(), tr_("PlayOrReplay", "播放/重启"));
    }
};

QTEST_MAIN(TestSoundSelectors)
#include "tst_soundselectors.moc"
