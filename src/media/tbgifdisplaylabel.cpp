#include "media/tbgifdisplaylabel.h"

TBGifDisplayLabel::TBGifDisplayLabel(QWidget* parent) : QLabel(parent)
{
}
