#include "tbgifdisplaylabel.h"

TBGifDisplayLabel::TBGifDisplayLabel(QWidget* parent) : QLabel(parent)
{
}
