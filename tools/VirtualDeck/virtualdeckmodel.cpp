#include "virtualdeckmodel.h"

#include "tbcoreconfiguration.h"
#include "tbdevice.h"
#include "tbmodelcatalogue.h"

namespace {
// Until the catalogue carries key grids, a deck shows this many keys.
constexpr int FallbackColumns = 5;
constexpr int FallbackRows = 3;
}

bool resolveVirtualDeckModel(VirtualDeckConfig& config, QString* error)
{
    if (config.lamp) {
        // Light-control devices have one fixed identity and no keys.
        if (config.vid < 0)
            config.vid = 0x6603;
        if (config.pid < 0)
            config.pid = 0x0001;
        return true;
    }
    if (config.model.isEmpty()) {
        // The edition's first model that the program can recognise by its USB id.
        const QStringList names = TBCoreConfiguration::getSupportDevice();
        for (const QString& name : names) {
            const TBModelInfo* m = TBModelCatalogue::find(TBCoreConfiguration::getDeviceUUIDByDeviceName(name));
            if (m && m->hasUsbId()) {
                config.model = m->modelId;
                break;
            }
        }
        if (config.model.isEmpty()) {
            *error = QStringLiteral("the edition offers no model with a USB id; give --model");
            return false;
        }
    }
    const TBModelInfo* info = TBModelCatalogue::find(config.model);
    if (info && info->hasUsbId()) {
        if (config.vid < 0)
            config.vid = info->vendorId;
        if (config.pid < 0)
            config.pid = info->productId;
    }
    if (config.vid < 0 || config.pid < 0) {
        *error = info ? QStringLiteral("model \"%1\" has no USB id; give --vid and --pid").arg(config.model)
                      : QStringLiteral("model \"%1\" is not in the catalogue; give --vid and --pid").arg(config.model);
        return false;
    }
    if (config.columns <= 0 || config.rows <= 0) {
        config.columns = FallbackColumns;
        config.rows = FallbackRows;
    }
    return true;
}

bool isAnyDeckAttached()
{
    for (const QJsonObject& o : TBDevice::getAllConnectedDevices()) {
        if (o.value("UsagePage").toInt() != 0xFFA0 || o.value("Usage").toInt() != 1)
            continue;
        if (!TBModelCatalogue::modelIdsForUsbId(o.value("VID").toInt(), o.value("PID").toInt()).isEmpty())
            return true;
    }
    return false;
}
