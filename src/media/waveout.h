#pragma once

// One opened sound stream of the soundboard: 16-bit stereo at the sound's
// rate on an output device chosen by name, fed in chunks through two
// one-second buffers. A chunk's buffer is busy from its write until the
// output has read the chunk to its end; a write waits while both are busy.
//
// Failures are returned as texts (empty on success) and logged at critical
// level. Every wait is bounded: an output that stops reading is closed
// rather than waited for.
#include <QAudioFormat>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QAVAudioOutput;

class WaveOut : public QObject
{
public:
    explicit WaveOut(int sampleRate);
    ~WaveOut() override;

    // The output device's name; empty or unknown is the default device.
    void setDeviceName(const QString& name);
    QString deviceName() const;

    QString open();
    QString write(const char* bytes, qint64 length);
    // v clamped to 0..100; acts on the open stream, else is kept for it.
    void setVolume(int v);
    // The level both channels get, 0.0 to 1.0.
    double volume() const;
    QString close();
    void stopCallbackThread();

    // Drops what waits in the buffers: every buffer is free at once, and a
    // write waiting for one gives up.
    void reset();
    // Writes a second of silence, so that the server plays a short sound too,
    // waits until every written chunk has been read, then for what the output
    // and the sound server still hold, and closes the stream. cut ends the
    // waits early (a new playback replaces this one).
    void drainAndClose(const std::atomic<bool>& cut);

    bool isOpen() const;
    int bufferSize() const { return m_bufferSize; }
    // Chunks written and not yet read by the output.
    int busyBuffers() const;

    // How long a write or a drain waits at most for an output that reads nothing.
    static constexpr int kWaitLimitMs = 2000;

private:
    int busyBuffersLocked() const;
    QString fail(const QString& text);

    QAudioFormat m_format;
    int m_bufferSize = 0;
    mutable QMutex m_lock;
    QAVAudioOutput* m_output = nullptr;
    bool m_opened = false;
    // Chunks handed to the output since it opened; those it has read or a
    // reset dropped are free.
    int m_written = 0;
    int m_dropped = 0;
    std::atomic<bool> m_reset{false};
    QString m_deviceName;
    // The level word: left channel in the low 16 bits, right in the high.
    quint32 m_volumeWord = 0xFFFFFFFFu;
};
