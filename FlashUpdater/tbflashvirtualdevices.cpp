/*
 * Carries raw HID reports over a virtual deck's transport by wrapping each one in a frame on the
 * way out and unwrapping it on the way in. The stream reader lives as long as the device, so bytes
 * of a half-received frame wait there for the next read().
 */
#include "tbflashvirtualdevices.h"

#include "tbdeviceframing.h"
#include "tbvirtualdecktransport.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstring>
#include <memory>

namespace {
class VirtualHidDevice : public TBFlashHidDevice
{
public:
    explicit VirtualHidDevice(TBVirtualDeckTransport* transport) : m_transport(transport) {}

    int write(const unsigned char* data, size_t length) override
    {
        const QByteArray report(reinterpret_cast<const char*>(data), int(length));
        const QByteArray frame = TBDeviceFraming::frame(
            TBDeviceFraming::RawOutputReport, TBDeviceFraming::Writer().bytes(report).data());
        const std::atomic<bool> never {false};
        // Success reports the caller's length, not the longer frame's, to keep the contract of
        // write().
        return m_transport->write(frame, never) ? int(length) : -1;
    }

    int read(unsigned char* data, size_t length, int timeoutMs) override
    {
        QElapsedTimer clock;
        clock.start();
        TBDeviceFraming::Frame f;
        for (;;) {
            // One chunk may hold several frames, so those already buffered are served before the
            // transport is asked again. Frames with another command are dropped.
            while (m_reader.next(f)) {
                if (f.command != TBDeviceFraming::RawInputReport)
                    continue;
                const QByteArray report = TBDeviceFraming::FieldReader(f.payload).bytes();
                // A report longer than the buffer is cut: 64 bytes into a buffer of 32 return 32.
                const size_t n = qMin(length, size_t(report.size()));
                memcpy(data, report.constData(), n);
                return int(n);
            }
            if (m_reader.failed())
                return -1;
            // The timeout covers the whole call, not each chunk: of 1000 ms, 700 are left after
            // 300.
            const int left = timeoutMs - int(clock.elapsed());
            if (left <= 0)
                return 0;
            QByteArray chunk;
            const TBDeviceTransport::ReadResult r = m_transport->read(chunk, left);
            if (r == TBDeviceTransport::ReadError)
                return -1;
            if (r == TBDeviceTransport::ReadData)
                m_reader.feed(chunk);
        }
    }

private:
    std::unique_ptr<TBVirtualDeckTransport> m_transport;
    TBDeviceFraming::StreamReader m_reader;
};
}

TBFlashHidDevice* TBFlashVirtualDevices::open(quint16 vid, quint16 pid)
{
    const QList<TBDeviceInterfaceInfo> found = TBVirtualDeckTransport::enumerate(vid, pid);
    if (found.isEmpty())
        return nullptr;
    TBVirtualDeckTransport* t = TBVirtualDeckTransport::open(found.first(), nullptr);
    return t ? new VirtualHidDevice(t) : nullptr;
}

bool TBFlashVirtualDevices::usbDevicePresent(quint16 vid, quint16 pid)
{
    return !TBVirtualDeckTransport::enumerate(vid, pid).isEmpty();
}
