/*
 * Wraps one scene item's JSON object and reads and writes its fields in place through the OBSJson
 * helpers. No field is copied out into a member, so json() reflects every setter call and keeps
 * keys that have no accessor here.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>

#include "OBSWebSocketPlugin/obsjson.h"

// One element of a scene's "sceneItems" array.
class OBSSceneItem
{
public:
    OBSSceneItem() = default;
    explicit OBSSceneItem(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }

    int sceneItemId() const { return OBSJson::getSceneItemId(m_json); }
    QString sceneName() const { return OBSJson::getSceneName(m_json); }
    void setSceneName(const QString& v) { OBSJson::setSceneName(m_json, v); }
    QString groupName() const { return OBSJson::getGroupName(m_json); }
    void setGroupName(const QString& v) { OBSJson::setGroupName(m_json, v); }
    bool isGroup() const { return OBSJson::getIsGroup(m_json); }
    void setIsGroup(bool v) { OBSJson::setIsGroup(m_json, v); }
    bool sceneItemEnabled() const { return OBSJson::getSceneItemEnabled(m_json); }
    void setSceneItemEnabled(bool v) { OBSJson::setSceneItemEnabled(m_json, v); }
    QString sourceName() const { return OBSJson::getSourceName(m_json); }
    void setSourceName(const QString& v) { OBSJson::setSourceName(m_json, v); }

private:
    QJsonObject m_json;
};

// Lets the type travel in a QVariant, which needs the public default constructor above.
Q_DECLARE_METATYPE(OBSSceneItem)
