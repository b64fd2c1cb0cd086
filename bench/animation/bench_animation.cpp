// bench_animation [seconds=4]
//
// 1, 8 and 15 keys of a "QVox-W7" VirtualDeck (a model that animates) playing
// a GIF of 3 cs frames (33 frames/s): the frames the deck received per second
// against the files' own rate, and the GUI thread's busy share (its CPU time
// over the wall time). Target: with 15 animated keys at least 95 % of the
// files' rate delivered and the GUI thread busy under 50 %.
//
// Beside it the knob operation group: the time of one knob event including its
// manifest store, on a page of 32 keys, p50 and p99. Target: p99 under 5 ms.

#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "testgif.h"
#include "utilities.h"

namespace {

const QString model = QStringLiteral("QVox-W7");
// GIF frame delays count in hundredths of a second, so 3 means 100 / 3 = 33.3 frames/s. The file's
// making and the target rate both take this constant, which keeps them in step.
constexpr int frameDelayCs = 3;

// Counts the calling thread alone: work in other threads or in the deck's process does not show.
// Both readings of a difference must come from the same thread, here the GUI thread.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Reads the whole log anew and counts from its beginning, so a rate needs the difference of two
// calls. A log that cannot be opened counts as 0.
int imageLines(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Matches this exact text, without a space after the colon; a log written in another JSON
    // layout would count as no frames at all.
    return file.readAll().count("\"cmd\":\"image\"");
}

// The event loop runs (and sleeps when idle) for that long.
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sorts its own copy, so the caller's order stays. The index is fraction * size rounded down: 2000
// values at 0.99 give index 1980, with 19 larger values above it. The cap keeps a fraction of 1
// inside the list, and the empty check comes first because size() - 1 would wrap around at 0.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(std::min(values.size() - 1, size_t(fraction * values.size())));
}

ActionData keyAction(const QString& uuid, const QString& image, int n)
{
    ActionData a;
    a.UUID = uuid;
    // Padded to two digits, so 7 becomes BENCHA07 and IDs keep one length up to 99. Each n gives
    // an ID of its own.
    a.ActionID = QStringLiteral("BENCHA%1-0000-4000-8000-000000000000").arg(n, 2, 10, QLatin1Char('0'));
    a.States = QJsonArray{QJsonObject{{"Image", image}}};
    return a;
}

} // namespace

int main(int argc, char* argv[])
{
    // Declared before everything that uses the folder, so it is removed last. The variables below
    // must be set before QApplication, which picks its platform when constructed, and before the
    // deck starts, which inherits them.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("TB_DEVICE_BACKEND", "virtual");
    qputenv("TB_PLUGIN_SERVER_PORT", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 4;

    const QString profile = home.path() + "/bench.sdProfile";
    QDir().mkpath(profile + "/Images");
    const int frames = 30;
    QFile gif(profile + "/Images/anim.gif");
    if (!gif.open(QIODevice::WriteOnly) || gif.write(TestGif::makeGif(72, 72, frames, frameDelayCs)) <= 0)
        return 1;
    // Closing writes out what is still buffered, so the cells find a complete file.
    gif.close();

    const TBModelInfo* info = TBModelCatalogue::find(model);
    const QString log = home.path() + "/deck.log";
    QProcess deck;
    deck.start(QCoreApplication::applicationDirPath() + "/../bin/VirtualDeck",
               {"--headless", "--model", model, "--serial", "BENCHANIM", "--log", log});
    // The deck's first output is taken as the sign that it is up. An unknown model ends here too,
    // before info is used below.
    if (!info || !deck.waitForReadyRead(10000)) {
        fprintf(stderr, "VirtualDeck did not start\n");
        return 1;
    }
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(model);
    if (!device.openHidDevice(info->vendorId, info->productId, "BENCHANIM")) {
        fprintf(stderr, "VirtualDeck did not open\n");
        return 1;
    }

    // 33.3 frames/s for each key; 15 keys together make a target of 500 images/s.
    const double fileRate = 100.0 / frameDelayCs;
    printf("%-22s %14s %14s %10s %12s\n", "animated keys", "frames/s", "target/s", "delivered", "GUI busy");
    for (int keys : {1, 8, 15}) {
        std::vector<std::unique_ptr<TBActionCanvasLabel>> cells;
        for (int k = 0; k < keys; ++k) {
            auto c = std::make_unique<TBActionCanvasLabel>(&device);
            c->resize(80, 80);
            c->setActionLocation(k + 1);
            c->setProfilePath(profile);
            c->setActionData(keyAction(QStringLiteral("com.bench.anim.act"), "anim.gif", k));
            cells.push_back(std::move(c));
        }
        // Leaves the loading and first drawing of the new cells out of the measured span.
        spin(500);
        // The log is read before the CPU and wall clocks start, and again only after both have
        // been taken, since reading a growing file on this thread would otherwise count as GUI
        // load.
        const int before = imageLines(log);
        const double cpu = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        spin(seconds * 1000);
        const double elapsed = wall.nsecsElapsed() / 1e9;
        const double busy = (threadCpuSeconds() - cpu) / elapsed;
        const double rate = (imageLines(log) - before) / elapsed;
        // Destroys this round's cells and lets pending events run out before the next round adds
        // its own.
        cells.clear();
        spin(300);
        printf("%-22d %14.1f %14.1f %9.1f%% %11.1f%%\n", keys, rate, keys * fileRate,
               100.0 * rate / (keys * fileRate), 100.0 * busy);
        // Shows each row as soon as it is measured, even when the output goes to a pipe or file
        // and is buffered.
        fflush(stdout);
    }
    device.closeHidDevice();
    deck.terminate();
    deck.waitForFinished(10000);

    // The knob operation group on a page of 32 keys: every event stores the page.
    TBDevice knobDevice(nullptr);
    // This device only gets a model and is never opened; the deck used above has already ended.
    knobDevice.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
    const QString page = QStringLiteral("BENCHKNOB-0000-0000-0000-000000000000.sdProfile");
    const QString pagePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + '/' + page);
    QJsonObject actions;
    // Keys run from "0,0" to "7,3", eight to a row: i = 10 gives "2,1". They must differ, as a
    // repeated key would replace the earlier entry and shrink the page.
    for (int i = 0; i < 32; ++i)
        actions.insert(QStringLiteral("%1,%2").arg(i % 8).arg(i / 8),
                       Utilities::actionDataToJson(keyAction(QStringLiteral("com.velmora.tessaboard.system.hotkey"),
                                                             "Images/key.png", i)));
    QDir().mkpath(pagePath);
    QFile manifest(pagePath + "/manifest.json");
    if (!manifest.open(QIODevice::WriteOnly))
        return 1;
    manifest.write(QJsonDocument(QJsonObject{{"Actions", actions},
                                             {"DeviceUUID", "QVox-W6"},
                                             {"Name", "Bench"},
                                             {"Version", "1.0"}})
                       .toJson());
    // The page must be on disk in full before the knob below works on it.
    manifest.close();
    TBActionCanvasLabel knob(&knobDevice);
    knob.setActionLocation(1);
    knob.setController(QStringLiteral("Knob"));
    knob.setProfileKey(page);
    knob.setProfilePath(pagePath);
    // 99 lies outside the 0 to 31 of the page's keys, so the knob's ActionID matches none of
    // theirs.
    ActionData group = keyAction(QStringLiteral("com.velmora.tessaboard.system.KnobOperatingGroup"), "", 99);
    // A sub-action whose turn sends nothing on this model: the figure is the store's.
    group.Actions = QJsonArray{QJsonObject{{"UUID", "com.velmora.tessaboard.device.brightness"}}};
    knob.setActionData(group);
    std::vector<double> times;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer t;
        t.start();
        knob.performDialAction(KnobStepPlus, false);
        // The elapsed time is read before push_back runs, so the vector's growth is not part of
        // any sample.
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    printf("knob group event with its store, 32-key page: p50 %.3f ms, p99 %.3f ms (target: p99 under 5 ms)\n",
           percentile(times, 0.5), percentile(times, 0.99));
    // Both managers are released while the application object still exists; it goes only when main
    // returns.
    TBPluginManager::release();
    TBProfileManager::release();
    return 0;
}
