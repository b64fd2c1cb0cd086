#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;
class QTimer;
class QFileSystemWatcher;

// Reports devices that come and go, in place of the platform's device-interface
// notifications: a kernel uevent socket for attached HID devices (with a
// one-second enumeration diff when that socket cannot be opened) and the
// virtual-deck folder. Each device (vid, pid, serial) is announced once when
// its first interface appears and once when its last one goes.
class TBDeviceChangeNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TBDeviceChangeNotifier(QObject* parent = nullptr);
    ~TBDeviceChangeNotifier() override;

    bool hasKernelEvents() const { return m_netlinkFd >= 0; }

    // Compares the present devices with the last look now, emitting the changes.
    void rescan();

signals:
    void sigDeviceArrived(int vid, int pid, QString serialNumber);
    void sigDeviceRemoved(int vid, int pid, QString serialNumber);

private:
    struct Key
    {
        int vid;
        int pid;
        QString serial;
        bool operator==(const Key& o) const { return vid == o.vid && pid == o.pid && serial == o.serial; }
    };
    friend uint qHash(const Key& k, uint seed) { return qHash(k.serial, seed) ^ uint(k.vid << 16 | k.pid); }

    void onNetlinkReadable();
    QSet<Key> present(bool includeHid);

    int m_netlinkFd = -1;
    QSocketNotifier* m_netlink = nullptr;
    QTimer* m_poll = nullptr;
    QTimer* m_debounce = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QSet<Key> m_hid;
    QSet<Key> m_virtual;
    bool m_hidDirty = true;
};
