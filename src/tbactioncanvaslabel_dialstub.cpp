// The knob actions replace this placeholder.
#include "tbactioncanvaslabel.h"

void TBActionCanvasLabel::performDialAction(KnobActionType type, bool pressed)
{
    Q_UNUSED(type)
    Q_UNUSED(pressed)
}
