#include "media/tbscreensaverlabel.h"

TBScreensaverLabel::TBScreensaverLabel(QWidget* parent, int flag) : QLabel(parent), flag(flag)
{
    setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); border: 1px solid rgb(71, 71, 71); }"));
}
