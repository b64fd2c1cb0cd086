#pragma once

#include <QJsonObject>
#include <QMetaType>

#include "OBSWebSocketPlugin/obsjson.h"

// The server's answer to GetSceneTransitionList, as it was sent.
class OBSTransition
{
public:
    OBSTransition() = default;
    explicit OBSTransition(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }

private:
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(OBSTransition)
