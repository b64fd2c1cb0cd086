#pragma once

#include "tbflashdevices.h"

// Attached devices: hidapi's hidraw back end and libusb's device list.
class TBFlashHidapiDevices : public TBFlashDevices
{
public:
    TBFlashHidapiDevices();
    ~TBFlashHidapiDevices() override;
    TBFlashHidDevice* open(quint16 vid, quint16 pid) override;
    bool usbDevicePresent(quint16 vid, quint16 pid) override;
};
