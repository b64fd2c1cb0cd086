#pragma once

// A virtual deck of one model and the open device object the program would
// make of it. A model without USB ids of its own is attached under the
// fallback ids.
#include "vdeckprocess.h"

#include "core/tbmodelcatalogue.h"
#include "languageutilities.h"
#include "tbdevice.h"

struct OpenedDeck
{
    OpenedDeck(const QString& serial, const QString& model, const QStringList& extra, const QString& fail,
               int fallbackPid)
        : process(serial), device(LanguageUtilities::instance())
    {
        const TBModelInfo& row = TBModelCatalogue::row(model);
        const int vid = row.hasUsbId() ? row.vendorId : 0x1234;
        const int pid = row.hasUsbId() ? row.productId : fallbackPid;
        if (!fail.isEmpty())
            process.setEnv(QStringLiteral("TB_VDECK_FAIL"), fail);
        ok = process.start(QStringList{"--model", model, "--vid", QString::number(vid), "--pid", QString::number(pid)}
                           + extra);
        device.setSupportGetDeviceVersion(true);
        device.setCurrentDeviceUUID(model);
        ok = ok && device.openHidDevice(vid, pid, process.serial()) && process.waitFor("open");
    }

    VDeckProcess process;
    TBDevice device;
    bool ok = false;
};
