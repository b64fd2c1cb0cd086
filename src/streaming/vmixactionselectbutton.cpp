#include "vmixactionselectbutton.h"

vMixActionSelectButton::vMixActionSelectButton(QWidget* parent) : QPushButton(parent)
{
}
