#include "tbsearchwidget.h"

#include "imagebtnbox.h"

TBSearchWidget::TBSearchWidget(QWidget* parent, bool showToggle) : QWidget(parent)
{
    if (showToggle)
        imagebtnBox = new ImagebtnBox(this);
}

void TBSearchWidget::setDeviceModel(const QString& deviceUUID)
{
    Q_UNUSED(deviceUUID)
}
