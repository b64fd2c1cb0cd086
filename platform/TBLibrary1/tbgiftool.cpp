/*
 * Turns an image file into a GifInfo: a list of frames and one interval for them all. The static
 * decode does the work on the calling thread; decodeGif() runs that same function on a pool
 * thread, and a watcher brings the result back to the object's own thread, where the signal is
 * emitted.
 */
#include "tbgiftool.h"

#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent>
#include <QtDebug>
#include <QtEndian>

namespace {

// The canvas every frame is drawn on. For a GIF that is the logical screen of
// its header, which the reader does not report before decoding onto it.
QSize canvasSize(const QString& path, const QImageReader& reader)
{
    // A GIF keeps width and height as 16-bit little-endian numbers at bytes 6 and 8: 40 01 F0 00
    // gives 320 x 240. A shorter or different file falls through to the reader's own size.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(10);
        if (head.size() == 10 && head.startsWith("GIF8")) {
            const auto* b = reinterpret_cast<const uchar*>(head.constData());
            return QSize(qFromLittleEndian<quint16>(b + 6), qFromLittleEndian<quint16>(b + 8));
        }
    }
    return reader.size();
}

} // namespace

TBGIFTool::TBGIFTool(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<GifInfo>("GifInfo");
}

GifInfo TBGIFTool::decodeGifInRealTime(const QString& path, bool async, int frameLimit)
{
    Q_UNUSED(async)
    const int limit = qBound(0, frameLimit, int(MaxFrames));
    GifInfo info;
    QImageReader reader(path);
    if (!reader.canRead()) {
        qWarning() << "TBGIFTool: cannot read" << path << reader.errorString();
        return info;
    }
    // An unknown size passes here and is left to the check per frame. The product needs 64 bits:
    // 65535 x 65535 overflows an int.
    const QSize size = canvasSize(path, reader);
    if (size.isValid() && qint64(size.width()) * size.height() > MaxFramePixels) {
        qWarning() << "TBGIFTool: frames too large in" << path << size;
        return info;
    }
    const bool animated = reader.supportsAnimation();
    qint64 totalPixels = 0;
    while (info.frames.size() < limit) {
        QImage frame;
        if (!reader.read(&frame))
            break;
        const qint64 pixels = qint64(frame.width()) * frame.height();
        // With frames of 1000 x 1000 pixels, 67 fit into the total of 67,108,864; the 68th is
        // dropped and the earlier ones are kept.
        if (pixels > MaxFramePixels || totalPixels + pixels > MaxTotalPixels) {
            qWarning() << "TBGIFTool: stopping at frame" << info.frames.size() << "of" << path
                       << "(pixel limit)";
            break;
        }
        totalPixels += pixels;
        if (info.frames.isEmpty())
            info.interval = reader.nextImageDelay();
        info.frames << frame;
        if (!animated || !reader.canRead())
            break;
    }
    // A smaller frameLimit is the caller's own choice, so stopping there is not logged.
    if (limit == MaxFrames && info.frames.size() == MaxFrames && reader.canRead())
        qWarning() << "TBGIFTool: only the first" << MaxFrames << "frames of" << path;
    if (info.frames.isEmpty())
        qWarning() << "TBGIFTool: no frames in" << path << reader.errorString();
    if (info.interval <= 0)
        info.interval = DefaultInterval;
    return info;
}

void TBGIFTool::decodeGif(const QString& path)
{
    auto* watcher = new QFutureWatcher<GifInfo>(this);
    // Connected before setFuture(), so a quick finish is not missed. The worker holds only a copy
    // of the path and never touches this object.
    connect(watcher, &QFutureWatcher<GifInfo>::finished, this, [this, watcher] {
        const GifInfo info = watcher->result();
        watcher->deleteLater();
        emit sigGifDecodeFinished(info);
    });
    watcher->setFuture(QtConcurrent::run([path] { return decodeGifInRealTime(path, false); }));
}
