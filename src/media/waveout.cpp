#include "media/waveout.h"

#include "FFmpegMediaPlayer/QtAVPlayer/qavaudiooutput.h"
#include "editors/audiooutputdeviceselectbutton.h"

#include <QAudioDeviceInfo>
#include <QDeadlineTimer>
#include <QThread>
#include <QtDebug>

namespace {

constexpr int kPollMs = 10;

// The device a stream of that name opens on; null when Qt has neither it nor
// a default (no sound server).
QAudioDeviceInfo chosenDevice(const QString& name)
{
    QAudioDeviceInfo device = name.isEmpty() ? QAudioDeviceInfo() : audioOutputDeviceByName(name);
    if (device.isNull())
        device = QAudioDeviceInfo::defaultOutputDevice();
    // Without a sound server Qt still lists ALSA's converters, no output of their own.
    if (device.deviceName().compare(QLatin1String("null audio device"), Qt::CaseInsensitive) == 0)
        return {};
    return device;
}

} // namespace

WaveOut::WaveOut(int sampleRate)
{
    m_format.setSampleRate(sampleRate);
    m_format.setChannelCount(2);
    m_format.setSampleSize(16);
    m_format.setSampleType(QAudioFormat::SignedInt);
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setCodec(QStringLiteral("audio/pcm"));
    // The average byte rate times 1000 ms: one second of sound.
    m_bufferSize = 4 * sampleRate * 1000 / 1000;
}

WaveOut::~WaveOut()
{
    const QDeadlineTimer deadline(kWaitLimitMs);
    while (busyBuffers() > 0 && !deadline.hasExpired())
        QThread::msleep(1);
    stopCallbackThread();
    close();
}

void WaveOut::setDeviceName(const QString& name)
{
    QMutexLocker lock(&m_lock);
    m_deviceName = name;
}

QString WaveOut::deviceName() const
{
    QMutexLocker lock(&m_lock);
    return m_deviceName;
}

QString WaveOut::fail(const QString& text)
{
    qCritical().noquote() << "WaveOut:" << text;
    return text;
}

QString WaveOut::open()
{
    QMutexLocker lock(&m_lock);
    if (m_output)
        return fail(QStringLiteral("thread has been running"));
    if (m_opened)
        return fail(QStringLiteral("waveOut has been opened"));
    const QAudioDeviceInfo device = chosenDevice(m_deviceName);
    if (device.isNull() || m_format.sampleRate() <= 0 || !device.isFormatSupported(m_format))
        return fail(QStringLiteral("waveOutOpen fail"));
    m_output = new QAVAudioOutput;
    m_output->setOutputDevice(device);
    m_output->setVolume((m_volumeWord & 0xFFFFu) / 65535.0);
    m_written = 0;
    m_dropped = 0;
    m_reset = false;
    m_opened = true;
    return {};
}

int WaveOut::busyBuffersLocked() const
{
    if (!m_output)
        return 0;
    return qMax(0, m_written - m_dropped - m_output->handedOnFrames());
}

int WaveOut::busyBuffers() const
{
    QMutexLocker lock(&m_lock);
    return busyBuffersLocked();
}

QString WaveOut::write(const char* bytes, qint64 length)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_opened)
            return fail(QStringLiteral("waveOut has not been opened"));
    }
    // A chunk longer than a buffer does not fit into one.
    if (length > m_bufferSize || length <= 0)
        return {};
    const QDeadlineTimer deadline(kWaitLimitMs);
    while (busyBuffers() >= 2) {
        if (m_reset)
            return {};
        if (deadline.hasExpired()) {
            close();
            return fail(QStringLiteral("waveOutWrite fail"));
        }
        QThread::msleep(kPollMs);
    }
    QMutexLocker lock(&m_lock);
    if (!m_opened)
        return fail(QStringLiteral("waveOut has not been opened"));
    const QAVAudioFormat format(QAVAudioFormat::Int16, m_format.sampleRate(), 2);
    if (!m_output->play(QAVAudioFrame(format, QByteArray(bytes, int(length)))))
        return fail(QStringLiteral("waveOutWrite fail"));
    ++m_written;
    return {};
}

void WaveOut::setVolume(int v)
{
    v = qBound(0, v, 100);
    const quint32 level = quint32(v) * 65535u / 100u;
    QMutexLocker lock(&m_lock);
    m_volumeWord = level | (level << 16);
    if (m_output)
        m_output->setVolume(level / 65535.0);
}

double WaveOut::volume() const
{
    QMutexLocker lock(&m_lock);
    return (m_volumeWord & 0xFFFFu) / 65535.0;
}

QString WaveOut::close()
{
    QAVAudioOutput* output = nullptr;
    {
        QMutexLocker lock(&m_lock);
        if (!m_opened && !m_output)
            return {};
        output = m_output;
        m_output = nullptr;
        m_opened = false;
        m_written = 0;
        m_dropped = 0;
    }
    // Ends the output's thread and its server stream.
    delete output;
    return {};
}

void WaveOut::stopCallbackThread()
{
    QMutexLocker lock(&m_lock);
    if (!m_output)
        return;
    // From now on the output reads silence and nothing is handed on: no
    // buffer stays busy.
    m_output->stop();
    m_output->clear();
    m_dropped = m_written - m_output->handedOnFrames();
}

void WaveOut::reset()
{
    QMutexLocker lock(&m_lock);
    m_reset = true;
    if (!m_output)
        return;
    m_output->clear();
    m_dropped = m_written - m_output->handedOnFrames();
}

void WaveOut::drainAndClose(const std::atomic<bool>& cut)
{
    // A second of silence behind the sound: the server starts a stream only
    // once its buffer is full, and a short sound alone never fills it.
    if (isOpen() && !cut && !m_reset) {
        const QByteArray silence(m_bufferSize, '\0');
        write(silence.constData(), silence.size());
    }
    QDeadlineTimer deadline(kWaitLimitMs);
    while (busyBuffers() > 0 && !cut && !m_reset && !deadline.hasExpired())
        QThread::msleep(kPollMs);
    int tail = 0;
    {
        QMutexLocker lock(&m_lock);
        tail = m_output ? qMin(m_output->drainTime(), kWaitLimitMs) : 0;
    }
    deadline.setRemainingTime(tail);
    while (!cut && !m_reset && !deadline.hasExpired())
        QThread::msleep(kPollMs);
    close();
}

bool WaveOut::isOpen() const
{
    QMutexLocker lock(&m_lock);
    return m_opened;
}
