// A 524288-byte firmware written into a VirtualDeck playing the boot loader:
// FlashUpdater's upload (in process, as main runs it) against a reference in
// the same run, a minimal writer that sends the same erase, 8739 writes, verify
// and finish over the same transport, waiting for each answer and pausing 1 ms
// per write, as the updater does. Rounds alternate; the medians are compared,
// with their spread. Wall time, CPU time of this process and read time-outs.
//
//   bench_flashupdater [--rounds N]     (default 3; QT_QPA_PLATFORM=offscreen)

#include "flashupdater.h"
#include "tbflashdevices.h"
#include "tbmessageboxseam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {
// At 60 payload bytes a report this makes 8739 writes: 8738 full ones cover 524280 bytes and the
// last carries the remaining 8.
constexpr int FirmwareBytes = 524288;

// One timed upload. ok starts false, so a run that returns early counts as failed without further
// work.
struct Round
{
    double wallMs = 0;
    double cpuMs = 0;
    int timeouts = 0;
    bool ok = false;
};

// User plus system time of all threads of this process, in milliseconds. The VirtualDeck is a
// process of its own, so its work is not in the figure.
double cpuMs()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Stores v lowest byte first, whatever the machine's byte order: 524288 (0x00080000) becomes 00 00
// 08 00.
void put32(unsigned char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uchar(v >> (8 * i));
}

Round runUpdater(const QString& firmware)
{
    Round r;
    TBMessageBoxSeam::setTestAnswers({QMessageBox::Ok});
    FlashUpdater w;
    w.Set_Device_Id(0x1234, 0x5678);
    w.Set_Firmware_File(firmware);
    // Both clocks start after the window is built and given its ids and file, so only
    // Update_Firmware() is measured.
    const double cpu0 = cpuMs();
    QElapsedTimer clock;
    clock.start();
    r.ok = w.Update_Firmware() == 0;
    r.wallMs = clock.nsecsElapsed() / 1e6;
    r.cpuMs = cpuMs() - cpu0;
    r.timeouts = w.readTimeouts();
    return r;
}

// The least a writer can do: one report, one answer, the same pause.
Round runReference(const QByteArray& image)
{
    Round r;
    const double cpu0 = cpuMs();
    QElapsedTimer clock;
    clock.start();
    // Opening the device falls inside the timed span; closing it does not, as bl goes only after
    // the figures are taken.
    std::unique_ptr<TBFlashHidDevice> bl(
        TBFlashDevices::instance()->open(FlashUpdater::BootLoaderVendorId, FlashUpdater::BootLoaderProductId));
    if (!bl)
        return r;
    const int words = image.size() / 4;
    unsigned char answer[64];
    // Sends one report and waits for its answer. The answer lacks the report's leading byte, so
    // the command sent at index 4 is compared with index 3. A read of any other length than 64
    // counts as a time-out and is tried again without resending. The count runs over the whole
    // upload, not per report: the eleventh ends it, and a negative read ends it at once.
    auto exchange = [&](const unsigned char* report) {
        if (bl->write(report, 65) != 65)
            return false;
        for (;;) {
            const int n = bl->read(answer, 64, FlashUpdater::AnswerReadMs);
            if (n == 64)
                return answer[3] == report[4];
            ++r.timeouts;
            if (n < 0 || r.timeouts > 10)
                return false;
        }
    };
    unsigned char report[65] = {0};
    report[4] = 0xD2;
    put32(report + 9, quint32(image.size()));
    bool ok = exchange(report);
    // Each report holds 15 words after a 5-byte head, which fills its 65 bytes exactly. The loop
    // stops at the first failed exchange.
    for (int k = 0; ok && k * 15 < words; ++k) {
        // Refilled each time, so the last report has 0xFF after its 8 bytes and not the previous
        // payload. The leading byte must then go back to 0.
        memset(report, 0xFF, sizeof report);
        report[0] = 0;
        // Byte offset in 24 bits, lowest byte first: the last write, k = 8738, has 524280
        // (0x07FFF8) and sends F8 FF 07.
        const quint32 offset = quint32(60 * k);
        report[1] = uchar(offset);
        report[2] = uchar(offset >> 8);
        report[3] = uchar(offset >> 16);
        report[4] = 0xD1;
        memcpy(report + 5, image.constData() + 60 * k, size_t(qMin(60, image.size() - 60 * k)));
        QThread::msleep(1);
        ok = exchange(report);
    }
    // Reached only if all writes were answered. It sends the length in words (131072), not bytes
    // as the first command did, and the checksum over the whole image.
    if (ok) {
        memset(report, 0, sizeof report);
        report[4] = 0xD3;
        put32(report + 5, quint32(words));
        put32(report + 9, FlashUpdater::crc16(reinterpret_cast<const unsigned char*>(image.constData()), size_t(image.size())));
        ok = exchange(report);
    }
    // Only the write itself is checked here; no answer is awaited for this last command.
    if (ok) {
        memset(report, 0, sizeof report);
        report[4] = 0xAA;
        report[5] = 0x02;
        ok = bl->write(report, 65) == 65;
    }
    r.ok = ok;
    r.wallMs = clock.nsecsElapsed() / 1e6;
    r.cpuMs = cpuMs() - cpu0;
    return r;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Needs at least one round, since the smallest and largest values are dereferenced; main never
// runs fewer.
void report(const char* name, const std::vector<Round>& rounds)
{
    std::vector<double> wall, cpu;
    int timeouts = 0;
    for (const Round& r : rounds) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        timeouts += r.timeouts;
    }
    printf("%-10s wall median %8.1f ms (spread %.1f..%.1f)  cpu median %7.1f ms  read time-outs %d\n", name,
           median(wall), *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
           median(cpu), timeouts);
}
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The run's own runtime folder, before Qt looks for one: its decks and no others.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    int rounds = 3;
    const QStringList args = app.arguments();
    // A count of 0, a negative one or text that is no number ends up as 1 round.
    const int at = args.indexOf(QStringLiteral("--rounds"));
    if (at > 0 && at + 1 < args.size())
        rounds = qMax(1, args.at(at + 1).toInt());

    qputenv("TB_DEVICE_BACKEND", "virtual");
    qunsetenv("TB_MSGBOX_LOG");
    QByteArray image(FirmwareBytes, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    const QString firmware = runtime.filePath(QStringLiteral("firmware.bin"));
    QFile f(firmware);
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
        return 1;
    // Closing flushes the buffered bytes, so the updater, which gets only the path, finds the
    // whole file.
    f.close();

    QProcess deck;
    deck.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString vdeck = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/VirtualDeck"));
    // The child inherits this process's environment, so it has to start after XDG_RUNTIME_DIR is
    // set to share the runtime folder.
    deck.start(vdeck, {"--headless", "--serial", "BENCHBL", "--model", "TestDeck", "--bootloader"});
    if (!deck.waitForReadyRead(20000) || !deck.readLine().startsWith("ready")) {
        fprintf(stderr, "the VirtualDeck did not start (%s)\n", qPrintable(vdeck));
        return 1;
    }

    std::vector<Round> updater, reference;
    for (int i = 0; i < rounds; ++i) {
        updater.push_back(runUpdater(firmware));
        reference.push_back(runReference(image));
        // One failed round ends the run, so the medians never include a broken upload.
        if (!updater.back().ok || !reference.back().ok) {
            fprintf(stderr, "round %d failed (updater %d, reference %d)\n", i, updater.back().ok,
                    reference.back().ok);
            return 1;
        }
    }
    printf("524288-byte firmware into the boot loader, %d alternating rounds\n", rounds);
    report("updater", updater);
    report("reference", reference);
    std::vector<double> u, r;
    for (const Round& x : updater)
        u.push_back(x.wallMs);
    for (const Round& x : reference)
        r.push_back(x.wallMs);
    // Above 1 means the updater is slower: 12000 ms against 10000 ms prints 1.200.
    printf("ratio (median wall) %.3f  (target at most 1.3, no time-out)\n", median(u) / median(r));
    deck.terminate();
    deck.waitForFinished(5000);
    return 0;
}
