// The "EditGif" window's video path on a "TessaBoard[5751D]" VirtualDeck, for
// 30-, 120- and 300-frame 320 x 240 GIFs: the time from the click to the
// deck's video packet, the longest gap between ticks of a 10 ms timer on the
// GUI thread meanwhile, and the MOV's bytes per frame. Reference, in the same
// run and in alternating rounds: the two conversions called directly on a
// transcoder. Prints medians with their spread and the targets (gap at most
// 50 ms; time at most the reference's plus 1.1 s, the deck's pause included).
//
// Usage: bench_uploads [rounds]    (default 5)
#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"
#include "core/tbmodelcatalogue.h"
#include "media/tbgifdisplayupdatewindow.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

class TBUploadBenchmark
{
public:
    static bool reference(QAVTranscoder& transcoder, const QString& gif, const QString& folder)
    {
        const QString mp4 = folder + "/ref.mp4";
        const QString mov = folder + "/ref.mov";
        const bool ok = transcoder.gifToMp4(gif, mp4, 30, 37000)
                        && TBGifDisplayUpdateWindow::transcodeForDevice(mp4, mov, 320, 240);
        QFile::remove(mp4);
        QFile::remove(mov);
        return ok;
    }
};

#include "../benchstats.h"

namespace {

const QString Model = QStringLiteral("TessaBoard[5751D]");

// The video packets the deck logged so far, with the length of the last.
int videoPackets(const QString& log, int* lastLength)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("cmd") == "image" && o.value("type").toInt() == 18) {
            ++count;
            *lastLength = o.value("len").toInt();
        }
    }
    return count;
}

template <typename Condition>
bool waitFor(Condition condition, int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("TB_DEVICE_BACKEND", "virtual");
    qputenv("TB_MSGBOX_SCRIPT", (home.path() + "/answers").toUtf8());
    QFile((home.path() + "/answers")).open(QIODevice::WriteOnly);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    for (int frames : {30, 120, 300}) {
        QProcess make;
        make.start("/usr/bin/python3", {TB_MAKE_GIF, home.filePath(QStringLiteral("g%1.gif").arg(frames)), "320",
                                        "240", QString::number(frames)});
        if (!make.waitForFinished(600000) || make.exitCode() != 0) {
            fprintf(stderr, "cannot make the GIFs\n");
            return 1;
        }
    }

    const TBModelInfo* info = TBModelCatalogue::find(Model);
    const QString log = home.filePath("deck.log");
    QProcess deck;
    deck.start(QCoreApplication::applicationDirPath() + "/../bin/VirtualDeck",
               {"--headless", "--model", Model, "--serial", "BENCHUPLOAD", "--log", log, "--hardware-version",
                "V25.1"});
    if (!info || !deck.waitForReadyRead(10000)) {
        fprintf(stderr, "VirtualDeck did not start\n");
        return 1;
    }
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(Model);
    device.setSupportGetDeviceVersion(true);
    if (!device.openHidDevice(info->vendorId, info->productId, "BENCHUPLOAD")) {
        fprintf(stderr, "VirtualDeck did not open\n");
        return 1;
    }
    Utilities::setCurrentDevice(Model);
    // What the canvas learns from the deck's hardware version.
    Utilities::setModelRevisionFlagProvider([&device](const QString& id) -> std::optional<bool> {
        return id == Model && device.getHardwareFirmwareVersion().contains("V25");
    });

    TBGifDisplayUpdateWindow window(nullptr);
    window.setDevice(&device);
    window.show();
    QAVTranscoder transcoder;

    int failed = 0;
    printf("%-16s %-34s %-34s %-22s %s\n", "GIF", "click to packet, median (spread)", "reference (spread)",
           "longest GUI gap", "MOV bytes/frame");
    for (int frames : {30, 120, 300}) {
        const QString gif = home.filePath(QStringLiteral("g%1.gif").arg(frames));
        QList<double> ours;
        QList<double> theirs;
        double longestGap = 0;
        int movBytes = 0;
        bool refused = false;
        for (int round = 0; round < rounds; ++round) {
            // Alternating order, so that neither side always runs on a warm cache.
            for (int side = 0; side < 2; ++side) {
                if ((round + side) % 2 == 0) {
                    QElapsedTimer t;
                    t.start();
                    if (!TBUploadBenchmark::reference(transcoder, gif, home.path())) {
                        fprintf(stderr, "reference conversion failed\n");
                        return 1;
                    }
                    theirs << t.nsecsElapsed() / 1e9;
                    continue;
                }
                int length = 0;
                const int before = videoPackets(log, &length);
                QElapsedTimer gap;
                double worst = 0;
                QTimer ticks;
                ticks.setInterval(10);
                QObject::connect(&ticks, &QTimer::timeout, [&] {
                    worst = qMax(worst, gap.nsecsElapsed() / 1e6);
                    gap.restart();
                });
                window.pathInput()->setText(gif);
                QElapsedTimer t;
                t.start();
                gap.start();
                ticks.start();
                window.updateInput()->click();
                // A MOV above the deck's 512 KiB is refused once converted: then
                // the time runs to the refusal, and the window is free again.
                if (!waitFor([&] { return videoPackets(log, &length) > before || window.updateInput()->isEnabled(); },
                             120000)) {
                    fprintf(stderr, "no end for %d frames\n", frames);
                    return 1;
                }
                ours << t.nsecsElapsed() / 1e9;
                refused = videoPackets(log, &length) == before;
                ticks.stop();
                // The timer's own period is no stall.
                longestGap = qMax(longestGap, worst);
                if (!refused)
                    movBytes = length;
                waitFor([&] { return window.updateInput()->isEnabled(); }, 60000);
            }
        }
        const bool timeOk = median(ours) <= median(theirs) + 1.1;
        const bool gapOk = longestGap <= 50;
        failed += !timeOk + !gapOk;
        printf("%-16s %.3f s (%s)%s %.3f s (%s) %8.1f ms%s %12s\n",
               qPrintable(QStringLiteral("%1 frames").arg(frames)), median(ours), qPrintable(spread(ours)),
               timeOk ? "        " : " MISSED ", median(theirs), qPrintable(spread(theirs)), longestGap,
               gapOk ? "       " : " MISSED",
               refused ? "-" : qPrintable(QString::number(double(movBytes) / frames, 'f', 0)));
        if (refused)
            printf("%-16s the MOV is above 512 KiB: refused before anything was sent (time to the refusal)\n", "");
        fflush(stdout);
    }
    printf("targets: longest gap at most 50 ms; click to packet at most the reference + 1.1 s\n");
    deck.terminate();
    deck.waitForFinished(5000);
    return failed ? 3 : 0;
}
