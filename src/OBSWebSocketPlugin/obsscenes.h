#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include "OBSWebSocketPlugin/obsjson.h"

// The server's answer to GetSceneList, and beside it the scene items the
// panel has learnt per scene (empty as the client builds it).
class OBSScenes
{
public:
    using SceneItems = QList<QPair<QString, QJsonObject>>;

    OBSScenes() = default;
    explicit OBSScenes(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }
    SceneItems sceneItems() const { return m_items; }
    void setSceneItems(const SceneItems& items) { m_items = items; }

    QString currentProgramSceneName() const { return OBSJson::getCurrentProgramSceneName(m_json); }
    void setCurrentProgramSceneName(const QString& v) { OBSJson::setCurrentProgramSceneName(m_json, v); }
    void setCurrentPreviewSceneName(const QString& v) { OBSJson::setCurrentPreviewSceneName(m_json, v); }
    QJsonArray scenes() const { return OBSJson::getScenes(m_json); }
    void setScenes(const QJsonArray& v) { OBSJson::setScenes(m_json, v); }

private:
    QJsonObject m_json;
    SceneItems m_items;
};

Q_DECLARE_METATYPE(OBSScenes)
