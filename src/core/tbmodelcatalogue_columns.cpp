// The per-model columns of the model table, written as the tables they come as:
// which models each layout family, routing family, key map, key image rule and
// member list takes. Model ids are compared exactly; two ids end in a blank.
#include "core/tbmodelcatalogue.h"

#include "imagestruct.h"

#include <QHash>
#include <QtDebug>

#include <algorithm>

namespace {

using Ids = QStringList;

// Layout families: the canvas block that builds the model's cells.
const QVector<Ids>& layoutFamilies()
{
    // A family's number is its list's position plus one, as familyOf counts it; the numbers in the
    // comments have to agree with the order. A list inserted in the middle would renumber those
    // after it, and the cases of keyMapOf and layoutModeOf, constants such as W6Family = 9 and the
    // deviceType taken from the number would then apply to other models. A new family goes at the
    // end. A model named in two lists belongs to the earlier one.
    static const QVector<Ids> families{
        /* 1 */ {"TessaBoard[428]", "428V8", "BX995V3", "428V8E", "VL-G8957", "TessaBoard[428V4]", "428V49",
                 "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
                 "QTV428_O", "TessaBoard[429]", "VUNE", "YT1IN7"},
        /* 2 */ {"Y71V25"},
        /* 3 */ {"TessaBoard[428S]", "G8958A", "428S-R", "UVRA-STREAM", "RapidTapsProV2", "JU-996", "KQT-ONE",
                 "VB795", "DirectorModuleOptic01", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57",
                 "ZOKA_R79", "Talsen_R79", "QTV428S-ARA"},
        /* 4 */ {"YT1IN7-7"},
        /* 5 */ {"YT-4"},
        /* 6 */ {"J224"},
        /* 7 */ {"QVox-W8", "W8-R", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ",
                 "W8E", "PK73W8", "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R",
                 "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB"},
        /* 8 */ {"J-224"},
        /* 9 */ {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E"},
        /* 10 */ {"RJ10"},
        /* 11 */ {"EH_T755"},
        /* 12 */ {"QVox-W3"},
        /* 13 */ {"TessaBoard[421]", "tessaboard421", "ZUL179", "U-Arc", "YT-7", "PK718", "QTV421_QF"},
        /* 14 */ {"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E"},
        /* 15 */ {"TessaBoard[5751D]", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8"},
        /* 16 */ {"U753"},
        /* 17 */ {"RUVOSAL"},
    };
    return families;
}

// Routing families: how the canvas hands a deck's key events to the cells.
// "TessaBoard[5751D]" moves from 11 to 12 with its revision flag.
const QVector<Ids>& routingFamilies()
{
    // Numbered by position like the layout families, but independent of them: "Y71V25" has layout
    // family 2 and routing family 1, "FY37" has no layout family and routing family 3, and layout
    // family 7 is divided between routing families 3 and 4. The second list has to stay second,
    // because InformationKeysRouting = 2 switches on the information tab in fillControllerTabs.
    static const QVector<Ids> families{
        /* 1 */ {"TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "TessaBoard[428V4]",
                 "428V49", "RapidTapsPro", "VUNE", "YT1IN7", "BX-995", "DirectorModuleOptic02", "CastingTileOne",
                 "R3", "FY89", "QTV428-ARA", "QTV428_O", "TessaBoard[429]"},
        /* 2 */ {"TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2",
                 "JU-996", "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798",
                 "ZUL798E", "ZUL798R", "PK779", "GH57", "ZOKA_R79", "Talsen_R79"},
        /* 3 */ {"QVox-W8", "W8-R", "J224", "RJ10", "KQT-TWO", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "PK73W8",
                 "RapidTapsProKB", "FY37"},
        /* 4 */ {"QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E", "ZUL58V25",
                 "ZUL58EV25", "ZUL58RV25", "KQT-TWOV25", "PK73W8V25"},
        /* 5 */ {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E"},
        /* 6 */ {"EH_T755"},
        /* 7 */ {"J-224"},
        /* 8 */ {"QVox-W3"},
        /* 9 */ {"TessaBoard[421]", "tessaboard421", "QTV421_QF", "ZUL179", "U-Arc", "YT-7", "PK718"},
        /* 10 */ {"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E"},
        /* 11 */ {"TessaBoard[5751D]", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8"},
        /* 12 */ {"U753"},
    };
    return families;
}

// Key maps: hardware key number -> logical (column, row), mutually inverse.
QVector<TBKeyCell> grid(int firstKey, int count, int columns, int originColumn = 0, int originRow = 0)
{
    // Numbers keys row by row from the origin. In grid(1, 15, 5) key 7 is i = 6, hence column 6 %
    // 5 = 1 and row 6 / 5 = 1. The column count is a divisor and must not be 0. Maps are joined
    // with +, so the key ranges and cells of the parts have to be disjoint for the result to stay
    // inverse.
    QVector<TBKeyCell> cells;
    for (int i = 0; i < count; ++i)
        cells.append({firstKey + i, originColumn + i % columns, originRow + i / columns});
    return cells;
}

// The knob decks: three keys and the large knob (7) on row 0, three keys and the
// two small knobs (8, 9) on row 1, the third key row (10-12) of the three-row
// models on row 5.
QVector<TBKeyCell> knobDeckMap()
{
    // Listed by cell, not by key number, which is why 7 stands before 4. The highest column is 4
    // and the highest row 5, so fillModelColumns derives a grid of 5 by 6 in which rows 2 to 4
    // hold no hardware key.
    return {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {7, 3, 0}, {4, 0, 1}, {5, 1, 1}, {6, 2, 1},
            {8, 3, 1}, {9, 4, 1}, {10, 0, 5}, {11, 1, 5}, {12, 2, 5}};
}

// The case numbers are the positions in layoutFamilies(). Families that share a case have the same
// keys in the same cells and may still differ in every other column.
QVector<TBKeyCell> keyMapOf(int layoutFamily)
{
    switch (layoutFamily) {
    case 1:
        return grid(1, 15, 5);
    case 2:
        // Keys 16 to 18 form a row of their own under the fifteen: columns 0 to 2 of row 3. The
        // derived grid is 5 by 4.
        return grid(1, 15, 5) + grid(16, 3, 3, 0, 3);
    case 3:
    case 4:
        // A column count of 1 stacks the three extra keys: 16, 17 and 18 lie at (5,0), (5,1) and
        // (5,2), to the right of the fifteen. The derived grid is 6 by 3.
        return grid(1, 15, 5) + grid(16, 3, 1, 5, 0);
    case 5:
    case 14:
        // The upright arrangement: fifteen keys in three columns fill rows 0 to 4, and keys 16 to
        // 18 follow on row 5. The derived grid is 3 by 6.
        return grid(1, 15, 3) + grid(16, 3, 3, 0, 5);
    case 6:
    case 7:
    case 10:
        return knobDeckMap();
    case 8:
        return grid(1, 6, 2);
    case 9:
    case 11:
        // Keys 1 to 10 fill two rows of five. Keys 11 to 14 take columns 0 to 3 of row 2, so the
        // last cell of that row, (4,2), has no key.
        return grid(1, 10, 5) + grid(11, 4, 4, 0, 2);
    case 12:
        // The second part starts at 20: key number 19 has no cell. Its seven keys share row 3 and
        // make the derived grid 7 columns wide, although the rows above use six.
        return grid(1, 18, 6) + grid(20, 7, 7, 0, 3);
    case 13:
        return grid(1, 15, 3);
    case 15:
        return grid(1, 12, 4);
    case 16:
        return grid(1, 12, 3);
    case 17:
        // Six full rows of ten and five keys on row 6: key 65 is i = 64, which gives column 4, row
        // 6.
        return grid(1, 65, 10);
    default:
        // Family 0 has no map here. Such a model keeps an empty key list and a 0 by 0 grid unless
        // a row of memberRows() gives it keys, as for "FY37" and "Sculpt_Max".
        return {};
    }
}

// One size rule and the models it applies to. The size is the base size that keyImageSize
// receives; the other size of a conditional rule is part of the rule's meaning and is not stored
// here.
struct ImageRule
{
    TBKeyImageRule rule;
    QSize size;
    Ids models;
};

// Key image sizes, first matching row; every other model 96 x 96.
const QVector<ImageRule>& keyImageRules()
{
    // fillModelColumns stops at the first row that names the model, so a model added to a later
    // row while an earlier one still names it would see no change. Rows of the same rule and size
    // may stand apart, as the two at 64 x 64 do. For "TessaBoard[5751D]" the stored 64 x 64 is the
    // size for a revision flag that is true or unknown; the 70 x 70 for a false flag comes from
    // the rule.
    static const QVector<ImageRule> rules{
        {TBKeyImageRule::LargeIconMode, {100, 100}, {"TessaBoard[428]", "TessaBoard[429]"}},
        {TBKeyImageRule::WideKnob, {112, 112},
         {"QVox-W6E", "QVox-W6", "W6V25", "TB76W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "428V8",
          "428V49", "BX995V3", "428V8E"}},
        {TBKeyImageRule::Fixed, {64, 64}, {"Y71V25"}},
        {TBKeyImageRule::Fixed, {100, 100}, {"EH_T755", "TessaBoard[428V4]"}},
        {TBKeyImageRule::Fixed, {100, 100},
         {"VL-G8957", "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "QTV428_O", "QTV428-ARA",
          "CastingTileOne", "R3", "VUNE", "YT1IN7", "ZUL179", "U-Arc", "YT-7", "PK718"}},
        {TBKeyImageRule::Fixed, {60, 60}, {"FY89"}},
        {TBKeyImageRule::SmallInformation, {85, 85},
         {"TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
          "G8954A", "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E",
          "ZUL798R", "PK779", "GH57", "ZOKA_R79", "Talsen_R79", "QVox-W3", "TessaBoard[421]", "tessaboard421",
          "QTV421_QF"}},
        {TBKeyImageRule::SmallCell, {96, 96}, {"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E"}},
        {TBKeyImageRule::Fixed, {60, 60},
         {"QVox-W8", "W8-R", "KQT-TWO", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "PK73W8", "RapidTapsProKB",
          "J-224"}},
        {TBKeyImageRule::Fixed, {64, 64},
         {"ZUL58V25", "PK73W8V25", "KQT-TWOV25", "ZUL58EV25", "ZUL58RV25", "J224", "RJ10", "QVox-W8 ", "TB74W8V25",
          "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E", "Sculpt_Max"}},
        {TBKeyImageRule::Fixed, {70, 70}, {"FY37", "PK74P1", "JU-9982", "TessaBoard[847D]"}},
        {TBKeyImageRule::Fixed, {80, 80}, {"U753"}},
        {TBKeyImageRule::Fixed, {74, 74}, {"E8"}},
        {TBKeyImageRule::RevisionFlag, {64, 64}, {"TessaBoard[5751D]"}},
    };
    return rules;
}

// The key locations first to last.
QVector<int> keyRange(int first, int last)
{
    // Both ends are included: keyRange(10, 12) gives 10, 11 and 12. A first key above the last
    // gives an empty list.
    QVector<int> keys;
    for (int key = first; key <= last; ++key)
        keys.append(key);
    return keys;
}

// The columns that take one value for a list of models: each row names its
// models and sets their value. A group that is exactly a layout family is
// filled from the family instead (fillModelColumns).
struct MemberRow
{
    Ids models;
    // A plain function pointer, so the lambdas in the tables cannot capture anything: the values
    // they set are written inside them. One function may set several columns that belong together.
    void (*set)(TBModelInfo&);
};

const QVector<MemberRow>& memberRows()
{
    // Unlike the image rules, all rows that name a model are applied, from top to bottom, after
    // the columns derived from the layout family. A row can therefore override a derived value,
    // and a later row an earlier one. A misspelt id matches nothing and raises no error here;
    // columnModelIds() exists to make such ids visible.
    static const QVector<MemberRow> rows{
        // Key images of these models may be animated (GIF, WebP, ".mbg").
        {{"QVox-W6", "W6V25", "TB76W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "QVox-W6E", "PK75W6V25",
          "QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "428V8", "BX995V3", "428V8E"},
         [](TBModelInfo& m) { m.animatedImages = true; }},
        // The models whose firmware the program can update, which report their version.
        {{"TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "TessaBoard[428V4]", "428V49", "RapidTapsPro",
          "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "FY37", "QTV428-ARA", "QTV428_O",
          "TessaBoard[428S]", "G8958A", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996", "QVox-W8",
          "W8-R", "J224", "RJ10", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
          "428S-R", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R",
          "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25",
          "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755", "QVox-W3", "KQT-ONE", "VB795",
          "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57",
          "ZOKA_R79", "Talsen_R79", "TessaBoard[421]", "QVox-W7", "OT7", "TB73W7V25", "tessaboard421", "QVox-W7E",
          "ZUL179", "U-Arc", "YT-7", "PK718", "VUNE", "YT1IN7", "QTV421_QF", "TessaBoard[5751D]", "U753", "PK74P1",
          "JU-9982", "TessaBoard[847D]", "E8"},
         [](TBModelInfo& m) { m.firmwareVersion = true; }},
        // The picture-screen decks: the frame size of their animation and
        // screensaver uploads, the deck that takes whole video files, and the
        // one with the picture panel.
        {{"TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]"},
         [](TBModelInfo& m) { m.animationFrameSize = QSize(320, 240); }},
        {{"E8"}, [](TBModelInfo& m) { m.animationFrameSize = QSize(480, 320); }},
        {{"TessaBoard[5751D]"}, [](TBModelInfo& m) { m.videoAnimationUpload = true; }},
        {{"U753"},
         [](TBModelInfo& m) {
             // Of the picture-screen models named just above, this one alone gets these two
             // columns; its frame size comes from the row it shares with the others.
             m.screensaverSlots = true;
             m.uploadDialogWithoutCloseHint = true;
         }},
        // Decks with the knob-deck keys that the canvas builds no picture for.
        {{"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "QVox-W8",
          "QVox-W8E", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E "},
         [](TBModelInfo& m) { m.threePartFirmwareVersion = true; }},
        {{"FY37", "Sculpt_Max"}, [](TBModelInfo& m) { m.keys = knobDeckMap(); }},
        // The picture with the knobs on it: its knob cells 7-9 keep their numbers
        // and creation index 6 has no cell; its keys have a thin frame.
        {{"RJ10"},
         [](TBModelInfo& m) {
             // cellKeys lists the exceptions to "creation index + 1": without these entries the
             // cells created at 7, 8 and 9 would count as keys 8, 9 and 10 and no longer match the
             // knobs 7 to 9 of knobDeckMap().
             m.cellKeys = {{7, 7}, {8, 8}, {9, 9}};
             m.thinKeyFrame = true;
         }},
        {{"TessaBoard[428]", "VL-G8957", "VUNE", "YT1IN7", "FY89", "TessaBoard[429]"},
         [](TBModelInfo& m) { m.oneEventPerPress = true; }},
        {{"TessaBoard[5751D]"},
         [](TBModelInfo& m) {
             // The two columns depend on each other: the rotation is used while the revision flag
             // is true, and hardwareRevision says that the deck reports such a flag at all. Models
             // outside this row keep false and 0 degrees.
             m.hardwareRevision = true;
             m.revisedRotation = 270;
         }},
        // Decks opened on their deck interface by number; every other model
        // lets the device layer choose.
        {{"QVox-W8", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25",
          "QVox-W6E", "W8-R", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
          "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "PK73W8", "PK73W8V25", "KQT-TWOV25", "ZUL58V25", "ZUL58EV25",
          "ZUL58RV25", "RapidTapsProKB", "KQT-TWO", "J-224", "BX995V3", "428V8", "428V49", "428V8E", "QVox-W7",
          "OT7", "TB73W7V25", "QVox-W7E", "Y71V25", "TessaBoard[5751D]"},
         [](TBModelInfo& m) { m.deckInterface = 0; }},
        {{"J224"}, [](TBModelInfo& m) { m.deckInterface = 4; }},
        {{"TessaBoard[428V4]", "428V49", "QVox-W8 ", "TB74W8V25", "428V8", "BX995V3", "Y71V25", "428V8E",
          "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
          "QTV428_O", "QVox-W8", "W8-R", "J224", "RJ10", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
          "PK73W8", "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R",
          "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "J-224", "QVox-W6", "W6V25", "ZUL59EV25",
          "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "QVox-W7", "OT7", "TB73W7V25",
          "QVox-W7E", "EH_T755", "QVox-W3", "TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]",
          "E8"},
         [](TBModelInfo& m) { m.finishesEveryPage = true; }},
        // The round-key knob decks: keys 10-12 are round, and a page shows only
        // the first six cells' images.
        {{"QVox-W8", "QVox-W8E", "QVox-W8E ", "QVox-W8 ", "TB74W8V25"},
         [](TBModelInfo& m) {
             // The round keys are the third key row of knobDeckMap(), numbers 10 to 12. They are
             // key locations and not creation indexes.
             m.roundKeys = keyRange(ImageStruct::ThirdRowFirstKey, ImageStruct::ThirdRowLastKey);
             m.sixKeyUpload = true;
         }},
        {{"Y71V25"},
         [](TBModelInfo& m) {
             // The same range of extra keys that fillModelColumns gives the W7 family as
             // smallKeys; here the keys are drawn round instead.
             m.roundKeys = keyRange(ImageStruct::FirstExtraKey, ImageStruct::LastExtraKey);
             m.sceneKeys = true;
         }},
        {{"QVox-W8", "W8-R", "J224", "RJ10", "QVox-W8 ", "TB74W8V25", "QVox-W8E ", "W8E", "PK73W8", "KQT-TWO",
          "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "RapidTapsProKB", "QVox-W7", "OT7", "TB73W7V25", "QVox-W7E"},
         [](TBModelInfo& m) { m.knobBrightness = true; }},
        {{"QVox-W8", "W8-R", "J224", "RJ10", "W8E", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A",
          "QVox-W8E ", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R",
          "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "FY37"},
         [](TBModelInfo& m) { m.largeKey = true; }},
        // The W6 family without the two models whose knob has no profile face.
        {{"QVox-W6", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "QVox-W6E"},
         [](TBModelInfo& m) { m.profileKnob = true; }},
        {{"TessaBoard[428]", "VL-G8957", "TessaBoard[429]"}, [](TBModelInfo& m) { m.keepsDataOnProfileSwitch = true; }},
        {{"TessaBoard[423]"}, [](TBModelInfo& m) { m.noProfileButtons = true; }},
        {{"TessaBoard-855"}, [](TBModelInfo& m) { m.noDeviceSettingsPage = true; }},
        {{"TessaBoard[5751D]", "U753", "PK74P1", "JU-9982"}, [](TBModelInfo& m) { m.obsPluginSwitch = true; }},
        {{"TessaBoard[429]"},
         [](TBModelInfo& m) {
             // This is the one model with either flag.
             m.storesProfiles = true;
             m.noNestedFolders = true;
         }},
        {{"VUNE", "YT1IN7"}, [](TBModelInfo& m) { m.secondaryScreenPacket = true; }},
        {{"QVox-W8", "QVox-W8E", "QVox-W8 ", "TB74W8V25", "QVox-W8E "},
         [](TBModelInfo& m) { m.functionButtonKeys = true; }},
        {{"VUNE"}, [](TBModelInfo& m) { m.knobFeedbackSecondaryScreenPacket = true; }},
        {{"TessaBoard[5751D]", "U753"}, [](TBModelInfo& m) { m.privatePluginActions = true; }},
        {{"TessaBoard[847D]", "E8"}, [](TBModelInfo& m) { m.directionPanelHidden = true; }},
        {{"Talsen_R79"}, [](TBModelInfo& m) { m.storeLanguage = QStringLiteral("en"); }},
        // The three information-cell decks that the canvas builds in the first
        // mode; a knob-routed deck without a picture of its own in the common one.
        {{"TessaBoard[428S]", "428S-R", "G8958A"}, [](TBModelInfo& m) { m.layoutMode = 0; }},
        {{"FY37"}, [](TBModelInfo& m) { m.layoutMode = 2; }},
        // The page-change knob of these decks is one for all pages: its face
        // (setting its image stores it on every page), where it is dropped or
        // moved to, and the picture chosen for it.
        {{"QVox-W6", "W6V25", "TB76W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "QVox-W8", "W8-R",
          "J224", "RJ10", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "W8E", "PK73W8", "PK73W8V25",
          "KQT-TWO", "KQT-TWOV25", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25", "ZUL58EV25", "ZUL58RV25",
          "RapidTapsProKB"},
         [](TBModelInfo& m) {
             // The four flags cover different moments: drawing the face, dropping a new knob,
             // moving or exchanging one, and choosing its picture. With all four set, the pages of
             // a profile agree about the knob whichever way it was changed. "QVox-W8E" is in this
             // row while "QVox-W8E " with the blank is not; that one has its own row below with
             // the picture flag alone.
             m.sharedKnobPageFace = true;
             m.pageKnobOnEveryPage = true;
             m.pageKnobMovesOnEveryPage = true;
             m.pageKnobImageOnEveryPage = true;
         }},
        {{"QVox-W6E"},
         [](TBModelInfo& m) {
             // Without sharedKnobPageFace and pageKnobOnEveryPage: moving the knob and choosing
             // its picture reach every page, while its face and a newly dropped knob are not
             // treated as common to all pages.
             m.pageKnobMovesOnEveryPage = true;
             m.pageKnobImageOnEveryPage = true;
         }},
        {{"QVox-W8E "}, [](TBModelInfo& m) { m.pageKnobImageOnEveryPage = true; }},
        {{"CastingTileOne"}, [](TBModelInfo& m) { m.rotationOption = true; }},
        {{"TessaBoard[428]", "TessaBoard[429]"}, [](TBModelInfo& m) { m.largeIconOption = true; }},
        {{"J224", "RJ10"}, [](TBModelInfo& m) { m.replaceButtonWording = true; }},
        // The decks that take one converted animation as their logo; others
        // animate only with V25 firmware.
        {{"ZUL179", "U-Arc", "YT-7", "PK718"}, [](TBModelInfo& m) { m.convertedLogoAnimation = true; }},
    };
    return rows;
}

// The picture of the model in the profile panel; models in no row have none.
struct PictureRow
{
    // A resource path in plain Latin-1 characters; fillModelColumns turns it into a QString.
    const char* picture;
    Ids models;
};

const QVector<PictureRow>& pictureRows()
{
    // The first row that names the model wins. The pictures do not follow the layout families:
    // "EH_T755" of family 11 shares the picture of family 9, and "VUNE" of family 1 has its own. A
    // model in no row, such as "ZUL179", keeps an empty devicePicture.
    static const QVector<PictureRow> rows{
        {":/images/EquipmentModel/428.png",
         {"TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "TessaBoard[428V4]", "428V49",
          "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
          "QTV428_O", "TessaBoard[429]"}},
        {":/images/EquipmentModel/428S.png",
         {"TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
          "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R",
          "PK779", "GH57", "ZOKA_R79", "Talsen_R79"}},
        {":/images/EquipmentModel/428W8.png",
         {"QVox-W8", "W8-R", "J224", "TB74W8V25", "QVox-W8 ", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
          "PK73W8", "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25",
          "ZUL58EV25", "ZUL58RV25", "FY37", "RapidTapsProKB"}},
        {":/images/EquipmentModel/RJ10.png", {"RJ10"}},
        {":/images/EquipmentModel/428W6.png",
         {"QVox-W6", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "W6V25", "PK75W6V25", "TB76W6V25", "QVox-W6E",
          "EH_T755"}},
        {":/images/EquipmentModel/428W3.png", {"QVox-W3"}},
        {":/images/EquipmentModel/421.png", {"TessaBoard[421]", "tessaboard421", "QTV421_QF"}},
        {":/images/EquipmentModel/VUNE.png", {"VUNE"}},
        {":/images/EquipmentModel/5751D.png", {"TessaBoard[5751D]", "PK74P1", "U753"}},
        {":/images/EquipmentModel/847D.png", {"TessaBoard[847D]"}},
        {":/images/EquipmentModel/QVoxW7.png", {"QVox-W7", "TB73W7V25", "OT7", "QVox-W7E"}},
    };
    return rows;
}

// The action list's model groups, in the order the list names them; "G8958A"
// is named twice in the keypad group.
struct GroupRow
{
    TBActionListGroup group;
    Ids models;
};

const QVector<GroupRow>& actionListGroups()
{
    // The table is read in two ways: fillModelColumns looks up the group of one model and takes
    // the first match, and actionListGroupModels returns a whole list as it is written, order and
    // repetition included. Sorting a list or removing the second "G8958A" would leave the columns
    // as they are but change what the action list receives. A model in no group, such as
    // "Sculpt_Max", keeps the group None.
    static const QVector<GroupRow> groups{
        {TBActionListGroup::Keypad,
         {"TessaBoard[428]", "428V8", "BX995V3", "Y71V25", "428V8E", "VL-G8957", "G8958A", "TessaBoard[428V4]",
          "428V49", "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
          "QTV428_O", "TessaBoard[428S]", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM", "RapidTapsProV2", "JU-996",
          "KQT-ONE", "VB795", "DirectorModuleOptic01", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779",
          "GH57", "ZOKA_R79", "Talsen_R79", "QTV428S-ARA", "J-224", "TessaBoard[429]", "TessaBoard-855"}},
        {TBActionListGroup::Series421,
         {"TessaBoard[421]", "tessaboard421", "ZUL179", "U-Arc", "YT-7", "PK718", "VUNE", "YT1IN7", "QTV421_QF"}},
        {TBActionListGroup::Series5751D,
         {"TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8"}},
        {TBActionListGroup::Knob,
         {"QVox-W8", "W8-R", "J224", "RJ10", "W8E", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A",
          "QVox-W8E ", "QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "PK73W8", "PK73W8V25", "KQT-TWO", "KQT-TWOV25",
          "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB",
          "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E",
          "EH_T755", "QVox-W3", "RUVOSAL"}},
        {TBActionListGroup::SecondaryScreen, {"TessaBoard[423]", "KE-NIMBUS_NEST"}},
    };
    return groups;
}

// Knob steps, the property inspector, the display and firmware updates: more
// columns taking one value for a list of models.
const QVector<MemberRow>& controlRows()
{
    // Applied like memberRows() and directly after it, so a column set in both tables ends with
    // the value from here. Some rows build on others: the models with mediaKnobTrackFeedback are
    // all in the acceleratedMediaKnob row too, as that feedback concerns an accelerated knob's
    // track steps. A model added to the first alone would have the flag without the behaviour it
    // refines.
    static const QVector<MemberRow> rows{
        {{"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25",
          "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E"},
         [](TBModelInfo& m) { m.acceleratedMediaKnob = true; }},
        {{"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E", "QVox-W8 ", "TB74W8V25", "QVox-W8E ", "W8E"},
         [](TBModelInfo& m) { m.acceleratedGroupMediaKnob = true; }},
        {{"QVox-W6", "ZUL59EV25", "ZUL59V25", "ZUL59RV25"}, [](TBModelInfo& m) { m.mediaKnobTrackFeedback = true; }},
        // The W6 family without PK75W6V25.
        {{"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "TB76W6V25", "QVox-W6E"},
         [](TBModelInfo& m) { m.knobVolume = true; }},
        {{"QVox-W6"}, [](TBModelInfo& m) { m.knobMediaMenus = true; }},
        {{"QVox-W6", "W6V25", "TB76W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "PK73W8V25",
          "KQT-TWOV25", "PK73W8", "QVox-W8 ", "TB74W8V25", "QVox-W8E ", "QVox-W8", "QVox-W8E", "QVox-W6E"},
         [](TBModelInfo& m) { m.knobMediaSelector = true; }},
        {{"TB76W6V25"}, [](TBModelInfo& m) { m.squareKnobBoxByController = true; }},
        {{"PK73W8", "PK73W8V25"}, [](TBModelInfo& m) { m.styledSceneShift = true; }},
        {{"TessaBoard[428]"},
         [](TBModelInfo& m) {
             // The pair and the version text belong together: the text is shown while a device
             // with these ids is attached. Models outside this row keep 0/0, which means no boot
             // loader of their own, and an empty text.
             m.bootLoaderVendorId = 0x2E3C;
             m.bootLoaderProductId = 0xAF01;
             m.bootLoaderVersionText = QStringLiteral("V1.428");
         }},
    };
    return rows;
}

// The action list's columns, each with its models in the order the list
// offers them where it offers exactly these.
struct ActionListRow
{
    // A pointer to the bool member that the row fills. It serves as the target of the assignment
    // in fillModelColumns and as the search key in actionListModels.
    bool TBModelInfo::*column;
    Ids models;
};

const QVector<ActionListRow>& actionListColumns()
{
    // Each column may have one row only. fillModelColumns assigns the result of the lookup, false
    // included, so a second row for the same column would clear the flag of the models named in
    // the first, and actionListModels would still return the first list alone. For the same reason
    // a flag listed here cannot be set in memberRows() or controlRows(): it would be overwritten.
    static const QVector<ActionListRow> rows{
        {&TBModelInfo::noSoundboardActions, {"FY37"}},
        {&TBModelInfo::noObsActions, {"FY37", "YT1IN7", "YT-7", "TessaBoard[5751D]", "U753"}},
        {&TBModelInfo::noVmixAction, {"KQT-ONE", "FY37", "YT1IN7", "YT-7"}},
        {&TBModelInfo::noYouTubeActions,
         {"YT1IN7", "YT-7", "TessaBoard[428S]", "G8958A", "428S-R", "YT1IN7-7", "YT-4", "UVRA-STREAM",
          "RapidTapsProV2", "JU-996", "FY37", "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA",
          "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57", "ZOKA_R79", "Talsen_R79"}},
        {&TBModelInfo::noQuickControlActions, {"E8"}},
        {&TBModelInfo::superHotkeyAction,
         {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "428V8", "Y71V25", "QVox-W6E", "QVox-W8 ",
          "TB74W8V25", "QVox-W8E ", "W8-R", "J224", "RJ10", "428V8E", "QVox-W8E", "PK75W6V25", "TB76W6V25",
          "PK73W8V25", "KQT-TWOV25"}},
        {&TBModelInfo::networkAction, {"TessaBoard[429]"}},
        {&TBModelInfo::volumeAction,
         {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "QVox-W6E", "QVox-W8 ", "TB74W8V25",
          "QVox-W8E ", "QVox-W8", "PK73W8", "PK73W8V25", "KQT-TWOV25", "PK75W6V25", "TB76W6V25", "QVox-W8E"}},
    };
    return rows;
}

// Boot logo sizes; a model in no row takes no logo.
struct LogoSizeRow
{
    QSize size;
    Ids models;
};

const QVector<LogoSizeRow>& logoSizeRows()
{
    // Width before height, so 480 x 854 and 854 x 480 are different rows. The lookup does not stop
    // at a match: were a model named twice, the later size would win. A model with a size also
    // needs a row in logoEncodingRows(), or its encoder stays None.
    static const QVector<LogoSizeRow> rows{
        {{800, 480},
         {"TessaBoard[428]", "428V8", "BX995V3", "428V8E", "VL-G8957", "TessaBoard[428V4]", "428V49", "RapidTapsPro",
          "QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "EH_T755",
          "BX-995", "DirectorModuleOptic02", "QTV428_O", "QTV428-ARA", "CastingTileOne", "R3", "TessaBoard[429]"}},
        {{480, 272}, {"Y71V25"}},
        {{272, 480}, {"FY89"}},
        {{320, 240},
         {"QVox-W8", "W8-R", "QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E", "PK73W8",
          "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R", "ZUL58V25",
          "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "J-224"}},
        {{240, 320}, {"J224", "RJ10"}},
        {{480, 800}, {"QTV421_QF"}},
        {{480, 854},
         {"ZUL179", "U-Arc", "TessaBoard[421]", "tessaboard421", "YT-7", "PK718", "QVox-W7", "OT7", "TB73W7V25",
          "QVox-W7E", "YT-4"}},
        {{854, 480},
         {"TessaBoard[428S]", "G8958A", "UVRA-STREAM", "428S-R", "YT1IN7", "YT1IN7-7", "RapidTapsProV2", "JU-996",
          "KQT-ONE", "VB795", "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R",
          "PK779", "GH57", "ZOKA_R79", "Talsen_R79", "QVox-W3", "VUNE"}},
    };
    return rows;
}

// Still boot logos: the encoding of each model that takes a logo.
struct LogoEncodingRow
{
    TBLogoEncoding encoding;
    Ids models;
};

// Builds a JPEG encoding; a and b are the horizontal and the vertical mirror. Each JPEG logo is
// held to the deck's still-logo limit, and rawFormat keeps its 0 because it has no meaning for a
// JPEG. The mirrors apply to ImageJpeg only, and accordingly the PixmapJpeg rows pass false for
// both.
TBLogoEncoding jpeg(TBLogoEncoding::Encoder encoder, bool rotate, double angle, bool a, bool b, int keyLocation)
{
    TBLogoEncoding e;
    e.encoder = encoder;
    e.rotate = rotate;
    e.angle = angle;
    e.mirrorHorizontally = a;
    e.mirrorVertically = b;
    e.keyLocation = keyLocation;
    e.sizeLimited = true;
    return e;
}

// Builds a raw bitmap encoding. It takes no key location and sets no limit, so these logos go to
// key location 1, the default, and sizeLimited stays false. The format is the number of a
// QImage::Format.
TBLogoEncoding raw(int format, bool rotate, double angle, bool a, bool b)
{
    TBLogoEncoding e;
    e.encoder = TBLogoEncoding::RawBitmap;
    e.rawFormat = format;
    e.rotate = rotate;
    e.angle = angle;
    e.mirrorHorizontally = a;
    e.mirrorVertically = b;
    return e;
}

const QVector<LogoEncodingRow>& logoEncodingRows()
{
    constexpr auto pixmap = TBLogoEncoding::PixmapJpeg;
    constexpr auto image = TBLogoEncoding::ImageJpeg;
    constexpr int bgr888 = 29;  // QImage::Format_BGR888
    constexpr int rgb16 = 7;    // QImage::Format_RGB16
    // Sorted by encoding and not by family, since related models differ: "QVox-W8" sends a 16-bit
    // bitmap, "QVox-W8 " a JPEG, both turned by 90 degrees. The rotate flag does not follow from
    // the angle: "Y71V25" and "YT-4" have it set with 0 degrees, while other rows have it off. As
    // with the sizes, a later row would win over an earlier one.
    static const QVector<LogoEncodingRow> rows{
        {jpeg(pixmap, false, 0.0, false, false, 0), {"TessaBoard[428]", "VL-G8957", "TessaBoard[429]"}},
        {jpeg(pixmap, true, 180.0, false, false, 0), {"428V8", "BX995V3", "428V49", "428V8E"}},
        {jpeg(pixmap, true, 0.0, false, false, 1), {"Y71V25"}},
        {jpeg(image, false, 0.0, true, true, 1),
         {"QVox-W6", "W6V25", "ZUL59EV25", "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E"}},
        {jpeg(image, false, 0.0, false, false, 1), {"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E"}},
        {jpeg(image, true, 180.0, false, false, 1), {"J224", "RJ10", "PK73W8"}},
        {jpeg(image, true, 90.0, false, false, 0), {"ZUL58V25", "ZUL58EV25", "PK73W8V25", "KQT-TWOV25", "ZUL58RV25"}},
        {jpeg(image, true, 90.0, false, false, 1),
         {"QVox-W8 ", "TB74W8V25", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E"}},
        {raw(bgr888, false, 0.0, true, true),
         {"TessaBoard[428V4]", "EH_T755", "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "QTV428_O", "QTV428-ARA",
          "CastingTileOne", "R3"}},
        {raw(bgr888, true, 90.0, false, false), {"YT1IN7", "YT1IN7-7", "QVox-W3", "VUNE"}},
        {raw(bgr888, true, -270.0, false, false), {"FY89"}},
        {raw(bgr888, false, 0.0, false, false), {"TessaBoard[421]", "tessaboard421", "YT-7", "QTV421_QF"}},
        {raw(rgb16, true, 90.0, false, false),
         {"QVox-W8", "W8-R", "KQT-TWO", "QVox-W8E", "ZUL58", "ZUL58E", "ZUL58R", "RapidTapsProKB", "J-224"}},
        {raw(rgb16, true, 270.0, false, false), {"FY37"}},
        {raw(bgr888, true, 180.0, false, false), {"ZUL179", "U-Arc", "PK718"}},
        {raw(bgr888, true, 270.0, false, false),
         {"TessaBoard[428S]", "G8958A", "428S-R", "UVRA-STREAM", "RapidTapsProV2", "JU-996", "KQT-ONE", "VB795",
          "DirectorModuleOptic01", "QTV428S-ARA", "VL-G8958A", "ZUL798", "ZUL798E", "ZUL798R", "PK779", "GH57",
          "ZOKA_R79", "Talsen_R79"}},
        {raw(bgr888, true, 0.0, false, false), {"YT-4"}},
    };
    return rows;
}

// The layout mode of a family's display; 0: no display of its own.
int layoutModeOf(int layoutFamily)
{
    // Gives the mode that follows from the family alone; memberRows() corrects it afterwards.
    // "TessaBoard[428S]" is in family 3 and gets 3 here but ends with 0, and "FY37" without a
    // family gets -1 here but ends with 2. A new family falls under the default and builds its
    // display in mode 2.
    switch (layoutFamily) {
    case 0:
        return -1;
    case 3:
    case 4:
    case 5:
        return 3;
    default:
        return 2;
    }
}

// Another row with the same USB id and the other firmware generation.
bool hasFirmwareTwin(const QVector<TBModelInfo>& models, const TBModelInfo& m)
{
    // The row compared with itself cannot match, because its own generation is equal. "KQT-TWO"
    // and "KQT-TWOV25" share 0x0B00/0x1001 and differ in generation, so both get true; "J224" and
    // "RJ10" share 0x1200/0x2000 but are of one generation and get false. The hasUsbId() test
    // keeps models without an id from being paired through their common 0/0. Only columns set in
    // buildModels() are read, so the answer is right while the table is still being filled.
    return m.hasUsbId() && std::any_of(models.begin(), models.end(), [&](const TBModelInfo& other) {
               return other.vendorId == m.vendorId && other.productId == m.productId
                      && other.isV25Firmware != m.isV25Firmware;
           });
}

int familyOf(const QVector<Ids>& families, const QString& modelId)
{
    // Returns the position of the first list that names the model plus one, which leaves 0 free
    // for "in no list". Case counts in the comparison: "TessaBoard[421]" and "tessaboard421" are
    // separate entries.
    for (int i = 0; i < families.size(); ++i) {
        if (families.at(i).contains(modelId))
            return i + 1;
    }
    return 0;
}

} // namespace

namespace {

// The action list's controller tabs: a keypad tab on every deck with keys, an
// information tab on decks with information keys, a knob tab on knob decks,
// the secondary-screen tab alone on those decks; the controller chosen when the
// model appears follows. A model of no group leaves the tabs as they are.
void fillControllerTabs(TBModelInfo& m)
{
    // Reads actionListGroup and routingFamily, so both must be filled before the call; otherwise
    // the model would leave here without tabs. An empty tabController is what marks a model that
    // leaves the tabs as they are.
    const TBActionListGroup group = m.actionListGroup;
    if (group == TBActionListGroup::None)
        return;
    const bool secondaryScreen = group == TBActionListGroup::SecondaryScreen;
    m.keypadTab = !secondaryScreen;
    // Taken from the routing family, not from the group: "TessaBoard[428S]" with routing family 2
    // shows keypad and information tabs, while "TessaBoard[428]" from the same group has routing
    // family 1 and shows the keypad tab alone.
    m.informationTab = m.routingFamily == TBModelInfo::InformationKeysRouting;
    m.secondaryScreenTab = secondaryScreen;
    m.knobTab = group == TBActionListGroup::Knob;
    m.tabController = secondaryScreen ? QStringLiteral("SecondaryScreen") : QStringLiteral("Keypad");
}

} // namespace

void TBModelCatalogue::fillModelColumns(QVector<TBModelInfo>& models)
{
    // The steps build on each other: first the families, then the columns derived from them, then
    // the rows that may override those, then the tabs and the grid, which read the outcome. The
    // loop changes the rows in place and must neither add nor remove any.
    for (TBModelInfo& m : models) {
        // Looked up first because the key map, the device type, the layout mode and the family
        // flags below are computed from it.
        m.layoutFamily = familyOf(layoutFamilies(), m.modelId);
        m.routingFamily = familyOf(routingFamilies(), m.modelId);
        // The type plugins receive is the layout family number itself, so renumbering the families
        // would change what plugins see.
        m.deviceType = m.layoutFamily;
        m.keys = keyMapOf(m.layoutFamily);
        for (const ImageRule& rule : keyImageRules()) {
            if (rule.models.contains(m.modelId)) {
                m.keyImageRule = rule.rule;
                m.keyImageSize = rule.size;
                // Needed for the first-match rule: without it a later row naming the same model
                // would replace rule and size.
                break;
            }
        }
        // Every deck takes a brightness; which models show the logo after
        // an upload is not known, so none does.
        m.adjustableBrightness = true;
        m.logoAfterUpload = false;
        // Looks at the whole table, including rows this loop has not reached yet; it depends on
        // their USB ids and generation only, which are already there.
        m.firmwareTwin = hasFirmwareTwin(models, m);

        // The groups that are exactly a layout family.
        m.titleFontSize = m.layoutFamily == TBModelInfo::W6Family ? 13 : 8;
        // These flags are assigned from a comparison with the family constants, so they need no
        // list of models: a model added to family 14 in layoutFamilies() gets the upload wait, the
        // tall window and the small keys by itself.
        m.waitsBeforeUpload = m.layoutFamily == TBModelInfo::W7Family;
        m.tallWindow = m.layoutFamily == TBModelInfo::W7Family;
        if (m.layoutFamily == TBModelInfo::W7Family)
            m.smallKeys = keyRange(ImageStruct::FirstExtraKey, ImageStruct::LastExtraKey);
        // Both mode families can switch what they show. The next two lines separate them: in
        // family 16, "U753", the GIF stays beside the keys, and family 15 has the direction panel,
        // which memberRows() marks as hidden for "TessaBoard[847D]" and "E8".
        m.modeSwitch = m.layoutFamily == TBModelInfo::ModeButtonFamily
                       || m.layoutFamily == TBModelInfo::ModeScreenFamily;
        m.gifWithKeys = m.layoutFamily == TBModelInfo::ModeScreenFamily;
        m.directionPanel = m.layoutFamily == TBModelInfo::ModeButtonFamily;
        // Has to come before memberRows(), whose rows replace this mode for four models;
        // afterwards it would undo them.
        m.layoutMode = layoutModeOf(m.layoutFamily);

        // No break: a model usually appears in several rows, and each sets other columns. This
        // pass also supplies the keys of models without a layout family, on which the grid at the
        // end of the loop relies.
        for (const MemberRow& row : memberRows()) {
            if (row.models.contains(m.modelId))
                row.set(m);
        }
        for (const MemberRow& row : controlRows()) {
            if (row.models.contains(m.modelId))
                row.set(m);
        }
        for (const GroupRow& row : actionListGroups()) {
            if (row.models.contains(m.modelId)) {
                m.actionListGroup = row.group;
                break;
            }
        }
        // Writes through the member pointer for each column of the table, true or false, so the
        // table alone decides these flags.
        for (const ActionListRow& row : actionListColumns())
            m.*row.column = row.models.contains(m.modelId);
        // Placed after the group lookup, since a group still at None would make it return at once.
        fillControllerTabs(m);
        for (const PictureRow& row : pictureRows()) {
            if (row.models.contains(m.modelId)) {
                m.devicePicture = QString::fromLatin1(row.picture);
                break;
            }
        }
        for (const LogoSizeRow& row : logoSizeRows()) {
            if (row.models.contains(m.modelId))
                m.logoResolution = row.size;
        }
        for (const LogoEncodingRow& row : logoEncodingRows()) {
            if (row.models.contains(m.modelId))
                m.stillLogo = row.encoding;
        }
        // The grid is the smallest one that holds every key: the highest column and row, each plus
        // one because they count from 0. "Y71V25" has its highest column 4 in rows 0 to 2 and its
        // highest row 3, giving 5 by 4. This runs last so that keys set by memberRows() count too,
        // as for "FY37" with 5 by 6; a model without keys stays at 0 by 0. qAsConst avoids a
        // needless copy of the shared list.
        for (const TBKeyCell& cell : qAsConst(m.keys)) {
            m.gridColumns = qMax(m.gridColumns, cell.column + 1);
            m.gridRows = qMax(m.gridRows, cell.row + 1);
        }
    }
}

QStringList TBModelCatalogue::columnModelIds()
{
    // Gathers the ids from each table above. The lookups skip an id that matches no row without a
    // word, so a comparison of this list with modelIds() is what reveals a typing error or a lost
    // trailing blank. A table added to this file has to be added here as well, or its ids escape
    // that comparison.
    QStringList ids;
    for (const Ids& family : layoutFamilies() + routingFamilies())
        ids += family;
    for (const ImageRule& rule : keyImageRules())
        ids += rule.models;
    for (const MemberRow& row : memberRows())
        ids += row.models;
    for (const MemberRow& row : controlRows())
        ids += row.models;
    for (const GroupRow& row : actionListGroups())
        ids += row.models;
    for (const ActionListRow& row : actionListColumns())
        ids += row.models;
    for (const PictureRow& row : pictureRows())
        ids += row.models;
    for (const LogoSizeRow& row : logoSizeRows())
        ids += row.models;
    for (const LogoEncodingRow& row : logoEncodingRows())
        ids += row.models;
    // Most models are named in many tables; the first occurrence of each id is kept.
    ids.removeDuplicates();
    return ids;
}

QStringList TBModelCatalogue::actionListGroupModels(TBActionListGroup group)
{
    // Returns the list as written, so the keypad group contains "G8958A" twice.
    // TBActionListGroup::None has no row and gives an empty list, even though there are models
    // with that group.
    for (const GroupRow& row : actionListGroups()) {
        if (row.group == group)
            return row.models;
    }
    return {};
}

QStringList TBModelCatalogue::actionListModels(bool TBModelInfo::*column)
{
    // Finds the row by comparing member pointers. A column filled elsewhere, such as
    // animatedImages from memberRows(), has no row here and gives an empty list although models
    // have it set.
    for (const ActionListRow& row : actionListColumns()) {
        if (row.column == column)
            return row.models;
    }
    return {};
}
