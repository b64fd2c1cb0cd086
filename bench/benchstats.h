#pragma once

// The small figures every benchmark prints: the median and the spread of its
// rounds, and its own resident memory. Qt Core only, so that the media
// benchmarks need none of the plugin host that benchkit.h brings.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// "fastest..slowest" of the rounds.
inline QString spread(QList<double> values, int decimals = 3)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? QString()
                            : QStringLiteral("%1..%2")
                                  .arg(values.first(), 0, 'f', decimals)
                                  .arg(values.last(), 0, 'f', decimals);
}

// This process's resident memory in KiB, -1 where the system does not say.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
