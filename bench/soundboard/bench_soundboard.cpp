// bench_soundboard [rounds=5]
//
// The soundboard on a private sound server:
//  - decoding: FTWidget::decodeAudioFile of a 3-minute 44.1 kHz stereo MP3
//    and FLAC against `ffmpeg -i <file> -f s16le -ac 2 -` into /dev/null, in
//    alternating rounds; medians with their spread (target: at most 1.3 times);
//  - memory (measured first, in a fresh heap): the resident growth while five copies of a 30 s sound overlap,
//    against their samples (target: at most the samples plus 20 MB);
//  - the GUI thread's CPU time while a sound plays on a shown 15-key canvas
//    of a virtual deck, against the same canvas idle, one run each.
#include "../benchkit.h"
#include "canvas/tbactioncanvaswidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "media/ftwidget.h"
#include "soundserver.h"
#include "vdeckprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

#include "../benchstats.h"

namespace {

// CLOCK_THREAD_CPUTIME_ID counts the CPU time of the calling thread alone, so sleeping and work on
// other threads add nothing. A single reading means little: callers take two on the same thread
// and subtract them.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Has ffmpeg synthesise a 440 Hz tone of the given length and write it as stereo to path. The
// codec arguments stand after the input, so they apply to the output. Returns path, or an empty
// string when ffmpeg does not start, fails or needs more than 300 s.
QString make(const QString& path, int seconds, const QStringList& codec)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                                     "-ac", "2"}
                             + codec + QStringList{path});
    return tool.waitForFinished(300000) && tool.exitCode() == 0 ? path : QString();
}

// Seconds of one decode; negative on failure.
double decodeOurs(const QString& file)
{
    QVector<qint16> samples;
    int rate = 0;
    QElapsedTimer timer;
    timer.start();
    // The elapsed time is read before samples is destroyed, so freeing the decoded buffer is not
    // counted.
    const bool ok = FTWidget::decodeAudioFile(file, samples, rate);
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}

// Seconds for a whole ffmpeg process, from its launch to its exit, so its start-up counts too; -1
// on failure or after 300 s.
double decodeReference(const QString& file)
{
    QProcess tool;
    // ffmpeg writes straight to the null device, so no pipe has to be drained here and no copying
    // into this process enters the time.
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    tool.start("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-f", "s16le", "-ac", "2", "-"});
    if (!tool.waitForFinished(300000) || tool.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

bool benchDecoding(const QString& name, const QString& file, int rounds)
{
    QList<double> ours, reference;
    // An untimed decode, its result dropped, so that first-use costs and the first read of the
    // file do not fall into round 0.
    decodeOurs(file);
    for (int round = 0; round < rounds; ++round) {
        const double a = decodeOurs(file);
        const double b = decodeReference(file);
        // A failed decode is reported as -1. Stopping here keeps that value out of the lists,
        // where it would pull the median down.
        if (a < 0 || b < 0) {
            fprintf(stderr, "%s: round %d failed\n", qPrintable(name), round);
            return false;
        }
        ours << a;
        reference << b;
    }
    printf("decode 3 min %s, median of %d: ours %.3f s (%s), ffmpeg %.3f s (%s), ratio %.2f (target at most 1.3)\n",
           qPrintable(name), rounds, median(ours), qPrintable(spread(ours)), median(reference),
           qPrintable(spread(reference)), median(ours) / median(reference));
    fflush(stdout);
    return true;
}

bool benchMemory(const QString& file)
{
    // One short play first loads Qt Multimedia's plugin and the server connection.
    {
        FTWidget warm;
        warm.play(file, 50);
        waitFor([&] { return warm.playing.load(); }, 10000);
        warm.waitForStop();
    }
    // The baseline is taken after the warm-up player has stopped and been destroyed, so that
    // one-time loading does not count as growth.
    const long before = residentKb();
    // Holding the players here keeps all five alive until the function returns, early returns
    // included. A player destroyed sooner would no longer overlap the others.
    std::vector<std::unique_ptr<FTWidget>> players;
    long peak = before;
    for (int i = 0; i < 5; ++i) {
        players.push_back(std::make_unique<FTWidget>());
        players.back()->actionID = QStringLiteral("copy %1").arg(i);
        if (!players.back()->play(file, 50)) {
            fprintf(stderr, "copy %d does not play\n", i);
            return false;
        }
        peak = qMax(peak, residentKb());
    }
    // The predicate is used as a sampler: it never becomes true, so the wait runs to its 5000 ms
    // limit and each check can raise the peak. The 30 s sounds outlast this window.
    waitFor([&] {
        peak = qMax(peak, residentKb());
        return false;
    }, 5000, 50);
    // Five copies of 30 s at 44100 frames per second, each frame two 16-bit channels or 4 bytes:
    // 26,460,000 bytes, printed as 26.5 MB, which puts the target at 46.5 MB. The target is only
    // printed; missing it does not make the function fail.
    const double samplesMb = 5.0 * 30 * 44100 * 4 / 1e6;
    printf("memory of five overlapping 30 s sounds: growth %.1f MB, samples %.1f MB (target at most %.1f MB)\n",
           (peak - before) / 1000.0, samplesMb, samplesMb + 20);
    fflush(stdout);
    for (auto& player : players)
        player->waitForStop();
    return true;
}

// Compares two windows of equal length on one canvas, first idle and then playing, so the
// difference between them is what playback costs the GUI thread.
bool benchGuiThread(const QString& file)
{
    const QString model = QStringLiteral("TessaBoard[428V4]");
    VDeckProcess deck(QStringLiteral("VBENCHSND"));
    if (!deck.start({"--model", model})) {
        fprintf(stderr, "the virtual deck does not start\n");
        return false;
    }
    TBActionCanvasWidget canvas(nullptr);
    const TBModelInfo& m = TBModelCatalogue::row(model);
    const TessaBoard::ConnectionParameters p = TessaBoard::connectionParameters(model);
    if (!canvas.connectToDevice(m.vendorId, m.productId, QString(), p.usagePage, p.usage, p.interfaceByte)) {
        fprintf(stderr, "the canvas does not open the deck\n");
        return false;
    }
    Utilities::setCurrentDevice(model);
    canvas.setCurrentDevice(model, QString(), false);
    canvas.resize(1200, 800);
    canvas.show();
    TBActionCanvasLabel* cell = nullptr;
    int keys = 0;
    // The first keypad cell will carry the sound. The loop still runs to the end because the key
    // count goes into the report; cells of other controllers are skipped.
    for (TBActionCanvasLabel* c : canvas.getCurrentActionCanvasLabels()) {
        if (c->controller() == QLatin1String("Keypad")) {
            ++keys;
            if (!cell)
                cell = c;
        }
    }
    if (!cell) {
        fprintf(stderr, "the deck has no keys\n");
        return false;
    }
    ActionData action;
    action.UUID = TBBuiltInActions::PlayAudio;
    action.ActionID = QStringLiteral("50a4d000-0000-4000-8000-00000000be0c");
    action.States = QJsonArray{QJsonObject{{"Image", ""}}, QJsonObject{{"Image", ""}}};
    action.Settings = QJsonObject{{"path", file}, {"volume", 50}, {"actionType", 0}, {"outputType", ""}};
    cell->setActionData(action);
    // Two seconds for the work set off by showing the canvas and assigning the action to die down;
    // otherwise it would be charged to the idle window.
    waitFor([] { return false; }, 2000, 5);

    constexpr int WindowMs = 5000;
    double start = threadCpuSeconds();
    waitFor([] { return false; }, WindowMs, 5);
    const double idle = threadCpuSeconds() - start;

    // Playback is started by emitting the cell's signal directly, without a key press on the deck.
    // The clock is read only afterwards, so slots that run within the emit are left out and the
    // window covers ongoing playback.
    emit cell->sigStartAudioPlay(cell, -1);
    start = threadCpuSeconds();
    waitFor([] { return false; }, WindowMs, 5);
    const double playing = threadCpuSeconds() - start;
    canvas.stopAudioPlay();
    printf("GUI thread CPU on a shown %d-key canvas over %d s, one run: playing %.3f s, idle %.3f s\n", keys,
           WindowMs / 1000, playing, idle);
    fflush(stdout);
    return true;
}

} // namespace

// Sets up the environment, then the sound server, then the test sounds, and runs the three
// measurements. Exit status 1 means that a step could not run, not that a target was missed.
int main(int argc, char** argv)
{
    // Declared first and therefore destroyed last: the directory outlives the application and the
    // sound server, which are torn down before it.
    QTemporaryDir home;
    usePrivateHome(home);
    usePrivateRuntimeDir(home);
    // The platform must be chosen before QApplication is constructed, which reads it. A value
    // already set by the caller is kept, so the canvas can also be shown on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TB_DEVICE_BACKEND", "virtual");
    qputenv("TB_BIN_DIR", TB_BIN_DIR);
    qputenv("TB_TEST_TMP", home.path().toUtf8());
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;

    SoundServer sound;
    QString why;
    if (!SoundServer::installed(&why) || !sound.start(&why)) {
        fprintf(stderr, "no sound server: %s\n", qPrintable(why));
        return 1;
    }
    const QString mp3 = make(home.path() + "/long.mp3", 180, {"-c:a", "libmp3lame", "-b:a", "192k"});
    const QString flac = make(home.path() + "/long.flac", 180, {"-c:a", "flac"});
    // With no codec given, ffmpeg picks one from the .wav extension. Both the memory and the GUI
    // thread measurement play this file.
    const QString thirty = make(home.path() + "/thirty.wav", 30, {});
    if (mp3.isEmpty() || flac.isEmpty() || thirty.isEmpty()) {
        fprintf(stderr, "ffmpeg cannot make the files\n");
        return 1;
    }
    // Memory first: memory the decoder freed would be reused by the copies.
    if (!benchMemory(thirty))
        return 1;
    if (!benchDecoding("MP3", mp3, rounds) || !benchDecoding("FLAC", flac, rounds))
        return 1;
    return benchGuiThread(thirty) ? 0 : 1;
}
