#pragma once

// Turns animated GIFs and lists of JPEG pictures into video files, re-encodes
// a video smaller as motion JPEG, and copies a video stream into another
// container. The object lives on a worker thread of its own: an operation
// invoked through a queued call runs there and emits its signals from there,
// so the window that asked stays responsive; a direct call runs on the
// caller's thread.
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <atomic>

class QImage;
class QThread;
class TBDebugger;

class QAVTranscoder : public QObject
{
    Q_OBJECT

public:
    // Codec ids as FFmpeg numbers them; converted inside, so that no FFmpeg
    // type reaches a header.
    static constexpr int CodecMpeg4 = 12;
    static constexpr int CodecMotionJpeg = 7;

    // A job keeps every frame in memory as JPEG until the encoding: gifToMp4
    // and mp4Compressed give up beyond MaxHeldBytes of them, mp4Compressed
    // also beyond MaxDecodedFrames (gifToMp4 beyond the GIF tool's frame and
    // canvas limits).
    static constexpr int MaxDecodedFrames = 3000;
    static constexpr qint64 MaxHeldBytes = qint64(64) * 1024 * 1024;

    // The parent is dropped: the object moves onto its own thread.
    explicit QAVTranscoder(QObject* parent = nullptr);
    // Stops a running operation at its next frame and waits for the thread.
    ~QAVTranscoder() override;

signals:
    void decodeFinished(bool success);
    void compressionFinished(bool success);
    void uploadDecodeProcess(int value);
    void uploadEncodeProcess(int value);
    void sigImagesToMp4Complete(QString outputFile, int erroCode);

public:
    Q_INVOKABLE bool mp4Compressed(double scale, QString mp4File, QString outputFile, int fps, int bit_rate);
    Q_INVOKABLE bool videoTranscoding(QString inputFile, QString outputFile);
    Q_INVOKABLE bool imagesToMp4(QByteArrayList imageList, QString outputFile, int width, int height, int fps,
                                 int bit_rate, int id = CodecMpeg4);
    Q_INVOKABLE bool gifToMp4(QString gifFile, QString outputFile, int fps, int bit_rate);

private:
    void printLog(const QString& text);
    // A frame as the decks' animations hold it: JPEG at quality 85.
    static QByteArray toJpeg(const QImage& image);

    QThread* workerThread = nullptr;
    TBDebugger* debugger = nullptr;
    std::atomic_bool aborting{false};
};
