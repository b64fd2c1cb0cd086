#pragma once

#include "audiooutputdevice.h"

#include <QObject>

class QTimer;
struct pa_stream;
struct pa_threaded_mainloop;

// Measures what the computer plays: while capturing, it reports the peak of
// the left and right channel of the output's monitor every 100 ms, 0.0-1.0.
// The capture runs until stopped. When it cannot start (no sound server) it
// stays idle and reports one (0, 0), so whoever waits gets an answer.
class AudioCapturer : public QObject
{
    Q_OBJECT

public:
    // Stereo float frames, on the sound thread; the program passes null.
    using SampleCallback = void (*)(const float* samples, int frames, void* userData);

    explicit AudioCapturer(QObject* parent = nullptr);
    ~AudioCapturer() override;

    bool isCapturing();
    static AudioOutputDevice defaultAudioOutput();
    void startCaptureAudioOutput(AudioOutputDevice device, SampleCallback callback, void* userData);
    void stopCaptureAudioOutput();

signals:
    void sigCaptureComplete(double left, double right);

private:
    static void onStreamRead(pa_stream* stream, size_t bytes, void* userData);
    static void onStreamState(pa_stream* stream, void* userData);
    void postLevels(double left, double right);
    void postFailure();

    bool capturing = false;
    pa_stream* stream = nullptr;
    QTimer* fakeTimer = nullptr;
    pa_threaded_mainloop* soundLoop = nullptr;
    SampleCallback sampleCallback = nullptr;
    void* sampleUserData = nullptr;
    // Filled on the sound thread only.
    int blockFrames = 0;
    float blockPeak[2] = {0, 0};
};
