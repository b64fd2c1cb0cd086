#pragma once

// The model groups that change how a key cell looks and what size its key
// images have. Ids are compared exactly: "QVox-W8 " with its trailing blank is
// an id of its own.

#include <QString>

#include <algorithm>
#include <iterator>

namespace TBKeyImageModels {

template <typename List>
bool inList(const List& list, const QString& model)
{
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* id) { return model == QLatin1String(id); });
}

inline bool isW6(const QString& model)
{
    static const char* const ids[] = {"QVox-W6",   "W6V25",     "TB76W6V25", "ZUL59EV25",
                                      "ZUL59V25",  "ZUL59RV25", "PK75W6V25", "QVox-W6E"};
    return inList(ids, model);
}

// The W6 group without the two models whose knob has no profile face.
inline bool isW6ProfileKnob(const QString& model)
{
    return isW6(model) && model != QLatin1String("W6V25") && model != QLatin1String("TB76W6V25");
}

inline bool isW7(const QString& model)
{
    static const char* const ids[] = {"QVox-W7", "OT7", "TB73W7V25", "QVox-W7E"};
    return inList(ids, model);
}

inline bool isW8RoundKey(const QString& model)
{
    static const char* const ids[] = {"QVox-W8", "QVox-W8E", "QVox-W8E ", "QVox-W8 ", "TB74W8V25"};
    return inList(ids, model);
}

inline bool isW8KnobBrightness(const QString& model)
{
    static const char* const ids[] = {"QVox-W8",  "W8-R",      "J224",      "RJ10",    "QVox-W8 ",
                                      "TB74W8V25", "QVox-W8E ", "W8E",      "PK73W8",  "KQT-TWO",
                                      "QVox-W8E", "ZUL58",     "ZUL58E",    "ZUL58R",  "RapidTapsProKB",
                                      "QVox-W7",  "OT7",       "TB73W7V25", "QVox-W7E"};
    return inList(ids, model);
}

// Models whose key at column 3, row 0 is a large key.
inline bool isW8LargeKey(const QString& model)
{
    static const char* const ids[] = {
        "QVox-W8",  "W8-R",      "J224",       "RJ10",       "W8E",       "QVox-W8 ",
        "TB74W8V25", "LP554",    "UVRADIALV25", "G8953A",    "QVox-W8E ", "PK73W8",
        "PK73W8V25", "KQT-TWO",  "KQT-TWOV25", "QVox-W8E",   "ZUL58",     "ZUL58E",
        "ZUL58R",   "ZUL58V25",  "ZUL58EV25",  "ZUL58RV25",  "RapidTapsProKB", "FY37"};
    return inList(ids, model);
}

} // namespace TBKeyImageModels
