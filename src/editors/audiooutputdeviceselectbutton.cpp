#include "editors/audiooutputdeviceselectbutton.h"

AudioOutputDeviceSelectButton::AudioOutputDeviceSelectButton(QWidget* parent) : QPushButton(parent)
{
}
