// Page navigation of the widget: the page slots end in the page bar.
#include "canvas/tbdevicedisplaywidget.h"

#include "canvas/tbpages.h"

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
