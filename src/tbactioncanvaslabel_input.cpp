// Keyboard handling of the cell, its context menu, copy, paste, delete and text
// input. Until those are built the events keep the behaviour of a plain label
// and the slots do nothing.
#include "tbactioncanvaslabel.h"

#include <QKeyEvent>

void TBActionCanvasLabel::keyPressEvent(QKeyEvent* event)
{
    QLabel::keyPressEvent(event);
}

void TBActionCanvasLabel::keyReleaseEvent(QKeyEvent* event)
{
    QLabel::keyReleaseEvent(event);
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
