#pragma once

#include "core/tbkeyimagemodels.h"

#include <QString>

// The model groups that the page display and the page upload treat apart:
// named readers of the model table's columns.
namespace TBPageModels {

// Decks that show key images, a screensaver or a GIF animation.
inline bool isModeSwitchModel(const QString& id)
{
    return TBModelCatalogue::row(id).modeSwitch;
}

// The mode-switch deck whose GIF stays shown beside its keys.
inline bool keepsGifWithKeys(const QString& id)
{
    return TBModelCatalogue::row(id).gifWithKeys;
}

// Decks whose page upload waits a moment before the first packet.
inline bool waitsBeforeUpload(const QString& id)
{
    return TBModelCatalogue::row(id).waitsBeforeUpload;
}

// Decks that show only their first six cells' images.
inline bool uploadsSixKeys(const QString& id)
{
    return TBModelCatalogue::row(id).sixKeyUpload;
}

// Decks that need the finish command after every page, images or not.
inline bool alwaysFinishesPage(const QString& id)
{
    return TBModelCatalogue::row(id).finishesEveryPage;
}

// Knob models whose knob cells do not show brightness or volume as a title.
inline bool isStripKnobModel(const QString& id)
{
    return TBKeyImageModels::isW6(id);
}

} // namespace TBPageModels
