/*
 * Decodes an audio file to stereo 16-bit samples with FFmpeg and feeds them to a sound output from
 * a background job. play decodes on the calling thread, raises playing and updating, then starts
 * one job that writes and one that asks for repaints; the writer clears playing, after which the
 * other clears updating. These flags hand pcmData over without a lock: play fills it while both
 * are clear, and the writer reads it while playing is set. The WaveOut pointer is shared under
 * waveOutMutex, and its object is deleted after its job has ended.
 */
#include "media/ftwidget.h"

#include "FFmpegMediaPlayer/ffmpegowners_p.h"
#include "media/waveout.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtDebug>

namespace {

constexpr int kPollMs = 10;
// Converted samples per resampler call: 192000 bytes of stereo 16-bit.
constexpr int kConvertFrames = 48000;

// Runs its action once when it goes out of scope.
template <typename Action>
class ScopeGuard
{
public:
    explicit ScopeGuard(Action action) : m_action(std::move(action)) {}
    // The action runs inside a destructor, so an exception leaving it would terminate the program.
    ~ScopeGuard()
    {
        if (m_armed)
            m_action();
    }
    void dismiss() { m_armed = false; }
    // A copy would run the action a second time. onExit can still return a guard by value because
    // C++17 builds it directly in the caller.
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Action m_action;
    bool m_armed = true;
};

template <typename Action>
ScopeGuard<Action> onExit(Action action)
{
    return ScopeGuard<Action>(std::move(action));
}

} // namespace

FTWidget::FTWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(99999, 99999);
    setMaximumSize(99999, 99999);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // runUpdates emits the signal from a pool thread. The default connection type then queues the
    // slot on the widget's own thread, where painting is allowed.
    connect(this, &FTWidget::sigUpdateThis, this, &FTWidget::onUpdateThis);
}

FTWidget::~FTWidget()
{
    // The receivers may be going too: nothing is announced from here on.
    blockSignals(true);
    // The jobs hold this as a raw pointer, so all three must end before the members go. looping is
    // cleared first, since loopJob leaves its loop only then; the playback job is waited for in
    // releaseOutput.
    looping = false;
    stopAndWait();
    loopJob.waitForFinished();
    updateJob.waitForFinished();
    releaseOutput();
}

QThreadPool* FTWidget::soundPool()
{
    static QThreadPool pool;
    // The initialiser of a local static runs once, even when several threads arrive together, so
    // the limit is set before the pool is first handed out.
    static const bool configured = [] {
        // Five overlapping sounds hold ten threads; the bound is only against a runaway.
        pool.setMaxThreadCount(64);
        return true;
    }();
    Q_UNUSED(configured)
    return &pool;
}

void FTWidget::onUpdateThis()
{
    update();
}

void FTWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
}

bool FTWidget::waitForIdle(int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (playing || updating) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

bool FTWidget::play(const QString& path, int volume)
{
    // updating can outlast playing by about one poll, because runUpdates notices the end only
    // after its sleep. A call in that gap is refused too.
    if (playing || updating)
        return false;
    startPosition = 0;
    pcmData = QVector<qint16>();
    QString why;
    int rate = 0;
    if (!decodeAudioFile(path, pcmData, rate, &why) || rate <= 0) {
        pcmData = QVector<qint16>();
        qCritical().noquote() << "FTWidget: the sound" << QFileInfo(path).absoluteFilePath() << "cannot be played:"
                              << why;
        return false;
    }
    sampleRate = rate;
    stopRequested = false;
    chunkWritten = false;
    playing = true;
    updating = true;
    // Covers an exception before both jobs are under way: without it the flags would stay set and
    // every later play would be refused. Once dismissed, the jobs alone clear them.
    auto idleAgain = onExit([this] {
        playing = false;
        updating = false;
        pcmData = QVector<qint16>();
    });

    // The previous job clears playing before it drains its tail, so it may still be using its
    // output here. A new sound cuts that tail short.
    releaseOutput();
    updateJob = QtConcurrent::run(soundPool(), [this] { runUpdates(); });
    // Emitted before the playback job is queued, so the sigStop of that job cannot come first. The
    // job gets its own copy of actionID and announces the same identifier even if the member
    // changes meanwhile.
    emit sigStart(actionID);
    // The sound server schedules playback; no priority is changed.
    playbackJob = QtConcurrent::run(soundPool(), [this, volume, id = actionID] { runPlayback(volume, id); });
    idleAgain.dismiss();
    return true;
}

void FTWidget::runUpdates()
{
    while (playing) {
        QThread::msleep(kPollMs);
        emit sigUpdateThis();
    }
    updating = false;
}

void FTWidget::runPlayback(int volume, QString actionIdentifier)
{
    WaveOut* output = new WaveOut(sampleRate);
    output->setDeviceName(outputDeviceName);
    {
        // From here other threads can reach the output for volume and reset. The job keeps using
        // its own pointer without the lock, which holds because releaseOutput waits for the job
        // before deleting.
        QMutexLocker lock(&waveOutMutex);
        waveOut = output;
    }
    // Every way out of the writing: the samples go, the end is announced
    // once and the player may play again.
    auto writeAll = [this, output, volume, &actionIdentifier] {
        // playing is cleared last: once it is false and updating follows, play may refill pcmData,
        // and a later clearing here would wipe the new samples.
        auto ended = onExit([this, &actionIdentifier] {
            pcmData = QVector<qint16>();
            emit sigStop(actionIdentifier);
            playing = false;
        });
        // Four bytes per stereo frame, a tenth of a second: at 48000 Hz a chunk is 19200 bytes. A
        // total of 50000 leaves a remainder of 11600; the loop writes one chunk from 19200, and
        // the tail goes out from 38400.
        const qint64 chunk = 4 * qint64(sampleRate) / 10;
        const qint64 total = (qint64(pcmData.size()) * 2) & ~qint64(1);
        const qint64 remainder = total % chunk;
        // The first chunk is skipped; a sound of at most one chunk plays whole.
        startPosition += chunk;
        if (startPosition >= total)
            startPosition = 0;

        // open and write report failure as a non-empty text; either one ends the playback through
        // the guard above.
        if (!output->open().isEmpty())
            return;
        output->setVolume(volume);
        const char* bytes = reinterpret_cast<const char*>(pcmData.constData());
        for (qint64 position = startPosition; position + chunk <= total - remainder; position += chunk) {
            // Checked between chunks, so a stop waits for the write in hand. A write that blocks
            // is what resetOutput is for.
            if (stopRequested)
                return;
            if (!output->write(bytes + position, chunk).isEmpty())
                return;
            chunkWritten = true;
        }
        if (remainder > 0 && !stopRequested && output->write(bytes + total - remainder, remainder).isEmpty())
            chunkWritten = true;
    };
    writeAll();
    // The stream is released once its tail has played.
    output->drainAndClose(cutTail);
}

void FTWidget::releaseOutput()
{
    // Raised before the wait and lowered after it, so the flag concerns the ending job and not the
    // next one. The job must be finished before the delete below, since it works on the same
    // object.
    cutTail = true;
    resetOutput();
    playbackJob.waitForFinished();
    WaveOut* previous = nullptr;
    {
        // The pointer is taken out under the lock, so a volume call sees either a live output or
        // null, never one being deleted.
        QMutexLocker lock(&waveOutMutex);
        previous = waveOut;
        waveOut = nullptr;
    }
    delete previous;
    cutTail = false;
}

void FTWidget::resetOutput()
{
    QMutexLocker lock(&waveOutMutex);
    if (waveOut)
        waveOut->reset();
}

void FTWidget::stopAndWait()
{
    // With an output that does not react, this takes up to two limits: one before the buffers are
    // dropped and one after.
    stopRequested = true;
    if (waitForIdle(WaveOut::kWaitLimitMs))
        return;
    resetOutput();
    waitForIdle(WaveOut::kWaitLimitMs);
}

void FTWidget::waitForStop()
{
    QThread::msleep(kPollMs);
    // A playback that has not written its first chunk yet is let start, so
    // that the stop finds its output.
    const QDeadlineTimer firstChunk(WaveOut::kWaitLimitMs);
    while (playing && !chunkWritten && !firstChunk.hasExpired())
        QThread::msleep(kPollMs);
    stopAndWait();
    // Sent whether or not a playback was running, and in addition to the one from the playback
    // job, so a receiver can see two for one sound.
    emit sigStop(actionID);
}

void FTWidget::startLoop(const QString& path, int volume)
{
    // looping must be set before the call, or the new job ends at once. A loop already running
    // must have seen it cleared, as this wait lasts until that job returns.
    loopJob.waitForFinished();
    loopJob = QtConcurrent::run(soundPool(), [this, path, volume] { runLoop(path, volume); });
}

void FTWidget::runLoop(QString path, int volume)
{
    while (looping) {
        if (!playing && !updating) {
            // Only the GUI thread starts playbacks: pcmData and the output are its.
            QMetaObject::invokeMethod(
                this,
                [this, path, volume] {
                    // Tested again because the call was queued: the loop may have been ended, or
                    // another playback started, since it was posted.
                    if (looping && !playing && !updating) {
                        startPosition = 0;
                        play(path, volume);
                    }
                },
                Qt::QueuedConnection);
        }
        // The second between attempts is slept in 10 ms slices, so clearing looping ends the job
        // promptly and the destructor does not wait the full second.
        for (int slept = 0; slept < 1000 && looping; slept += kPollMs)
            QThread::msleep(kPollMs);
    }
}

void FTWidget::setOutputVolume(int volume)
{
    QMutexLocker lock(&waveOutMutex);
    if (waveOut)
        waveOut->setVolume(volume);
}

double FTWidget::outputVolume() const
{
    QMutexLocker lock(&waveOutMutex);
    return waveOut ? waveOut->volume() : -1.0;
}

bool FTWidget::decodeAudioFile(const QString& path, QVector<qint16>& samples, int& sampleRate, QString* why)
{
    using namespace FFmpegOwners;
    // Returns false so that each exit is a single statement. The samples are emptied, while the
    // caller's sampleRate is written on success only.
    auto failed = [why, &samples](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        samples = QVector<qint16>();
        return false;
    };
    const QByteArray name = path.toUtf8();
    InputContext input = openInput(name.constData());
    if (!input)
        return failed("it cannot be opened");
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return failed("it has no audio stream");
    AVStream* stream = input->streams[index];

    // Judged before decoding, so that a long file costs no memory.
    double seconds = -1;
    // Stream duration counts in time_base units: 441000 at 1/44100 is 10 seconds. The container's
    // value, in AV_TIME_BASE units, is the fallback; with neither, seconds stays -1 and only
    // append enforces the limit.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = stream->duration * av_q2d(stream->time_base);
    else if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        seconds = input->duration / double(AV_TIME_BASE);
    const int streamRate = stream->codecpar->sample_rate;
    // Four bytes per frame: 600 seconds at 48000 Hz give exactly 115200000 and pass, 601 are
    // refused.
    if (seconds > 0 && streamRate > 0 && seconds * streamRate * 4 > double(kMaxSampleBytes))
        return failed("it is too long");

    CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return failed("it cannot be decoded");
    const int rate = decoder->sample_rate;
    if (rate <= 0)
        return failed("it has no sample rate");

    samples = QVector<qint16>();
    // One percent and two buffers of slack spare a reallocation when the stated duration is
    // slightly short. Ten seconds at 48000 Hz reserve 969600 + 96000 values.
    if (seconds > 0)
        samples.reserve(int(qMin(double(kMaxSampleBytes / 2), seconds * rate * 2 * 1.01)) + 2 * kConvertFrames);

    Resampler resampler;
    QByteArray converted(kConvertFrames * 4, Qt::Uninitialized);
    Frame frame = makeFrame();
    Packet packet = makePacket();
    if (!frame || !packet)
        return failed("no memory");
    bool tooLong = false;

    auto append = [&](int frames) {
        if (frames <= 0)
            return;
        // size() counts 16-bit values, two per frame, and the outer factor turns them into bytes.
        // Durations in a file can be missing or wrong, so the limit is enforced here as well.
        if ((qint64(samples.size()) + qint64(frames) * 2) * 2 > kMaxSampleBytes) {
            tooLong = true;
            return;
        }
        const auto* data = reinterpret_cast<const qint16*>(converted.constData());
        samples.append(QVector<qint16>(data, data + frames * 2));
    };
    auto convert = [&]() -> bool {
        // Built from the first decoded frame, whose format and layout are known by then, and kept
        // for the rest of the file.
        if (!resampler) {
            AVChannelLayout source;
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
                av_channel_layout_default(&source, qMax(1, frame->ch_layout.nb_channels));
            else if (av_channel_layout_copy(&source, &frame->ch_layout) < 0)
                return false;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            SwrContext* raw = nullptr;
            const int made = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, rate, &source,
                                                 AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&source);
            // The owner takes the pointer before the checks, so a failed setup is freed too.
            resampler.reset(raw);
            if (made < 0 || !resampler || swr_init(resampler.get()) < 0)
                return false;
        }
        auto* out = reinterpret_cast<uint8_t*>(converted.data());
        int frames = swr_convert(resampler.get(), &out, kConvertFrames,
                                 const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (frames < 0)
            return false;
        append(frames);
        // A frame longer than the buffer leaves the rest in the resampler.
        while (frames == kConvertFrames && !tooLong) {
            // Null input asks only for what is buffered. A frame of exactly 48000 samples costs
            // one extra call that returns 0, which append ignores.
            frames = swr_convert(resampler.get(), &out, kConvertFrames, nullptr, 0);
            if (frames < 0)
                return false;
            append(frames);
        }
        return true;
    };

    bool broken = false;
    while (!tooLong && !broken && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
                if (!convert())
                    broken = true;
                av_frame_unref(frame.get());
                if (broken || tooLong)
                    break;
            }
        }
        av_packet_unref(packet.get());
    }
    if (tooLong)
        return failed("it decodes to more samples than a sound may hold");
    // A conversion that fails after some samples were stored ends the reading but keeps them, and
    // the sound plays up to that point.
    if (broken && samples.isEmpty())
        return failed("it cannot be converted");
    if (samples.isEmpty())
        return failed("it holds no sound");
    sampleRate = rate;
    return true;
}
