// The per-model picture: the key block of the model's layout family, the cell
// wiring, the page bar and the paste overlay.
#include "canvas/tbdevicedisplaywidget.h"

#include "canvas/pastewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicegeometry.h"
#include "canvas/tbpages.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tbmainwindowservices.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

namespace {

const char* const PanelFrameStyle =
    "QWidget {    border-width: 2px; border-style: solid; border-color: rgb(71, 71, 71); border-radius: 12px;   "
    "padding: 0px;   background-color: rgb(20, 20, 20);}";

constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

} // namespace

// Assembles the picture in a fixed order. The key block comes first because its builders fill the
// cell list that wireCells walks, and the page bar must exist before it is added to the outer
// column. The layout is installed near the end, which also gives a parent to widgets created
// without one.
void TBDeviceDisplayWidget::buildLayout(const QString& modelId, int layoutMode)
{
    mainLayout = new QHBoxLayout;
    mainLayout->setAlignment(Centre);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addStretch();

    const TBModelInfo* info = TBModelCatalogue::find(modelId);
    // A model that is missing from the catalogue falls back to family 0. Whether a family gets the
    // plain key block or goes to buildKnobFamily depends on whether keyBlock returns a geometry
    // for it.
    const int family = info ? info->layoutFamily : 0;
    if (TBDeviceGeometry::keepsLayoutMode(family))
        mode = layoutMode;
    if (const TBKeyBlockGeometry* g = TBDeviceGeometry::keyBlock(family))
        buildKeyBlock(*g);
    else
        buildKnobFamily(family);

    mainLayout->addStretch();
    // Connects the cells that are in the list at this moment. A cell created after this call would
    // show up but would have no folder, page or image handling.
    wireCells();
    buildPageBar();

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setAlignment(Centre);
    outer->setSpacing(20);
    outer->addStretch();
    // The style controls are added before mainLayout so that they sit above the keys. They start
    // hidden and applyDeviceMode swaps them with the keys later.
    if (family == TBModelInfo::W7Family)
        buildStyleControls(outer);
    if (family == TBModelInfo::PictureFamily)
        outer->addSpacerItem(new QSpacerItem(0, TBKnobLayoutGeometry::PictureSpacer, QSizePolicy::Fixed,
                                             QSizePolicy::Minimum));
    outer->addLayout(mainLayout);
    outer->addStretch();
    outer->addWidget(pages);
    // For the picture family the column is nested in a row beside the toggle button, so the row
    // becomes the widget's layout. Otherwise the column is installed directly.
    setLayout(family == TBModelInfo::PictureFamily ? wrapWithPictureToggle(outer) : outer);

    renewPasteOverlay();
}

// The common factory for keys and information cells. The order of calls matters: cells are
// appended to actionCanvasLabels as they are created, so that list follows creation order and not
// screen position. The parent passed in owns the cell.
TBActionCanvasLabel* TBDeviceDisplayWidget::createCell(QWidget* parent, int size, const QString& controller,
                                                      int location)
{
    auto* cell = new TBActionCanvasLabel(device, parent);
    cell->setActionLocation(location);
    cell->setFixedSize(size, size);
    cell->setController(controller);
    cell->installEventFilter(this);
    // The cell gets a callable and not a fixed answer, so keysHeardByPlugins is evaluated when the
    // callable runs.
    cell->setHeardByPlugins([this] { return keysHeardByPlugins(); });
    actionCanvasLabels.append(cell);
    return cell;
}

QWidget* TBDeviceDisplayWidget::buildInfoPanel(const TBKeyBlockGeometry& g)
{
    // Left and Right panels stand upright and a Top panel lies flat, with the same two measures
    // swapped. buildKeyBlock returns before this call when there is no panel, so None does not
    // arrive here from there.
    const bool vertical = g.infoPanel != TBKeyBlockGeometry::InfoPanel::Top;
    auto* panel = new QWidget(this);
    if (vertical)
        panel->setFixedSize(TBDeviceGeometry::InfoPanelBreadth, TBDeviceGeometry::InfoPanelLength);
    else
        panel->setFixedSize(TBDeviceGeometry::InfoPanelLength, TBDeviceGeometry::InfoPanelBreadth);
    panel->setStyleSheet(QLatin1String(PanelFrameStyle));
    QBoxLayout* box = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(panel))
                               : static_cast<QBoxLayout*>(new QHBoxLayout(panel));
    box->setAlignment(Centre);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(16);
    for (int i = 0; i < TBDeviceGeometry::InfoCells; ++i) {
        // Fixed numbers: the deck reports its information areas as 16..18.
        const int key = g.upsideDown ? TBDeviceGeometry::FirstInfoKey + TBDeviceGeometry::InfoCells - 1 - i
                                     : TBDeviceGeometry::FirstInfoKey + i;
        box->addWidget(createCell(panel, g.cellSize, QStringLiteral("Information"), key));
    }
    return panel;
}

// Creates the key grid, then takes one of three ways out: grid with a row of extra keys below,
// grid alone, or grid with an information panel. Extra keys are tested first, so a geometry that
// has them gets no panel here.
void TBDeviceDisplayWidget::buildKeyBlock(const TBKeyBlockGeometry& g)
{
    using Panel = TBKeyBlockGeometry::InfoPanel;
    // A deck mounted upside down counts its keys from the other corner.
    const int keyCount = g.rows * g.columns;
    auto* grid = new QGridLayout;
    grid->setSpacing(g.gridSpacing);
    for (int n = 0; n < keyCount; ++n) {
        // The running number n fixes the place on screen, row by row, while the looked-up location
        // says which key of the deck that place stands for. The two need not be equal.
        const int looked = Utilities::getActionLocation(deviceUUID, n);
        // Mirrors locations that count from 1. On a block of 3 rows by 5 columns, location 1
        // becomes 15 + 1 - 1 = 15 and location 15 becomes 1.
        const int key = g.upsideDown ? keyCount + 1 - looked : looked;
        grid->addWidget(createCell(this, g.cellSize, QStringLiteral("Keypad"), key), n / g.columns, n % g.columns,
                        1, 1, Centre);
    }

    if (g.extraKeys > 0) {
        auto* row = new QHBoxLayout;
        row->setSpacing(g.extraKeySpacing);
        row->addStretch();
        for (int i = 0; i < g.extraKeys; ++i) {
            // Extra keys continue the numbering after the grid: with 15 grid keys the first extra
            // key looks up number 15 and the second 16.
            row->addWidget(createCell(this, g.extraKeySize, QStringLiteral("Keypad"),
                                      Utilities::getActionLocation(deviceUUID, keyCount + i)));
        }
        row->addStretch();
        auto* column = new QVBoxLayout;
        column->setSpacing(g.blockSpacing);
        column->addLayout(grid);
        column->addLayout(row);
        mainLayout->addLayout(column);
        return;
    }

    if (g.infoPanel == Panel::None) {
        mainLayout->addLayout(grid);
        return;
    }

    // The panel's cells come after the keys in the cell list whichever side it is on.
    QWidget* panel = buildInfoPanel(g);
    // The casts give both branches one type, since the conditional operator cannot combine two
    // unrelated layout pointers by itself.
    QBoxLayout* block = g.infoPanel == Panel::Top ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                                  : static_cast<QBoxLayout*>(new QHBoxLayout);
    block->setSpacing(g.blockSpacing);
    block->setAlignment(Centre);
    block->addStretch();
    // Right puts the grid first. Left and Top both put the panel first, which means beside the
    // keys in the horizontal box and above them in the vertical one.
    if (g.infoPanel == Panel::Right) {
        block->addLayout(grid);
        block->addWidget(panel);
    } else {
        block->addWidget(panel);
        block->addLayout(grid);
    }
    block->addStretch();
    mainLayout->addLayout(block);
}

void TBDeviceDisplayWidget::wireCells()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels)) {
        connect(cell, &TBActionCanvasLabel::doubleClickedFolderAction, this,
                &TBDeviceDisplayWidget::displayChildWidget);
        connect(cell, &TBActionCanvasLabel::doubleClickedReturnAction, this,
                &TBDeviceDisplayWidget::displayParentWidget);
        connect(cell, &TBActionCanvasLabel::sigPreviousPage, this, &TBDeviceDisplayWidget::gotoPreviousPage);
        connect(cell, &TBActionCanvasLabel::sigNextPage, this, &TBDeviceDisplayWidget::gotoNextPage);
        connect(cell, &TBActionCanvasLabel::sigGotoPage, this, &TBDeviceDisplayWidget::gotoPage);
        connect(cell, &TBActionCanvasLabel::sigSendImageData, this, &TBDeviceDisplayWidget::onSetImage);
        // The page argument is ignored and the bar is asked for page 1. The cell is the context
        // object, so the connection ends with the cell.
        connect(
            cell, &TBActionCanvasLabel::sigGotoFirstPage, cell,
            [this](const QString&) {
                // Cells are wired before buildPageBar creates the bar, so the pointer is tested
                // when the signal arrives and not when the connection is made.
                if (pages)
                    pages->clickPage(1);
            },
            Qt::DirectConnection);
    }
}

void TBDeviceDisplayWidget::buildPageBar()
{
    // One page is the fallback when there is no profile manager or the device has no current
    // profile name or path.
    int count = 1;
    QString profileName;
    QString profilePath;
    Utilities::getDeviceCurrentProfile(deviceUUID, profileName, profilePath);
    TBProfileManager* store = TBProfileManager::instance();
    if (store && !profileName.isEmpty() && !profilePath.isEmpty()) {
        const QJsonArray list = store->getPages(profileName, profilePath).value(QStringLiteral("Pages")).toArray();
        // A missing or empty "Pages" array has size 0 and still gives a bar with one page.
        count = qMax(1, list.size());
    }

    pages = new TBPages(this);
    pages->setDeviceUUID(deviceUUID);
    // Connected before the bar is filled, so a page change signalled during the calls below
    // already reaches onPageChanged.
    connect(pages, &TBPages::sigPageChanged, this, &TBDeviceDisplayWidget::onPageChanged);
    pages->clearPages();
    // A positive fixed count overrides the profile. With a fixed count of 5 a profile of 2 pages
    // gets 5 entries; with 0 it gets 2.
    pages->initPages(TBCoreConfiguration::getFixedPageCount() > 0 ? TBCoreConfiguration::getFixedPageCount() : count);
    pages->updatePages(QJsonObject(), true);
}

// Creates a new overlay for each layout that is built and hands it to the main window services.
// Its parent is the host canvas and not this widget, so it does not go away with this widget.
// Without services or a host nothing is created.
void TBDeviceDisplayWidget::renewPasteOverlay()
{
    QWidget* canvas = mainWindowServices ? mainWindowServices->pasteOverlayHost() : nullptr;
    if (!canvas)
        return;
    auto* overlay = new PasteWidget(canvas);
    mainWindowServices->replacePasteOverlay(overlay);
    overlay->mainWindow = mainWindowServices->mainWindowWidget();
    overlay->setMainWindowServices(mainWindowServices);
    // Equal minimum and maximum pin the size, so layouts and resizing cannot shrink the overlay. A
    // child widget is clipped to its parent, so the excess is not drawn.
    overlay->setMinimumSize(99999, 99999);
    overlay->setMaximumSize(99999, 99999);
    // Mouse events pass through to the widgets below. Without this the oversized overlay would
    // take the clicks meant for the cells while it is shown.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->hide();
}
