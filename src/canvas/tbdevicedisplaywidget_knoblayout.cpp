// The pictures with knobs, touch strips, a device picture or a keyboard: the
// knob decks, the strip decks, the device picture, the six-knob deck with its
// Scene Shift cells, the calculator and the keyboard.
#include "canvas/tbdevicedisplaywidget.h"

#include "canvas/tbdevicegeometry.h"
#include "canvas/tbfunctionbutton.h"
#include "canvas/tbknobbackground.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

using G = TBKnobLayoutGeometry;

constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// The bare QWidget selector matches the styled widget and its descendants too, so a cell placed
// inside a framed panel also gets this border and background unless its own style sheet overrides
// them. The same holds for the other QWidget rules below.
const char* const PanelFrameStyle =
    "QWidget {    border-width: 2px; border-style: solid; border-color: rgb(71, 71, 71); border-radius: 12px;   "
    "padding: 0px;   background-color: rgb(20, 20, 20);}";
const char* const SmallPanelFrameStyle =
    "QWidget {    border-width: 2px; border-style: solid; border-color: rgb(71, 71, 71); border-radius: 6px;   "
    "padding: 0px;   background-color: rgb(20, 20, 20);}";
const char* const DecorativeKnobStyle =
    "QWidget { border: none; background-color: rgb(71, 71, 71); border-radius: 24px; }";
const char* const KeyboardRootStyle =
    "QWidget { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 #403F44, stop:1 "
    "#47464B); }";
const char* const KeyboardBlockStyle =
    "QWidget { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 #4F4E52, stop:1 "
    "#5B5B5E); }";

// Read with the same index as SceneShiftLabelStyles, in the order previous, default, next.
// buildKnobDeck loops over exactly three entries, so both arrays must keep that length and order.
const char* const SceneShiftPictures[] = {":/images/previousScene.jpg", ":/images/defaultScene.jpg",
                                          ":/images/nextScene.jpg"};
const char* const SceneShiftLabelStyles[] = {
    "border-radius: 38px;  border-image:  url(:/images/previousScene.jpg)",
    "border-radius: 38px;   border-image:  url( :/images/defaultScene.jpg)",
    "border-radius: 38px;  background-image: url(:/images/nextScene.jpg)"};

// The row has no parent yet. It belongs to nobody until the caller adds it to another layout or
// installs it with setLayout. The margins are zeroed because a layout set on a widget otherwise
// takes the style's default margins, which would shrink the room inside the small fixed-size rings
// and panels.
QHBoxLayout* centredRow(int spacing = 0)
{
    auto* row = new QHBoxLayout;
    row->setAlignment(Centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The vertical counterpart of centredRow, with the same ownership rule. Here the spacing has no
// default, so each caller states its own gap.
QVBoxLayout* centredColumn(int spacing)
{
    auto* column = new QVBoxLayout;
    column->setAlignment(Centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A knob ornament that is not a cell: a ring with a plain face.
QWidget* decorativeKnob(const QColor& color, QWidget* parent)
{
    auto* ring = new TBKnobBackground(color, parent);
    ring->setFixedSize(G::DecorativeKnob, G::DecorativeKnob);
    QHBoxLayout* box = centredRow();
    // The face is created as a child of the ring, and the layout only centres it there. No
    // createCell call is involved, so the ornament never enters actionCanvasLabels and can hold no
    // action.
    auto* face = new QWidget(ring);
    face->setFixedSize(G::DecorativeFace, G::DecorativeFace);
    face->setStyleSheet(QLatin1String(DecorativeKnobStyle));
    box->addWidget(face);
    ring->setLayout(box);
    return ring;
}

// Loads from the CoreConfiguration folder beside the program, not from the compiled-in resources.
// A missing file gives a null pixmap, so the label stays blank without an error. The picture is
// stretched to the label, so the caller must fix the label's size to control how large it appears.
QLabel* programPicture(const QString& file, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(Utilities::getProgramPath() + QStringLiteral("/CoreConfiguration/") + file));
    return label;
}

// The Scene Shift action each of the six-knob deck's small cells starts with.
ActionData sceneShiftAction()
{
    // Each call asks the profile manager for a new ActionID, so call this once per cell rather
    // than sharing one result between cells. Without a profile manager the ActionID keeps its
    // default value and the rest is filled in as usual.
    ActionData a;
    a.coordinates = QStringLiteral("-1,-1");
    a.Name = QStringLiteral("Scene Shift");
    if (TBProfileManager* store = TBProfileManager::instance())
        a.ActionID = store->getNewActionID();
    a.UUID = TBBuiltInActions::ProfileRotate;
    a.Tooltip = QStringLiteral("Switch to another preconfigured scenario");
    a.Icon = QStringLiteral("btn_QVox-W3");
    a.Controller = QStringLiteral("btn");
    a.State = 0;
    // fromJson reports no error here: text that does not parse gives a null document, whose
    // object() and array() are empty. A typing mistake in either literal would therefore show up
    // only as missing settings or states.
    a.Settings = QJsonDocument::fromJson(R"({"DeviceUUID":"","ProfileUUID":""})").object();
    a.States = QJsonDocument::fromJson(R"([{"Image":"Images/btn_switchProfile"}])").array();
    a.SupportedInMultiActions = false;
    a.OnlySupportedInMultiActions = false;
    a.reservedFlag = false;
    a.DisableCaching = false;
    a.VisibleInActionsList = true;
    a.UserTitleEnabled = true;
    return a;
}

} // namespace

// Builds the ring, puts one Knob cell in it and returns the cell, not the ring. Callers reach the
// ring through the cell's parentWidget() and must place it in their own layout. The ring takes
// ownership of ringLayout, so every call needs a fresh layout that is not installed anywhere else.
TBActionCanvasLabel* TBDeviceDisplayWidget::createKnobInRing(QWidget* parent, int ringSize, int knobSize,
                                                           int location, QBoxLayout* ringLayout)
{
    auto* ring = new TBKnobBackground(knobColor, parent);
    ring->setFixedSize(ringSize, ringSize);
    ringLayout->addWidget(createCell(ring, knobSize, QStringLiteral("Knob"), location));
    ring->setLayout(ringLayout);
    // Relies on createCell appending the new cell to actionCanvasLabels. If another cell were
    // created between the two steps, this would return the wrong one.
    return actionCanvasLabels.last();
}

// The builders add their finished block to mainLayout, so it must exist before this is called. A
// false result means nothing was created or added, and the caller is still free to build another
// picture. A second call for the same widget would add a second set of cells beside the first.
bool TBDeviceDisplayWidget::buildKnobFamily(int family)
{
    switch (family) {
    case 7:
        buildKnobDeck();
        return true;
    case 9:
    // Both families share the ten keys and four knob cells. buildStripDeck looks at the number
    // again only to choose the bar's measurements.
    case 11:
        buildStripDeck(family);
        return true;
    case 10:
        buildPictureDeck();
        return true;
    case 12:
        buildSixKnobDeck();
        return true;
    case 14:
        buildCalculatorDeck();
        return true;
    case 17:
        buildKeyboardDeck();
        return true;
    case TBModelInfo::ModeButtonFamily:
    case TBModelInfo::ModeScreenFamily:
        // The argument is true for ModeButtonFamily and false for ModeScreenFamily, which decides
        // whether the deck gets its direction and GIF controls.
        buildModeDeck(family == TBModelInfo::ModeButtonFamily);
        return true;
    default:
        return false;
    }
}

void TBDeviceDisplayWidget::buildKnobDeck()
{
    // A third key row for function buttons that are keys; else the Scene Shift pictures.
    const bool threeRows = TBModelCatalogue::row(deviceUUID).functionButtonKeys;
    // The same flag is tested again below. With three rows the Scene Shift pictures are left out,
    // so the third row holds either keys or pictures, never both.
    const int rows = threeRows ? 3 : 2;
    auto* grid = new QGridLayout;
    grid->setSpacing(G::KnobDeckSpacing);
    for (int r = 0; r < rows; ++r) {
        // The index n counts along the rows, and the third row skips three numbers. With three
        // columns, rows 0 and 1 take 0 to 5, while row 2 starts at 2 * 3 + 0 + 3 = 9 and ends at
        // 11. getActionLocation then turns the index into this model's key number.
        for (int c = 0; c < G::KnobDeckColumns; ++c) {
            // The third row's keys follow the knobs 7, 8 and 9 in the numbering.
            const int n = r * G::KnobDeckColumns + c + (r == 2 ? 3 : 0);
            grid->addWidget(createCell(this, G::KnobDeckKey, QStringLiteral("Keypad"),
                                       Utilities::getActionLocation(deviceUUID, n)),
                            r, c, 1, 1, Centre);
        }
    }

    auto* keyColumn = new QVBoxLayout;
    keyColumn->setSpacing(G::KnobDeckSpacing);
    keyColumn->addLayout(grid);
    if (!threeRows) {
        auto* scenes = new QHBoxLayout;
        scenes->setSpacing(G::KnobDeckSpacing);
        const bool styled = TBModelCatalogue::row(deviceUUID).styledSceneShift;
        // These are plain pictures, not cells: they take no action and are absent from
        // actionCanvasLabels. The model's styledSceneShift flag chooses between a label painted by
        // its style sheet and a TBFunctionButton given the image path.
        for (int i = 0; i < 3; ++i) {
            QLabel* picture = nullptr;
            if (styled) {
                picture = new QLabel(this);
                picture->setStyleSheet(QLatin1String(SceneShiftLabelStyles[i]));
            } else {
                picture = new TBFunctionButton(QLatin1String(SceneShiftPictures[i]), this);
            }
            picture->setFixedSize(G::KnobDeckKey, G::KnobDeckKey);
            picture->show();
            scenes->addWidget(picture);
        }
        keyColumn->addLayout(scenes);
    }

    auto* largeRing = new QHBoxLayout;
    largeRing->setSpacing(G::KnobColumnSpacing);
    auto* largeRow = new QHBoxLayout;
    largeRow->addStretch();
    // The knob numbers 7, 8 and 9 are passed as locations directly, without getActionLocation,
    // unlike the key indexes above.
    createKnobInRing(this, G::LargeRing, G::LargeKnob, 7, largeRing);
    // The ring is fetched through the last cell in the list, so this must directly follow
    // createKnobInRing, before another cell is created.
    largeRow->addWidget(actionCanvasLabels.last()->parentWidget());
    largeRow->addStretch();

    auto* smallRow = new QHBoxLayout;
    smallRow->addStretch();
    for (int location : {8, 9}) {
        // A new layout is made on each pass because the ring takes it over. Reusing one layout for
        // both knobs would leave the second ring without a layout of its own.
        auto* ringLayout = new QHBoxLayout;
        ringLayout->setAlignment(Centre);
        createKnobInRing(this, G::SmallRing, G::SmallKnob, location, ringLayout);
        smallRow->addWidget(actionCanvasLabels.last()->parentWidget());
    }
    smallRow->addStretch();

    auto* knobColumn = new QVBoxLayout;
    knobColumn->setAlignment(Centre);
    knobColumn->addLayout(largeRow);
    knobColumn->addLayout(smallRow);

    auto* block = new QHBoxLayout;
    block->setSpacing(G::KnobColumnSpacing);
    block->addLayout(keyColumn);
    block->addLayout(knobColumn);
    mainLayout->addLayout(block);
}

// Creation indexes 0 to 9 are the keys and 10 to 13 the knob cells. A key's place follows from its
// index: n = 7 gives row 7 / 5 = 1 and column 7 % 5 = 2.
void TBDeviceDisplayWidget::buildStripDeck(int family)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(G::StripSpacing);
    for (int n = 0; n < 10; ++n) {
        grid->addWidget(createCell(this, G::StripKey, QStringLiteral("Keypad"),
                                   Utilities::getActionLocation(deviceUUID, n)),
                        n / 5, n % 5, 1, 1, Centre);
    }

    // The strip's four segments stand over the four knobs; the four-knob deck
    // without a strip draws its knob screens square.
    const bool strip = family == 9;
    auto* bar = new QWidget(this);
    // The bar's width and its gaps belong together. With a strip, four segments of 100 and three
    // gaps of 4 need 412 of the 420 pixels. Changing the segment width, the gap or the bar alone
    // can make the cells overflow the frame.
    bar->setFixedSize(strip ? 420 : 388, 68);
    bar->setStyleSheet(QLatin1String(PanelFrameStyle));
    QHBoxLayout* segments = centredRow(strip ? 4 : 16);
    for (int n = 10; n < 14; ++n) {
        TBActionCanvasLabel* cell = createCell(bar, G::StripKey, QStringLiteral("Knob"),
                                               Utilities::getActionLocation(deviceUUID, n));
        // Widens the cell that createCell made from the single StripKey size. It is done only for
        // the strip, so the other deck keeps its cells as created.
        if (strip)
            cell->setFixedSize(100, G::StripKey);
        segments->addWidget(cell);
    }
    bar->setLayout(segments);

    QHBoxLayout* knobs = centredRow(32);
    // These knobs are ornaments. The cells that carry the knobs' actions are the four segments in
    // the bar above them.
    for (int i = 0; i < 4; ++i)
        knobs->addWidget(decorativeKnob(knobColor, this));

    QVBoxLayout* column = centredColumn(G::StripSpacing);
    column->addStretch();
    column->addLayout(grid);
    column->addWidget(bar);
    column->addStretch();
    column->addLayout(knobs);
    // Equal stretches on both sides keep the block centred when the window is wider than the deck.
    mainLayout->addStretch();
    mainLayout->addLayout(column);
    mainLayout->addStretch();
}

void TBDeviceDisplayWidget::buildPictureDeck()
{
    // Created without a parent. It gets one when it is added to mainLayout at the end, and from
    // then on it is deleted with the widget.
    devicePictureLabel = new QLabel;
    devicePictureLabel->setAlignment(Centre);
    devicePictureLabel->setScaledContents(true);
    devicePictureLabel->setFixedSize(G::PictureWidth, G::PictureHeight);
    devicePictureLabel->setPixmap(QPixmap(QStringLiteral(":/images/RJ10_1.png")));

    // As a child of the picture label, the overlay is drawn on top of it and is hidden and moved
    // with it. No layout places it: move() sets it against the picture's right edge, at x =
    // PictureWidth - PictureOverlayWidth, so both sizes must stay fixed for the keys to match the
    // picture.
    devicePictureOverlay = new QWidget(devicePictureLabel);
    devicePictureOverlay->setFixedSize(G::PictureOverlayWidth, G::PictureOverlayHeight);
    devicePictureOverlay->move(G::PictureWidth - G::PictureOverlayWidth, 0);

    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    // Two rows of three: n = 4 lands in row 4 / 3 = 1, column 4 % 3 = 1.
    for (int n = 0; n < 6; ++n) {
        grid->addWidget(createCell(devicePictureOverlay, G::PictureKey, QStringLiteral("Keypad"),
                                   Utilities::getActionLocation(deviceUUID, n)),
                        n / 3, n % 3, 1, 1, Centre);
    }

    // Creation index 6 has no cell: the knobs are 7, 8 and 9.
    QHBoxLayout* knobs = centredRow(24);
    for (int n = 7; n <= 9; ++n) {
        // Here the knob index does go through getActionLocation, unlike in buildKnobDeck. The
        // unnamed row is not leaked, as the ring takes it over.
        createKnobInRing(devicePictureOverlay, G::PictureRing, G::PictureKnob,
                         Utilities::getActionLocation(deviceUUID, n), centredRow());
        knobs->addWidget(actionCanvasLabels.last()->parentWidget());
    }

    QVBoxLayout* overlay = centredColumn(7);
    // Replaces the zero margins from centredColumn to hold the knobs and keys 10 pixels off the
    // overlay's right edge.
    overlay->setContentsMargins(0, 0, 10, 0);
    overlay->addLayout(knobs);
    overlay->addStretch();
    overlay->addLayout(grid);
    overlay->addStretch();
    devicePictureOverlay->setLayout(overlay);

    mainLayout->addStretch();
    mainLayout->addWidget(devicePictureLabel);
    mainLayout->addStretch();
}

// The 18 main cells are numbered in three rows of six. The outer columns become knob cells in two
// framed side panels, and the four inner columns form the key grid. The knob ornaments and the
// Scene Shift row are added around them afterwards.
void TBDeviceDisplayWidget::buildSixKnobDeck()
{
    QWidget* sides[2];
    QVBoxLayout* sideLayouts[2];
    for (int i = 0; i < 2; ++i) {
        sides[i] = new QWidget(this);
        sides[i]->setFixedSize(TBDeviceGeometry::InfoPanelBreadth, TBDeviceGeometry::InfoPanelLength);
        sides[i]->setStyleSheet(QLatin1String(PanelFrameStyle));
        sideLayouts[i] = centredColumn(16);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    for (int n = 0; n < 18; ++n) {
        const int row = n / 6;
        const int column = n % 6;
        const int key = Utilities::getActionLocation(deviceUUID, n);
        // Columns 0 and 5 go to the left and right panel, the rest to the grid one column further
        // left. For example, n = 6 is row 1, column 0 and goes to the left panel, while n = 9 is
        // row 1, column 3 and goes to grid column 2. Because n rises row by row, each panel
        // receives its three knobs from top to bottom.
        if (column == 0 || column == 5) {
            QWidget* side = sides[column == 0 ? 0 : 1];
            sideLayouts[column == 0 ? 0 : 1]->addWidget(createCell(side, G::SixKnobCell, QStringLiteral("Knob"), key));
        } else {
            grid->addWidget(createCell(this, G::SixKnobCell, QStringLiteral("Keypad"), key), row, column - 1, 1, 1,
                            Centre);
        }
    }
    sides[0]->setLayout(sideLayouts[0]);
    sides[1]->setLayout(sideLayouts[1]);

    QVBoxLayout* knobColumns[2];
    // The loop variable is a reference to the pointer, so the assignment fills the array. With a
    // plain copy, the array would stay uninitialised and be read so when the block is assembled
    // below.
    for (QVBoxLayout*& column : knobColumns) {
        column = centredColumn(16);
        for (int i = 0; i < 3; ++i) {
            column->addWidget(decorativeKnob(knobColor, this));
            column->addStretch();
        }
        column->addStretch();
    }

    // Without a profile manager an empty ProfileData stands in, and the cells are still created
    // with their starting action.
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData btnProfile = store ? store->createBtnProfile(deviceUUID, QString()) : ProfileData();
    btnProfileName = btnProfile.profileName;
    auto* sceneRow = new QHBoxLayout;
    sceneRow->setSpacing(32);
    for (int i = 0; i < G::SceneShiftCount; ++i) {
        // The location is FirstSceneShiftKey + i as it stands, not an index for getActionLocation.
        // These cells also use the btn controller and are bound to the button profile's name and
        // path instead of the profile of the page shown.
        TBActionCanvasLabel* cell =
            createCell(this, G::SceneShiftCell, QStringLiteral("btn"), G::FirstSceneShiftKey + i);
        cell->setAcceptDrops(false);
        cell->setActionData(sceneShiftAction());
        // Drops must be off once the action is set, so that no action can be dragged onto a Scene
        // Shift cell.
        cell->setAcceptDrops(false);
        cell->setProfileKey(btnProfile.profileName);
        cell->setProfilePath(btnProfile.profilePath);
        sceneRow->addWidget(cell);
    }
    // Runs after the loop because it binds the stored actions to cells that must already exist.
    // When it is skipped, the cells keep what sceneShiftAction gave them.
    if (store && !btnProfile.profileName.isEmpty())
        updateActionData(store->getProfileData(btnProfile.profileName, btnProfile.profilePath), true);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addWidget(sides[0]);
    middle->addLayout(grid);
    middle->addWidget(sides[1]);
    auto* centre = new QVBoxLayout;
    centre->setSpacing(64);
    centre->addLayout(middle);
    centre->addLayout(sceneRow);
    auto* block = new QHBoxLayout;
    block->setSpacing(32);
    block->addLayout(knobColumns[0]);
    block->addLayout(centre);
    block->addLayout(knobColumns[1]);
    mainLayout->addLayout(block);
}

void TBDeviceDisplayWidget::buildCalculatorDeck()
{
    auto* pictures = new QHBoxLayout;
    pictures->addSpacerItem(new QSpacerItem(10, 62, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pictures->setSpacing(28);
    // Pictures only: the one knob that can hold an action is key 18 in the panel below.
    const struct { const char* image; int size; } knobPictures[] = {
        {":/images/knob1.png", G::SmallKnobPicture},
        {":/images/knob1.png", G::SmallKnobPicture},
        {":/images/knob2.png", G::LargeKnobPicture}};
    for (const auto& p : knobPictures) {
        auto* picture = new TBFunctionButton(QLatin1String(p.image), this);
        picture->setFixedSize(p.size, p.size);
        picture->show();
        auto* holder = new QVBoxLayout;
        holder->setSpacing(8);
        holder->setContentsMargins(0, 0, 0, 0);
        // The stretch above each picture pushes it down, so the two small knobs and the large one
        // stand on the same bottom line.
        holder->addStretch();
        holder->addWidget(picture);
        pictures->addLayout(holder);
    }

    auto* panel = new QWidget(this);
    panel->setFixedSize(204, 48);
    panel->setStyleSheet(QLatin1String(SmallPanelFrameStyle));
    QHBoxLayout* panelRow = centredRow(24);
    // 16, 17 and 18 are final locations, while the grid below converts its indexes. The panel's
    // cells are also created first, so they come before keys 0 to 14 in actionCanvasLabels. A
    // position in that list is therefore not a key number.
    for (int key : {16, 17, 18}) {
        panelRow->addWidget(createCell(panel, G::CalculatorPanelCell,
                                       key == 18 ? QStringLiteral("Knob") : QStringLiteral("Keypad"), key));
    }
    panel->setLayout(panelRow);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 20, 0);
    grid->setSpacing(15);
    // Five rows of three: the last key, n = 14, lands in row 14 / 3 = 4, column 14 % 3 = 2.
    for (int n = 0; n < 15; ++n) {
        grid->addWidget(createCell(this, G::CalculatorKey, QStringLiteral("Keypad"),
                                   Utilities::getActionLocation(deviceUUID, n)),
                        n / 3, n % 3, 1, 1, Centre);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addStretch();
    column->addLayout(pictures);
    column->addWidget(panel);
    column->addLayout(grid);
    column->addStretch();
    mainLayout->addStretch();
    mainLayout->addSpacerItem(new QSpacerItem(20, 62, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addLayout(column);
    mainLayout->addStretch();
}

void TBDeviceDisplayWidget::buildKeyboardDeck()
{
    // The keyboard is built inside one root widget so that its background spans both columns.
    // Cells, labels and blocks are parented to it or to a block within it.
    auto* root = new QWidget(this);
    root->setStyleSheet(QLatin1String(KeyboardRootStyle));

    // Each call creates a new row of picture labels and returns a layout without an owner, which
    // the caller must add to a column. The labels are not cells and use up no index.
    const auto decorativeRow = [root]() {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        for (int i = 0; i < G::KeyboardRowKeys; ++i) {
            QLabel* key = programPicture(QStringLiteral("KeyboardKey.png"), root);
            key->setFixedSize(G::KeyboardKey, G::KeyboardKey);
            row->addWidget(key);
        }
        return row;
    };
    // Makes two rows of real keys, numbered from first. With ten keys to a row, keyBlock(20)
    // covers 20 to 39: its second row starts at 20 + 1 * 10 + 0 = 30. The blocks start at 0, 20
    // and 45, so more than ten keys to a row would give the first two blocks overlapping indexes.
    const auto keyBlock = [this, root](int first) {
        auto* block = new QWidget(root);
        block->setMinimumSize(98, 98);
        block->setStyleSheet(QLatin1String(KeyboardBlockStyle));
        // Passing block to the constructor installs the layout at once, so no setLayout call
        // follows.
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(1, 1, 1, 1);
        rows->setSpacing(1);
        for (int r = 0; r < 2; ++r) {
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            for (int c = 0; c < G::KeyboardRowKeys; ++c) {
                const int n = first + r * G::KeyboardRowKeys + c;
                row->addWidget(createCell(block, G::KeyboardKey, QStringLiteral("Keypad"),
                                          Utilities::getActionLocation(deviceUUID, n)));
            }
            rows->addLayout(row);
        }
        return block;
    };

    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    // Takes up the spare height above the logo, so the left column's rows are pushed to the
    // bottom.
    left->addStretch();
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(0);
    QLabel* logo = programPicture(QStringLiteral("RUVOSAL.png"), root);
    logo->setFixedSize(200, 50);
    logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    logoRow->addWidget(logo);
    logoRow->addStretch();
    left->addLayout(logoRow);
    left->addLayout(decorativeRow());
    left->addWidget(keyBlock(0));
    left->addLayout(decorativeRow());
    left->addLayout(decorativeRow());
    left->addWidget(keyBlock(20));
    left->addLayout(decorativeRow());
    left->addLayout(decorativeRow());

    auto* middle = new QVBoxLayout;
    middle->setSpacing(16);
    auto* screenRow = new QHBoxLayout;
    screenRow->setSpacing(0);
    QLabel* screen = programPicture(QStringLiteral("KnobScreen.png"), root);
    // Only the width is fixed. The row's stretch factor of 1 below gives it the middle column's
    // spare height, and the scaled picture follows.
    screen->setFixedWidth(430);
    screen->setAlignment(Centre);
    screenRow->addStretch();
    screenRow->addWidget(screen);
    screenRow->addStretch();
    middle->addLayout(screenRow, 1);
    QHBoxLayout* knobs = centredRow(24);
    // The knob indexes must stay clear of the three key blocks, since getActionLocation receives
    // both from the same numbering. These cells are created before the block at 45, so creation
    // order again differs from screen order.
    for (int n = G::FirstKeyboardKnob; n < G::FirstKeyboardKnob + G::KeyboardKnobs; ++n) {
        knobs->addWidget(createCell(root, G::KeyboardKey, QStringLiteral("Knob"),
                                    Utilities::getActionLocation(deviceUUID, n)));
    }
    middle->addLayout(knobs);
    middle->addLayout(decorativeRow());
    middle->addWidget(keyBlock(45));
    middle->addLayout(decorativeRow());
    middle->addLayout(decorativeRow());

    auto* columns = new QHBoxLayout(root);
    columns->setSpacing(20);
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(new QVBoxLayout);
    mainLayout->addWidget(root);
}
