#include "settings/tbdeviceaddress.h"

#include "utilities.h"

#include <QDir>
#include <QFile>

QJsonDocument TBDeviceAddress::readDeviceAddressFile()
{
    QFile file(QDir(Utilities::getConfigPath()).filePath(QStringLiteral("TessaBoardDeviceAddress.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonDocument();
    return QJsonDocument::fromJson(file.readAll());
}
