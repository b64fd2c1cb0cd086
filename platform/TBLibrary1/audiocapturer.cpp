/*
 * Measures how loud an output plays by recording its monitor source through PulseAudio, and
 * reports the peak of each channel about ten times a second through sigCaptureComplete.
 * startCaptureAudioOutput() opens the stream on the shared connection; from then on onStreamRead()
 * runs on the sound loop's thread, hands the raw samples to the caller's callback there and posts
 * the finished peaks to this object's thread. A start that fails or a stream that dies is answered
 * with levels of 0.0, also from the event loop. Stopping detaches the callbacks before it releases
 * the stream.
 */
#include "audiocapturer.h"

#include "pulseconnection.h"

#include <QDebug>
#include <QTimer>

#include <pulse/pulseaudio.h>

#include <cmath>

namespace {

constexpr int sampleRate = 44100;
constexpr int framesPerBlock = sampleRate / 10; // one report per 100 ms

struct SinkName
{
    bool found = false;
    AudioOutputDevice device;
};

void keepSinkName(pa_context*, const pa_sink_info* info, int eol, void* userData)
{
    // A query ends with one more call that has eol set and no info. The info is valid only during
    // the call, so its strings are copied.
    if (eol == 0 && info) {
        auto* sink = static_cast<SinkName*>(userData);
        sink->found = true;
        sink->device.name = QString::fromUtf8(info->name);
        sink->device.description = QString::fromUtf8(info->description);
    }
}

// $TB_AUDIOCAPTURE: "fake:<left>,<right>" reports those levels every 100 ms,
// "none" behaves as if no sound server ran.
QString captureSeam()
{
    return qEnvironmentVariable("TB_AUDIOCAPTURE");
}

} // namespace

AudioCapturer::AudioCapturer(QObject* parent) : QObject(parent) {}

AudioCapturer::~AudioCapturer()
{
    stopCaptureAudioOutput();
}

bool AudioCapturer::isCapturing()
{
    return capturing;
}

AudioOutputDevice AudioCapturer::defaultAudioOutput()
{
    const QString seam = captureSeam();
    if (seam.startsWith(QLatin1String("fake:")))
        return {QStringLiteral("fake"), QStringLiteral("Test output")};
    SinkName sink;
    if (seam != QLatin1String("none")) {
        PulseConnection::shared().withContext([&](pa_threaded_mainloop* loop, pa_context* context) {
            // The callback writes to sink on this stack, so the query must be over before the
            // function returns.
            PulseConnection::waitFor(loop, pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@",
                                                                             keepSinkName, &sink));
        });
    }
    return sink.found ? sink.device : AudioOutputDevice{};
}

void AudioCapturer::startCaptureAudioOutput(AudioOutputDevice device, SampleCallback callback, void* userData)
{
    // A second start is ignored, its device and callback included.
    if (capturing)
        return;
    const QString seam = captureSeam();
    if (seam.startsWith(QLatin1String("fake:"))) {
        const QStringList levels = seam.mid(5).split(QLatin1Char(','));
        const double left = levels.value(0).toDouble();
        // A single number serves both channels: "fake:0.4" gives 0.4 and 0.4.
        const double right = levels.value(1, levels.value(0)).toDouble();
        fakeTimer = new QTimer(this);
        fakeTimer->setInterval(100);
        connect(fakeTimer, &QTimer::timeout, this, [this, left, right] { emit sigCaptureComplete(left, right); });
        fakeTimer->start();
        capturing = true;
        return;
    }
    if (seam == QLatin1String("none")) {
        postFailure();
        return;
    }

    // A sink's monitor carries what it plays; without a name, the default one.
    const QByteArray source = device.name.isEmpty() ? QByteArray("@DEFAULT_MONITOR@")
                                                    : (device.name + QStringLiteral(".monitor")).toUtf8();
    bool started = false;
    PulseConnection::shared().withContext([&](pa_threaded_mainloop* loop, pa_context* context) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, sampleRate, 2};
        pa_stream* created = pa_stream_new(context, "Output level", &format, nullptr);
        if (!created)
            return;
        // What the callbacks use is set before the stream connects, since they may run on the
        // sound loop's thread as soon as it does.
        blockFrames = 0;
        blockPeak[0] = blockPeak[1] = 0;
        pa_stream_set_read_callback(created, onStreamRead, this);
        soundLoop = loop;
        sampleCallback = callback;
        sampleUserData = userData;
        pa_stream_set_state_callback(created, onStreamState, this);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        // Asks for pieces of one block, 4410 frames * 2 channels * 4 bytes = 35280 bytes, so that
        // data arrives at the pace of the reports. The fields at -1 are left to the server.
        attributes.fragsize = uint32_t(framesPerBlock * 2 * sizeof(float));
        if (pa_stream_connect_record(created, source.constData(), &attributes, PA_STREAM_ADJUST_LATENCY) >= 0) {
            PulseConnection::waitUntil(loop, [created] {
                const pa_stream_state_t state = pa_stream_get_state(created);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            });
        }
        // Also catches a connect call that failed, as the stream is then not ready either.
        if (pa_stream_get_state(created) == PA_STREAM_READY) {
            stream = created;
            started = true;
        } else {
            qWarning() << "audio capture: cannot record" << source << pa_strerror(pa_context_errno(context));
            // Detached first, so that disconnecting does not call back into this object.
            pa_stream_set_read_callback(created, nullptr, nullptr);
            pa_stream_set_state_callback(created, nullptr, nullptr);
            pa_stream_disconnect(created);
            pa_stream_unref(created);
        }
    });
    if (!started) {
        postFailure();
        return;
    }
    capturing = true;
}

void AudioCapturer::stopCaptureAudioOutput()
{
    if (fakeTimer) {
        delete fakeTimer;
        fakeTimer = nullptr;
    }
    if (stream) {
        // The member is cleared first, so an end report of onStreamState() that is still queued no
        // longer matches and does nothing.
        pa_stream* ending = stream;
        stream = nullptr;
        // Under the loop's lock: once this returns no read callback runs for us.
        const bool connected = PulseConnection::shared().withContext([ending](pa_threaded_mainloop*, pa_context*) {
            pa_stream_set_read_callback(ending, nullptr, nullptr);
            pa_stream_set_state_callback(ending, nullptr, nullptr);
            pa_stream_disconnect(ending);
            pa_stream_unref(ending);
        });
        if (!connected)
            qWarning() << "audio capture: the sound server went away while capturing";
    }
    capturing = false;
}

void AudioCapturer::onStreamState(pa_stream* stream, void* userData)
{
    auto* self = static_cast<AudioCapturer*>(userData);
    // Wakes the start call, which sleeps in waitUntil() until the stream is ready or has failed.
    pa_threaded_mainloop_signal(self->soundLoop, 0);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        return;
    // The server went away mid-capture: end it and answer the waiters.
    QMetaObject::invokeMethod(self, [self, stream] {
        // Skips a stream that never got as far as capturing or has been stopped since.
        if (self->stream != stream)
            return;
        qWarning() << "audio capture: the recording stream ended";
        self->stopCaptureAudioOutput();
        emit self->sigCaptureComplete(0.0, 0.0);
    }, Qt::QueuedConnection);
}

void AudioCapturer::onStreamRead(pa_stream* stream, size_t, void* userData)
{
    auto* self = static_cast<AudioCapturer*>(userData);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Zero bytes means an empty buffer, with nothing to drop. A hole has a length but no data,
        // and is dropped below like any other piece.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        const int frames = int(bytes / (2 * sizeof(float)));
        const float* samples = static_cast<const float*>(data);
        if (samples && self->sampleCallback)
            self->sampleCallback(samples, frames, self->sampleUserData);
        for (int i = 0; i < frames; ++i) {
            for (int channel = 0; channel < 2; ++channel) {
                // A hole in the stream (data null) counts as silence.
                const float value = samples ? std::fabs(samples[2 * i + channel]) : 0.0f;
                self->blockPeak[channel] = std::max(self->blockPeak[channel], value);
            }
            // Blocks are counted across reads: after two reads of 3000 frames, one report has gone
            // out and 1590 frames count towards the next.
            if (++self->blockFrames == framesPerBlock) {
                // Float samples may go beyond full scale, so a peak of 1.3 is reported as 1.0.
                self->postLevels(std::min(1.0, double(self->blockPeak[0])), std::min(1.0, double(self->blockPeak[1])));
                self->blockFrames = 0;
                self->blockPeak[0] = self->blockPeak[1] = 0;
            }
        }
        pa_stream_drop(stream);
    }
}

// Called on the sound loop's thread. The queued call moves the report to this object's thread and
// tests capturing there, so a block still waiting when the capture stops is dropped.
void AudioCapturer::postLevels(double left, double right)
{
    QMetaObject::invokeMethod(this, [this, left, right] {
        if (capturing)
            emit sigCaptureComplete(left, right);
    }, Qt::QueuedConnection);
}

void AudioCapturer::postFailure()
{
    // Answer the waiters later, never from inside the start call.
    QMetaObject::invokeMethod(this, [this] { emit sigCaptureComplete(0.0, 0.0); }, Qt::QueuedConnection);
}
