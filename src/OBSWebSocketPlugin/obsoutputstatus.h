#pragma once

#include <QJsonObject>
#include <QMetaType>

#include "OBSWebSocketPlugin/obsjson.h"

// The state of the stream or record output, as the server sent it.
class OBSOutputStatus
{
public:
    OBSOutputStatus() = default;
    explicit OBSOutputStatus(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }

    bool outputActive() const { return OBSJson::getOutputActive(m_json); }
    void setOutputActive(bool v) { OBSJson::setOutputActive(m_json, v); }
    void setOutputPaused(bool v) { OBSJson::setOutputPaused(m_json, v); }

private:
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(OBSOutputStatus)
