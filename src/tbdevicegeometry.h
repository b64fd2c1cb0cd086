#pragma once

#include <QString>

// How the key block of one layout family is drawn: the grid of keys, an
// optional panel of information cells beside it and an optional row of small
// keys under it. Which family a model belongs to is the model table's
// (TBModelInfo::layoutFamily); this holds only the pixels, keyed by family.
struct TBKeyBlockGeometry
{
    enum class InfoPanel { None, Right, Left, Top };

    int family = 0;
    int rows = 0;
    int columns = 0;
    int cellSize = 0;     // square keys, px
    int gridSpacing = 0;
    // Information cells: always three, numbered 16, 17, 18 along the panel
    // (reversed where the deck is mounted upside down).
    InfoPanel infoPanel = InfoPanel::None;
    bool upsideDown = false;  // key numbers count from the other corner
    int blockSpacing = 0;     // between the grid and the panel / extra row
    // A row of small keys under the grid, numbered after the grid's keys.
    int extraKeys = 0;
    int extraKeySize = 0;
    int extraKeySpacing = 0;
};

class TBDeviceGeometry
{
public:
    // The key block of a family built from keys and information cells only;
    // null for the families whose pictures carry knobs, strips or mode controls.
    static const TBKeyBlockGeometry* keyBlock(int family);

    // The families whose deck reports which of its layout modes it runs; the
    // builder keeps the mode the canvas passed only for them.
    static bool keepsLayoutMode(int family);

    // The layout mode the canvas builds a model with (2, 3 or 0); -1 for a model
    // without a picture.
    static int layoutMode(const QString& modelId);

    // The frame of an information panel: three cells, their spacing and the
    // panel's border.
    static constexpr int InfoCells = 3;
    static constexpr int InfoPanelLength = 228;
    static constexpr int InfoPanelBreadth = 68;
    static constexpr int FirstInfoKey = 16;
};
