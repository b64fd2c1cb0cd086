#include "tbstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "utilities.h"

namespace {

QJsonObject readStoreCache()
{
    QFile file(Utilities::getStoreCachePath() + QStringLiteral("/StoreCache.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

QStringList TBStore::cachedPluginDevices(const QString& pluginFileName)
{
    const QJsonArray plugins = readStoreCache().value(QStringLiteral("plugins")).toArray();
    for (const QJsonValue& value : plugins) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("fileName")).toString() != pluginFileName)
            continue;
        QStringList devices;
        for (const QJsonValue& device : entry.value(QStringLiteral("device")).toArray())
            devices.append(device.toString());
        return devices;
    }
    return {};
}
