#pragma once

#include "tbdevicetransport.h"
#include "tbdeviceinterfaceinfo.h"

#include <QList>
#include <QMutex>

struct hid_device_;

// An attached deck. hidapi (its hidraw back end) lists the interfaces; an opened
// interface is read and written through its own descriptor on the hidraw node,
// which the read thread can wait on beside its wake-up descriptor. Where the
// node cannot be opened by itself, hidapi's handle serves instead. Frames
// travel in output reports of OutputReportSize bytes (report id 0 first) and
// come back in input reports; the last report of a frame is padded with zeros.
class TBHidTransport : public TBDeviceTransport
{
public:
    static constexpr int OutputReportSize = 1024;
    static constexpr int InputReportSize = 512;

    ~TBHidTransport() override;

    static TBHidTransport* open(const TBDeviceInterfaceInfo& info, QString* error);
    // Every HID interface present (vid and pid 0 mean all). Never fails:
    // without hidraw access it lists nothing and logs.
    static QList<TBDeviceInterfaceInfo> enumerate(int vid = 0, int pid = 0);

    bool write(const QByteArray& bytes, const std::atomic<bool>& abort,
               const std::function<void()>& stuck = {}) override;
    ReadResult read(QByteArray& out, int timeoutMs, int wakeFd = -1) override;
    bool canWaitOnWakeFd() const override { return m_fd >= 0; }
    void close() override;
    QString path() const override { return m_path; }
    bool isVirtual() const override { return false; }
    QString lastError() const override { return m_error; }

private:
    TBHidTransport() = default;
    static bool ensureInit();
    bool writeReport(const unsigned char* report, size_t size);
    void takeError(const char* fallback);
    int m_fd = -1;                 // the hidraw node
    hid_device_* m_dev = nullptr;  // hidapi's handle, where the node could not be opened
    QString m_path;
    QString m_error;
    QMutex m_closeMutex;
};
