/*
 * Turns kernel counters and sensor files below a root folder into finished title strings, one for
 * each action. sample() does the work: it reads the files, compares the running counters with
 * those kept from its previous call, fills the title table and then keeps the new counters.
 * title() merely looks a string up. A value that cannot be read travels as an empty optional and
 * is turned into "N/A" only when formatted, so one absent sensor does not disturb the other
 * readings.
 */
#include "systemreadings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString NotAvailable = QStringLiteral("N/A");

// Takes a share from 0 to 1: 0.456 becomes "46%".
QString percent(std::optional<double> share)
{
    return share ? QString::number(qRound(*share * 100)) + QLatin1Char('%') : NotAvailable;
}

// The sensor files count in thousandths of a degree: 45500 becomes "46°C".
QString degrees(std::optional<double> milli)
{
    return milli ? QString::number(qRound(*milli / 1000)) + QStringLiteral("°C") : NotAvailable;
}

QString megahertz(std::optional<double> mhz)
{
    return mhz ? QString::number(qRound(*mhz)) + QStringLiteral(" MHz") : NotAvailable;
}

QString bytesPerSecond(double rate)
{
    constexpr double mega = 1024.0 * 1024.0;
    // 1572864 bytes give "1.5 MB/s" and 524288 give "512 KB/s". Just below the limit, rounding can
    // still show "1024 KB/s".
    if (rate >= mega)
        return QString::number(rate / mega, 'f', 1) + QStringLiteral(" MB/s");
    return QString::number(qRound(rate / 1024.0)) + QStringLiteral(" KB/s");
}

// The growth of a counter per second since the last sample; 0 for the first.
std::optional<double> rate(std::optional<double> now, std::optional<double> before, double seconds)
{
    if (!now)
        return std::nullopt;
    // A counter that fell, after a reset or a wrap, also counts as no growth instead of giving a
    // negative rate. A missing present value is different: it stays empty and ends as "N/A".
    if (!before || seconds <= 0 || *now < *before)
        return 0.0;
    return (*now - *before) / seconds;
}

QString twoRates(const char* first, std::optional<double> a, const char* second, std::optional<double> b)
{
    if (!a || !b)
        return NotAvailable;
    // The labels may hold arrows, which are several bytes in UTF-8, hence the explicit decoding.
    return QString::fromUtf8(first) + bytesPerSecond(*a) + QLatin1Char('\n') + QString::fromUtf8(second) + bytesPerSecond(*b);
}

} // namespace

SystemReadings::SystemReadings(const QString& root) : root(root) {}

QStringList SystemReadings::actions()
{
    // MonitorPlugin accepts only these ids, and sample() spells them out again as keys of the
    // title table. Both places must agree, or a key gets an empty title.
    return {QStringLiteral("com.velmora.stream.cpu"),
            QStringLiteral("com.velmora.stream.memory"),
            QStringLiteral("com.velmora.stream.cpu.temperature"),
            QStringLiteral("com.velmora.stream.Cpu_Clock"),
            QStringLiteral("com.velmora.stream.Cpu_Package_Power"),
            QStringLiteral("com.velmora.stream.NetWork"),
            QStringLiteral("com.velmora.stream.PhysicalDisk"),
            QStringLiteral("com.velmora.stream.Gpu_Temperature"),
            QStringLiteral("com.velmora.stream.Gpu_Core_Clock"),
            QStringLiteral("com.velmora.stream.Gpu_Core_Usage"),
            QStringLiteral("com.velmora.stream.Gpu_Memory_Clock"),
            QStringLiteral("com.velmora.stream.Gpu_Memory_Usage")};
}

QString SystemReadings::path(const QString& relative) const
{
    // Names must come without a leading slash: QDir returns an absolute name unchanged, which
    // would bypass the root.
    return QDir(root).filePath(relative);
}

QByteArray SystemReadings::read(const QString& relative) const
{
    QFile file(path(relative));
    // /proc and /sys files report no size: read to the end, within reason.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1024 * 1024);
}

std::optional<double> SystemReadings::number(const QString& relative) const
{
    bool ok = false;
    const double value = read(relative).trimmed().toDouble(&ok);
    // An empty or unreadable file gives no value rather than 0, so that an absent sensor is not
    // shown as a real zero.
    return ok ? std::optional<double>(value) : std::nullopt;
}

QStringList SystemReadings::entries(const QString& relative, const QString& pattern) const
{
    // The whole name must match: "card[0-9]+" takes "card0" but not a connector such as
    // "card0-HDMI-A-1".
    const QRegularExpression name(QRegularExpression::anchoredPattern(pattern));
    QStringList out;
    for (const QString& entry : QDir(path(relative)).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                                 QDir::Name)) {
        if (name.match(entry).hasMatch())
            out.append(relative + QLatin1Char('/') + entry);
    }
    return out;
}

std::optional<double> SystemReadings::firstNumber(const QStringList& relatives) const
{
    // A file without a number is passed over like a missing one, so the order of the list is the
    // order of preference.
    for (const QString& relative : relatives) {
        if (const auto value = number(relative))
            return value;
    }
    return std::nullopt;
}

QStringList SystemReadings::gpuDevices() const
{
    QStringList devices;
    for (const QString& card : entries(QStringLiteral("sys/class/drm"), QStringLiteral("card[0-9]+")))
        devices.append(card + QStringLiteral("/device"));
    return devices;
}

SystemReadings::Counters SystemReadings::counters() const
{
    Counters c;
    const QList<QByteArray> stat = read(QStringLiteral("proc/stat")).split('\n');
    // The space picks the line that sums all processors; "cpu0" and its like do not match.
    if (!stat.isEmpty() && stat.first().startsWith("cpu ")) {
        // user nice system idle iowait irq softirq steal; guest time is part of user.
        const QList<QByteArray> fields = stat.first().simplified().split(' ');
        if (fields.size() >= 9) {
            double total = 0;
            for (int i = 1; i <= 8; ++i)
                total += fields.at(i).toDouble();
            c.cpuTotal = total;
            // Idle and iowait are the time not spent working. For "cpu 100 0 50 800 50 0 0 0" the
            // total is 1000 and the busy part 150.
            c.cpuBusy = total - fields.at(4).toDouble() - fields.at(5).toDouble();
        }
    }
    // A running total in microjoules, which sample() turns into watts.
    c.energy = number(QStringLiteral("sys/class/powercap/intel-rapl:0/energy_uj"));

    const QByteArray net = read(QStringLiteral("proc/net/dev"));
    if (!net.isEmpty()) {
        double received = 0, sent = 0;
        for (const QByteArray& line : net.split('\n')) {
            const int colon = line.indexOf(':');
            // The two heading lines have no colon, and loopback traffic never leaves the computer.
            if (colon < 0 || line.left(colon).trimmed() == "lo")
                continue;
            // Cutting at the colon first keeps the columns right even where a number follows it
            // without a space. Column 0 is then the bytes received, column 8 the bytes sent.
            const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
            if (fields.size() >= 9) {
                received += fields.at(0).toDouble();
                sent += fields.at(8).toDouble();
            }
        }
        c.received = received;
        c.sent = sent;
    }

    // Whole disks are the ones /sys/block lists; loop and RAM devices are not disks.
    QStringList disks;
    for (const QString& entry : entries(QStringLiteral("sys/block"), QStringLiteral(".+"))) {
        const QString name = entry.section(QLatin1Char('/'), -1);
        if (!name.startsWith(QLatin1String("loop")) && !name.startsWith(QLatin1String("ram")))
            disks.append(name);
    }
    const QByteArray diskstats = read(QStringLiteral("proc/diskstats"));
    if (!diskstats.isEmpty()) {
        double sectorsRead = 0, sectorsWritten = 0;
        for (const QByteArray& line : diskstats.split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Partitions have lines of their own, and their traffic is already in the disk's line:
            // adding sda1 to sda would count it twice. Field 2 is the name, 5 the sectors read and
            // 9 the sectors written.
            if (fields.size() >= 10 && disks.contains(QString::fromUtf8(fields.at(2)))) {
                sectorsRead += fields.at(5).toDouble();
                sectorsWritten += fields.at(9).toDouble();
            }
        }
        // The kernel counts these sectors in units of 512 bytes whatever the disk's own block
        // size.
        c.read = sectorsRead * 512;
        c.written = sectorsWritten * 512;
    }
    return c;
}

std::optional<double> SystemReadings::memoryShare() const
{
    std::optional<double> total, available;
    for (const QByteArray& line : read(QStringLiteral("proc/meminfo")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.first() == "MemTotal:")
            total = fields.at(1).toDouble();
        else if (fields.first() == "MemAvailable:")
            available = fields.at(1).toDouble();
    }
    if (!total || !available || *total <= 0)
        return std::nullopt;
    // MemAvailable includes cache the kernel can give back, so that does not count as used. With
    // 16000000 kB in total and 12000000 available the share is 0.25.
    return (*total - *available) / *total;
}

std::optional<double> SystemReadings::cpuTemperature() const
{
    static const QList<QByteArray> sensors{"coretemp", "k10temp", "zenpower", "cpu_thermal"};
    for (const QString& hwmon : entries(QStringLiteral("sys/class/hwmon"), QStringLiteral(".+"))) {
        // The numbers of the hwmon folders depend on the order the drivers load in, so the sensor
        // is recognised by its driver's name. A match without a readable temp1_input does not end
        // the search.
        if (sensors.contains(read(hwmon + QStringLiteral("/name")).trimmed())) {
            if (const auto value = number(hwmon + QStringLiteral("/temp1_input")))
                return value;
        }
    }
    return std::nullopt;
}

std::optional<double> SystemReadings::cpuClock() const
{
    double sum = 0;
    int count = 0;
    for (const QString& cpu : entries(QStringLiteral("sys/devices/system/cpu"), QStringLiteral("cpu[0-9]+"))) {
        if (const auto khz = number(cpu + QStringLiteral("/cpufreq/scaling_cur_freq"))) {
            // The files are in kHz. Cores at 2400000 and 3600000 give a mean of 3000 MHz; a core
            // without a readable file is left out of both sum and count.
            sum += *khz / 1000;
            ++count;
        }
    }
    // Only when no core had a cpufreq value, so the two sources never mix in one mean.
    if (count == 0) {
        for (const QByteArray& line : read(QStringLiteral("proc/cpuinfo")).split('\n')) {
            if (!line.startsWith("cpu MHz"))
                continue;
            bool ok = false;
            const double mhz = line.mid(line.indexOf(':') + 1).trimmed().toDouble(&ok);
            if (ok) {
                sum += mhz;
                ++count;
            }
        }
    }
    return count ? std::optional<double>(sum / count) : std::nullopt;
}

std::optional<double> SystemReadings::starredClock(const QString& file) const
{
    // Lines such as "1: 1200Mhz *": the star marks the level in use.
    static const QRegularExpression starred(QStringLiteral("([0-9]+)\\s*[Mm][Hh][Zz]\\s*\\*"));
    for (const QString& device : gpuDevices()) {
        // A card without this file yields empty text, which cannot match, so the next card is
        // tried.
        const QRegularExpressionMatch match = starred.match(QString::fromUtf8(read(device + QLatin1Char('/') + file)));
        if (match.hasMatch())
            return match.captured(1).toDouble();
    }
    return std::nullopt;
}

std::optional<double> SystemReadings::gpuCoreClock() const
{
    if (const auto clock = starredClock(QStringLiteral("pp_dpm_sclk")))
        return clock;
    QStringList cards;
    // This file lies in the card's own folder, not below "device", so gpuDevices() cannot supply
    // the path.
    for (const QString& card : entries(QStringLiteral("sys/class/drm"), QStringLiteral("card[0-9]+")))
        cards.append(card + QStringLiteral("/gt_cur_freq_mhz"));
    return firstNumber(cards);
}

std::optional<double> SystemReadings::gpuTemperature() const
{
    QStringList sensors;
    for (const QString& device : gpuDevices()) {
        for (const QString& hwmon : entries(device + QStringLiteral("/hwmon"), QStringLiteral(".+")))
            sensors.append(hwmon + QStringLiteral("/temp1_input"));
    }
    return firstNumber(sensors);
}

std::optional<double> SystemReadings::gpuUsage() const
{
    QStringList files;
    for (const QString& device : gpuDevices())
        files.append(device + QStringLiteral("/gpu_busy_percent"));
    const auto busy = firstNumber(files);
    // The file holds 0 to 100 while percent() expects a share: 37 becomes 0.37 and is shown as
    // "37%".
    return busy ? std::optional<double>(*busy / 100) : std::nullopt;
}

std::optional<double> SystemReadings::gpuMemoryShare() const
{
    for (const QString& device : gpuDevices()) {
        const auto used = number(device + QStringLiteral("/mem_info_vram_used"));
        const auto total = number(device + QStringLiteral("/mem_info_vram_total"));
        // Both numbers must come from the same card, or one card's use would be divided by
        // another's size.
        if (used && total && *total > 0)
            return *used / *total;
    }
    return std::nullopt;
}

void SystemReadings::sample()
{
    // The first call finds the clock not yet started and gets 0 seconds, for which rate() returns
    // 0. Later calls read and restart it in one step, so no time is lost between two samples.
    const double seconds = clock.isValid() ? clock.restart() / 1000.0 : 0;
    if (!clock.isValid())
        clock.start();
    const Counters now = counters();

    // No time has passed on the processor counters: the last share stands.
    const QString cpu = QStringLiteral("com.velmora.stream.cpu");
    if (!now.cpuTotal || !now.cpuBusy) {
        titles.insert(cpu, NotAvailable);
    } else {
        // The first sample has nothing to compare with and shows the share since the system
        // started. After that only the growth counts: total 1000 to 1400 and busy 150 to 250 give
        // 100 / 400, or "25%".
        const double total = *now.cpuTotal - previous.cpuTotal.value_or(0);
        const double busy = *now.cpuBusy - previous.cpuBusy.value_or(0);
        if (total > 0)
            titles.insert(cpu, percent(std::clamp(busy / total, 0.0, 1.0)));
    }

    const auto power = rate(now.energy, previous.energy, seconds);

    titles.insert(QStringLiteral("com.velmora.stream.memory"), percent(memoryShare()));
    titles.insert(QStringLiteral("com.velmora.stream.cpu.temperature"), degrees(cpuTemperature()));
    titles.insert(QStringLiteral("com.velmora.stream.Cpu_Clock"), megahertz(cpuClock()));
    // One microjoule per second is a millionth of a watt: 30000000 more in 2 seconds give "15.0
    // W".
    titles.insert(QStringLiteral("com.velmora.stream.Cpu_Package_Power"),
                  power ? QString::number(*power / 1e6, 'f', 1) + QStringLiteral(" W") : NotAvailable);
    titles.insert(QStringLiteral("com.velmora.stream.NetWork"),
                  twoRates("↓", rate(now.received, previous.received, seconds), "↑",
                           rate(now.sent, previous.sent, seconds)));
    titles.insert(QStringLiteral("com.velmora.stream.PhysicalDisk"),
                  twoRates("R ", rate(now.read, previous.read, seconds), "W ",
                           rate(now.written, previous.written, seconds)));
    titles.insert(QStringLiteral("com.velmora.stream.Gpu_Temperature"), degrees(gpuTemperature()));
    titles.insert(QStringLiteral("com.velmora.stream.Gpu_Core_Clock"), megahertz(gpuCoreClock()));
    titles.insert(QStringLiteral("com.velmora.stream.Gpu_Core_Usage"), percent(gpuUsage()));
    titles.insert(QStringLiteral("com.velmora.stream.Gpu_Memory_Clock"),
                  megahertz(starredClock(QStringLiteral("pp_dpm_mclk"))));
    titles.insert(QStringLiteral("com.velmora.stream.Gpu_Memory_Usage"), percent(gpuMemoryShare()));
    // Must stay last, as the differences above need the old counters. A counter missing this time
    // is missing in previous too, so its rate restarts at 0 when it returns.
    previous = now;
}

QString SystemReadings::title(const QString& action) const
{
    // An unknown action, or a call before the first sample(), gives an empty string.
    return titles.value(action);
}
