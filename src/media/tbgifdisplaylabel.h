#pragma once

#include "gifinfo.h"

#include <QLabel>
#include <QMutex>
#include <QTimer>

class TBGIFTool;

// The display's GIF area: plays the frames its decoder reports, or shows its
// hint text until then.
class TBGifDisplayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TBGifDisplayLabel(QWidget* parent);
    ~TBGifDisplayLabel() override;

    TBGIFTool* decoder() const { return gifTool; }

private:
    void onGifDecodeFinished(GifInfo info);
    void onFrameTimer();

    QString filePath;
    GifInfo gifInfo;
    TBGIFTool* gifTool = nullptr;
    QTimer frameTimer;
    int frameIndex = 0;
    // Keeps the decoder's report and the timer's ticks apart.
    QMutex mutex;
};
