#pragma once

#include "tbdevicetransport.h"
#include "tbdeviceinterfaceinfo.h"

#include <QList>
#include <QString>

// A virtual deck (tools/VirtualDeck) over its user-only local socket in the
// runtime folder. The frame stream goes over the socket as it is.
class TBVirtualDeckTransport : public TBDeviceTransport
{
public:
    ~TBVirtualDeckTransport() override;

    // $XDG_RUNTIME_DIR/tessaboard-vdeck, made user-only when it is created.
    static QString folder(bool create = false);
    static QString socketPath(const QString& serial);
    static QString descriptorPath(const QString& serial);
    static QString controlPath(const QString& serial);

    // The interfaces of every live virtual deck. A descriptor whose socket no
    // longer answers (a deck that was killed) is skipped.
    static QList<TBDeviceInterfaceInfo> enumerate(int vid = 0, int pid = 0);

    static TBVirtualDeckTransport* open(const TBDeviceInterfaceInfo& info, QString* error);

    bool write(const QByteArray& bytes, const std::atomic<bool>& abort,
               const std::function<void()>& stuck = {}) override;
    ReadResult read(QByteArray& out, int timeoutMs, int wakeFd = -1) override;
    void close() override;
    QString path() const override { return m_path; }
    bool isVirtual() const override { return true; }
    QString lastError() const override { return m_error; }

private:
    TBVirtualDeckTransport() = default;
    static int connectTo(const QString& socketPath, QString* error);
    int m_fd = -1;
    QString m_path;
    QString m_error;
};
