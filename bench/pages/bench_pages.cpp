// From a page switch to the last packet of the new page at the deck: the real
// VirtualDeck program (no image files) receives the page of a 15-key deck with
// every key filled, and of the largest deck drawn so far (18 cells, no deck
// with more keys has a picture yet) with 6, 12 and 18 keys filled; the time
// ends when the deck's log shows the page's finish command. The two pages
// switched between have pictures and titles of their own, as real pages do.
// Composition and JPEG encoding of the keys are most of it, and are kept in the
// shared image cache once a page was shown ("kept"); "cold" rows empty that
// cache before every switch, as at a page's first showing. The cost should
// grow linearly with the number of keys, so each row reports its cost per key.
#include "../benchprogramfolder.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbdevicegeometry.h"
#include "canvas/tbpages.h"
#include "core/tbimagecache.h"
#include "core/tblog.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <tuple>

namespace {

// Counts the finish lines of the deck log as it grows, reading only what is new,
// so the watching costs the same at the thousandth switch as at the first.
class FinishCounter
{
public:
    explicit FinishCounter(const QString& logPath) : m_file(logPath) {}
    int count()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return 0;
        m_pending += m_file.readAll();
        const int end = m_pending.lastIndexOf('\n') + 1;
        m_finishes += m_pending.left(end).count("\"cmd\":\"finish\"");
        m_pending.remove(0, end);
        return m_finishes;
    }

private:
    QFile m_file;
    QByteArray m_pending;
    int m_finishes = 0;
};

// The first `filled` cells of the page get a hotkey action with a picture of
// its own colour and a title of its own.
QJsonObject fullPage(TBDeviceDisplayWidget& widget, const QString& profilePath, int hue, int filled)
{
    QDir().mkpath(profilePath + "/Images");
    QJsonObject actions;
    int n = 0;
    for (TBActionCanvasLabel* cell : widget.getActionCanvasLabels()) {
        if (n >= filled)
            break;
        // A state's image is named inside the profile's Images folder.
        const QString image = QStringLiteral("k%1_%2.png").arg(hue).arg(n);
        const QString file = profilePath + "/Images/" + image;
        QImage picture(144, 144, QImage::Format_ARGB32);
        picture.fill(QColor::fromHsv((hue * 40 + n * 11) % 360, 200, 220));
        picture.save(file);
        // Pictures of a page lie on disk long before it is shown.
        QFile written(file);
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        actions.insert(QStringLiteral("%1,%2").arg(cell->column()).arg(cell->row()),
                       QJsonObject{{"UUID", "com.velmora.tessaboard.system.hotkey"},
                                   {"ActionID", QStringLiteral("6f1c2a3b-0000-4000-8000-%1").arg(hue * 100 + n, 12, 10, QChar('0'))},
                                   {"State", 0},
                                   {"States", QJsonArray{QJsonObject{{"Image", image}, {"Title", QStringLiteral("P%1 K%2").arg(hue).arg(n)}}}}});
        ++n;
    }
    return actions;
}

void BM_PageSwitchToLastPacket(benchmark::State& state, const char* model)
{
    const int filled = int(state.range(0));
    const bool cold = state.range(1) != 0;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("TB_DEVICE_BACKEND", "virtual");
    const QString logPath = runtime.filePath("deck.log");
    const TBModelInfo* info = TBModelCatalogue::find(QString::fromLatin1(model));
    QProcess deck;
    deck.start(QStringLiteral(TB_BIN_DIR "/VirtualDeck"),
               {"--headless", "--serial", "BENCH", "--log", logPath, "--model", QString::fromLatin1(model)});
    deck.waitForReadyRead(10000);

    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(model, QString());
    Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
    Utilities::setCurrentDevice(model);
    TBDeviceDisplayWidget widget(model, QString(), nullptr);
    widget.buildLayout(model, TBDeviceGeometry::layoutMode(model));
    if (!widget.openDevice(info->vendorId, info->productId, QString(), 0xFFA0, 1, 0)) {
        state.SkipWithError("the virtual deck did not open");
        return;
    }
    widget.loadCurrentProfile();

    // Two full pages to switch between.
    TBPages* bar = widget.getPages();
    bar->addButton->click();
    const QJsonArray ids = store->getPages(profile.profileName, profile.profilePath).value("Pages").toArray();
    const QString second = ids.at(1).toString();
    const QString secondPath = profile.profilePath + "/profiles/" + second;
    for (const auto& [name, path, hue] :
         {std::tuple<QString, QString, int>{profile.profileName, profile.profilePath, 1}, {second, secondPath, 2}}) {
        ProfileData page = store->getProfileData(name, QDir::toNativeSeparators(path));
        QJsonObject manifest = page.manifest.object();
        manifest.insert("Actions", fullPage(widget, path, hue, filled));
        page.manifest = QJsonDocument(manifest);
        store->saveProfile(page);
    }

    FinishCounter finishes(logPath);
    bool onFirst = false;
    double seconds = 0;
    double bindSeconds = 0;  // the switch itself: binding the cells and drawing the canvas
    for (auto _ : state) {
        const int before = finishes.count();
        // Cold: the first showing of a page, every picture decoded and drawn anew.
        if (cold)
            TBImageCache::instance()->clear();
        const auto start = std::chrono::steady_clock::now();
        widget.onPageChanged(onFirst ? second : profile.profileName);
        const auto bound = std::chrono::steady_clock::now();
        onFirst = !onFirst;
        while (finishes.count() <= before)
            QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double>(end - start).count();
        seconds += took;
        bindSeconds += std::chrono::duration<double>(bound - start).count();
        state.SetIterationTime(took);
    }
    state.counters["cells"] = widget.getActionCanvasLabels().size();
    state.counters["keys"] = filled;
    if (state.iterations() > 0) {
        state.counters["us_per_key"] = seconds * 1e6 / double(state.iterations()) / double(filled);
        // The rest: the deck refresh from the event loop, the transport and the deck.
        state.counters["bind_us"] = bindSeconds * 1e6 / double(state.iterations());
    }
    state.SetLabel(cold ? "cold" : "kept");
    widget.closeDevice();
    deck.terminate();
    deck.waitForFinished(10000);
}

} // namespace

// Arguments: keys filled, cold (1: the shared image cache emptied before each switch).
BENCHMARK_CAPTURE(BM_PageSwitchToLastPacket, fifteen_key_deck, "TessaBoard[428V4]")
    ->Args({15, 0})->Args({15, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageSwitchToLastPacket, eighteen_cell_deck, "TessaBoard[428S]")
    ->Args({6, 0})->Args({12, 0})->Args({18, 0})->Args({18, 1})->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program folder with a built-in plugin declaring the action, so the
    // cells show their own pictures rather than the unavailable face.
    QTemporaryDir program;
    useProgramFolderWithHotkeyPlugin(program);
    QApplication app(argc, argv);
    // The program's log file, as the program writes it.
    TBLog::install(home.path() + QStringLiteral("/logs"), QStringLiteral("bench"));
    TBPluginManager::instance(LanguageUtilities::instance(), nullptr)->privatePluginManifests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    TBProfileManager::release();
    TBPluginManager::release();
    TBLog::uninstall();
    return 0;
}
