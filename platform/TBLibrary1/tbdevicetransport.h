#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

// A byte pipe to one opened deck interface. One thread writes while another
// reads; neither call is shared between threads.
class TBDeviceTransport
{
public:
    enum ReadResult { ReadData, ReadTimeout, ReadError };

    // A write the peer has not taken for this long counts as stuck.
    static constexpr int StuckWriteMs = 1000;

    virtual ~TBDeviceTransport() = default;

    // Writes the whole frame stream chunk. It returns false on an I/O error, or
    // when abort becomes true while the peer does not take the bytes. stuck, when
    // given, is called once on the writing thread when the peer has taken nothing
    // for StuckWriteMs.
    virtual bool write(const QByteArray& bytes, const std::atomic<bool>& abort,
                       const std::function<void()>& stuck = {}) = 0;
    // Waits up to timeoutMs (-1: without limit) for input. A readable wakeFd
    // (-1: none) ends the wait as a timeout and is left readable; transports
    // that cannot wait on it (canWaitOnWakeFd false) need a bounded timeout.
    virtual ReadResult read(QByteArray& out, int timeoutMs, int wakeFd = -1) = 0;
    virtual bool canWaitOnWakeFd() const { return true; }
    virtual void close() = 0;
    virtual QString path() const = 0;
    virtual bool isVirtual() const = 0;
    virtual QString lastError() const = 0;
    // Milliseconds the current write has been waiting for the peer (0 when none).
    qint64 blockedSinceMs() const { return m_blockedSince.load(); }

protected:
    std::atomic<qint64> m_blockedSince {0};
};
