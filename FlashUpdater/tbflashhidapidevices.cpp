/*
 * Reaches attached hardware through two libraries: hidapi opens a device by its ids and carries
 * its reports, while libusb only tells whether such a device is on the bus.
 */
#include "tbflashhidapidevices.h"

#include <hidapi/hidapi.h>
#include <libusb-1.0/libusb.h>

namespace {
class HidapiDevice : public TBFlashHidDevice
{
public:
    explicit HidapiDevice(hid_device* handle) : m_handle(handle) {}
    ~HidapiDevice() override { hid_close(m_handle); }
    int write(const unsigned char* data, size_t length) override { return hid_write(m_handle, data, length); }
    int read(unsigned char* data, size_t length, int timeoutMs) override
    {
        return hid_read_timeout(m_handle, data, length, timeoutMs);
    }

private:
    hid_device* m_handle;
};
}

TBFlashHidapiDevices::TBFlashHidapiDevices()
{
    hid_init();
}

TBFlashHidapiDevices::~TBFlashHidapiDevices()
{
    hid_exit();
}

TBFlashHidDevice* TBFlashHidapiDevices::open(quint16 vid, quint16 pid)
{
    hid_device* h = hid_open(vid, pid, nullptr);
    // The caller owns the returned wrapper, and deleting it closes the handle.
    return h ? new HidapiDevice(h) : nullptr;
}

bool TBFlashHidapiDevices::usbDevicePresent(quint16 vid, quint16 pid)
{
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0)
        return false;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    bool found = false;
    for (ssize_t i = 0; i < n && !found; ++i) {
        libusb_device_descriptor d {};
        if (libusb_get_device_descriptor(list[i], &d) == 0)
            found = d.idVendor == vid && d.idProduct == pid;
    }
    // A negative n is an error code and leaves no list to free. The 1 also drops the reference
    // held on each device, which must happen before libusb_exit().
    if (n >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return found;
}
