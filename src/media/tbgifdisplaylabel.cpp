/*
 * Plays a decoded GIF in a label: the decoder's finished signal stores the frames and starts a
 * timer, and each tick shows one frame and moves on to the next.
 */
#include "media/tbgifdisplaylabel.h"

#include "tbgiftool.h"

#include <QMutexLocker>
#include <QPixmap>

TBGifDisplayLabel::TBGifDisplayLabel(QWidget* parent) : QLabel(parent)
{
    setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); border: 1px solid rgb(71, 71, 71); }"));
    gifTool = new TBGIFTool(this);
    connect(gifTool, &TBGIFTool::sigGifDecodeFinished, this, &TBGifDisplayLabel::onGifDecodeFinished);
    connect(&frameTimer, &QTimer::timeout, this, &TBGifDisplayLabel::onFrameTimer);
}

TBGifDisplayLabel::~TBGifDisplayLabel()
{
    frameTimer.stop();
    clear();
}

void TBGifDisplayLabel::onGifDecodeFinished(GifInfo info)
{
    QMutexLocker lock(&mutex);
    gifInfo = info;
    if (gifInfo.interval > 0 && !gifInfo.frames.isEmpty()) {
        frameIndex = 0;
        frameTimer.start(gifInfo.interval);
    }
}

void TBGifDisplayLabel::onFrameTimer()
{
    QMutexLocker lock(&mutex);
    if (frameIndex >= gifInfo.frames.size())
        return;
    setPixmap(QPixmap::fromImage(gifInfo.frames.at(frameIndex)));
    // The return above also protects this modulo from an empty list. With 3 frames the index runs
    // 0, 1, 2, 0.
    frameIndex = (frameIndex + 1) % gifInfo.frames.size();
}
