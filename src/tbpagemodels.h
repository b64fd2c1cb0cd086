#pragma once

#include "tbkeyimagemodels.h"

#include <QSet>
#include <QString>

// The model groups that the page display and the page upload treat apart, as
// tables in one place. Ids are compared exactly; some end in a blank.
namespace TBPageModels {

// Decks that show key images, a screensaver or a GIF animation.
inline bool isModeSwitchModel(const QString& id)
{
    static const QSet<QString> ids{"TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]", "E8"};
    return ids.contains(id);
}

// Decks whose page upload waits a moment before the first packet.
inline bool waitsBeforeUpload(const QString& id)
{
    return TBKeyImageModels::isW7(id);
}

// Decks that show only their first six cells' images.
inline bool uploadsSixKeys(const QString& id)
{
    return TBKeyImageModels::isW8RoundKey(id);
}

// Decks that need the finish command after every page, images or not.
inline bool alwaysFinishesPage(const QString& id)
{
    static const QSet<QString> ids{
        "TessaBoard[428V4]", "428V49", "QVox-W8 ", "TB74W8V25", "428V8", "BX995V3", "Y71V25", "428V8E",
        "RapidTapsPro", "BX-995", "DirectorModuleOptic02", "CastingTileOne", "R3", "FY89", "QTV428-ARA",
        "QTV428_O", "QVox-W8", "W8-R", "J224", "RJ10", "LP554", "UVRADIALV25", "G8953A", "QVox-W8E ", "W8E",
        "PK73W8", "PK73W8V25", "KQT-TWOV25", "KQT-TWO", "QVox-W8E", "FY37", "ZUL58", "ZUL58E", "ZUL58R",
        "ZUL58V25", "ZUL58EV25", "ZUL58RV25", "RapidTapsProKB", "J-224", "QVox-W6", "W6V25", "ZUL59EV25",
        "ZUL59V25", "ZUL59RV25", "PK75W6V25", "TB76W6V25", "QVox-W6E", "QVox-W7", "OT7", "TB73W7V25",
        "QVox-W7E", "EH_T755", "QVox-W3", "TessaBoard[5751D]", "U753", "PK74P1", "JU-9982", "TessaBoard[847D]",
        "E8"};
    return ids.contains(id);
}

// Knob models whose knob cells do not show brightness or volume as a title.
inline bool isStripKnobModel(const QString& id)
{
    return TBKeyImageModels::isW6(id);
}

} // namespace TBPageModels
