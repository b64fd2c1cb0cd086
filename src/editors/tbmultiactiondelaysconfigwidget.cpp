#include "editors/tbmultiactiondelaysconfigwidget.h"

TBMultiActionDelaysConfigWidget::TBMultiActionDelaysConfigWidget(QWidget* parent) : QWidget(parent)
{
}

void TBMultiActionDelaysConfigWidget::setDelays(int delay1, int delay2)
{
    m_delay1 = qBound(1, delay1, 5000);
    m_delay2 = qBound(1, delay2, 5000);
}
