// Page navigation of the widget: the page slots end in the page bar.
#include "tbdevicedisplaywidget.h"

#include "tbactioncanvaslabel.h"
#include "tbpages.h"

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

void TBDeviceDisplayWidget::onSetImage(QString actionID, int actionLocation, int column, int row,
                                       QByteArray base64ImageData)
{
    // The network deck's image line comes with the network decks' work.
    Q_UNUSED(actionID)
    Q_UNUSED(actionLocation)
    Q_UNUSED(column)
    Q_UNUSED(row)
    Q_UNUSED(base64ImageData)
}
