/*
 * Creates one device back end on first use and hands out that same object until release() deletes
 * it; the environment is read again only by the next instance() after that.
 */
#include "tbflashdevices.h"

#include "tbflashhidapidevices.h"
#include "tbflashvirtualdevices.h"

#include <QString>

namespace {
TBFlashDevices* g_devices = nullptr;
}

TBFlashDevices* TBFlashDevices::instance()
{
    if (!g_devices) {
        if (qEnvironmentVariable("TB_DEVICE_BACKEND") == QLatin1String("virtual"))
            g_devices = new TBFlashVirtualDevices;
        else
            g_devices = new TBFlashHidapiDevices;
    }
    return g_devices;
}

void TBFlashDevices::release()
{
    delete g_devices;
    g_devices = nullptr;
}
