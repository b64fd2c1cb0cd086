#include "editors/hotkeyselectbutton.h"

HotkeySelectButton::HotkeySelectButton(QWidget* parent) : QPushButton(parent)
{
}
