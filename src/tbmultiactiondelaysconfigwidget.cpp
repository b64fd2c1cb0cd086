/*
 * A plain widget that so far only hands on its parent.
 */
#include "tbmultiactiondelaysconfigwidget.h"

TBMultiActionDelaysConfigWidget::TBMultiActionDelaysConfigWidget(QWidget* parent) : QWidget(parent)
{
}
