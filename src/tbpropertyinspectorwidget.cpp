/*
 * Gives seven of the panel's members bodies that change nothing: the panel can be constructed and
 * its slots called or connected, while the arguments they receive are only marked as unused.
 */
#include "tbpropertyinspectorwidget.h"

TBPropertyInspectorWidget::TBPropertyInspectorWidget(QWidget* parent) : QWidget(parent)
{
}

void TBPropertyInspectorWidget::showSelectActionTipsWidget()
{
}

void TBPropertyInspectorWidget::showAddActionTipsWidget()
{
}

void TBPropertyInspectorWidget::showActionPropertyInspectorWidget(TBActionCanvasLabel* sigSender)
{
    Q_UNUSED(sigSender)
}

void TBPropertyInspectorWidget::updatePropertyInspectorActionCanvasLabelPixmap(TBActionCanvasLabel* sigSender)
{
    Q_UNUSED(sigSender)
}

void TBPropertyInspectorWidget::sendYouTubeChatMessage(QString message)
{
    Q_UNUSED(message)
}

void TBPropertyInspectorWidget::getYouTubeViewersCounts()
{
}
