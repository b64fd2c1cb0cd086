#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

// A byte pipe to one opened deck interface. One thread writes while another
// reads; neither call is shared between threads.
class TBDeviceTransport
{
public:
    enum ReadResult { ReadData, ReadTimeout, ReadError };

    virtual ~TBDeviceTransport() = default;

    // Writes the whole frame stream chunk. It returns false on an I/O error, or
    // when abort becomes true while the peer does not take the bytes.
    // blockedMs tells for how long the last write has been waiting.
    virtual bool write(const QByteArray& bytes, const std::atomic<bool>& abort) = 0;
    virtual ReadResult read(QByteArray& out, int timeoutMs) = 0;
    virtual void close() = 0;
    virtual QString path() const = 0;
    virtual bool isVirtual() const = 0;
    virtual QString lastError() const = 0;
    // Milliseconds the current write has been waiting for the peer (0 when none).
    qint64 blockedSinceMs() const { return m_blockedSince.load(); }

protected:
    std::atomic<qint64> m_blockedSince {0};
};
