/*
 * Pins down the model table: which model a USB vendor and product id lead to, and which facts hold
 * for which model. Facts are wrapped as functions of a model id, so the same short test bodies can
 * question table columns and the predicates of TBKeyImageModels and TBPageModels. columns() tries
 * one member and one non-member of a fact, while modelSets() asks it of all listed ids and
 * compares the complete set. Ids are compared exactly, trailing blanks included, so "QVox-W8" and
 * "QVox-W8 " are two different models throughout.
 */
#include <QtTest>

#include "core/tbkeyimagemodels.h"
#include "core/tbmodelcatalogue.h"
#include "core/tbpagemodels.h"
#include "imagestruct.h"

#include <QSet>

#include <functional>

// One per-model fact, asked of a model id.
using Fact = std::function<bool(const QString&)>;
// addColumn() and QFETCH pass values through Qt's metatype system, which has to know the type
// before a test table can hold it.
Q_DECLARE_METATYPE(Fact)

class TestModelCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void usbIdToModel_data();
    void usbIdToModel();
    void sharedUsbIdFollowsTheEdition();
    void idsAreUniqueAndExact();
    void displayNames();
    void columns_data();
    void columns();
    void everyNamedModelIsARow();
    void modelSets_data();
    void modelSets();
};

void TestModelCatalogue::usbIdToModel_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("isV25Device");
    QTest::addColumn<QString>("model");

    QTest::newRow("plain") << 0x6602 << 0x1000 << false << "QVox-W8";
    // The blank belongs to the id; this pair and the one above lead to ids that differ in nothing
    // else.
    QTest::newRow("id with a trailing blank") << 0x6603 << 0x1002 << false << "QVox-W8 ";
    QTest::newRow("bracketed id") << 0x5548 << 0x6667 << false << "TessaBoard[5751D]";
    QTest::newRow("four-digit vendor") << 0x3142 << 0x0007 << false << "R3";
    // Two models share this pair and only the flag tells them apart: off gives KQT-TWO, on gives
    // KQT-TWOV25.
    QTest::newRow("v25 flag off") << 0x0B00 << 0x1001 << false << "KQT-TWO";
    QTest::newRow("v25 flag on") << 0x0B00 << 0x1001 << true << "KQT-TWOV25";
    // This pair has no second generation, so a set flag must neither change the answer nor prevent
    // one.
    QTest::newRow("flag ignored elsewhere") << 0x0B00 << 0x1000 << true << "KQT-ONE";
    // With no edition filter given, the first listed model of a shared pair is taken.
    QTest::newRow("shared pair, first listed") << 0x5548 << 0x6670 << false << "TessaBoard[428S]";
    QTest::newRow("light-control device") << 0x6603 << 0x0001 << false << "UnknownDevice";
    QTest::newRow("boot loader") << 0xEEEF << 0x2929 << false << "UnknownDevice";
    // The table records this pair as the boot loader of TessaBoard[428], as modelSets_data()
    // checks, but the lookup must not take it for that model's own USB id.
    QTest::newRow("upgrade mode") << 0x2E3C << 0xAF01 << false << "UnknownDevice";
    QTest::newRow("unknown pair") << 0x1234 << 0x5678 << false << "UnknownDevice";
    QTest::newRow("zero") << 0 << 0 << false << "UnknownDevice";
    // Cut to 16 bits, 0x16602 would be 0x6602 and match the first row. The full value has to be
    // compared.
    QTest::newRow("out of range") << 0x16602 << 0x1000 << false << "UnknownDevice";
    // Cut to 16 bits, -1 would turn into 0xFFFF; negative input has to end as an unknown device as
    // well.
    QTest::newRow("negative") << -1 << -1 << false << "UnknownDevice";
}

void TestModelCatalogue::usbIdToModel()
{
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, isV25Device);
    QFETCH(QString, model);
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(vid, pid, isV25Device), model);
}

void TestModelCatalogue::sharedUsbIdFollowsTheEdition()
{
    // Both models are returned, in the order that decides which is first when no filter helps.
    QCOMPARE(TBModelCatalogue::modelIdsForUsbId(0x5548, 0x6672),
             QStringList({"ZUL179", "U-Arc"}));
    const auto onlyUArc = [](const QString& m) { return m == "U-Arc"; };
    // The filter picks the second model of the pair, so the first one listed is only the default.
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(0x5548, 0x6672, false, onlyUArc),
             QString("U-Arc"));
    const auto none = [](const QString&) { return false; };
    // A filter that accepts neither model does not make the device unknown: the first listed one
    // is returned.
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(0x5548, 0x6672, false, none), QString("ZUL179"));
    // The firmware generation decides before the edition does.
    const auto onlyOld = [](const QString& m) { return m == "KQT-TWO"; };
    // The flag has already ruled out KQT-TWO, the only model this filter accepts, so the filter
    // finds no match and the V25 model stays.
    QCOMPARE(TBModelCatalogue::modelIdForUsbId(0x0B00, 0x1001, true, onlyOld),
             QString("KQT-TWOV25"));
}

void TestModelCatalogue::idsAreUniqueAndExact()
{
    const QStringList ids = TBModelCatalogue::modelIds();
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    QVERIFY(TBModelCatalogue::contains("QVox-W8"));
    QVERIFY(TBModelCatalogue::contains("QVox-W8 "));
    QVERIFY(!TBModelCatalogue::contains("qvox-w8"));
    // This is the answer to a failed USB lookup and not a row, so contains() tells the two apart.
    QVERIFY(!TBModelCatalogue::contains("UnknownDevice"));
    QVERIFY(!TBModelCatalogue::contains(""));
    // Models reached only by name have no USB id.
    const TBModelInfo* network = TBModelCatalogue::find("RUVOSAL");
    // Ends the test on a null pointer, before the next line follows it.
    QVERIFY(network);
    QVERIFY(!network->hasUsbId());
}

void TestModelCatalogue::displayNames()
{
    QCOMPARE(TBModelCatalogue::modelIdForDisplayName("TessaBoard[428]"),
             QString("TessaBoard[428]"));
    // The trailing blank has to survive the way from display name to id, or a different model
    // would be found.
    QCOMPARE(TBModelCatalogue::modelIdForDisplayName("QVox-W8E "), QString("QVox-W8E "));
    // An unknown name gives an empty string here, unlike the USB lookup with its "UnknownDevice".
    QVERIFY(TBModelCatalogue::modelIdForDisplayName("No Such Deck").isEmpty());
}

void TestModelCatalogue::columns_data()
{
    QTest::addColumn<Fact>("fact");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("holds");

    // Adds two rows for each fact, one that must hold and one that must not, so a fact that is
    // constantly true or constantly false fails.
    const auto rows = [](const char* name, const Fact& fact, const char* member, const char* nonMember) {
        QTest::addRow("%s: %s", name, member) << fact << QString(member) << true;
        QTest::addRow("%s: not %s", name, nonMember) << fact << QString(nonMember) << false;
    };
    // Takes a pointer to a bool column and returns a function that reads this column from a
    // model's row. The inner lambda copies the pointer, since it is called long after this one has
    // returned.
    const auto column = [](bool TBModelInfo::*c) {
        return [c](const QString& id) { return TBModelCatalogue::row(id).*c; };
    };
    const auto interfaceIs = [](int n) {
        return [n](const QString& id) { return TBModelCatalogue::row(id).deckInterface == n; };
    };
    const auto layoutModeIs = [](int n) {
        return [n](const QString& id) { return TBModelCatalogue::row(id).layoutMode == n; };
    };
    // Fixes the key location, leaving a function of the id alone, which is the form a Fact needs.
    const auto roundKey = [](int location) {
        return [location](const QString& id) { return TBKeyImageModels::isRoundKey(id, location); };
    };
    const auto secondaryScreen = [](bool knobFeedback) {
        return [knobFeedback](const QString& id) {
            return TBKeyImageModels::sendsSecondaryScreenPacket(id, knobFeedback);
        };
    };

    rows("interface 0", interfaceIs(0), "QVox-W8 ", "TessaBoard[428]");
    rows("interface 4", interfaceIs(4), "J224", "RJ10");  // the two share a USB id
    // TessaBoard[428] is the non-member for interface 0 above and holds -1 here, so an open choice
    // must not be stored as 0.
    rows("device layer chooses", interfaceIs(-1), "TessaBoard[428]", "QVox-W8");
    // Both models of the shared pair carry the flag, the older one here and the V25 one in the
    // next row.
    rows("firmware twin", column(&TBModelInfo::firmwareTwin), "KQT-TWO", "ZOKA_R79");
    rows("firmware twin", column(&TBModelInfo::firmwareTwin), "KQT-TWOV25", "KQT-ONE");
    rows("hardware revision", column(&TBModelInfo::hardwareRevision), "TessaBoard[5751D]", "TessaBoard[847D]");
    rows("finishes every page", TBPageModels::alwaysFinishesPage, "E8", "TessaBoard[428]");
    rows("mode switch", TBPageModels::isModeSwitchModel, "U753", "RUVOSAL");
    rows("mode switch", TBPageModels::isModeSwitchModel, "PK74P1", "FY37");
    rows("GIF beside keys", TBPageModels::keepsGifWithKeys, "U753", "TessaBoard[5751D]");
    rows("waits before upload", TBPageModels::waitsBeforeUpload, "OT7", "YT-4");
    rows("six-key upload", TBPageModels::uploadsSixKeys, "QVox-W8E ", "W8-R");
    rows("strip knob", TBPageModels::isStripKnobModel, "TB76W6V25", "QVox-W7");
    rows("W6", TBKeyImageModels::isW6, "QVox-W6E", "QVox-W8");
    rows("W7", TBKeyImageModels::isW7, "QVox-W7E", "YT-4");
    rows("keeps data on profile switch", column(&TBModelInfo::keepsDataOnProfileSwitch), "VL-G8957",
         "TessaBoard[428V4]");
    rows("stores profiles", column(&TBModelInfo::storesProfiles), "TessaBoard[429]", "TessaBoard[428]");
    rows("secondary-screen packet", secondaryScreen(false), "YT1IN7", "YT1IN7-7");
    // YT1IN7 is a member in the row above and a non-member here: for the same model, the knob
    // feedback argument changes the answer.
    rows("knob feedback secondary-screen packet", secondaryScreen(true), "VUNE", "YT1IN7");
    rows("private plugin actions", column(&TBModelInfo::privatePluginActions), "U753", "PK74P1");
    rows("large key", TBKeyImageModels::isW8LargeKey, "FY37", "Sculpt_Max");
    rows("knob brightness", TBKeyImageModels::isW8KnobBrightness, "QVox-W7E", "KQT-TWOV25");
    // Both models belong to the W6 family listed in modelSets_data(), so this fact is narrower
    // than isW6().
    rows("profile knob", TBKeyImageModels::isW6ProfileKnob, "PK75W6V25", "TB76W6V25");
    rows("thin key frame", TBKeyImageModels::hasThinKeyFrame, "RJ10", "J224");
    rows("scene keys", TBKeyImageModels::hasSceneKeys, "Y71V25", "TessaBoard[428S]");
    // This row and the next ask the same predicate about two locations, since a model may have a
    // round key at one and not at the other.
    rows("round key 12", roundKey(ImageStruct::ThirdRowLastKey), "QVox-W8", "W8-R");
    rows("round key 16", roundKey(ImageStruct::FirstExtraKey), "Y71V25", "TessaBoard[428S]");
    rows("small key 18", [](const QString& id) { return TBKeyImageModels::isSmallKey(id, ImageStruct::LastExtraKey); },
         "QVox-W7", "Y71V25");
    rows("tall window", column(&TBModelInfo::tallWindow), "TB73W7V25", "YT-4");
    rows("direction panel", column(&TBModelInfo::directionPanel), "E8", "U753");
    rows("direction panel hidden", column(&TBModelInfo::directionPanelHidden), "TessaBoard[847D]", "PK74P1");
    rows("first layout mode", layoutModeIs(0), "428S-R", "UVRA-STREAM");
    rows("common layout mode", layoutModeIs(2), "FY37", "Sculpt_Max");
}

void TestModelCatalogue::columns()
{
    QFETCH(Fact, fact);
    QFETCH(QString, model);
    QFETCH(bool, holds);
    // A misspelt id in the data could otherwise pass as a non-member without any real model being
    // tested.
    QVERIFY2(TBModelCatalogue::contains(model), qPrintable(model));
    QCOMPARE(fact(model), holds);
}

// A lost trailing blank makes an id no row has: its column would go unfilled.
void TestModelCatalogue::everyNamedModelIsARow()
{
    const QStringList named = TBModelCatalogue::columnModelIds();
    // The loop below would pass on an empty list, so one known id is demanded first, and one whose
    // trailing blank is easily lost.
    QVERIFY(named.contains("QVox-W8E "));
    for (const QString& id : named)
        QVERIFY2(TBModelCatalogue::contains(id), qPrintable(QStringLiteral("\"%1\" is no model").arg(id)));
}

// Columns that replaced lists of model ids elsewhere: each holds for exactly
// the models the list named.
void TestModelCatalogue::modelSets_data()
{
    QTest::addColumn<Fact>("fact");
    QTest::addColumn<QStringList>("models");

    // Returns a Fact and not a bare lambda, because the result goes straight into a row and has to
    // be of the column's exact type. In columns_data() the parameter of rows() does this
    // conversion.
    const auto column = [](bool TBModelInfo::*c) {
        return Fact([c](const QString& id) { return TBModelCatalogue::row(id).*c; });
    };
    // Compares all four tab flags and the controller at once, so a model with one tab too many
    // drops out of its group. This also keeps the groups apart: no model can satisfy two different
    // combinations.
    const auto tabs = [](bool keypad, bool information, bool secondaryScreen, bool knob, const QString& controller) {
        return Fact([=](const QString& id) {
            const TBModelInfo& m = TBModelCatalogue::row(id);
            return m.keypadTab == keypad && m.informationTab == information
                   && m.secondaryScreenTab == secondaryScreen && m.knobTab == knob && m.tabController == controller;
        });
    };

    const QStringList keypadTabs{
        "TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "TessaBoard[428V4]", "428V49",
        "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA", "QTV428_O",
        "J-224", "TessaBoard[429]", "TessaBoard[421]", "tessaboard421", "ZUL179", "U-Arc", "YT-7", "PK718",
        "QTV421_QF", "VUNE", "YT1IN7", "TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8",
        "TessaBoard-855"};
    const QStringList informationTabs{
        "TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
        "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R",
        "PK779", "GH57", "ZOKA_R79", "Talsen_R79"};
    // Holds "QVox-W8" and "QVox-W8E" both with and without the trailing blank. Trimming one would
    // list its neighbour twice and fail the comparison.
    const QStringList knobTabs{
        "QVox-W8", "W8-R", "J224", "RJ10", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ",
        "W8E", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25",
        "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25",
        "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755", "QVox-W3", "RUVOSAL", "FY37", "QVox-W7", "TB73W7V25", "OT7",
        "QVox-W7E"};
    const QStringList secondaryScreenTabs{"TessaBoard[423]", "KE-NIMBUS_NEST"};

    QTest::newRow("keypad tab") << tabs(true, false, false, false, "Keypad") << keypadTabs;
    QTest::newRow("keypad and information tabs") << tabs(true, true, false, false, "Keypad") << informationTabs;
    QTest::newRow("keypad and knob tabs") << tabs(true, false, false, true, "Keypad") << knobTabs;
    // The one group without a keypad tab, and the one with a different controller.
    QTest::newRow("secondary-screen tab") << tabs(false, false, true, false, "SecondaryScreen")
                                          << secondaryScreenTabs;
    // Catches a model whose tabs match none of the four combinations: the rows above would not
    // notice it, but its controller puts it into this set, where no list names it.
    QTest::newRow("any tab group")
        << Fact([](const QString& id) { return !TBModelCatalogue::row(id).tabController.isEmpty(); })
        << keypadTabs + informationTabs + knobTabs + secondaryScreenTabs;
    QTest::newRow("W6 family") << Fact(TBKeyImageModels::isW6)
                               << QStringList{"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25",
                                              "PK75W6V25", "TB76W6V25", "QVox-W6E"};
    QTest::newRow("accelerated media knob")
        << column(&TBModelInfo::acceleratedMediaKnob)
        << QStringList{"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25",
                       "ZUL59RV25", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E"};
    // Each of these models is also in the set above, but not the other way round: QVox-W6, for
    // one, is missing, so the two columns can't be merged.
    QTest::newRow("accelerated group media knob")
        << column(&TBModelInfo::acceleratedGroupMediaKnob)
        << QStringList{"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "QVox-W8 ", "TB74W8V25", "QVox-W8E ", "W8E"};
    QTest::newRow("media knob track feedback") << column(&TBModelInfo::mediaKnobTrackFeedback)
                                               << QStringList{"QVox-W6", "ZUL59EV25", "ZUL59V25", "ZUL59RV25"};
    // The W6 family without PK75W6V25, so isW6() can't stand in for this column.
    QTest::newRow("knob volume") << column(&TBModelInfo::knobVolume)
                                 << QStringList{"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25",
                                                "TB76W6V25", "QVox-W6E"};
    QTest::newRow("knob media menus") << column(&TBModelInfo::knobMediaMenus) << QStringList{"QVox-W6"};
    QTest::newRow("square knob box by controller")
        << column(&TBModelInfo::squareKnobBoxByController) << QStringList{"TB76W6V25"};
    QTest::newRow("styled scene shift") << column(&TBModelInfo::styledSceneShift)
                                        << QStringList{"PK73W8", "PK73W8V25"};
    // Both halves of the pair have to match, since a vendor or product id alone does not identify
    // the boot loader.
    QTest::newRow("upgrade-mode boot loader")
        << Fact([](const QString& id) {
               const TBModelInfo& m = TBModelCatalogue::row(id);
               return m.bootLoaderVendorId == 0x2E3C && m.bootLoaderProductId == 0xAF01;
           })
        << QStringList{"TessaBoard[428]"};
    // Zero stands for no boot loader. The || also finds a row with only one half filled in, and
    // together with the row above this shows that no other model has a pair of its own.
    QTest::newRow("any boot loader") << Fact([](const QString& id) {
        const TBModelInfo& m = TBModelCatalogue::row(id);
        return m.bootLoaderVendorId != 0 || m.bootLoaderProductId != 0;
    }) << QStringList{"TessaBoard[428]"};
}

void TestModelCatalogue::modelSets()
{
    QFETCH(Fact, fact);
    QFETCH(QStringList, models);
    QStringList holding;
    // Goes through the whole table, so a model that wrongly holds the fact is found as surely as
    // one that is missing.
    for (const QString& id : TBModelCatalogue::modelIds()) {
        if (fact(id))
            holding.append(id);
    }
    // The lists above are not in table order, and comparing lists depends on order, so both sides
    // are sorted. An id listed twice or without a row still fails.
    holding.sort();
    models.sort();
    QCOMPARE(holding, models);
}

QTEST_GUILESS_MAIN(TestModelCatalogue)
#include "tst_modelcatalogue.moc"
