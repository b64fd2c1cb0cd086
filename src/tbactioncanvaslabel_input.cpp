// Mouse, keyboard and drag handling of the cell, its context menu, copy, paste,
// delete and text input. Until those are built the events keep the behaviour of
// a plain label and the slots do nothing.
#include "tbactioncanvaslabel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

void TBActionCanvasLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
}

void TBActionCanvasLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
}

void TBActionCanvasLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
}

void TBActionCanvasLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
}

void TBActionCanvasLabel::keyPressEvent(QKeyEvent* event)
{
    QLabel::keyPressEvent(event);
}

void TBActionCanvasLabel::keyReleaseEvent(QKeyEvent* event)
{
    QLabel::keyReleaseEvent(event);
}

void TBActionCanvasLabel::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
}

void TBActionCanvasLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
}

void TBActionCanvasLabel::dragEnterEvent(QDragEnterEvent* event)
{
    QLabel::dragEnterEvent(event);
}

void TBActionCanvasLabel::dropEvent(QDropEvent* event)
{
    QLabel::dropEvent(event);
}

void TBActionCanvasLabel::showMenu()
{
}

void TBActionCanvasLabel::copyAction()
{
}

void TBActionCanvasLabel::pasteAction()
{
}

void TBActionCanvasLabel::requestDeleteAction()
{
}

void TBActionCanvasLabel::deleteAction()
{
}
