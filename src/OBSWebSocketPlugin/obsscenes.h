#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVector>

#include "OBSWebSocketPlugin/obsjson.h"

// The server's answer to GetSceneList, and beside it the scene items the
// panel has learnt per scene (empty as the client builds it): an ordered list
// of (scene name, item) pairs. Items inside a group are kept under the scene
// that holds the group, with the group's name in "groupName".
class OBSScenes
{
public:
    using SceneItems = QList<QPair<QString, QJsonObject>>;

    OBSScenes() = default;
    explicit OBSScenes(const QJsonObject& json) : m_json(json) {}

    QJsonObject json() const { return m_json; }
    SceneItems sceneItems() const { return m_items; }
    void setSceneItems(const SceneItems& items);

    QString currentProgramSceneName() const { return OBSJson::getCurrentProgramSceneName(m_json); }
    void setCurrentProgramSceneName(const QString& v) { OBSJson::setCurrentProgramSceneName(m_json, v); }
    void setCurrentPreviewSceneName(const QString& v) { OBSJson::setCurrentPreviewSceneName(m_json, v); }
    QJsonArray scenes() const { return OBSJson::getScenes(m_json); }
    void setScenes(const QJsonArray& v) { OBSJson::setScenes(m_json, v); }

    // The item takes the scene as its "sceneName"; it replaces the first pair
    // of that scene with the same "sourceName", or goes to the end.
    void insertOrReplace(const QString& scene, QJsonObject item);
    // The first item of the scene with that source name or id; {} when none.
    QJsonObject find(const QString& scene, const QString& sourceName) const;
    QJsonObject find(const QString& scene, int sceneItemId) const;
    // Every item inside the group with that id, in list order.
    QList<QJsonObject> groupItems(const QString& group, int sceneItemId) const;
    // Every item of the scene, in list order.
    QList<QJsonObject> itemsOf(const QString& scene) const;
    // Every item of the scene whose source or group is name.
    void remove(const QString& scene, const QString& name);
    void removeScene(const QString& scene);
    void renameSource(const QString& oldName, const QString& newName);
    void renameScene(const QString& oldName, const QString& newName);

private:
    using NameKey = QPair<QString, QString>;
    using IdKey = QPair<QString, int>;

    // Lookups by name keep the handshake linear: a scene of many items would
    // otherwise scan the whole list for every item it adds. The id lookups
    // serve the enable events. Both are rebuilt when positions or names move.
    void ensureNameIndex() const;
    void ensureIdIndex() const;
    void addToIdIndex(int position) const;
    void dropIndexes();

    QJsonObject m_json;
    SceneItems m_items;
    mutable bool m_nameIndexValid = true;
    mutable bool m_idIndexValid = true;
    mutable QHash<NameKey, int> m_byName;
    mutable QHash<IdKey, int> m_byId;
    mutable QHash<IdKey, QVector<int>> m_byGroupId;
};

Q_DECLARE_METATYPE(OBSScenes)
