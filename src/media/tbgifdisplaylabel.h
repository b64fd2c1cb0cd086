#pragma once

#include <QLabel>

// The display's GIF area: the chosen animation or its hint.
class TBGifDisplayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TBGifDisplayLabel(QWidget* parent);
};
