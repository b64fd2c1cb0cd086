#pragma once

#include <QObject>
#include <QString>

#include "gifinfo.h"

// Decodes animations (GIF, and whatever else the image plugins animate) into
// frames. A file over the limits gives the frames up to the limit.
class TBGIFTool : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxFrames = 1000;
    static constexpr qint64 MaxFramePixels = qint64(4096) * 4096;
    static constexpr qint64 MaxTotalPixels = qint64(64) * 1024 * 1024; // 256 MiB of 32-bit pixels
    static constexpr int DefaultInterval = 100; // ms, for files that give none

    explicit TBGIFTool(QObject* parent = nullptr);

    // Decodes the whole file before returning, whatever `async` says; the
    // decode that reports through sigGifDecodeFinished is decodeGif().
    // `frameLimit` stops earlier, for callers that use only the first frames.
    static GifInfo decodeGifInRealTime(const QString& path, bool async = false, int frameLimit = MaxFrames);

    // Decodes on a worker thread; sigGifDecodeFinished follows from the event
    // loop (with no frames when the file cannot be read).
    void decodeGif(const QString& path);

signals:
    void sigGifDecodeFinished(GifInfo info);
};
