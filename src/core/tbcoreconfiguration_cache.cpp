// The edition's list of device names in the device cache database: the order the
// device selector shows, kept across starts.
#include "core/tbcoreconfiguration.h"

namespace {

const QString deviceColumn = QStringLiteral("Device");

} // namespace

// Each read also rewrites the table: names the edition does not support go, and a supported
// current device joins at the end. Rows A, X with X unsupported and C current become A, C.
QStringList TBCoreConfiguration::getCacheDeviceList()
{
    const QString edition = getSoftwareUUID();
    if (edition.isEmpty())
        return getSupportDevice();
    const QString current = getDeviceNameByDeviceUUID(providedCurrentDevice());
    return providedCacheUpdate(edition, deviceColumn, [&current](const QStringList& rows) {
        QStringList devices;
        // An empty table is filled from the edition's own list, in its order.
        const QStringList candidates = rows.isEmpty() ? getSupportDevice() : rows;
        for (const QString& name : candidates) {
            if (isSupportThisDevice(name))
                devices << name;
        }
        if (!current.isEmpty() && !devices.contains(current) && isSupportThisDevice(current))
            devices << current;
        return devices;
    });
}

// The name is not checked against the edition here; getCacheDeviceList drops an unsupported one at
// its next read. A name already listed gives false and leaves the rows unchanged.
bool TBCoreConfiguration::addCacheDevice(const QString& deviceName)
{
    const QString edition = getSoftwareUUID();
    if (deviceName.isEmpty() || edition.isEmpty())
        return false;
    bool inserted = false;
    bool ok = false;
    providedCacheUpdate(
        edition, deviceColumn,
        [&](const QStringList& rows) {
            if (rows.contains(deviceName))
                return rows;
            inserted = true;
            return rows + QStringList{deviceName};
        },
        &ok);
    return ok && inserted;
}
