#pragma once

#include <QJsonObject>
#include <QMetaType>

#include "OBSWebSocketPlugin/obsjson.h"

// The server's answer to GetCurrentSceneTransition, as it was sent.
class OBSTransitionSettings
{
public:
    OBSTransitionSettings() = default;
    explicit OBSTransitionSettings(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }

private:
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(OBSTransitionSettings)
