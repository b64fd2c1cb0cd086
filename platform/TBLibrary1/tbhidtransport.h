#pragma once

#include "tbdevicetransport.h"
#include "tbdeviceinterfaceinfo.h"

#include <QList>
#include <QMutex>

struct hid_device_;

// An attached deck through hidapi's hidraw back end. Frames travel in output
// reports of OutputReportSize bytes (report id 0 first) and come back in input
// reports; the last report of a frame is padded with zeros.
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

    bool write(const QByteArray& bytes, const std::atomic<bool>& abort) override;
    ReadResult read(QByteArray& out, int timeoutMs) override;
    void close() override;
    QString path() const override { return m_path; }
    bool isVirtual() const override { return false; }
    QString lastError() const override { return m_error; }

private:
    TBHidTransport() = default;
    static bool ensureInit();
    hid_device_* m_dev = nullptr;
    QString m_path;
    QString m_error;
    QMutex m_closeMutex;
};
