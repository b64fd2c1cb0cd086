#pragma once

// Plays decoded audio frames through Qt Multimedia on an output device the
// caller chooses. A thread of its own, started with the first frame, owns the
// QAudioOutput, which pulls the queued frames from QAVAudioOutputDevice.
#include "qavaudioframe.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class QAudioOutput;
class QThread;

// The queue of frames that the output reads. Reads wait for frames until the
// device is stopped; from then on they answer silence at once.
class QAVAudioOutputDevice : public QIODevice
{
    Q_OBJECT
public:
    explicit QAVAudioOutputDevice(QObject* parent = nullptr);

    void queueFrame(const QAVAudioFrame& frame);
    void stop();
    void resume();
    void clear();
    qint64 queuedBytes() const;
    int handedOnFrames() const;

    qint64 size() const override { return 0; }
    bool atEnd() const override { return false; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_queued;
    QList<QAVAudioFrame> m_frames;
    int m_offset = 0;
    qint64 m_queuedBytes = 0;
    bool m_stopped = false;
    bool m_warnedBound = false;
    int m_handedOn = 0;
};

// Lives on the audio thread; every creation and replacement of the output
// happens there.
class QAVAudioOutputPrivate : public QObject
{
    Q_OBJECT
public:
    QAVAudioOutputPrivate();
    ~QAVAudioOutputPrivate() override;

    void resetIfNeeded(const QAudioDeviceInfo& requested, const QAudioFormat& format, int bufferSize, double volume);

    // Guards output, volume and current device; held for a whole replacement.
    QMutex mutex;
    QAudioOutput* output = nullptr;
    double volume = 1.0;
    int bufferSize = 0;
    QAVAudioOutputDevice* device = nullptr;
    QThread* thread = nullptr;
    QAudioDeviceInfo currentDevice;

    // What the feeders and the accessors read, so that none of them waits
    // for a replacement on the audio thread to finish.
    mutable QMutex infoMutex;
    QAudioDeviceInfo infoDevice;
    QAudioFormat infoFormat;
    int infoBufferBytes = 0;
    bool infoHasOutput = false;
};

class QAVAudioOutput : public QObject
{
    Q_OBJECT
public:
    explicit QAVAudioOutput(QObject* parent = nullptr);
    ~QAVAudioOutput() override;

    bool play(const QAVAudioFrame& frame);
    void setVolume(double volume);
    // An empty device is the system's default; so is a named one that is gone.
    void setOutputDevice(const QAudioDeviceInfo& device);

    // The device and format the current output plays; empty without output.
    QAudioDeviceInfo currentDevice() const;
    QAudioFormat currentFormat() const;
    qint64 queuedBytes() const;
    void clear();
    // Queued frames that the output has read to their end.
    int handedOnFrames() const;
    // What the output and the sound server may still hold, in milliseconds:
    // twice the output's buffer. Both drop it when the output is stopped.
    int drainTime() const;
    QThread* audioThread() const;

public slots:
    void stop();

private:
    QAVAudioOutputPrivate* d;
    mutable QMutex m_requestMutex;
    QAudioDeviceInfo m_requested;
    std::atomic<bool> m_started{false};
};
