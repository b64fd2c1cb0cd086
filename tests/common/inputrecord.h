#pragma once

// What the input layer's record back end (TB_INPUT_BACKEND=record:<file>)
// wrote: the file, and its lines as JSON objects in order. Each test names
// the events in the form its checks read best.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace InputRecord {

inline QString recordPath()
{
    const QString backend = qEnvironmentVariable("TB_INPUT_BACKEND");
    return backend.startsWith(QLatin1String("record:")) ? backend.mid(7) : QString();
}

// Every recorded event so far; none when the file cannot be read.
inline QList<QJsonObject> recordedEvents()
{
    QList<QJsonObject> out;
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

} // namespace InputRecord
