#include "tbsearchwidget.h"

TBSearchWidget::TBSearchWidget(QWidget* parent) : QWidget(parent)
{
}

void TBSearchWidget::setDeviceModel(const QString& deviceUUID)
{
    Q_UNUSED(deviceUUID)
}
