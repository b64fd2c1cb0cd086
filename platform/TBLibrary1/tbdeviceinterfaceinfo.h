#pragma once

#include <QString>
#include <QJsonObject>

// One HID interface as the device layer sees it, from hidapi or from a
// virtual deck's descriptor.
struct TBDeviceInterfaceInfo
{
    int vid = 0;
    int pid = 0;
    QString serialNumber;
    int usagePage = 0;
    int usage = 0;
    int interfaceNumber = -1;
    int releaseNumber = 0;
    QString path;           // hidraw node, or the virtual deck's socket
    bool isVirtual = false;

    // The record the program reads: exactly these five keys.
    QJsonObject toJson() const
    {
        return QJsonObject{{"VID", vid}, {"PID", pid}, {"SerialNumber", serialNumber},
                           {"UsagePage", usagePage}, {"Usage", usage}};
    }
};
