/*
 * Lists HID interfaces through hidapi and moves bytes to and from one opened interface. An open
 * transport holds either a descriptor on the device node or a hidapi handle, and reading, writing
 * and closing branch on which one is set. Outgoing bytes are cut into fixed-size reports, while
 * each read returns at most one input report. One process-wide mutex covers hidapi's start,
 * enumeration and opening by path.
 */
#include "tbhidtransport.h"

#include <QDebug>
#include <QDateTime>
#include <QMutexLocker>

#include <hidapi.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// hidapi's enumeration and init keep process-wide state.
QMutex& hidMutex()
{
    static QMutex m;
    return m;
}

QString fromWide(const wchar_t* s)
{
    return s ? QString::fromWCharArray(s) : QString();
}
}

// The two flags have no lock of their own, so callers must hold hidMutex(), as enumerate() and
// open() do. A failed start is remembered and not tried again.
bool TBHidTransport::ensureInit()
{
    static bool initialised = false;
    static bool ok = false;
    if (!initialised) {
        initialised = true;
        ok = hid_init() == 0;
        if (!ok)
            qWarning() << "hidapi could not start; attached decks are not listed";
    }
    return ok;
}

QList<TBDeviceInterfaceInfo> TBHidTransport::enumerate(int vid, int pid)
{
    QList<TBDeviceInterfaceInfo> out;
    QMutexLocker lock(&hidMutex());
    if (!ensureInit())
        return out;
    hid_device_info* list = hid_enumerate(quint16(vid), quint16(pid));
    for (hid_device_info* d = list; d; d = d->next) {
        TBDeviceInterfaceInfo info;
        info.vid = d->vendor_id;
        info.pid = d->product_id;
        info.serialNumber = fromWide(d->serial_number);
        info.usagePage = d->usage_page;
        info.usage = d->usage;
        info.interfaceNumber = d->interface_number;
        info.releaseNumber = d->release_number;
        info.path = QString::fromLocal8Bit(d->path);
        out.append(info);
    }
    hid_free_enumeration(list);
    return out;
}

// The caller owns the returned transport. On failure the result is null and error, when given,
// holds the reason.
TBHidTransport* TBHidTransport::open(const TBDeviceInterfaceInfo& info, QString* error)
{
    const QByteArray path = info.path.toLocal8Bit();
    // hidapi's hidraw back end names interfaces by their node.
    if (path.startsWith("/dev/")) {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            auto* t = new TBHidTransport;
            t->m_fd = fd;
            t->m_path = info.path;
            return t;
        }
        qInfo().noquote() << "TBHidTransport: cannot open" << info.path << "itself:" << strerror(errno)
                          << "- trying through hidapi";
    }
    // Only the fallback takes the lock; opening the node directly uses no hidapi state.
    QMutexLocker lock(&hidMutex());
    if (!ensureInit()) {
        if (error)
            *error = QStringLiteral("hidapi is not available");
        return nullptr;
    }
    hid_device* dev = hid_open_path(path.constData());
    if (!dev) {
        if (error)
            *error = QStringLiteral("cannot open %1 (missing access rights?)").arg(info.path);
        return nullptr;
    }
    auto* t = new TBHidTransport;
    t->m_dev = dev;
    t->m_path = info.path;
    return t;
}

TBHidTransport::~TBHidTransport()
{
    close();
}

// Must follow the failed call at once, because errno is overwritten by later calls. The fallback
// text is used only when the system or hidapi leaves the message empty.
void TBHidTransport::takeError(const char* fallback)
{
    if (m_fd >= 0)
        m_error = QString::fromLocal8Bit(strerror(errno));
    else if (m_dev)
        m_error = fromWide(hid_error(m_dev));
    if (m_error.isEmpty())
        m_error = QString::fromLatin1(fallback);
}

bool TBHidTransport::writeReport(const unsigned char* report, size_t size)
{
    if (m_dev)
        return hid_write(m_dev, report, size) >= 0;
    // A signal that interrupts the call before anything is written is no device error, so the same
    // report is tried again.
    for (;;) {
        const ssize_t n = ::write(m_fd, report, size);
        if (n >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// A frame of 2500 bytes goes out as three reports carrying 1024, 1024 and 452 bytes, the last with
// 572 zeros behind them; each is 1025 bytes long with its id. Empty input writes nothing and
// returns true.
bool TBHidTransport::write(const QByteArray& bytes, const std::atomic<bool>& abort,
                           const std::function<void()>& stuck)
{
    if (m_fd < 0 && !m_dev)
        return false;
    unsigned char report[OutputReportSize + 1];
    int pos = 0;
    bool stuckReported = false;
    // Stores a clock reading in milliseconds since the epoch, not an elapsed time. It is atomic so
    // that another thread can look at it during the write, and each way out of the loop sets it
    // back to 0.
    m_blockedSince = QDateTime::currentMSecsSinceEpoch();
    while (pos < bytes.size()) {
        // Looked at only between reports: one already handed to the kernel is not interrupted, and
        // those written before stay sent, so the peer may be left with part of a frame.
        if (abort.load()) {
            m_blockedSince = 0;
            m_error = QStringLiteral("write abandoned");
            return false;
        }
        const int n = qMin(OutputReportSize, bytes.size() - pos);
        report[0] = 0;
        memcpy(report + 1, bytes.constData() + pos, size_t(n));
        // The buffer is reused for each report; without the zeros a short last report would carry
        // leftover bytes of the one before it.
        if (n < OutputReportSize)
            memset(report + 1 + n, 0, size_t(OutputReportSize - n));
        const qint64 began = m_blockedSince;
        if (!writeReport(report, sizeof report)) {
            takeError("write failed");
            m_blockedSince = 0;
            return false;
        }
        pos += n;
        // Also the start time of the next report, so the difference to began is the time of this
        // report alone, not of the whole write.
        m_blockedSince = QDateTime::currentMSecsSinceEpoch();
        // A report write waits inside the kernel, which gives it its own time
        // limit; one that took too long is reported once it is through.
        if (stuck && !stuckReported && m_blockedSince - began >= StuckWriteMs) {
            stuckReported = true;
            stuck();
        }
    }
    m_blockedSince = 0;
    return true;
}

TBDeviceTransport::ReadResult TBHidTransport::read(QByteArray& out, int timeoutMs, int wakeFd)
{
    unsigned char buf[InputReportSize];
    if (m_dev) {
        // This path does not look at wakeFd, which is why canWaitOnWakeFd() is false for it: with
        // a timeout of -1 only input or an error ends the wait.
        const int n = hid_read_timeout(m_dev, buf, sizeof buf, timeoutMs);
        if (n < 0) {
            takeError("read failed");
            return ReadError;
        }
        if (n == 0)
            return ReadTimeout;
        out = QByteArray(reinterpret_cast<const char*>(buf), n);
        return ReadData;
    }
    if (m_fd < 0)
        return ReadError;
    pollfd pfd[2] = {{m_fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(pfd, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (r < 0) {
        if (errno == EINTR)
            return ReadTimeout;
        takeError("read failed");
        return ReadError;
    }
    if (r == 0)
        return ReadTimeout;
    // Tested before POLLIN, so a device that has gone ends the read even if input is still
    // flagged. poll() itself succeeded and errno says nothing here, hence the fixed text.
    if (pfd[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        m_error = QStringLiteral("the device went away");
        return ReadError;
    }
    // Only wakeFd became ready. It is not drained here, so further reads return at once until its
    // owner empties it. When both are ready, the device's input is delivered.
    if (!(pfd[0].revents & POLLIN))
        return ReadTimeout; // woken
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return ReadTimeout;
        takeError("read failed");
        return ReadError;
    }
    if (n == 0)
        return ReadTimeout;
    out = QByteArray(reinterpret_cast<const char*>(buf), int(n));
    return ReadData;
}

void TBHidTransport::close()
{
    // Keeps two closing threads from releasing the same handle twice; the reset members make a
    // second call do nothing. read() and write() do not take this mutex, so they must have ended
    // first.
    QMutexLocker lock(&m_closeMutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_dev) {
        hid_close(m_dev);
        m_dev = nullptr;
    }
}
