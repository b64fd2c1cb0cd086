#pragma once

// Helpers shared by the key routing files of the device canvas
// (tbactioncanvaswidget_keys.cpp, tbactioncanvaswidget_knobs.cpp).

#include <QList>
#include <QString>

#include "keycell/tbactioncanvaslabel.h"

namespace TBCanvasKeys {

// The cell at a deck location; null when the page has none there.
inline TBActionCanvasLabel* cellAt(const QList<TBActionCanvasLabel*>& cells, int location)
{
    for (TBActionCanvasLabel* cell : cells) {
        if (cell->actionLocation() == location)
            return cell;
    }
    return nullptr;
}

// One complete activation of the cell's own action.
inline void activate(TBActionCanvasLabel* cell)
{
    cell->performAction(true, true, 50, QString());
}

} // namespace TBCanvasKeys
