/*
 * Turns a device identity into one interface record, and that record into an open transport. The
 * find methods choose from the merged list of listAll, and openTransport picks the back end by the
 * record's isVirtual flag. Real devices come first in the list, so they win over virtual ones that
 * match equally well.
 */
#include "tbdeviceenumerator.h"

#include "tbhidtransport.h"
#include "tbvirtualdecktransport.h"

bool TBDeviceEnumerator::hidBackendEnabled()
{
    // Any other value, or none, leaves the HID back end on.
    return qEnvironmentVariable("TB_DEVICE_BACKEND") != QLatin1String("virtual");
}

QList<TBDeviceInterfaceInfo> TBDeviceEnumerator::listAll(int vid, int pid)
{
    QList<TBDeviceInterfaceInfo> all;
    if (hidBackendEnabled())
        all = TBHidTransport::enumerate(vid, pid);
    all += TBVirtualDeckTransport::enumerate(vid, pid);
    return all;
}

bool TBDeviceEnumerator::findInterface(int vid, int pid, const QString& serial, int usagePage,
                                       int usage, int interfaceNumber, TBDeviceInterfaceInfo& out)
{
    const QList<TBDeviceInterfaceInfo> all = listAll(vid, pid);
    QList<TBDeviceInterfaceInfo> device;
    for (const TBDeviceInterfaceInfo& i : all) {
        // With an empty serial this list can mix several decks of one model; the first match wins.
        if (i.vid == vid && i.pid == pid && (serial.isEmpty() || i.serialNumber == serial))
            device.append(i);
    }
    if (device.isEmpty())
        return false;
    if (usagePage == -1 && usage == -1) {
        for (const TBDeviceInterfaceInfo& i : device) {
            if (i.usagePage == 0xFFA0 && i.usage == 1) {
                out = i;
                return true;
            }
        }
        out = device.first();
        return true;
    }
    for (const TBDeviceInterfaceInfo& i : device) {
        if (i.usagePage == usagePage && i.usage == usage && i.interfaceNumber == interfaceNumber) {
            out = i;
            return true;
        }
    }
    // An explicit usage has no fallback, unlike the -1 case above.
    return false;
}

// An empty serial is compared literally here: it matches only an interface that reports none.
bool TBDeviceEnumerator::findFirstInterface(int vid, int pid, const QString& serial,
                                            TBDeviceInterfaceInfo& out)
{
    for (const TBDeviceInterfaceInfo& i : listAll(vid, pid)) {
        if (i.vid == vid && i.pid == pid && i.serialNumber == serial) {
            out = i;
            return true;
        }
    }
    return false;
}

TBDeviceTransport* TBDeviceEnumerator::openTransport(const TBDeviceInterfaceInfo& info, QString* error)
{
    if (info.isVirtual)
        return TBVirtualDeckTransport::open(info, error);
    return TBHidTransport::open(info, error);
}
