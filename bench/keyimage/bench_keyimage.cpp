// One key composed and encoded as the deck receives it (a 144 px plugin icon
// fitted into the 112 px key, a two-line outlined title, JPEG within the byte
// limit), in a table of rows of ours and their references taking turns in
// alternating rounds: Pillow at its fast and its best-quality settings, and
// plain Qt floors (scale, draw and encode; the same with QPainter::drawText;
// the fitted icon kept, drawText and encode). Ours: the parts called directly
// (a new title each time, the same title with the image cache emptied, a
// photo-like and a flat picture with the title kept), the key's real path
// through keyImagePacket() with a new plugin title over a kept picture file,
// and a page that mixes photo-like and flat keys. Then a long row of 50,000
// titles on one key as a clock sets them (window picture and deck packet),
// with the cost per key of its first and last thousand beside plain Qt's
// measured in between, and the resident memory; then the parts of one key and
// a whole 15-key page through the cells' packet building.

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

// A plugin's key icon: 144 px, flat colours.
QImage benchIcon()
{
    QImage icon(144, 144, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(200, 30, 30));
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 220, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(22, 22, 100, 100));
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
// Short blocks of each row take turns, so a change of the machine's load falls
// on every row alike.
constexpr int Rounds = 30;
constexpr int PerRound = 20;

// A picture whose JPEG at full quality exceeds the device's size limit.
QImage photoLikeIcon()
{
    QImage photo(144, 144, QImage::Format_ARGB32_Premultiplied);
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

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// A profile folder whose Images hold the bench's pictures, for cells whose
// state image is a file (the picture and its fitted copy kept in the cache).
struct ProfileFolder {
    QTemporaryDir dir;
    ProfileFolder(const QImage& icon, const QImage& photo)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Images"));
        icon.save(dir.path() + QStringLiteral("/Images/icon.png"));
        photo.save(dir.path() + QStringLiteral("/Images/photo.png"));
    }
};

// A W6 key of the profile showing image under a plugin's title.
struct PictureCell {
    TBDevice device{nullptr};
    TBActionCanvasLabel cell{&device};

    PictureCell(const ProfileFolder& folder, const QString& image, int location)
    {
        device.setCurrentDeviceUUID(QStringLiteral("QVox-W6"));
        cell.setActionLocation(TBActionCanvasLabel::DetachedLocation);
        cell.setProfilePath(folder.dir.path());
        ActionData a = actionTitled(QString());
        QJsonObject s = a.States.at(0).toObject();
        s.insert(QStringLiteral("Image"), image);
        a.States = QJsonArray{s};
        cell.setActionData(a);
        cell.setActionLocation(location);
    }
};

// The plain Qt floors: one key as Qt's own calls make it.
QByteArray qtJpeg(const QImage& key)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    key.save(&buffer, "JPG", 100);
    return bytes;
}

void qtDrawTitle(QImage& key, const QString& title)
{
    QPainter painter(&key);
    QFont font(Utilities::getApplicationFontFamily());
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(key.rect(), Qt::AlignHCenter | Qt::AlignBottom, title);
}

QImage qtScaledKey(const QImage& icon)
{
    const QImage fitted = icon.scaled(QSize(KeySide, KeySide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage key(KeySide, KeySide, QImage::Format_ARGB32_Premultiplied);
    key.fill(Qt::transparent);
    QPainter(&key).drawImage((KeySide - fitted.width()) / 2, (KeySide - fitted.height()) / 2, fitted);
    return key;
}

// The rows: each times one key, composed and encoded; what happens before the
// clock starts (a new title given, the cache emptied) is not timed. The
// glyph coverage and the laid-out lines each thread keeps stay in every row,
// as they do in the running program.
enum Row {
    NewTitle,
    SameTitleCacheEmptied,
    PhotoLike,
    FlatIcon,
    RealPath,
    MixedPage,
    PlainQt,
    PlainQtDrawText,
    PlainQtFittedDrawText,
    RowCount
};
const char* const rowNames[RowCount] = {
    "direct: new title each time",
    "direct: same title, image cache emptied",
    "direct: photo-like picture, title kept",
    "direct: flat icon, title kept",
    "real path: keyImagePacket, new title",
    "mixed page: photo and flat keys in turn",
    "plain Qt: scale, draw, encode",
    "plain Qt: scale, draw, drawText, encode",
    "plain Qt: fitted kept, drawText, encode",
};

struct KeyRig {
    DetachedTitledCell titled;
    QImage icon = benchIcon();
    QImage photo = photoLikeIcon();
    QImage fittedIcon = qtScaledKey(icon);
    ProfileFolder folder{icon, photo};
    PictureCell flatKey{folder, QStringLiteral("icon.png"), 1};
    PictureCell photoKey{folder, QStringLiteral("photo.png"), 2};
    int titles = 0;
};

void runKeyRows(KeyRig& rig, std::vector<double> (&ours)[RowCount], int (&encodes)[RowCount],
                int (&keys)[RowCount])
{
    TBActionCanvasLabel& cell = rig.titled.cell;
    const QString device = QStringLiteral("QVox-W6");
    const QSize side(KeySide, KeySide);
    for (int row = 0; row < RowCount; ++row) {
        // A new title comes as a plugin's, as a counter or a clock sets it.
        cell.setActionData(row == NewTitle ? actionTitled(QString()) : titledAction());
        // The cache-emptying row came before: the keys of the profile show
        // their pictures once, untimed, as a page keeps them.
        if (row == RealPath || row == MixedPage) {
            rig.flatKey.cell.keyImagePacket();
            rig.photoKey.cell.keyImagePacket();
        }
        const int encodesBefore = Utilities::keyImageEncodeCount();
        for (int i = 0; i < PerRound; ++i) {
            const QString title = QStringLiteral("Key %1\nTitle").arg(++rig.titles);
            TBActionCanvasLabel* key = nullptr;
            if (row == NewTitle)
                cell.setPluginTitle(title);
            else if (row == SameTitleCacheEmptied)
                TBImageCache::instance()->clear();
            else if (row == RealPath || row == MixedPage) {
                key = row == MixedPage && i % 2 ? &rig.photoKey.cell : &rig.flatKey.cell;
                key->setPluginTitle(title);
            }
            const auto start = std::chrono::steady_clock::now();
            if (row == PlainQt || row == PlainQtDrawText) {
                QImage image = qtScaledKey(rig.icon);
                if (row == PlainQtDrawText)
                    qtDrawTitle(image, title);
                benchmark::DoNotOptimize(qtJpeg(image));
            } else if (row == PlainQtFittedDrawText) {
                QImage image = rig.fittedIcon.copy();
                qtDrawTitle(image, title);
                benchmark::DoNotOptimize(qtJpeg(image));
            } else if (key) {
                benchmark::DoNotOptimize(key->keyImagePacket());
            } else {
                QImage image = row == PhotoLike ? rig.photo : rig.icon;
                cell.fitImageIntoSize(image, side);
                cell.drawTitleOnImage(image);
                benchmark::DoNotOptimize(Utilities::imageToDeviceData(device, image, 9000));
            }
            ours[row].push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        }
        encodes[row] += Utilities::keyImageEncodeCount() - encodesBefore;
        keys[row] += PerRound;
    }
}

// Rounds of Pillow at its fast settings, ours with the plain Qt floors, and
// Pillow at its best-quality settings take turns, so a change of the machine's
// load falls on all of them; every row is the median of all its keys, with the
// spread between its 10th and 90th percentiles.
void printKeyTable(KeyRig& rig)
{
    PillowRounds pillow;
    const bool withPillow = pillow.start();
    if (!withPillow)
        fprintf(stderr, "Pillow reference did not run (python3-pil missing?)\n");
    std::vector<double> ours[RowCount], fast, best;
    int encodes[RowCount] = {};
    int keys[RowCount] = {};
    {
        std::vector<double> warmUp[RowCount];
        int warmUpEncodes[RowCount] = {};
        int warmUpKeys[RowCount] = {};
        runKeyRows(rig, warmUp, warmUpEncodes, warmUpKeys);
    }
    for (int r = 0; r < Rounds; ++r) {
        if (withPillow) {
            const std::vector<double> f = pillow.round("fast", PerRound);
            fast.insert(fast.end(), f.begin(), f.end());
        }
        runKeyRows(rig, ours, encodes, keys);
        if (withPillow) {
            const std::vector<double> b = pillow.round("best", PerRound);
            best.insert(best.end(), b.begin(), b.end());
        }
    }
    const double fastUs = median(fast) / 1000, bestUs = median(best) / 1000;
    const auto us = [&](int row) { return median(ours[row]) / 1000; };
    printf("One %d px key from a 144 px icon, composed and encoded: medians of %d alternating rounds of %d keys\n",
           KeySide, Rounds, PerRound);
    printf("%-42s %9s %13s %11s %11s %9s\n", "row", "median_us", "p10-p90_us", "x_faster_vs", "x_faster_vs",
           "jpeg");
    printf("%-42s %9s %13s %11s %11s %9s\n", "", "", "", "pillow_fast", "pillow_best", "encodes");
    for (int row = 0; row < RowCount; ++row) {
        // The plain Qt rows encode once by themselves, past the counter.
        const double perKey = row >= PlainQt ? 1 : double(encodes[row]) / std::max(1, keys[row]);
        printf("%-42s %9.1f %6.1f-%-6.1f %11.2f %11.2f %9.2f\n", rowNames[row], us(row),
               quantile(ours[row], 0.1) / 1000, quantile(ours[row], 0.9) / 1000, fastUs / us(row), bestUs / us(row),
               perKey);
    }
    printf("%-42s %9.1f %6.1f-%-6.1f\n", "Pillow fast (bilinear, basic layout)", fastUs, quantile(fast, 0.1) / 1000,
           quantile(fast, 0.9) / 1000);
    printf("%-42s %9.1f %6.1f-%-6.1f\n", "Pillow best (LANCZOS, complex layout)", bestUs, quantile(best, 0.1) / 1000,
           quantile(best, 0.9) / 1000);
    printf("Ratios (medians):\n");
    printf("  direct new title / plain Qt with drawText        %6.2f\n", us(NewTitle) / us(PlainQtDrawText));
    printf("  real path / plain Qt, fitted kept, drawText      %6.2f\n", us(RealPath) / us(PlainQtFittedDrawText));
    printf("  mixed page / real path (flat key alone)          %6.2f\n", us(MixedPage) / us(RealPath));
    printf("  photo-like / flat icon, title kept               %6.2f\n", us(PhotoLike) / us(FlatIcon));
    fflush(stdout);
}

// ---- A key whose title changes all day ---------------------------------------

constexpr int LongTitles = 50000;
constexpr int Window = 1000;

// One key of the profile retitled 50,000 times as a clock would: each title is
// redrawn as a plugin's setTitle redraws it (the window's picture and the
// deck's packet, with its data URL for the plugin). Every
// thousand titles, forty plain Qt keys (fitted kept, drawText, encode) are
// timed in between, so a change of the machine's load shows beside ours.
void printLongRow(KeyRig& rig)
{
    TBActionCanvasLabel& key = rig.flatKey.cell;
    TBImageCache* cache = TBImageCache::instance();
    std::vector<double> first, last, floorFirst, floorLast;
    const double before = residentMiB();
    double afterWindow = 0;
    for (int i = 0; i < LongTitles; ++i) {
        const bool inFirst = i < Window, inLast = i >= LongTitles - Window;
        if (i % Window == 0 && (inFirst || inLast)) {
            for (int k = 0; k < PerRound; ++k) {
                const QString title = QStringLiteral("Qt %1\n%2").arg(i).arg(k);
                const auto start = std::chrono::steady_clock::now();
                QImage image = rig.fittedIcon.copy();
                qtDrawTitle(image, title);
                benchmark::DoNotOptimize(qtJpeg(image));
                (inFirst ? floorFirst : floorLast)
                    .push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
            }
        }
        const int seconds = i;
        key.setPluginTitle(QStringLiteral("%1:%2:%3")
                               .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
                               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                           + QStringLiteral("\n#%1").arg(i));
        const auto start = std::chrono::steady_clock::now();
        key.redraw(true);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (inFirst)
            first.push_back(ns);
        else if (inLast)
            last.push_back(ns);
        if (i + 1 == Window)
            afterWindow = residentMiB();
    }
    const double after = residentMiB();
    printf("\nLong row: %d distinct titles on one key, window picture and deck packet each\n", LongTitles);
    printf("%-34s %9s %13s %14s\n", "", "median_us", "p10-p90_us", "plain_qt_us");
    printf("%-34s %9.1f %6.1f-%-6.1f %14.1f\n", "first thousand", median(first) / 1000, quantile(first, 0.1) / 1000,
           quantile(first, 0.9) / 1000, median(floorFirst) / 1000);
    printf("%-34s %9.1f %6.1f-%-6.1f %14.1f\n", "last thousand", median(last) / 1000, quantile(last, 0.1) / 1000,
           quantile(last, 0.9) / 1000, median(floorLast) / 1000);
    printf("last / first thousand: %.2f (plain Qt %.2f)\n", median(last) / median(first),
           median(floorLast) / median(floorFirst));
    printf("resident memory: %.1f MiB before, %.1f MiB after %d titles, %.1f MiB after %d (%+.1f MiB)\n", before,
           afterWindow, Window, after, LongTitles, after - afterWindow);
    printf("image cache: %.1f MiB of %.1f MiB held, %.1f MiB of it titles, %d entries\n",
           cache->usedBytes() / 1048576.0, cache->limit() / 1048576.0, cache->titleBytes() / 1048576.0,
           cache->count());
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
    {
        KeyRig rig;
        printKeyTable(rig);
        if (!qEnvironmentVariableIsSet("TB_BENCH_SKIP_LONG"))
            printLongRow(rig);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
