// One key composed and encoded as the deck receives it (icon fitted into the
// key, a two-line outlined title, JPEG within the byte limit): a table of a
// new title each time, the same title with nothing kept, a photo-like picture
// and a flat icon with the title kept (with the JPEG encodings each took),
// beside the same composition done with Pillow at its fast and its
// best-quality settings in alternating rounds, and plain Qt's scale, draw and
// encode without a title as the floor. Then the parts of one
// key and a whole 15-key page through the cells' packet building.

#include "../benchprogramfolder.h"
#include "core/tbimagecache.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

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

ActionData actionTitled(const QString& title)
{
    ActionData a = titledAction();
    QJsonObject s = a.States.at(0).toObject();
    s.insert(QStringLiteral("Title"), title);
    a.States = QJsonArray{s};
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
    // Part 3 draws a title layer afresh from two titles taking turns (their
    // lines were laid out before; a new title each time is the table's row).
    const ActionData other = actionTitled(QStringLiteral("Other\nTitle"));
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

// ---- One 112 px key against its references, in alternating rounds ----------

constexpr int KeySide = 112;
constexpr int Rounds = 15;
constexpr int PerRound = 40;

// A picture whose JPEG at full quality exceeds the device's size limit.
QImage photoLikeIcon()
{
    QImage photo(256, 200, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator noise(22);
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = noise.generate() | 0xff000000u;
    }
    return photo;
}

// The Pillow reference as a process serving rounds on request.
class PillowRounds
{
public:
    bool start()
    {
        m_python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TB_PILLOW_REFERENCE)});
        return m_python.waitForStarted(10000) && !round("fast", 2).empty() && !round("best", 2).empty();
    }
    std::vector<double> round(const char* mode, int count)
    {
        m_python.write(QByteArray(mode) + ' ' + QByteArray::number(count) + '\n');
        std::vector<double> times;
        while (!m_python.canReadLine())
            if (!m_python.waitForReadyRead(60000))
                return times;
        for (const QByteArray& t : m_python.readLine().trimmed().split(' '))
            times.push_back(t.toDouble());
        return times;
    }
    ~PillowRounds()
    {
        m_python.closeWriteChannel();
        if (!m_python.waitForFinished(10000))
            m_python.kill();
    }

private:
    QProcess m_python;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The rows of ours: each times one key, composed and encoded; what happens
// before the clock starts (a new title given, the cache emptied) is not timed.
// "Nothing kept" empties the shared image cache; the glyph coverage and the
// laid-out lines each thread keeps stay, as they do in the running program.
enum Row { NewTitle, SameTitleNothingKept, PhotoLike, FlatIcon, PlainQt, RowCount };
const char* const rowNames[RowCount] = {"new title each time", "same title, nothing kept",
                                        "photo-like picture, title kept", "flat icon, title kept",
                                        "plain Qt: scale, draw, encode, no title"};

void runKeyRows(DetachedTitledCell& titled, const QImage& icon, const QImage& photo, int& titles,
                std::vector<double> (&ours)[RowCount], int (&encodes)[RowCount])
{
    TBActionCanvasLabel& cell = titled.cell;
    const QString device = QStringLiteral("QVox-W6");
    const QSize side(KeySide, KeySide);
    for (int row = 0; row < RowCount; ++row) {
        // A new title comes as a plugin's, as a counter or a clock sets it.
        cell.setActionData(row == NewTitle ? actionTitled(QString()) : titledAction());
        const int encodesBefore = Utilities::keyImageEncodeCount();
        for (int i = 0; i < PerRound; ++i) {
            if (row == NewTitle)
                cell.setPluginTitle(QStringLiteral("Key %1\nTitle").arg(++titles));
            else if (row == SameTitleNothingKept)
                TBImageCache::instance()->clear();
            const auto start = std::chrono::steady_clock::now();
            if (row == PlainQt) {
                const QImage fitted = icon.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                QImage key(side, QImage::Format_ARGB32_Premultiplied);
                key.fill(Qt::transparent);
                QPainter(&key).drawImage((KeySide - fitted.width()) / 2, (KeySide - fitted.height()) / 2, fitted);
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                key.save(&buffer, "JPG", 100);
                benchmark::DoNotOptimize(bytes);
            } else {
                QImage key = row == PhotoLike ? photo : icon;
                cell.fitImageIntoSize(key, side);
                cell.drawTitleOnImage(key);
                benchmark::DoNotOptimize(Utilities::imageToDeviceData(device, key, 9000));
            }
            ours[row].push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        }
        encodes[row] += Utilities::keyImageEncodeCount() - encodesBefore;
    }
}

// Rounds of Pillow at its fast settings, ours, and Pillow at its best-quality
// settings take turns, so a change of the machine's load falls on all of them;
// every row is the median of all its keys.
void printKeyTable()
{
    DetachedTitledCell titled;
    const QImage icon = benchIcon();
    const QImage photo = photoLikeIcon();
    PillowRounds pillow;
    const bool withPillow = pillow.start();
    if (!withPillow)
        fprintf(stderr, "Pillow reference did not run (python3-pil missing?)\n");
    std::vector<double> ours[RowCount], fast, best;
    int titles = 0;
    int encodes[RowCount] = {};
    {
        std::vector<double> warmUp[RowCount];
        int warmUpEncodes[RowCount] = {};
        runKeyRows(titled, icon, photo, titles, warmUp, warmUpEncodes);
    }
    for (int r = 0; r < Rounds; ++r) {
        if (withPillow) {
            const std::vector<double> f = pillow.round("fast", PerRound);
            fast.insert(fast.end(), f.begin(), f.end());
        }
        runKeyRows(titled, icon, photo, titles, ours, encodes);
        if (withPillow) {
            const std::vector<double> b = pillow.round("best", PerRound);
            best.insert(best.end(), b.begin(), b.end());
        }
    }
    const double fastUs = median(fast) / 1000, bestUs = median(best) / 1000;
    const double floorUs = median(ours[PlainQt]) / 1000, flatUs = median(ours[FlatIcon]) / 1000;
    printf("One %d px key composed and encoded: medians of %d alternating rounds of %d keys\n", KeySide, Rounds,
           PerRound);
    printf("%-42s %10s %12s %12s %12s %9s\n", "row", "median_us", "x_faster_vs", "x_faster_vs", "x_of", "jpeg");
    printf("%-42s %10s %12s %12s %12s %9s\n", "", "", "pillow_fast", "pillow_best", "plain_qt", "encodes");
    for (int row = 0; row < RowCount; ++row) {
        const double us = median(ours[row]) / 1000;
        // The plain Qt row encodes once by itself, past the counter.
        const double perKey = row == PlainQt ? 1 : double(encodes[row]) / (Rounds * PerRound);
        printf("%-42s %10.1f %12.2f %12.2f %12.2f %9.2f\n", rowNames[row], us, fastUs / us, bestUs / us,
               us / floorUs, perKey);
    }
    printf("%-42s %10.1f\n", "Pillow fast (bilinear, basic layout)", fastUs);
    printf("%-42s %10.1f\n", "Pillow best (LANCZOS, complex layout)", bestUs);
    printf("%-42s %10.2f x the flat icon, title kept\n", "photo-like picture, title kept",
           median(ours[PhotoLike]) / 1000 / flatUs);
    fflush(stdout);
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
    printKeyTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
