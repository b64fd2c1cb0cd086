#pragma once

#include "imagestruct.h"
#include "media/tbdeviceuploadwindow.h"

#include <QTimer>

class QLabel;
class TBDevice;

// The "EditGif" window: a GIF becomes the deck's animation, either as a
// motion-JPEG video (the deck that plays video) or as one block of 16-bit
// frames (the decks with a frame size of their own).
class TBGifDisplayUpdateWindow : public TBDeviceUploadWindow
{
    Q_OBJECT

public:
    explicit TBGifDisplayUpdateWindow(QWidget* parent);
    ~TBGifDisplayUpdateWindow() override;

    // The most frames the deck shows of an animation sent as frames.
    static constexpr int MaxFrames = 30;
    // The largest video file the deck takes.
    static constexpr qint64 MaxVideoBytes = 512 * 1024;
    // The pause the deck needs between the video header and the file.
    static constexpr int VideoPauseMs = 1000;

    // Why a video file of that size cannot go to the deck (untranslated, as
    // the deck's own texts); empty when it can.
    static QString movDataProblem(qint64 size);

signals:
    void sigUpdateGifDisplay(int page, QString newGifDisplay);

public slots:
    void selectGif();
    void startUpload();

protected:
    bool dropPendingWork() override;

private:
    // The upload benchmark measures the two conversions alone beside the window.
    friend class TBUploadBenchmark;

    // The device's video form of an animation: motion JPEG width x height at
    // 30 frames a second in the container outputFile's name gives. Runs on
    // any thread; touches nothing of the window.
    static bool transcodeForDevice(QString inputFile, QString outputFile, int width, int height);

    void startVideoPath(const QString& path);
    void startFramePath(const QString& path, const QString& modelId);
    void onVideoConverted(int generation, bool opened, const QByteArray& data);
    void onVideoPauseEnded();

    QTimer videoPause;
    ImageStruct pendingVideo;
    bool videoPending = false;
    bool converting = false;
    int generation = 0;
};
