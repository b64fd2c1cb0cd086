// On which models the action list offers each built-in action: the whole list
// of models a row carries, in its order, for one action of every offering rule.
// The fixture puts the rules' actions into built-in folders of their own
// categories; the microphone sits in a Toolbox folder as well, where it is the
// knob decks' one.
#include <QTest>

#include "actionlist/tbsearchwidget.h"
#include "actionlistfixture.h"

using namespace ActionListFixture;

namespace {

// This id carries the shared prefix like a built-in action, but the table expects its row to exist
// with an empty list of models.
const QString unknownId = prefix + "nosuch.action";
// This and the next id are complete without the prefix, so the fixture passes them to action()
// instead of builtIn(), and the table looks them up unprefixed.
const QString knobHotkey = QStringLiteral("com.quorvex.tessaboard.knob.hotkey");
const QString monitorCpu = QStringLiteral("com.velmora.stream.cpu");

// The && chain stops at the first folder that cannot be written and returns false, which fails
// initTestCase before any list is built.
bool writeFixture(const QString& programFolder)
{
    // The variable is set before initTestCase first asks for the plugin manager, so the fixture
    // folder is already named by then.
    qputenv("TB_PROGRAM_DIR", programFolder.toUtf8());
    // One folder holds actions of many families, so their rows can be told apart by id alone. The
    // microphone is the exception: it is written into the quickcontrol folder too, with the same
    // id.
    return writeBuiltIn(programFolder, "system.hotkey",
                        {builtIn("system.super.hotkey", "Super Hotkey"), builtIn("system.volume", "Volume"),
                         builtIn("quickcontrol.microphone", "Microphone"), builtIn("system.hotkeySwitch", "Switch"),
                         builtIn("system.KnobOperatingGroup", "Knob Group"), builtIn("hotkey.browser.back", "Back"),
                         builtIn("vmix.shortcut", "vMix"), builtIn("youtube.viewers", "Viewers"),
                         builtIn("discord.mute", "Mute"), action(knobHotkey, "Knob Hotkey"),
                         action(monitorCpu, "CPU"), action(unknownId, "Unknown")})
           && writeBuiltIn(programFolder, "quickcontrol",
                           {builtIn("quickcontrol.microphone", "Microphone"), builtIn("quickcontrol.sleep", "Sleep")})
           && writeBuiltIn(programFolder, "soundboard", {builtIn("soundboard.playaudio", "Play Audio")})
           && writeBuiltIn(programFolder, "obsstudio", {builtIn("obsstudio.record", "Record")})
           && writeBuiltIn(programFolder, "network", {builtIn("network.udp", "UDP")})
           && writeBuiltIn(programFolder, "plain.text", {builtIn("plain.text", "Plain Text")})
           && writeBuiltIn(programFolder, "page", {builtIn("page.next", "Next Page")})
           && writeBuiltIn(programFolder, "device.brightness", {builtIn("device.brightness", "Brightness")})
           && writeBuiltIn(programFolder, "multiactions", {builtIn("multiactions.routine", "Routine")});
}

// The model groups of the list, in the order it names them.
const QStringList keypad = {
    "TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "G8958A", "TessaBoard[428V4]",
    "428V49", "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
    "QTV428_O", "TessaBoard[428S]", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
    "KQT-ONE", "VB795", "DirectorModuleOptic01", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57",
    "ZOKA_R79", "Talsen_R79", "QTV428S-ARA", "J-224", "TessaBoard[429]", "TessaBoard-855"};
// Names are compared exactly, so "TessaBoard[421]" and "tessaboard421" are two entries. The order
// matters as well, because the test compares whole lists.
const QStringList series421 = {"TessaBoard[421]", "tessaboard421", "ZUL179", "U-Arc", "YT-7",
                               "PK718", "VUNE", "YT1IN7", "QTV421_QF"};
const QStringList series5751D = {"TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8"};
// Some names end in a blank: "QVox-W8 " and "QVox-W8" are separate models. Trimming them would
// create duplicates and break the comparisons.
const QStringList knob = {
    "QVox-W8", "W8-R", "J224", "RJ10", "W8E", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A",
    "QVox-W8E ", "QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25",
    "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB",
    "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755",
    "QVox-W3", "RUVOSAL"};
// Built from the four groups above, so it must stay below them: constants in one source file are
// initialised from top to bottom.
const QStringList allDecks = keypad + series421 + series5751D + knob;

// Works on its own copy of the list and keeps the order of what remains. A name that is not in the
// list is ignored without a sign, so a misspelt exclusion shows up only as a failed comparison.
QStringList without(QStringList models, const QStringList& removed)
{
    // removeAll takes out exact matches only: removing "YT1IN7" leaves "YT1IN7-7" in place.
    for (const QString& model : removed)
        models.removeAll(model);
    return models;
}

// This list has an order of its own that mixes knob and keypad models, so it cannot be derived
// from the groups with without().
const QStringList superHotkey = {"QVox-W6",   "W6V25",     "ZUL59EV25",  "ZUL59V25",  "ZUL59RV25",
                                 "428V8",     "Y71V25",    "QVox-W6E",   "QVox-W8 ",  "TB74W8V25",
                                 "QVox-W8E ", "W8-R",      "J224",       "RJ10",      "428V8E",
                                 "QVox-W8E",  "PK75W6V25", "TB76W6V25",  "PK73W8V25", "KQT-TWOV25"};
// Of the 15 models in the two series, E8 is taken off the exclusions, so 14 are left out and E8
// stays in.
const QStringList quickControl = without(series421 + series5751D, {"E8"});

// Searches the rows directly under the categories and returns the first match, or null when there
// is none.
QTreeWidgetItem* rowIn(const TBActionTreeWidget& tree, const QString& folder, const QString& uuid)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree.topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem* row = category->child(j);
            // The id alone is not enough: the microphone has one row from the quickcontrol folder
            // and another from system.hotkey, each with different models.
            if (uuidOf(row) == uuid && row->data(0, TBActionTreeWidget::PluginFolderRole).toString() == folder)
                return row;
        }
    }
    return nullptr;
}

} // namespace

// Each table row builds a fresh list under one edition, finds one action by folder and id, and
// compares the models stored on that row. No device or controller is chosen, since the stored
// models are checked and not the row's visibility.
class TestActionOffers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(writeFixture(qEnvironmentVariable("TB_TEST_TMP") + "/program"));
        // This first request hands over the language utilities, and it comes after the fixture is
        // on disk.
        QVERIFY(TBPluginManager::instance(LanguageUtilities::instance(), nullptr));
    }

    // Qt Test runs this after every table row, so the edition of the Brimwolf row does not leak
    // into the rows after it.
    void cleanup() { qunsetenv("TB_EDITION"); }

    void offeredModels_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QStringList>("models");
        const QString toolbox = "system.hotkey";
        QTest::newRow("routine") << "" << "multiactions" << prefix + "multiactions.routine" << allDecks;
        QTest::newRow("knob hotkey, a full id") << "" << toolbox << knobHotkey << allDecks;
        QTest::newRow("audio") << "" << "soundboard" << prefix + "soundboard.playaudio"
                               << without(allDecks, {"FY37"});
        // The exclusions come from three groups: FY37 from the knob decks, YT1IN7 and YT-7 from
        // the 421 series, the other two from the 5751D series.
        QTest::newRow("OBS") << "" << "obsstudio" << prefix + "obsstudio.record"
                             << without(allDecks, {"FY37", "YT1IN7", "YT-7", "TessaBoard[5751D]", "U753"});
        QTest::newRow("vMix") << "" << toolbox << prefix + "vmix.shortcut"
                              << without(allDecks, {"KQT-ONE", "FY37", "YT1IN7", "YT-7"});
        // Twenty of these 23 names are keypad models, which leaves 19 of the 39 in that group. The
        // order of the names here has no effect on the result.
        QTest::newRow("YouTube") << "" << toolbox << prefix + "youtube.viewers"
                                 << without(allDecks, {"YT1IN7", "YT-7", "TessaBoard[428S]", "G8958A", "428S-R",
                                                       "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
                                                       "FY37", "KQT-ONE", "VB795", "DirectorModuleOptic01",
                                                       "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R",
                                                       "PK779", "GH57", "ZOKA_R79", "Talsen_R79"});
        QTest::newRow("super hotkey") << "" << toolbox << prefix + "system.super.hotkey" << superHotkey;
        // The edition's extra model is expected at the very end: 20 names, then BX995V3 as the
        // 21st.
        QTest::newRow("super hotkey Brimwolf")
            << "Brimwolf" << toolbox << prefix + "system.super.hotkey" << superHotkey + QStringList{"BX995V3"};
        QTest::newRow("network") << "" << "network" << prefix + "network.udp" << QStringList{"TessaBoard[429]"};
        // Neither of these models belongs to any of the four groups above, so allDecks does not
        // cover them.
        QTest::newRow("plain text") << "" << "plain.text" << prefix + "plain.text"
                                    << QStringList{"TessaBoard[423]", "KE-NIMBUS_NEST"};
        QTest::newRow("page") << "" << "page" << prefix + "page.next" << allDecks;
        QTest::newRow("quick control") << "" << "quickcontrol" << prefix + "quickcontrol.sleep" << quickControl;
        QTest::newRow("microphone") << "" << "quickcontrol" << prefix + "quickcontrol.microphone" << quickControl;
        // Same id as the row before, but the folder differs, and with it the result: eight knob
        // models instead of the quick control list.
        QTest::newRow("microphone in Toolbox")
            << "" << toolbox << prefix + "quickcontrol.microphone"
            << QStringList{"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25",
                           "QVox-W6E"};
        QTest::newRow("browser") << "" << toolbox << prefix + "hotkey.browser.back" << series421;
        QTest::newRow("hotkey switch") << "" << toolbox << prefix + "system.hotkeySwitch" << allDecks;
        QTest::newRow("knob group") << "" << toolbox << prefix + "system.KnobOperatingGroup" << knob;
        QTest::newRow("discord") << "" << toolbox << prefix + "discord.mute" << allDecks;
        QTest::newRow("monitor, a full id") << "" << toolbox << monitorCpu << allDecks;
        // Both spellings of QVox-W8, with and without the blank, are expected here, while QVox-W7
        // is not.
        QTest::newRow("volume") << "" << toolbox << prefix + "system.volume"
                                << QStringList{"QVox-W6",   "W6V25",    "ZUL59EV25", "ZUL59V25",  "ZUL59RV25",
                                               "QVox-W6E",  "QVox-W8 ", "TB74W8V25", "QVox-W8E ", "QVox-W8",
                                               "PK73W8",    "PK73W8V25", "KQT-TWOV25", "PK75W6V25", "TB76W6V25",
                                               "QVox-W8E"};
        QTest::newRow("unknown id") << "" << toolbox << unknownId << QStringList();
    }
    void offeredModels()
    {
        QFETCH(QString, edition);
        QFETCH(QString, group);
        QFETCH(QString, uuid);
        QFETCH(QStringList, models);
        // An empty edition leaves the variable unset. It has to be set before the tree is
        // constructed, because the models are read straight after that.
        if (!edition.isEmpty())
            qputenv("TB_EDITION", edition.toUtf8());
        // The tree receives a pointer to the bar, so the bar is declared first and is destroyed
        // last.
        TBSearchWidget bar(nullptr, true);
        TBActionTreeWidget tree(nullptr, &bar);
        const QTreeWidgetItem* row = rowIn(tree, prefix + group + ".sdPlugin", uuid);
        QVERIFY(row);
        // QStringList compares element by element, so a wrong order fails just like a missing
        // model.
        QCOMPARE(row->data(0, TBActionTreeWidget::DeviceModelsRole).toStringList(), models);
    }

    // Brightness follows the decks whose brightness can be set.
    void brightness()
    {
        TBSearchWidget bar(nullptr, true);
        TBActionTreeWidget tree(nullptr, &bar);
        const QTreeWidgetItem* row = rowIn(tree, prefix + "device.brightness.sdPlugin", prefix + "device.brightness");
        QVERIFY(row);
        // The expected list is fetched at run time, so a change to the adjustable decks needs no
        // edit here; the test only checks that the row agrees with it.
        QCOMPARE(row->data(0, TBActionTreeWidget::DeviceModelsRole).toStringList(),
                 Utilities::getAdjustBrightnessDevices());
    }
};

QTEST_MAIN(TestActionOffers)
#include "tst_actionoffers.moc"
