#pragma once

// A deck of one model played by a VirtualDeck and the TBDevice opened on it,
// shared by the icon box and inspector test kits.

#include "core/tbmodelcatalogue.h"
#include "tbdevice.h"
#include "vdeckprocess.h"

namespace InspectorDeck {

const QString Prefix = QStringLiteral("com.velmora.tessaboard.");

struct Deck
{
    Deck(const QString& model, const QString& serial) : process(serial), device(nullptr)
    {
        const TBModelInfo* info = TBModelCatalogue::find(model);
        device.setCurrentDeviceUUID(model);
        opened = info && process.start({"--model", model})
                 && device.openHidDevice(info->vendorId, info->productId, serial);
    }
    int imageLines(int key) const
    {
        int count = 0;
        for (const QJsonObject& line : process.log(QStringLiteral("image")))
            count += line.value(QStringLiteral("key")).toInt() == key;
        return count;
    }
    VDeckProcess process;
    TBDevice device;
    bool opened = false;
};

} // namespace InspectorDeck
