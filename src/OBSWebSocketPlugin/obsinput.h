#pragma once

#include <QJsonObject>
#include <QMetaType>

#include "OBSWebSocketPlugin/obsjson.h"

// One input: an element of an "inputs" array or the data of an InputCreated event.
class OBSInput
{
public:
    OBSInput() = default;
    explicit OBSInput(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }

    QString inputKind() const { return OBSJson::getInputKind(m_json); }
    QString inputName() const { return OBSJson::getInputName(m_json); }
    void setInputName(const QString& v) { OBSJson::setInputName(m_json, v); }
    void setInputMuted(bool v) { OBSJson::setInputMuted(m_json, v); }

private:
    QJsonObject m_json;
};

Q_DECLARE_METATYPE(OBSInput)
