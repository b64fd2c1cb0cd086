// Per-model facts, read from the model catalogue, and the device descriptions
// that plugins receive.
#include "utilities.h"

#include "tbcoreconfiguration.h"
#include "tbmodelcatalogue.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace {

// The ids handed to plugins: made once per model (or USB id) and kept for the
// run, never two alike. Read and written from the GUI and worker threads.
struct DeviceInfoTable
{
    QMutex mutex;
    QHash<QString, QJsonObject> objects;
    QSet<QString> ids;

    QString newId()
    {
        QString id;
        do {
            id = Utilities::getRandomId(32, true, false);
        } while (ids.contains(id));
        ids.insert(id);
        return id;
    }
};

DeviceInfoTable& deviceInfoTable()
{
    static DeviceInfoTable table;
    return table;
}

} // namespace

QJsonObject Utilities::getDeviceInfo(const QString& deviceUUID)
{
    DeviceInfoTable& table = deviceInfoTable();
    QMutexLocker lock(&table.mutex);
    const auto kept = table.objects.constFind(deviceUUID);
    if (kept != table.objects.constEnd())
        return *kept;
    QString name = TBCoreConfiguration::getDeviceNameByDeviceUUID(deviceUUID);
    if (name.isEmpty())
        name = deviceUUID;
    const QJsonObject info{
        {QStringLiteral("id"), table.newId()},
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("columns"), 0}, {QStringLiteral("rows"), 0}}},
        {QStringLiteral("type"), 0},
    };
    table.objects.insert(deviceUUID, info);
    return info;
}

QJsonObject Utilities::getDeviceInfoByVidPid(int vid, int pid, const QString& serialNumber)
{
    DeviceInfoTable& table = deviceInfoTable();
    QMutexLocker lock(&table.mutex);
    const QString name = QStringLiteral("%1:%2")
                             .arg(vid & 0xFFFF, 4, 16, QLatin1Char('0'))
                             .arg(pid & 0xFFFF, 4, 16, QLatin1Char('0'));
    // Keyed apart from the model ids, which never hold a colon-separated pair.
    const QString key = QStringLiteral("usb:") + name;
    QString id;
    const auto kept = table.objects.constFind(key);
    if (kept != table.objects.constEnd())
        id = kept->value(QStringLiteral("id")).toString();
    else
        id = table.newId();
    const QJsonObject info{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("columns"), 1}, {QStringLiteral("rows"), 1}}},
        {QStringLiteral("type"), 0},
        {QStringLiteral("hardwareInfo"),
         QJsonObject{{QStringLiteral("vid"), vid}, {QStringLiteral("pid"), pid},
                     {QStringLiteral("serialNumber"), serialNumber}}},
    };
    table.objects.insert(key, info);
    return info;
}
