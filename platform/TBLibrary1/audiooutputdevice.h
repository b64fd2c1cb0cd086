#pragma once

#include <QMetaType>
#include <QString>

// A sound output as the capturer names it: the server's name and the text a
// person reads. An empty name stands for the default output.
struct AudioOutputDevice
{
    QString name;
    QString description;
};

Q_DECLARE_METATYPE(AudioOutputDevice)
