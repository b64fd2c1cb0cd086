#pragma once

#include <QtGlobal>

#include <cstddef>

// HID and USB access of the firmware updater, in the few calls it makes.
// Chosen by the environment like the device layer's: hidapi (hidraw) and
// libusb by default, the virtual decks with TB_DEVICE_BACKEND=virtual.
class TBFlashHidDevice
{
public:
    virtual ~TBFlashHidDevice() = default;
    // The whole report, report id first; the bytes written, or -1.
    virtual int write(const unsigned char* data, size_t length) = 0;
    // One input report (without report id) into data; the bytes read, 0 when
    // none came within timeoutMs, -1 on an error.
    virtual int read(unsigned char* data, size_t length, int timeoutMs) = 0;
};

class TBFlashDevices
{
public:
    virtual ~TBFlashDevices() = default;

    // The first HID device with these ids, or null.
    virtual TBFlashHidDevice* open(quint16 vid, quint16 pid) = 0;
    // Whether a USB device with these ids is attached.
    virtual bool usbDevicePresent(quint16 vid, quint16 pid) = 0;

    static TBFlashDevices* instance();
    static void release();
};
