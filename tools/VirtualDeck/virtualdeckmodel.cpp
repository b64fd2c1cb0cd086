/*
 * Completes a virtual deck's config from the model catalogue, and separately checks whether a
 * catalogue deck is already connected. Resolving settles the model name first, then the USB ids,
 * then the key list, because the later steps use the catalogue entry found by that name. A
 * negative id counts as not given. A lamp returns before any of this and gets no keys.
 */
#include "virtualdeckmodel.h"

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "tbdevice.h"

namespace {
// A model the catalogue has no grid for shows this many keys.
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
    // A model the catalogue lacks still passes when both ids were given; info is then null, so the
    // code below has to test it.
    if (config.vid < 0 || config.pid < 0) {
        *error = info ? QStringLiteral("model \"%1\" has no USB id; give --vid and --pid").arg(config.model)
                      : QStringLiteral("model \"%1\" is not in the catalogue; give --vid and --pid").arg(config.model);
        return false;
    }
    // One dimension alone does not count as a given grid.
    const bool gridGiven = config.columns > 0 && config.rows > 0;
    if (!gridGiven && info && !info->keys.isEmpty()) {
        for (const TBKeyCell& k : info->keys) {
            config.keys.append({k.key, k.column, k.row});
            // Grows the grid to the highest cell index plus one: a key in column 4 needs 5
            // columns.
            config.columns = qMax(config.columns, k.column + 1);
            config.rows = qMax(config.rows, k.row + 1);
        }
        return true;
    }
    if (!gridGiven) {
        const bool known = info && info->gridColumns > 0 && info->gridRows > 0;
        config.columns = known ? info->gridColumns : FallbackColumns;
        config.rows = known ? info->gridRows : FallbackRows;
    }
    // Locations count from 1, row by row: with 5 columns, row 1 and column 2 give 1 * 5 + 2 + 1 =
    // 8. Keys are appended, so the list must be empty on entry.
    for (int row = 0; row < config.rows; ++row)
        for (int col = 0; col < config.columns; ++col)
            config.keys.append({row * config.columns + col + 1, col, row});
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
