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

// A memory line of this process's status in KiB ("VmRSS:" resident now,
// "VmHWM:" its peak), -1 where the system does not say.
inline long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline long residentKb()
{
    return statusKb("VmRSS:");
}
