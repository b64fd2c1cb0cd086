#pragma once

#include <QJsonDocument>

// The network address saved for a deck that can join the network. For now
// only the reading the settings upload calls; editing it comes with the
// settings window's device page.
class TBDeviceAddress
{
public:
    // <config>/TessaBoardDeviceAddress.json; an empty document when it is
    // missing or does not parse.
    static QJsonDocument readDeviceAddressFile();
};
