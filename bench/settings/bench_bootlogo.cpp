// bench_bootlogo [rounds=5]
//
// What the user waits for after choosing an animated boot logo for a deck with
// V25 firmware: the GUI thread builds one JPEG packet per frame, each searched
// down from quality 100 until it fits the animation's share of 3 MiB
// (TBSetting::logoFramePackets, the same call the settings window makes after
// decoding). Frames of 854 x 480 as the decoder gives them: a photographic
// fixture (smooth shapes with fine grain, moving from frame to frame) and
// noise. Beside it, in the same rounds, one plain encode per frame (the
// encoder's default quality). Medians of alternating rounds with their spread.
// Target: the fixture's 50 frames under 1.5 s. The decoder's largest animation
// of this size (its 64 Mi pixel limit, about 160 frames) is reported once.
// Nothing is cached between rounds.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dataformatconversion.h"
#include "settings/tbsetting.h"
#include "tbgiftool.h"

namespace {

const QSize logoSize(854, 480);

QImage photoFrame(int index)
{
    QImage image(logoSize, QImage::Format_ARGB32);
    QRandomGenerator grain(quint32(index) + 1);
    const double shift = index * 0.07;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double u = x / 854.0, v = y / 480.0;
            const double sky = 0.5 + 0.5 * std::sin(3.1 * u + shift) * std::cos(2.3 * v - shift);
            const double hill = 0.5 + 0.5 * std::sin(9.0 * u * v + 4.0 * shift);
            const int n = int(grain.bounded(24)) - 12;
            line[x] = qRgb(qBound(0, int(60 + 150 * sky) + n, 255), qBound(0, int(40 + 170 * hill) + n, 255),
                           qBound(0, int(90 + 120 * (1 - v) * sky) + n, 255));
        }
    }
    return image;
}

QImage noiseFrame(int index)
{
    QImage image(logoSize, QImage::Format_ARGB32);
    QRandomGenerator random(quint32(index) + 100);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.back() - v.front();
}

double searchSeconds(const QList<QImage>& frames, int* total)
{
    QElapsedTimer timer;
    timer.start();
    const QList<ImageStruct> packets = TBSetting::logoFramePackets(frames, total);
    Q_UNUSED(packets)
    return timer.nsecsElapsed() / 1e9;
}

double plainSeconds(const QList<QImage>& frames, int* total)
{
    QElapsedTimer timer;
    timer.start();
    *total = 0;
    for (const QImage& frame : frames)
        *total += DataFormatConversion::QImageToQByteArray(frame, QStringLiteral("JPG"), -1, false, 0.0, true, true)
                      .size();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    QList<QImage> photo, noise;
    for (int i = 0; i < 50; ++i) {
        photo << photoFrame(i);
        noise << noiseFrame(i);
    }

    printf("%-26s %12s %12s %12s %14s\n", "50 frames of 854 x 480", "median s", "spread s", "bytes", "per frame");
    for (const auto& set : {qMakePair(QStringLiteral("photographic, search"), &photo),
                            qMakePair(QStringLiteral("noise, search"), &noise)}) {
        std::vector<double> search, plain;
        int searchBytes = 0, plainBytes = 0;
        for (int r = 0; r < rounds; ++r) {
            search.push_back(searchSeconds(*set.second, &searchBytes));
            plain.push_back(plainSeconds(*set.second, &plainBytes));
        }
        printf("%-26s %12.3f %12.3f %12d %14d\n", qPrintable(set.first), median(search), spread(search), searchBytes,
               searchBytes / 50);
        printf("%-26s %12.3f %12.3f %12d %14d\n", "  plain encode", median(plain), spread(plain), plainBytes,
               plainBytes / 50);
    }

    const int largest = int(TBGIFTool::MaxTotalPixels / (qint64(logoSize.width()) * logoSize.height()));
    QList<QImage> many;
    for (int i = 0; i < largest; ++i)
        many << photoFrame(i);
    int bytes = 0;
    const double seconds = searchSeconds(many, &bytes);
    printf("largest decodable animation: %d frames, search %.3f s, %d bytes (%d per frame)\n", largest, seconds, bytes,
           bytes / largest);
    return 0;
}
