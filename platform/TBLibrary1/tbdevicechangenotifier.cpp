/*
 * Detects decks coming and going by comparing sets of vid, pid and serial taken at successive
 * looks. Kernel uevents mark the HID side as changed and start a short timer, the folder watcher
 * starts the same timer for virtual decks, and a one-second poll runs beside them. All of them end
 * in rescan, which emits the differences and keeps the new sets. The constructor fills the first
 * sets silently, so devices already present are not announced.
 */
#include "tbdevicechangenotifier.h"

#include "tbdeviceenumerator.h"
#include "tbhidtransport.h"
#include "tbvirtualdecktransport.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

TBDeviceChangeNotifier::TBDeviceChangeNotifier(QObject* parent) : QObject(parent)
{
    if (TBDeviceEnumerator::hidBackendEnabled()) {
        // Non-blocking because onNetlinkReadable reads until recv has nothing left; a blocking
        // socket would stall the thread there.
        m_netlinkFd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                               NETLINK_KOBJECT_UEVENT);
        if (m_netlinkFd >= 0) {
            sockaddr_nl addr {};
            addr.nl_family = AF_NETLINK;
            addr.nl_groups = 1;  // the kernel's own uevents
            if (::bind(m_netlinkFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(m_netlinkFd);
                // From here on -1 means no uevents: rescan then enumerates the HID devices every
                // time.
                m_netlinkFd = -1;
            }
        }
        if (m_netlinkFd >= 0) {
            m_netlink = new QSocketNotifier(m_netlinkFd, QSocketNotifier::Read, this);
            connect(m_netlink, &QSocketNotifier::activated, this, [this] { onNetlinkReadable(); });
        } else {
            qInfo() << "TBDeviceChangeNotifier: no kernel uevents, HID devices are polled every second";
        }
    }

    // Changes come in bursts (several interfaces per device): look once after them.
    m_debounce = new QTimer(this);
    // Each start begins the 150 ms anew: events at 0, 100 and 200 ms lead to one look at 350 ms.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(150);
    connect(m_debounce, &QTimer::timeout, this, &TBDeviceChangeNotifier::rescan);

    const QString folder = TBVirtualDeckTransport::folder(true);
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_debounce->start(); });

    // A killed virtual deck leaves its files, and the hidraw poll is the
    // fallback, so a look every second catches what no event reports.
    m_poll = new QTimer(this);
    m_poll->setInterval(1000);
    connect(m_poll, &QTimer::timeout, this, &TBDeviceChangeNotifier::rescan);
    m_poll->start();

    // Taken after the socket and watcher are set up, so a device arriving meanwhile still causes a
    // later look.
    m_hid = present(true);
    m_virtual = present(false);
    m_hidDirty = false;
}

TBDeviceChangeNotifier::~TBDeviceChangeNotifier()
{
    if (m_netlinkFd >= 0)
        ::close(m_netlinkFd);
}

QSet<TBDeviceChangeNotifier::Key> TBDeviceChangeNotifier::present(bool hid)
{
    QSet<Key> keys;
    QList<TBDeviceInterfaceInfo> list;
    if (!hid)
        list = TBVirtualDeckTransport::enumerate();
    else if (TBDeviceEnumerator::hidBackendEnabled())
        list = TBHidTransport::enumerate();
    // The set folds the interfaces of one device into a single key.
    for (const TBDeviceInterfaceInfo& i : qAsConst(list))
        keys.insert({i.vid, i.pid, i.serialNumber});
    return keys;
}

void TBDeviceChangeNotifier::rescan()
{
    auto diff = [this](QSet<Key>& known, const QSet<Key>& now) {
        for (const Key& k : known) {
            if (!now.contains(k))
                emit sigDeviceRemoved(k.vid, k.pid, k.serial);
        }
        for (const Key& k : now) {
            if (!known.contains(k))
                emit sigDeviceArrived(k.vid, k.pid, k.serial);
        }
        // Replaced last, since both loops compare against the old set.
        known = now;
    };
    // With a socket, HID devices are enumerated only after a relevant uevent; the virtual decks
    // are compared on every call.
    if (m_netlinkFd < 0 || m_hidDirty) {
        m_hidDirty = false;
        diff(m_hid, present(true));
    }
    diff(m_virtual, present(false));
}

void TBDeviceChangeNotifier::onNetlinkReadable()
{
    char buf[8192];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::recv(m_netlinkFd, buf, sizeof buf - 1, 0);
        if (n <= 0)
            break;
        // recv adds no terminator, and strlen below needs one after the last field; the read left
        // a byte free for it.
        buf[n] = 0;
        // "ACTION@DEVPATH\0KEY=VALUE\0...": only hidraw and USB devices matter.
        for (ssize_t i = 0; i < n;) {
            const char* field = buf + i;
            const size_t len = strlen(field);
            if (strcmp(field, "SUBSYSTEM=hidraw") == 0 || strcmp(field, "SUBSYSTEM=usb") == 0)
                relevant = true;
            // "SUBSYSTEM=usb" has 13 characters, so the next field starts 14 further on.
            i += ssize_t(len) + 1;
        }
    }
    if (relevant) {
        m_hidDirty = true;
        m_debounce->start();
    }
}
