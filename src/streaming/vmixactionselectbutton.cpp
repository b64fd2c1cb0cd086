#include "streaming/vmixactionselectbutton.h"

vMixActionSelectButton::vMixActionSelectButton(QWidget* parent) : QPushButton(parent)
{
}
