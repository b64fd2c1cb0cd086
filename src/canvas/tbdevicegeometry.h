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

// The pixels of the knob, strip, picture and keyboard families; the shapes are
// built in tbdevicedisplaywidget_knoblayout.cpp.
struct TBKnobLayoutGeometry
{
    // Knob decks: keys, the large knob 7 and the small knobs 8 and 9.
    static constexpr int KnobDeckKey = 76;
    static constexpr int KnobDeckSpacing = 20;
    static constexpr int KnobDeckColumns = 3;
    static constexpr int LargeRing = 140;
    static constexpr int LargeKnob = 112;
    static constexpr int SmallRing = 76;
    static constexpr int SmallKnob = 60;
    static constexpr int KnobColumnSpacing = 32;
    // Strip decks: 2 x 5 keys, four strip segments over four decorative knobs.
    static constexpr int StripKey = 64;
    static constexpr int StripSpacing = 16;
    static constexpr int DecorativeKnob = 64;
    static constexpr int DecorativeFace = 51;
    // The device picture with its keys and three knobs on it.
    static constexpr int PictureWidth = 450;
    static constexpr int WidePictureWidth = 972;
    static constexpr int PictureHeight = 327;
    static constexpr int PictureOverlayWidth = 178;
    static constexpr int PictureOverlayHeight = 216;
    static constexpr int PictureKey = 55;
    static constexpr int PictureRing = 51;
    static constexpr int PictureKnob = 45;
    static constexpr int PictureToggleWidth = 20;
    static constexpr int PictureToggleHeight = 92;
    static constexpr int PictureSpacer = 60;
    // Six knobs in two side panels, and the Scene Shift row.
    static constexpr int SixKnobCell = 64;
    static constexpr int SceneShiftCell = 32;
    static constexpr int SceneShiftCount = 7;
    static constexpr int FirstSceneShiftKey = 20;
    // The calculator: 5 x 3 keys, a small panel of 16, 17, 18, knob pictures.
    static constexpr int CalculatorKey = 56;
    static constexpr int CalculatorPanelCell = 44;
    static constexpr int SmallKnobPicture = 40;
    static constexpr int LargeKnobPicture = 80;
    static constexpr int StylePreviewWidth = 288;
    static constexpr int StylePreviewHeight = 352;
    static constexpr int StyleCount = 5;
    // The keyboard: three blocks of 2 x 10 keys and five knobs 40..44.
    static constexpr int KeyboardKey = 48;
    static constexpr int KeyboardRowKeys = 10;
    static constexpr int FirstKeyboardKnob = 40;
    static constexpr int KeyboardKnobs = 5;
};
