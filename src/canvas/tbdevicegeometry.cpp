/*
 * Holds the fixed pixel layouts of the key-block families and answers lookups by family or model
 * ID. Two helpers extend a plain block with an information panel or an extra row, and the table is
 * built from them once, on first use. keyBlock searches that table, while layoutMode asks the
 * model catalogue.
 */
#include "canvas/tbdevicegeometry.h"

#include "core/tbmodelcatalogue.h"

#include <QVector>

namespace {

using Panel = TBKeyBlockGeometry::InfoPanel;

TBKeyBlockGeometry block(int family, int rows, int columns, int cellSize, int spacing)
{
    TBKeyBlockGeometry g;
    g.family = family;
    g.rows = rows;
    g.columns = columns;
    g.cellSize = cellSize;
    g.gridSpacing = spacing;
    return g;
}

TBKeyBlockGeometry withPanel(TBKeyBlockGeometry g, Panel panel, int blockSpacing, bool upsideDown = false)
{
    g.infoPanel = panel;
    g.blockSpacing = blockSpacing;
    g.upsideDown = upsideDown;
    return g;
}

TBKeyBlockGeometry withExtraRow(TBKeyBlockGeometry g, int keys, int size, int spacing, int blockSpacing)
{
    g.extraKeys = keys;
    g.extraKeySize = size;
    g.extraKeySpacing = spacing;
    g.blockSpacing = blockSpacing;
    return g;
}

const QVector<TBKeyBlockGeometry>& blocks()
{
    // Static, so the pointers keyBlock hands out stay valid. Family 2, for example, has 3 x 5 = 15
    // grid keys and 3 extra ones.
    static const QVector<TBKeyBlockGeometry> table{
        block(1, 3, 5, 76, 16),
        withExtraRow(block(2, 3, 5, 76, 16), 3, 50, 42, 60),
        withPanel(block(3, 3, 5, 64, 16), Panel::Right, 16),
        withPanel(block(4, 3, 5, 64, 16), Panel::Left, 16, true),
        withPanel(block(5, 5, 3, 64, 16), Panel::Top, 8),
        block(6, 3, 2, 64, 20),
        block(8, 3, 2, 76, 20),
        block(13, 5, 3, 64, 16),
    };
    return table;
}

} // namespace

const TBKeyBlockGeometry* TBDeviceGeometry::keyBlock(int family)
{
    for (const TBKeyBlockGeometry& g : blocks()) {
        if (g.family == family)
            return &g;
    }
    return nullptr;
}

bool TBDeviceGeometry::keepsLayoutMode(int family)
{
    // 9 and 11 have no entry in the block table, so keyBlock gives null for them.
    return family == 3 || family == 4 || family == 5 || family == 9 || family == 11;
}

int TBDeviceGeometry::layoutMode(const QString& modelId)
{
    return TBModelCatalogue::row(modelId).layoutMode;
}
