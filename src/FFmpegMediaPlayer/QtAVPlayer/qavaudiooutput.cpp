/*
 * Frames given to play() wait in a locked queue, and a QAudioOutput on the audio thread pulls
 * their bytes through readData(). play() also judges whether an output has to be made or replaced
 * and posts that work to the audio thread, where resetIfNeeded() does it. The output itself is
 * guarded by mutex and the copied facts about it by infoMutex; code that needs both takes mutex
 * first. On destruction the queue is stopped before the thread is asked to quit, because a read
 * waiting for frames would keep the thread from its event loop.
 */
#include "FFmpegMediaPlayer/QtAVPlayer/qavaudiooutput.h"

#include <QAudioOutput>
#include <QThread>
#include <QtDebug>

#include <cstring>
#include <limits>

namespace {

// A reset is asked for once this much waits in the queue.
constexpr int kResetThresholdBytes = 96000;
// With no one pulling (no sound device) the queue holds at most this much.
constexpr int kQueueSeconds = 4;

// Tries an exact match, then a device of the same name, then the default. The result can still be
// null when the system has no default device, so the caller has to check it.
QAudioDeviceInfo availableOutput(const QAudioDeviceInfo& requested)
{
    if (requested.isNull())
        return QAudioDeviceInfo::defaultOutputDevice();
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo& device : devices) {
        if (device == requested)
            return device;
    }
    for (const QAudioDeviceInfo& device : devices) {
        if (device.deviceName() == requested.deviceName())
            return device;
    }
    return QAudioDeviceInfo::defaultOutputDevice();
}

} // namespace

QAVAudioOutputDevice::QAVAudioOutputDevice(QObject* parent) : QIODevice(parent)
{
    // Unbuffered sends each read straight to readData(). Otherwise QIODevice could keep bytes of
    // its own that clear() and m_queuedBytes know nothing about.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void QAVAudioOutputDevice::queueFrame(const QAVAudioFrame& frame)
{
    QMutexLocker lock(&m_mutex);
    m_frames.append(frame);
    m_queuedBytes += frame.data().size();
    const QAVAudioFormat format = frame.format();
    // The bound follows the newest frame's format: at 48000 Hz and 4 bytes per sample frame it is
    // 4 * 48000 * 4 = 768000 bytes. The qint64 in front keeps the product from overflowing an int.
    const qint64 bound = qint64(kQueueSeconds) * format.sampleRate() * format.bytesPerFrame();
    bool dropped = false;
    // The newest frame stays even if it alone exceeds the bound. A partly read first frame still
    // counts with its full size, so its full size is subtracted, and the offset returns to 0 for
    // the unread frame behind it.
    while (m_queuedBytes > bound && m_frames.size() > 1) {
        m_queuedBytes -= m_frames.first().data().size();
        m_offset = 0;
        m_frames.removeFirst();
        dropped = true;
    }
    if (dropped && !m_warnedBound) {
        m_warnedBound = true;
        qWarning() << "QAVAudioOutput: nothing plays the queued audio; the oldest beyond" << kQueueSeconds
                   << "s is dropped";
    }
    m_queued.wakeAll();
}

// Wakes a read that waits for frames, so that it can finish at once. The queued frames stay.
void QAVAudioOutputDevice::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = true;
    m_queued.wakeAll();
}

void QAVAudioOutputDevice::resume()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = false;
    m_queued.wakeAll();
}

void QAVAudioOutputDevice::clear()
{
    QMutexLocker lock(&m_mutex);
    m_frames.clear();
    m_offset = 0;
    m_queuedBytes = 0;
}

qint64 QAVAudioOutputDevice::queuedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_queuedBytes;
}

int QAVAudioOutputDevice::handedOnFrames() const
{
    QMutexLocker lock(&m_mutex);
    return m_handedOn;
}

// Reports endless data, because an empty queue makes a read wait and does not mean the end of the
// stream.
qint64 QAVAudioOutputDevice::bytesAvailable() const
{
    return std::numeric_limits<qint64>::max();
}

// Fills one request from as many frames as it takes. With 4096 bytes asked and a first frame of
// 3000, it copies 3000, removes that frame, copies 1096 from the next and leaves m_offset at 1096.
qint64 QAVAudioOutputDevice::readData(char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    qint64 copied = 0;
    while (!m_stopped) {
        if (m_frames.isEmpty()) {
            // The wait releases m_mutex, so queueFrame(), stop() and clear() can get in. A wake-up
            // that brings neither a frame nor a stop ends the read with what was copied so far,
            // possibly 0.
            m_queued.wait(&m_mutex);
            if (m_stopped)
                break;
            if (m_frames.isEmpty())
                return copied;
        }
        const QByteArray bytes = m_frames.first().data();
        const qint64 take = qMin<qint64>(bytes.size() - m_offset, maxSize - copied);
        std::memcpy(data + copied, bytes.constData() + m_offset, size_t(take));
        copied += take;
        m_offset += int(take);
        // An empty frame also ends up here, with nothing taken, so it cannot hold up the loop.
        if (m_offset >= bytes.size()) {
            m_offset = 0;
            m_queuedBytes -= bytes.size();
            m_frames.removeFirst();
            ++m_handedOn;
        }
        if (copied == maxSize)
            return copied;
    }
    std::memset(data + copied, 0, size_t(maxSize - copied));
    return maxSize;
}

QAVAudioOutputPrivate::QAVAudioOutputPrivate() = default;

// The thread must have finished by now, which ~QAVAudioOutput() sees to by waiting. The device
// goes last because the output reads from it until the thread ends.
QAVAudioOutputPrivate::~QAVAudioOutputPrivate()
{
    delete thread;
    delete device;
}

void QAVAudioOutputPrivate::resetIfNeeded(const QAudioDeviceInfo& requested, const QAudioFormat& format,
                                          int bufferSize, double volume)
{
    QMutexLocker lock(&mutex);
    const QAudioDeviceInfo target = availableOutput(requested);
    // Several play() calls can each post a reset before the first one runs. Those that find a
    // running output of the right format and device end here.
    if (output && output->format() == format && output->state() != QAudio::StoppedState && target == currentDevice)
        return;
    if (QThread::currentThread() != thread) {
        qWarning() << "QAVAudioOutput initialization must be on the audio thread";
        return;
    }
    if (output) {
        output->stop();
        output->deleteLater();
        output = nullptr;
    }
    {
        // Cleared before a new output is tried: if none comes about, infoDevice stays null and the
        // next play() asks again.
        QMutexLocker info(&infoMutex);
        infoHasOutput = false;
        infoDevice = QAudioDeviceInfo();
        infoFormat = QAudioFormat();
        infoBufferBytes = 0;
    }
    currentDevice = QAudioDeviceInfo();
    // Without a sound server Qt's default device is null; ALSA's converters
    // listed even then are no output of their own, so none is picked.
    if (target.isNull() || target.deviceName().toLower() == QLatin1String("null audio device"))
        return;
    output = new QAudioOutput(target, format);
    QAudioOutput* created = output;
    // The thread's event loop is over when finished is emitted, so the stop has to run directly
    // and not as a queued call. With the output as context, the connection ends when the output is
    // replaced earlier.
    QObject::connect(thread, &QThread::finished, created, [created]() { created->stop(); }, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, created, &QObject::deleteLater);
    currentDevice = target;
    if (bufferSize > 0)
        output->setBufferSize(bufferSize);
    output->setVolume(volume);
    // Must come before start(), which may read at once and would get only zeros from a device
    // still stopped.
    device->resume();
    output->start(device);
    QMutexLocker info(&infoMutex);
    infoHasOutput = true;
    infoDevice = target;
    infoFormat = format;
    infoBufferBytes = output->bufferSize();
}

QAVAudioOutput::QAVAudioOutput(QObject* parent) : QObject(parent), d(new QAVAudioOutputPrivate)
{
    // The thread itself starts with the first frame: the soundboard makes
    // players that never play, and a thread each would pile up.
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("QAVAudioOutput"));
    // Makes the calls that play() posts run on the audio thread. Those posted before it has
    // started wait for its event loop.
    d->moveToThread(d->thread);
    d->device = new QAVAudioOutputDevice;
}

QAVAudioOutput::~QAVAudioOutput()
{
    d->device->stop();
    d->thread->quit();
    d->thread->wait();
    delete d;
}

bool QAVAudioOutput::play(const QAVAudioFrame& frame)
{
    if (!frame.isValid())
        return false;
    const QAVAudioFormat source = frame.format();
    QAudioFormat format;
    format.setSampleRate(source.sampleRate());
    format.setChannelCount(source.channelCount());
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    switch (source.sampleFormat()) {
    case QAVAudioFormat::UInt8:
        format.setSampleSize(8);
        format.setSampleType(QAudioFormat::UnSignedInt);
        break;
    case QAVAudioFormat::Int16:
        format.setSampleSize(16);
        format.setSampleType(QAudioFormat::SignedInt);
        break;
    case QAVAudioFormat::Int32:
        format.setSampleSize(32);
        format.setSampleType(QAudioFormat::SignedInt);
        break;
    case QAVAudioFormat::Float:
        format.setSampleSize(32);
        format.setSampleType(QAudioFormat::Float);
        break;
    default:
        qWarning() << "Could not negotiate output format:" << source.sampleFormat();
        return false;
    }
    // The exchange lets just the first accepted frame start the thread, even if two callers arrive
    // together.
    if (!m_started.exchange(true))
        d->thread->start();

    if (QThread::currentThread() == d->thread) {
        qCritical() << "QAVAudioOutput::play() must not be called on the audio thread";
    } else {
        int bufferSize;
        double volume;
        {
            QMutexLocker lock(&d->infoMutex);
            bufferSize = d->bufferSize;
            volume = d->volume;
        }
        // A buffer size of 8192 gives a limit of 8192; 0 or 200000 gives 96000.
        const int limit = bufferSize > 0 && bufferSize < kResetThresholdBytes ? bufferSize : kResetThresholdBytes;
        QAudioDeviceInfo requested;
        {
            QMutexLocker lock(&m_requestMutex);
            requested = m_requested;
        }
        bool reset;
        {
            QMutexLocker lock(&d->infoMutex);
            // A long queue suggests that nothing is reading it, and a null infoDevice that there
            // is no output yet. A null request does not count as a change of device.
            reset = d->device->queuedBytes() >= limit || d->infoDevice.isNull()
                || (!requested.isNull() && requested != d->infoDevice);
        }
        if (reset) {
            QAVAudioOutputPrivate* p = d;
            QMetaObject::invokeMethod(
                p, [p, requested, format, bufferSize, volume]() { p->resetIfNeeded(requested, format, bufferSize, volume); },
                Qt::QueuedConnection);
        }
    }
    d->device->queueFrame(frame);
    return true;
}

void QAVAudioOutput::setVolume(double volume)
{
    // Holding mutex keeps the output from being replaced meanwhile. The stored value is what
    // play() passes on for the next output.
    QMutexLocker lock(&d->mutex);
    {
        QMutexLocker info(&d->infoMutex);
        d->volume = volume;
    }
    if (d->output)
        d->output->setVolume(volume);
}

void QAVAudioOutput::setOutputDevice(const QAudioDeviceInfo& device)
{
    // Only stores the wish; the next play() compares it with the device in use.
    QMutexLocker lock(&m_requestMutex);
    m_requested = device;
}

QAudioDeviceInfo QAVAudioOutput::currentDevice() const
{
    QMutexLocker lock(&d->infoMutex);
    return d->infoDevice;
}

QAudioFormat QAVAudioOutput::currentFormat() const
{
    QMutexLocker lock(&d->infoMutex);
    return d->infoFormat;
}

qint64 QAVAudioOutput::queuedBytes() const
{
    return d->device->queuedBytes();
}

void QAVAudioOutput::clear()
{
    d->device->clear();
}

int QAVAudioOutput::handedOnFrames() const
{
    return d->device->handedOnFrames();
}

int QAVAudioOutput::drainTime() const
{
    QMutexLocker lock(&d->infoMutex);
    if (!d->infoHasOutput || !d->infoFormat.isValid())
        return 0;
    // durationForBytes() answers in microseconds. A buffer of 19200 bytes at 192000 bytes a second
    // lasts 100000, which gives 200 ms.
    return int(2 * d->infoFormat.durationForBytes(d->infoBufferBytes) / 1000);
}

QThread* QAVAudioOutput::audioThread() const
{
    return d->thread;
}

void QAVAudioOutput::stop()
{
    // resetIfNeeded() lifts this again when it makes a new output.
    d->device->stop();
}
