#pragma once

// The model groups that change how a key cell looks and what size its key
// images have: named readers of the model table's columns.

#include "core/tbmodelcatalogue.h"

#include <QString>

namespace TBKeyImageModels {

inline bool isW6(const QString& model)
{
    return TBModelCatalogue::row(model).layoutFamily == TBModelInfo::W6Family;
}

// The W6 group without the two models whose knob has no profile face.
inline bool isW6ProfileKnob(const QString& model)
{
    return TBModelCatalogue::row(model).profileKnob;
}

inline bool isW7(const QString& model)
{
    return TBModelCatalogue::row(model).layoutFamily == TBModelInfo::W7Family;
}

inline bool isW8KnobBrightness(const QString& model)
{
    return TBModelCatalogue::row(model).knobBrightness;
}

// Models whose key at column 3, row 0 is a large key.
inline bool isW8LargeKey(const QString& model)
{
    return TBModelCatalogue::row(model).largeKey;
}

inline bool isRoundKey(const QString& model, int location)
{
    return TBModelCatalogue::row(model).roundKeys.contains(location);
}

// Keys whose picture is fitted into 80 x 80.
inline bool isSmallKey(const QString& model, int location)
{
    return TBModelCatalogue::row(model).smallKeys.contains(location);
}

inline bool hasSceneKeys(const QString& model)
{
    return TBModelCatalogue::row(model).sceneKeys;
}

inline bool hasThinKeyFrame(const QString& model)
{
    return TBModelCatalogue::row(model).thinKeyFrame;
}

// Whether a secondary-screen cell sends its image as the secondary-screen
// packet, for the knob feedback or for any other upload.
inline bool sendsSecondaryScreenPacket(const QString& model, bool knobFeedback)
{
    const TBModelInfo& row = TBModelCatalogue::row(model);
    return knobFeedback ? row.knobFeedbackSecondaryScreenPacket : row.secondaryScreenPacket;
}

} // namespace TBKeyImageModels
