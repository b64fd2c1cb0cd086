#pragma once

#include "tbdeviceinterfaceinfo.h"

#include <QList>

class TBDeviceTransport;

// The HID interfaces of both back ends, merged: hidapi first, then the virtual
// decks. TB_DEVICE_BACKEND=virtual hides the hidraw devices, so tests on a
// machine with real decks see only their own virtual ones.
class TBDeviceEnumerator
{
public:
    static bool hidBackendEnabled();
    static QList<TBDeviceInterfaceInfo> listAll(int vid = 0, int pid = 0);

    // The interface an open call means. usagePage and usage -1 ask for the
    // first 0xFFA0/1 interface of the device, else its first interface;
    // otherwise usage page, usage and interface number must all match. An
    // empty serial matches any.
    static bool findInterface(int vid, int pid, const QString& serial, int usagePage, int usage,
                              int interfaceNumber, TBDeviceInterfaceInfo& out);
    static bool findFirstInterface(int vid, int pid, const QString& serial, TBDeviceInterfaceInfo& out);

    static TBDeviceTransport* openTransport(const TBDeviceInterfaceInfo& info, QString* error);
};
