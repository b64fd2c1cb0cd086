// One key composed and encoded as the deck receives it (icon fitted into the
// key, a two-line outlined title, JPEG within the byte limit), at the common
// key sizes, and a whole 15-key page through the cells' packet building. The
// same composition done with Pillow runs in the same process tree first and is
// reported beside ours as "pillow_ns" and "times_faster".

#include "tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "tbdevice.h"
#include "tbimagecache.h"
#include "tbpluginmanager.h"
#include "utilities.h"
#include "../benchprogramfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QMap>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

QMap<int, double> pillowMedianNs;

QImage benchIcon()
{
    QImage icon(256, 200, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(200, 30, 30));
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 220, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(40, 20, 176, 160));
    return icon;
}

ActionData titledAction()
{
    ActionData a;
    a.UUID = QStringLiteral("com.velmora.tessaboard.system.hotkey");
    a.States = QJsonArray{QJsonObject{{"Title", "Key\nTitle"}, {"ShowTitle", true}, {"FontSize", 10},
                                      {"FontFamily", Utilities::getApplicationFontFamily()}}};
    return a;
}

// A W6 cell of no place on the deck holding the titled action.
struct DetachedTitledCell {
    TBDevice device{nullptr};
    TBActionCanvasLabel cell{&device};

    DetachedTitledCell()
    {
        device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
        cell.setActionLocation(TBActionCanvasLabel::DetachedLocation);
        cell.setActionData(titledAction());
    }
};

void BM_ComposeAndEncodeKey(benchmark::State& state)
{
    const int side = int(state.range(0));
    DetachedTitledCell titledCell;
    TBActionCanvasLabel& cell = titledCell.cell;
    const QImage icon = benchIcon();
    double totalNs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImage key = icon;
        cell.fitImageIntoSize(key, QSize(side, side));
        cell.drawTitleOnImage(key);
        benchmark::DoNotOptimize(Utilities::imageToDeviceData(QStringLiteral("QVox-W6"), key, 9000));
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = totalNs / double(state.iterations());
    if (pillowMedianNs.contains(side)) {
        state.counters["pillow_ns"] = pillowMedianNs.value(side);
        state.counters["times_faster"] = pillowMedianNs.value(side) / ours;
    }
}
BENCHMARK(BM_ComposeAndEncodeKey)->Arg(72)->Arg(96)->Arg(112)->Arg(120)->Unit(benchmark::kMicrosecond);

// The parts of one 112 px key on their own: fitting, the title (kept from the
// previous draw), the encoder, and a title drawn afresh. The icon is no picture
// of the shared cache, so fitting and encoding are done each time.
void BM_KeyParts(benchmark::State& state)
{
    const int part = int(state.range(0));
    DetachedTitledCell titledCell;
    TBActionCanvasLabel& cell = titledCell.cell;
    const QImage icon = benchIcon();
    QImage fitted = icon;
    cell.fitImageIntoSize(fitted, QSize(112, 112));
    // Part 3 draws a title the cell has not drawn before: two titles taking turns.
    ActionData other = titledAction();
    QJsonObject otherState = other.States.at(0).toObject();
    otherState.insert(QStringLiteral("Title"), QStringLiteral("Other\nTitle"));
    other.States = QJsonArray{otherState};
    const ActionData titled = titledAction();
    bool flip = false;
    for (auto _ : state) {
        if (part == 3) {
            // Titles are kept in the shared cache: emptied, so this one is drawn.
            state.PauseTiming();
            cell.setActionData((flip = !flip) ? other : titled);
            TBImageCache::instance()->clear();
            state.ResumeTiming();
        }
        QImage key = part == 0 ? icon : fitted;
        if (part == 0)
            cell.fitImageIntoSize(key, QSize(112, 112));
        else if (part == 1 || part == 3)
            cell.drawTitleOnImage(key);
        else
            benchmark::DoNotOptimize(Utilities::imageToDeviceData(QStringLiteral("QVox-W6"), key, 9000));
        benchmark::DoNotOptimize(key);
    }
    state.SetLabel(part == 0 ? "fit" : part == 1 ? "title" : part == 2 ? "jpeg" : "new title");
}
BENCHMARK(BM_KeyParts)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Fifteen cells of a page, each packet composed from its state image: the
// picture, its fitted copy, the title and the encoding come from the shared
// cache after the first round; "cold" empties the cache before every round.
void BM_PagePackets(benchmark::State& state)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/bench_keyimage_profile");
    QDir().mkpath(folder + QStringLiteral("/Images"));
    benchIcon().save(folder + QStringLiteral("/Images/icon.png"));
    TBDevice device(nullptr);
    device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
    std::vector<std::unique_ptr<TBActionCanvasLabel>> cells;
    for (int i = 0; i < 15; ++i) {
        auto cell = std::make_unique<TBActionCanvasLabel>(&device);
        cell->setActionLocation(TBActionCanvasLabel::DetachedLocation);
        cell->setProfilePath(folder);
        ActionData a = titledAction();
        QJsonObject s = a.States.at(0).toObject();
        s.insert(QStringLiteral("Image"), QStringLiteral("icon.png"));
        a.States = QJsonArray{s};
        cell->setActionData(a);
        cell->setActionLocation(i + 1);
        cells.push_back(std::move(cell));
    }
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            TBImageCache::instance()->clear();
            state.ResumeTiming();
        }
        for (auto& cell : cells)
            benchmark::DoNotOptimize(cell->keyImagePacket());
    }
    state.SetLabel(cold ? "cold" : "kept");
}
BENCHMARK(BM_PagePackets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void runPillowReference()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TB_PILLOW_REFERENCE), QStringLiteral("300")});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        fprintf(stderr, "Pillow reference did not run (python3-pil missing?)\n");
        return;
    }
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            pillowMedianNs.insert(parts[0].toInt(), parts[1].toDouble());
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A built-in plugin declaring the action, so the cells compose its own picture.
    QTemporaryDir program;
    useProgramFolderWithHotkeyPlugin(program);
    TBPluginManager::instance(LanguageUtilities::instance(), nullptr)->privatePluginManifests();
    runPillowReference();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
