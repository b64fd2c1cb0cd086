#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>

// The decoded frames of an animation, in order, and the time each is shown.
struct GifInfo
{
    QList<QImage> frames;
    int interval = 0; // milliseconds
};

Q_DECLARE_METATYPE(GifInfo)
