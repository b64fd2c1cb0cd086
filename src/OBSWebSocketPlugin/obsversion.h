#pragma once

#include <QJsonObject>
#include <QMetaType>

#include "OBSWebSocketPlugin/obsjson.h"

// The server's answer to GetVersion, as it was sent.
class OBSVersion
{
public:
    OBSVersion() = default;
    explicit OBSVersion(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }

private:
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(OBSVersion)
