// Drawing the cell and uploading its key image. The composition of the picture,
// the style sheets and the upload are filled in with the key image work; until
// then these keep their places in binding, reload and the setters' callers.
#include "tbactioncanvaslabel.h"

void TBActionCanvasLabel::updateStyle(bool isSelected)
{
    Q_UNUSED(isSelected);
}

void TBActionCanvasLabel::updateDisplay()
{
}

void TBActionCanvasLabel::loadActionImage()
{
}

void TBActionCanvasLabel::refreshKeyOnDevice()
{
}
