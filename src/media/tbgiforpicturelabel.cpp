#include "media/tbgiforpicturelabel.h"

TBGifOrPictureLabel::TBGifOrPictureLabel(QWidget* parent, TBDevice* device) : QLabel(parent), device(device)
{
}
