#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The twelve readings of this computer, read from /proc and /sys below a root
// folder ("/" in use, a fixture tree in tests). Rates and shares are taken
// between two calls of sample(); the first sample counts from zero, which
// makes the first processor share the one since boot.
class SystemReadings
{
public:
    explicit SystemReadings(const QString& root);

    // The action ids of the readings, in their display order.
    static QStringList actions();

    void sample();
    bool sampled() const { return clock.isValid(); }
    // The title of an action after the last sample: "N/A" when this computer
    // does not offer the reading, "" for an id that is not one of ours.
    QString title(const QString& action) const;

private:
    struct Counters
    {
        std::optional<double> cpuBusy, cpuTotal, energy, received, sent, read, written;
    };

    QString path(const QString& relative) const;
    QByteArray read(const QString& relative) const;
    std::optional<double> number(const QString& relative) const;
    QStringList entries(const QString& relative, const QString& pattern) const;
    // The first file of the relative paths that holds a number.
    std::optional<double> firstNumber(const QStringList& relatives) const;
    QStringList gpuDevices() const;

    Counters counters() const;
    std::optional<double> memoryShare() const;
    std::optional<double> cpuTemperature() const;
    std::optional<double> cpuClock() const;
    std::optional<double> starredClock(const QString& file) const;
    std::optional<double> gpuCoreClock() const;
    std::optional<double> gpuTemperature() const;
    std::optional<double> gpuUsage() const;
    std::optional<double> gpuMemoryShare() const;

    QString root;
    QElapsedTimer clock;
    Counters previous;
    QHash<QString, QString> titles;
};
