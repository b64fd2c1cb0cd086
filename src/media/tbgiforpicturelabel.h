#pragma once

#include <QLabel>

class TBDevice;

// The screensaver slot of a deck that shows a picture or an animation there.
class TBGifOrPictureLabel : public QLabel
{
    Q_OBJECT

public:
    TBGifOrPictureLabel(QWidget* parent, TBDevice* device);

private:
    TBDevice* device = nullptr;
};
