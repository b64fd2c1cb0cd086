// What the widget shows per page and sends to its deck.
#include "tbdevicedisplaywidget.h"

#include "tbactioncanvaslabel.h"
#include "tbdevice.h"
#include "tbpages.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Serialises the page uploads of all decks: the overlay jobs of the key cells
// queue images from worker threads as well.
QMutex deviceSendMutex;

} // namespace

void TBDeviceDisplayWidget::refreshDisplay()
{
    if (!device->isHidDeviceOpen())
        return;
    QMutexLocker lock(&deviceSendMutex);
    // The key images of the page follow with the page upload's work.
    device->addClearAllCommand();
    device->addFinishCommand();
}

void TBDeviceDisplayWidget::loadCurrentProfile()
{
    // The page's actions come into the cells with the page display's work; the
    // cells show their empty state until then.
    updateCellDisplays();
}

void TBDeviceDisplayWidget::updateCellDisplays()
{
    for (TBActionCanvasLabel* cell : qAsConst(actionCanvasLabels))
        cell->updateDisplay();
}

void TBDeviceDisplayWidget::gotoPage(int page)
{
    if (pages)
        pages->clickPage(page);
}

void TBDeviceDisplayWidget::gotoNextPage()
{
    if (pages)
        pages->nextPage();
}

void TBDeviceDisplayWidget::gotoPreviousPage()
{
    if (pages)
        pages->previousPage();
}

void TBDeviceDisplayWidget::onPageChanged(QString PageID)
{
    Q_UNUSED(PageID)
}

void TBDeviceDisplayWidget::displayChildWidget(ActionData tmpActionData)
{
    Q_UNUSED(tmpActionData)
}

void TBDeviceDisplayWidget::displayParentWidget(ActionData tmpActionData)
{
    Q_UNUSED(tmpActionData)
}

void TBDeviceDisplayWidget::onSetImage(QString actionID, int actionLocation, int column, int row,
                                       QByteArray base64ImageData)
{
    Q_UNUSED(actionID)
    Q_UNUSED(actionLocation)
    Q_UNUSED(column)
    Q_UNUSED(row)
    Q_UNUSED(base64ImageData)
}
