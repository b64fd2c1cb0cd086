/*
 * Finds virtual decks through files in one runtime folder and carries their bytes over a Unix
 * stream socket. Enumeration reads the JSON descriptors, probes each socket with a short
 * connection and copies the socket path into the interface records; open later connects to that
 * path and hands the descriptor to a new transport. From then on the socket is non-blocking, and
 * write and read do their waiting in poll, where an abort flag or a wake descriptor can end it. A
 * failed write or read leaves its reason in m_error.
 */
#include "tbvirtualdecktransport.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString TBVirtualDeckTransport::folder(bool create)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString dir = runtime + QStringLiteral("/tessaboard-vdeck");
    // Permissions are narrowed only for a folder made here, because mkpath follows the umask; one
    // that already exists keeps its mode.
    if (create && !QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
    return dir;
}

QString TBVirtualDeckTransport::socketPath(const QString& serial)
{
    return folder() + QLatin1Char('/') + serial + QStringLiteral(".sock");
}

QString TBVirtualDeckTransport::descriptorPath(const QString& serial)
{
    return folder() + QLatin1Char('/') + serial + QStringLiteral(".json");
}

QString TBVirtualDeckTransport::controlPath(const QString& serial)
{
    return folder() + QLatin1Char('/') + serial + QStringLiteral(".ctl");
}

// Returns a connected, still blocking descriptor that the caller must close, or -1. The error
// pointer may be null, as enumerate passes it when it only probes.
int TBVirtualDeckTransport::connectTo(const QString& socketPath, QString* error)
{
    const QByteArray p = QFile::encodeName(socketPath);
    sockaddr_un addr {};
    // The path needs room for its terminating zero, which the zeroed address supplies: with
    // Linux's 108-byte sun_path, 107 bytes is the longest that passes. The length is counted after
    // encoding, so a non-ASCII character can take several bytes.
    if (p.size() >= int(sizeof addr.sun_path)) {
        if (error)
            *error = QStringLiteral("socket path too long: %1").arg(socketPath);
        return -1;
    }
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(socketPath, QString::fromLocal8Bit(strerror(errno)));
        ::close(fd);
        return -1;
    }
    return fd;
}

QList<TBDeviceInterfaceInfo> TBVirtualDeckTransport::enumerate(int vid, int pid)
{
    QList<TBDeviceInterfaceInfo> out;
    QDir dir(folder());
    if (!dir.exists())
        return out;
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Broken JSON yields an empty object and so an empty serial, which the check below skips.
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        const QString serial = o.value("SerialNumber").toString();
        const int dvid = o.value("VID").toInt();
        const int dpid = o.value("PID").toInt();
        // A vid or pid of 0 matches every deck.
        if (serial.isEmpty() || (vid && dvid != vid) || (pid && dpid != pid))
            continue;
        const QString sock = socketPath(serial);
        struct stat st {};
        // The file must be a socket owned by this user before anything connects to it.
        if (::stat(QFile::encodeName(sock).constData(), &st) != 0 || !S_ISSOCK(st.st_mode)
            || st.st_uid != ::getuid())
            continue;
        // A killed deck leaves its files behind; only a socket that accepts is a deck.
        const int fd = connectTo(sock, nullptr);
        if (fd < 0)
            continue;
        ::close(fd);
        const QJsonArray ifaces = o.value("Interfaces").toArray();
        // One record per interface, all with the same socket path; a deck that lists no interfaces
        // adds nothing.
        for (const QJsonValue& v : ifaces) {
            const QJsonObject i = v.toObject();
            TBDeviceInterfaceInfo info;
            info.vid = dvid;
            info.pid = dpid;
            info.serialNumber = serial;
            info.usagePage = i.value("UsagePage").toInt();
            info.usage = i.value("Usage").toInt();
            info.interfaceNumber = i.value("Interface").toInt();
            info.releaseNumber = o.value("ReleaseNumber").toInt();
            info.path = sock;
            info.isVirtual = true;
            out.append(info);
        }
    }
    return out;
}

// The caller owns the returned transport. On failure the result is null and the reason is in
// error.
TBVirtualDeckTransport* TBVirtualDeckTransport::open(const TBDeviceInterfaceInfo& info, QString* error)
{
    const int fd = connectTo(info.path, error);
    if (fd < 0)
        return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto* t = new TBVirtualDeckTransport;
    t->m_fd = fd;
    t->m_path = info.path;
    return t;
}

TBVirtualDeckTransport::~TBVirtualDeckTransport()
{
    close();
}

// Sends all bytes or returns false, in which case part of them may already have gone out. The
// abort flag is looked at only when the socket takes no more, so a write that fits at once
// completes even with the flag set. The stuck callback runs at most once per call, on the writing
// thread, and the write goes on after it.
bool TBVirtualDeckTransport::write(const QByteArray& bytes, const std::atomic<bool>& abort,
                                   const std::function<void()>& stuck)
{
    if (m_fd < 0)
        return false;
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    bool stuckReported = false;
    // Start of the current stall, 0 while bytes flow; partial progress restarts the count.
    m_blockedSince = 0;
    while (left > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would
        // end the program.
        const ssize_t n = ::send(m_fd, p, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= n;
            m_blockedSince = 0;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        // The deck does not take more now: wait, but stay abortable.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (m_blockedSince == 0)
            m_blockedSince = now;
        if (abort.load()) {
            m_error = QStringLiteral("write abandoned");
            m_blockedSince = 0;
            return false;
        }
        const qint64 waited = now - m_blockedSince;
        if (stuck && !stuckReported && waited >= StuckWriteMs) {
            stuckReported = true;
            stuck();
        }
        // Short waits, so that an abort is seen soon; the stuck mark is not overshot.
        int waitMs = 50;
        // With 20 ms left until the stuck mark the wait is 20 ms instead of 50; the lower bound of
        // 1 keeps the loop from spinning.
        if (stuck && !stuckReported)
            waitMs = int(qBound<qint64>(1, StuckWriteMs - waited, waitMs));
        pollfd pfd {m_fd, POLLOUT, 0};
        ::poll(&pfd, 1, waitMs);
        if (pfd.revents & (POLLERR | POLLHUP)) {
            m_error = QStringLiteral("the virtual deck went away");
            m_blockedSince = 0;
            return false;
        }
    }
    m_blockedSince = 0;
    return true;
}

// Waits for the deck or for wakeFd, whichever is ready first; a negative wakeFd leaves only the
// deck. ReadTimeout also covers a wake-up and an interrupted call, so callers should treat it as
// "nothing yet". One call returns at most 16384 bytes and keeps no frame boundaries.
TBDeviceTransport::ReadResult TBVirtualDeckTransport::read(QByteArray& out, int timeoutMs, int wakeFd)
{
    if (m_fd < 0)
        return ReadError;
    pollfd pfd[2] = {{m_fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(pfd, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (r == 0)
        return ReadTimeout;
    if (r < 0)
        return errno == EINTR ? ReadTimeout : ReadError;
    // The wake descriptor is not drained here, so it stays readable until its owner empties it.
    if (pfd[0].revents == 0)
        return ReadTimeout; // woken
    char buf[16384];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    if (n > 0) {
        out = QByteArray(buf, int(n));
        return ReadData;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return ReadTimeout;
    // Zero bytes from a stream socket means the peer has closed its side.
    m_error = n == 0 ? QStringLiteral("the virtual deck closed the connection")
                     : QString::fromLocal8Bit(strerror(errno));
    return ReadError;
}

void TBVirtualDeckTransport::close()
{
    // May be called repeatedly: the destructor calls it again, and the -1 prevents closing a
    // descriptor number that has since been reused.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
