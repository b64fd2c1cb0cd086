#include "editors/audioplaytypeselectbutton.h"

AudioPlayTypeSelectButton::AudioPlayTypeSelectButton(QWidget* parent) : QPushButton(parent)
{
}
