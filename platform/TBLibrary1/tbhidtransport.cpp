#include "tbhidtransport.h"

#include <QDebug>
#include <QDateTime>
#include <QMutexLocker>

#include <hidapi.h>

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

TBHidTransport* TBHidTransport::open(const TBDeviceInterfaceInfo& info, QString* error)
{
    QMutexLocker lock(&hidMutex());
    if (!ensureInit()) {
        if (error)
            *error = QStringLiteral("hidapi is not available");
        return nullptr;
    }
    hid_device* dev = hid_open_path(info.path.toLocal8Bit().constData());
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

bool TBHidTransport::write(const QByteArray& bytes, const std::atomic<bool>& abort)
{
    if (!m_dev)
        return false;
    unsigned char report[OutputReportSize + 1];
    int pos = 0;
    m_blockedSince = QDateTime::currentMSecsSinceEpoch();
    while (pos < bytes.size()) {
        if (abort.load()) {
            m_blockedSince = 0;
            m_error = QStringLiteral("write abandoned");
            return false;
        }
        const int n = qMin(OutputReportSize, bytes.size() - pos);
        report[0] = 0;
        memcpy(report + 1, bytes.constData() + pos, size_t(n));
        if (n < OutputReportSize)
            memset(report + 1 + n, 0, size_t(OutputReportSize - n));
        if (hid_write(m_dev, report, sizeof report) < 0) {
            m_error = fromWide(hid_error(m_dev));
            if (m_error.isEmpty())
                m_error = QStringLiteral("write failed");
            m_blockedSince = 0;
            return false;
        }
        pos += n;
        m_blockedSince = QDateTime::currentMSecsSinceEpoch();
    }
    m_blockedSince = 0;
    return true;
}

TBDeviceTransport::ReadResult TBHidTransport::read(QByteArray& out, int timeoutMs)
{
    if (!m_dev)
        return ReadError;
    unsigned char buf[InputReportSize];
    const int n = hid_read_timeout(m_dev, buf, sizeof buf, timeoutMs);
    if (n < 0) {
        m_error = fromWide(hid_error(m_dev));
        if (m_error.isEmpty())
            m_error = QStringLiteral("read failed");
        return ReadError;
    }
    if (n == 0)
        return ReadTimeout;
    out = QByteArray(reinterpret_cast<const char*>(buf), n);
    return ReadData;
}

void TBHidTransport::close()
{
    QMutexLocker lock(&m_closeMutex);
    if (m_dev) {
        hid_close(m_dev);
        m_dev = nullptr;
    }
}
