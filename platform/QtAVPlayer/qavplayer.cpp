/*
 * Demuxes and decodes a file with FFmpeg on a worker thread, paced by a wall clock. play() starts
 * run(), which opens the container and its decoders and then reads packet by packet. decode()
 * drains a decoder into deliverAudio() or deliverVideo(); these convert the frame, block in
 * waitForTime() until it is due and emit it. play(), pause() and stop() steer the thread through
 * flags set under one mutex and a wait condition. Signals are emitted with that mutex released, so
 * a directly connected slot may call back into the player.
 */
#include "qavplayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <QtDebug>

#include <atomic>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A frame may leave this much before its presentation time, so the audio
// output always holds a little ahead of what it plays.
constexpr double kEarlySeconds = 0.2;

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The demuxers of single pictures: a still picture is no media for a player.
bool isPictureDemuxer(const AVInputFormat* format)
{
    const QByteArray name(format->name);
    return name.endsWith("_pipe") || name == "image2";
}

// One opened codec with the stream it reads. stream is set only once the codec is open, so a null
// stream means this kind of media is not decoded. The container owns the stream and must outlive
// this object.
struct Decoder
{
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Decoder() { avcodec_free_context(&context); }
    bool open(AVStream* s)
    {
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (!codec)
            return false;
        context = avcodec_alloc_context3(codec);
        if (context)
            context->pkt_timebase = s->time_base;
        if (!context || avcodec_parameters_to_context(context, s->codecpar) < 0
            || avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            return false;
        }
        stream = s;
        return true;
    }
};

} // namespace

class QAVPlayerPrivate
{
public:
    explicit QAVPlayerPrivate(QAVPlayer* player) : q(player) {}

    QAVPlayer* q;
    // Guards state, status, sourceFailed and pauseRequested, which the callers and the playing
    // thread share. It is not recursive: release it before emitting, or a direct slot that calls
    // state() deadlocks.
    mutable QMutex mutex;
    QWaitCondition wake;
    QString source;
    bool sourceFailed = false;
    QAVPlayer::State state = QAVPlayer::StoppedState;
    QAVPlayer::MediaStatus status = QAVPlayer::NoMedia;
    bool pauseRequested = false;
    // Atomic, since FFmpeg polls it through interrupt() and the decode loops test it without the
    // mutex.
    std::atomic<bool> abort{false};
    // Changed by connecting and disconnecting, read by the playing thread: at zero, video packets
    // are dropped undecoded.
    std::atomic<int> videoReceivers{0};
    std::unique_ptr<QThread> thread;

    // Owned by the thread while it runs.
    QElapsedTimer clock;
    // Time spent paused in this run, taken off the clock: 5000 ms elapsed with 2000 ms paused puts
    // playback at 3000 ms.
    qint64 pausedMs = 0;
    // Timestamp of the first timed frame of either stream. Audio and video are both measured from
    // it, which keeps them in step.
    double startTime = NAN;
    bool warnedPacket = false;
    bool warnedFormat = false;
    SwsContext* scaler = nullptr;

    // FFmpeg calls this during blocking input, and a nonzero result makes it give up, so stop()
    // need not sit out a slow read.
    static int interrupt(void* opaque) { return static_cast<QAVPlayerPrivate*>(opaque)->abort.load() ? 1 : 0; }

    void setStatus(QAVPlayer::MediaStatus value)
    {
        {
            QMutexLocker lock(&mutex);
            if (status == value)
                return;
            status = value;
        }
        emit q->mediaStatusChanged(value);
    }

    // Ends a run that cannot play. sourceFailed makes play() ignore the source until setSource()
    // is called. The fields are stored before the first signal, so a slot that asks for state()
    // already sees a stopped player.
    void fail(QAVPlayer::Error error, const QString& text)
    {
        {
            QMutexLocker lock(&mutex);
            sourceFailed = true;
            status = QAVPlayer::InvalidMedia;
            state = QAVPlayer::StoppedState;
        }
        emit q->errorOccurred(error, text);
        emit q->mediaStatusChanged(QAVPlayer::InvalidMedia);
        emit q->stateChanged(QAVPlayer::StoppedState);
    }

    // Holds a pause when one is asked for; the play clock stands meanwhile.
    void holdWhilePaused()
    {
        QMutexLocker lock(&mutex);
        if (!pauseRequested || abort)
            return;
        state = QAVPlayer::PausedState;
        lock.unlock();
        emit q->stateChanged(QAVPlayer::PausedState);
        lock.relock();
        QElapsedTimer paused;
        paused.start();
        // Tested under the mutex, so a play() or stop() that came during the signal above is not
        // missed, and a stray wakeup goes back to waiting.
        while (pauseRequested && !abort)
            wake.wait(&mutex);
        pausedMs += paused.elapsed();
        if (abort)
            return;
        state = QAVPlayer::PlayingState;
        lock.unlock();
        emit q->stateChanged(QAVPlayer::PlayingState);
    }

    // Waits until the frame at time (seconds) may leave; false when stopped.
    bool waitForTime(double time)
    {
        if (std::isnan(time))
            return !abort;
        if (std::isnan(startTime))
            startTime = time;
        for (;;) {
            holdWhilePaused();
            if (abort)
                return false;
            // With startTime 10.0, a frame at 10.5 is due (0.5 - 0.2) * 1000 = 300 ms into play;
            // one at 10.1 comes out negative and leaves at once.
            const qint64 due = qint64((time - startTime - kEarlySeconds) * 1000.0);
            const qint64 now = clock.elapsed() - pausedMs;
            if (due <= now)
                return true;
            QMutexLocker lock(&mutex);
            // Tested again under the mutex, as a pause or stop may have come since the check above
            // and its wakeup would be lost. Leaving the scope unlocks the mutex before
            // holdWhilePaused() takes it.
            if (abort || pauseRequested)
                continue;
            wake.wait(&mutex, ulong(due - now));
        }
    }

    // Seconds by the stream's time base: 180000 ticks of 1/90000 give 2.0. NAN stands for a
    // missing timestamp; such a frame is not held back and goes out with time 0.
    double frameTime(const AVFrame* frame, const AVStream* stream) const
    {
        const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        return pts == AV_NOPTS_VALUE ? NAN : pts * av_q2d(stream->time_base);
    }

    void deliverAudio(const AVFrame* frame, const AVStream* stream)
    {
        const auto format = AVSampleFormat(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const int samples = frame->nb_samples;
        QAVAudioFormat::SampleFormat out = QAVAudioFormat::Unknown;
        // Asking for the packed form folds planar and interleaved variants together. Double and
        // 64-bit integer samples have no type of their own in QAVAudioFormat, so they go out as
        // Float.
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8: out = QAVAudioFormat::UInt8; break;
        case AV_SAMPLE_FMT_S16: out = QAVAudioFormat::Int16; break;
        case AV_SAMPLE_FMT_S32: out = QAVAudioFormat::Int32; break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_S64: out = QAVAudioFormat::Float; break;
        default: break;
        }
        if (out == QAVAudioFormat::Unknown || channels <= 0 || samples <= 0) {
            if (!warnedFormat)
                qWarning() << "QAVPlayer: audio in sample format" << format << "is skipped";
            warnedFormat = true;
            return;
        }
        const QAVAudioFormat audioFormat(out, frame->sample_rate, channels);
        const int inSize = av_get_bytes_per_sample(format);
        const int outSize = audioFormat.bytesPerSample();
        const bool planar = av_sample_fmt_is_planar(format);
        // 1024 stereo samples of Int16 take 1024 * 2 * 2 = 4096 bytes.
        QByteArray bytes(samples * channels * outSize, Qt::Uninitialized);
        auto* target = reinterpret_cast<uint8_t*>(bytes.data());
        const AVSampleFormat packed = av_get_packed_sample_fmt(format);
        if (!planar && inSize == outSize && packed != AV_SAMPLE_FMT_S64) {
            std::memcpy(target, frame->extended_data[0], size_t(bytes.size()));
        } else {
            for (int i = 0; i < samples; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // Planar input keeps each channel in a plane of its own, so only the sample
                    // index counts there; interleaved input has a single plane. extended_data also
                    // reaches planes beyond the eight that data can hold.
                    const uint8_t* from = planar ? frame->extended_data[c] + i * inSize
                                                 : frame->extended_data[0] + (i * channels + c) * inSize;
                    uint8_t* to = target + (i * channels + c) * outSize;
                    if (packed == AV_SAMPLE_FMT_DBL) {
                        double v;
                        std::memcpy(&v, from, sizeof v);
                        const float f = float(v);
                        std::memcpy(to, &f, sizeof f);
                    } else if (packed == AV_SAMPLE_FMT_S64) {
                        int64_t v;
                        std::memcpy(&v, from, sizeof v);
                        // Dividing by 2^63 brings the 64-bit range to -1.0 to 1.0.
                        const float f = float(double(v) / 9223372036854775808.0);
                        std::memcpy(to, &f, sizeof f);
                    } else {
                        std::memcpy(to, from, size_t(outSize));
                    }
                }
            }
        }
        const double time = frameTime(frame, stream);
        // Waiting comes after the conversion, so the finished block can leave on time. It also
        // holds up reading, which keeps decoding from running ahead of playback.
        if (!waitForTime(time))
            return;
        emit q->audioFrame(QAVAudioFrame(audioFormat, bytes, std::isnan(time) ? 0.0 : time));
    }

    void deliverVideo(const AVFrame* frame, const AVStream* stream)
    {
        const QSize size(frame->width, frame->height);
        if (size.isEmpty())
            return;
        // Reuses the scaler while size and pixel format stay the same and replaces it when they
        // change mid-stream; run() frees it at the end.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);
        if (!scaler)
            return;
        QVideoFrame picture(frame->width * frame->height * 4, size, frame->width * 4, QVideoFrame::Format_ARGB32);
        if (!picture.map(QAbstractVideoBuffer::WriteOnly))
            return;
        uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
        int lines[4] = {picture.bytesPerLine(), 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, lines);
        picture.unmap();
        const double time = frameTime(frame, stream);
        if (!waitForTime(time))
            return;
        emit q->videoFrame(QAVVideoFrame(picture, std::isnan(time) ? 0.0 : time));
    }

    void decode(Decoder& decoder, const AVPacket* packet, AVFrame* frame, bool audio)
    {
        const int sent = avcodec_send_packet(decoder.context, packet);
        // EAGAIN and EOF say nothing against the packet, so frames the decoder already holds are
        // still fetched below. Another error costs this one packet, and playback goes on.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
            if (!warnedPacket)
                qWarning().noquote() << "QAVPlayer: a packet of" << source << "does not decode and is skipped:" << avError(sent);
            warnedPacket = true;
            return;
        }
        while (!abort && avcodec_receive_frame(decoder.context, frame) >= 0) {
            if (audio)
                deliverAudio(frame, decoder.stream);
            else
                deliverVideo(frame, decoder.stream);
            av_frame_unref(frame);
        }
    }

    void run(const QString& path)
    {
        emit q->stateChanged(QAVPlayer::PlayingState);
        clock.start();
        pausedMs = 0;
        startTime = NAN;
        warnedPacket = false;
        warnedFormat = false;

        const QFileInfo info(path);
        if (!info.exists())
            return fail(QAVPlayer::ResourceError, QStringLiteral("%1: no such file").arg(path));
        if (!info.isFile() || !info.isReadable())
            return fail(QAVPlayer::ResourceError, QStringLiteral("%1: the file cannot be read").arg(path));

        AVFormatContext* container = avformat_alloc_context();
        container->interrupt_callback.callback = &QAVPlayerPrivate::interrupt;
        container->interrupt_callback.opaque = this;
        const int opened = avformat_open_input(&container, QFile::encodeName(path).constData(), nullptr, nullptr);
        // On failure avformat_open_input() has already freed the container, so the closer is set
        // up only after this check.
        if (opened < 0) {
            if (abort)
                return stopped(false);
            return fail(QAVPlayer::FormatError, QStringLiteral("%1: no media (%2)").arg(path, avError(opened)));
        }
        struct Closer {
            AVFormatContext** c;
            ~Closer() { avformat_close_input(c); }
        } closer{&container};
        if (avformat_find_stream_info(container, nullptr) < 0 && abort)
            return stopped(false);

        // Declared after the closer, so the decoders are destroyed before the container whose
        // streams they point to.
        Decoder audio;
        Decoder video;
        const int audioIndex = av_find_best_stream(container, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audioIndex >= 0) {
            AVStream* stream = container->streams[audioIndex];
            if (stream->codecpar->sample_rate > 0 && stream->codecpar->ch_layout.nb_channels > 0)
                audio.open(stream);
        }
        const int videoIndex = isPictureDemuxer(container->iformat)
            ? -1 : av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex >= 0) {
            AVStream* stream = container->streams[videoIndex];
            // Cover art is stored as a video stream with this flag; a song that has it plays as
            // audio only.
            if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->codecpar->width > 0)
                video.open(stream);
        }
        if (!audio.context && !video.context)
            return fail(QAVPlayer::FormatError, QStringLiteral("%1: holds neither audio nor video").arg(path));

        setStatus(QAVPlayer::LoadedMedia);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (!abort) {
            // Needed besides the check in waitForTime(), as packets that deliver nothing never get
            // there.
            holdWhilePaused();
            if (abort || av_read_frame(container, packet) < 0)
                break;
            if (audio.stream && packet->stream_index == audio.stream->index)
                decode(audio, packet, frame, true);
            else if (video.stream && packet->stream_index == video.stream->index && videoReceivers > 0)
                decode(video, packet, frame, false);
            av_packet_unref(packet);
        }
        // What the decoders still hold belongs to the end of the media.
        if (!abort && audio.context)
            decode(audio, nullptr, frame, true);
        if (!abort && video.context && videoReceivers > 0)
            decode(video, nullptr, frame, false);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        stopped(!abort);
    }

    void stopped(bool atEnd)
    {
        {
            QMutexLocker lock(&mutex);
            state = QAVPlayer::StoppedState;
            if (atEnd)
                status = QAVPlayer::EndOfMedia;
        }
        if (atEnd)
            emit q->mediaStatusChanged(QAVPlayer::EndOfMedia);
        emit q->stateChanged(QAVPlayer::StoppedState);
    }
};

QAVPlayer::QAVPlayer(QObject* parent) : QObject(parent), d(new QAVPlayerPrivate(this))
{
    // The signals come from the playing thread, and queued connections can carry these types only
    // once they are registered.
    qRegisterMetaType<QAVAudioFrame>();
    qRegisterMetaType<QAVVideoFrame>();
    qRegisterMetaType<QAVPlayer::State>();
    qRegisterMetaType<QAVPlayer::MediaStatus>();
    qRegisterMetaType<QAVPlayer::Error>();
}

QAVPlayer::~QAVPlayer()
{
    stop();
}

void QAVPlayer::setSource(const QString& path)
{
    // stop() locks the mutex itself, so it has to run before the lock is taken here.
    stop();
    QMutexLocker lock(&d->mutex);
    d->source = path;
    d->sourceFailed = false;
    d->status = NoMedia;
}

QString QAVPlayer::source() const
{
    QMutexLocker lock(&d->mutex);
    return d->source;
}

QAVPlayer::State QAVPlayer::state() const
{
    QMutexLocker lock(&d->mutex);
    return d->state;
}

QAVPlayer::MediaStatus QAVPlayer::mediaStatus() const
{
    QMutexLocker lock(&d->mutex);
    return d->status;
}

void QAVPlayer::play()
{
    QMutexLocker lock(&d->mutex);
    if (d->thread && QThread::currentThread() == d->thread.get()) {
        // The thread cannot wait for its own end: start over from our thread.
        QMetaObject::invokeMethod(this, &QAVPlayer::play, Qt::QueuedConnection);
        return;
    }
    // The second case is a pause the thread has not reached yet, which is simply withdrawn.
    if (d->state == PausedState || (d->state == PlayingState && d->pauseRequested)) {
        d->pauseRequested = false;
        d->wake.wakeAll();
        return;
    }
    if (d->state == PlayingState || d->source.isEmpty() || d->sourceFailed)
        return;
    if (d->thread) {
        // It has left the playing state and only ends its signals.
        lock.unlock();
        // Waiting with the mutex held would deadlock if a slot on that thread asks for state().
        d->thread->wait();
        lock.relock();
        d->thread.reset();
    }
    // Cleared only after the old thread has ended, or that thread could take up its work again.
    d->abort = false;
    d->pauseRequested = false;
    d->state = PlayingState;
    const QString path = d->source;
    d->thread.reset(QThread::create([this, path]() { d->run(path); }));
    d->thread->setObjectName(QStringLiteral("QAVPlayer"));
    d->thread->start();
}

void QAVPlayer::pause()
{
    QMutexLocker lock(&d->mutex);
    if (d->state == PlayingState && !d->pauseRequested) {
        d->pauseRequested = true;
        d->wake.wakeAll();
    }
}

void QAVPlayer::stop()
{
    QMutexLocker lock(&d->mutex);
    if (!d->thread)
        return;
    d->abort = true;
    d->pauseRequested = false;
    d->wake.wakeAll();
    // Called from a slot on the playing thread, this cannot wait for itself: the flags are set,
    // the run ends after the slot returns, and the thread object stays for a later play() or
    // stop() to collect.
    if (QThread::currentThread() == d->thread.get())
        return;
    lock.unlock();
    d->thread->wait();
    lock.relock();
    d->thread.reset();
}

void QAVPlayer::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&QAVPlayer::videoFrame))
        ++d->videoReceivers;
}

void QAVPlayer::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&QAVPlayer::videoFrame))
        --d->videoReceivers;
}
