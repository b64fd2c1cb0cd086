#pragma once

#include "tbflashdevices.h"

// The virtual decks (tools/VirtualDeck), found by vendor and product id in
// their descriptors; the raw reports go over the deck's socket in the device
// layer's framing (raw output report out, raw input report back).
class TBFlashVirtualDevices : public TBFlashDevices
{
public:
    TBFlashHidDevice* open(quint16 vid, quint16 pid) override;
    bool usbDevicePresent(quint16 vid, quint16 pid) override;
};
