#pragma once

#include <QLabel>

// The display's screensaver area: the chosen screensaver image or its hint.
class TBScreensaverLabel : public QLabel
{
    Q_OBJECT

public:
    TBScreensaverLabel(QWidget* parent, int flag);

private:
    int flag = 0;  // whether the user may edit it
};
