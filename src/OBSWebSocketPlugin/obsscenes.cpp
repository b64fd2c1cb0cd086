/*
 * Keeps the ordered list of scene items and answers lookups by name or id through hash indexes
 * that store list positions. The indexes are built on first use: each lookup calls its ensure
 * method, and a change that moves positions or alters keys marks them stale. The const lookups may
 * therefore rebuild mutable members, so even two concurrent reads of one object need outside
 * locking.
 */
#include "OBSWebSocketPlugin/obsscenes.h"

#include <algorithm>

namespace {

const QString kSceneItemId = QStringLiteral("sceneItemId");

}  // namespace

void OBSScenes::setSceneItems(const SceneItems& items)
{
    m_items = items;
    dropIndexes();
}

// Only the flags change; the old hashes stay until an ensure method clears and refills them, so no
// code may read a hash without that call first.
void OBSScenes::dropIndexes()
{
    m_nameIndexValid = false;
    m_idIndexValid = false;
}

void OBSScenes::ensureNameIndex() const
{
    if (m_nameIndexValid)
        return;
    // If positions 0 and 2 hold the same scene and source, 2 is written first and 0 then
    // overwrites it, so find returns the item at 0.
    m_byName.clear();
    // Walked backwards, the first pair of each key is written last.
    for (int i = m_items.size() - 1; i >= 0; --i)
        m_byName.insert(NameKey(m_items.at(i).first, OBSJson::getSourceName(m_items.at(i).second)), i);
    m_nameIndexValid = true;
}

// Positions must be added in rising order: the first item with an id keeps its place in m_byId,
// and each group's list stays in list order. An item in a group is entered twice, under its scene
// and under its group.
void OBSScenes::addToIdIndex(int position) const
{
    const QPair<QString, QJsonObject>& pair = m_items.at(position);
    const int id = OBSJson::intOf(pair.second, kSceneItemId);
    const IdKey key(pair.first, id);
    if (!m_byId.contains(key))
        m_byId.insert(key, position);
    const QString group = OBSJson::getGroupName(pair.second);
    if (!group.isEmpty())
        m_byGroupId[IdKey(group, id)].append(position);
}

void OBSScenes::ensureIdIndex() const
{
    if (m_idIndexValid)
        return;
    m_byId.clear();
    m_byGroupId.clear();
    for (int i = 0; i < m_items.size(); ++i)
        addToIdIndex(i);
    m_idIndexValid = true;
}

void OBSScenes::insertOrReplace(const QString& scene, QJsonObject item)
{
    OBSJson::setSceneName(item, scene);
    ensureNameIndex();
    const NameKey key(scene, OBSJson::getSourceName(item));
    const auto found = m_byName.constFind(key);
    if (found == m_byName.constEnd()) {
        // An append moves no existing position, so both indexes can be extended instead of
        // rebuilt.
        m_items.append(qMakePair(scene, item));
        m_byName.insert(key, m_items.size() - 1);
        if (m_idIndexValid)
            addToIdIndex(m_items.size() - 1);
        return;
    }
    QPair<QString, QJsonObject>& pair = m_items[found.value()];
    // The name key is unchanged by a replacement, but a new id or group would leave the old id
    // entries pointing here, so only the id index is dropped.
    if (OBSJson::intOf(pair.second, kSceneItemId) != OBSJson::intOf(item, kSceneItemId)
        || OBSJson::getGroupName(pair.second) != OBSJson::getGroupName(item))
        m_idIndexValid = false;
    pair.first = scene;
    pair.second = item;
}

QJsonObject OBSScenes::find(const QString& scene, const QString& sourceName) const
{
    ensureNameIndex();
    const auto found = m_byName.constFind(NameKey(scene, sourceName));
    return found == m_byName.constEnd() ? QJsonObject() : m_items.at(found.value()).second;
}

QJsonObject OBSScenes::find(const QString& scene, int sceneItemId) const
{
    ensureIdIndex();
    const auto found = m_byId.constFind(IdKey(scene, sceneItemId));
    return found == m_byId.constEnd() ? QJsonObject() : m_items.at(found.value()).second;
}

QList<QJsonObject> OBSScenes::groupItems(const QString& group, int sceneItemId) const
{
    ensureIdIndex();
    QList<QJsonObject> out;
    for (int position : m_byGroupId.value(IdKey(group, sceneItemId)))
        out << m_items.at(position).second;
    return out;
}

QList<QJsonObject> OBSScenes::itemsOf(const QString& scene) const
{
    QList<QJsonObject> out;
    for (const auto& pair : m_items) {
        if (pair.first == scene)
            out << pair.second;
    }
    return out;
}

void OBSScenes::remove(const QString& scene, const QString& name)
{
    // An unchanged size means nothing was removed and all positions still hold, so the indexes
    // survive.
    const int before = m_items.size();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const QPair<QString, QJsonObject>& pair) {
                                     // Matching the group name too means that removing a group
                                     // also removes the items kept under it.
                                     return pair.first == scene
                                            && (OBSJson::getSourceName(pair.second) == name
                                                || OBSJson::getGroupName(pair.second) == name);
                                 }),
                  m_items.end());
    if (m_items.size() != before)
        dropIndexes();
}

void OBSScenes::removeScene(const QString& scene)
{
    const int before = m_items.size();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const QPair<QString, QJsonObject>& pair) { return pair.first == scene; }),
                  m_items.end());
    if (m_items.size() != before)
        dropIndexes();
}

void OBSScenes::renameSource(const QString& oldName, const QString& newName)
{
    for (auto& pair : m_items) {
        if (OBSJson::getSourceName(pair.second) == oldName)
            OBSJson::setSourceName(pair.second, newName);
    }
    dropIndexes();
}

void OBSScenes::renameScene(const QString& oldName, const QString& newName)
{
    // A name may be a scene's, a source's (a nested scene) or a group's.
    for (auto& pair : m_items) {
        // The branches exclude each other, so an item takes at most one of the three renames.
        if (pair.first == oldName) {
            pair.first = newName;
            OBSJson::setSceneName(pair.second, newName);
        } else if (OBSJson::getSourceName(pair.second) == oldName) {
            OBSJson::setSourceName(pair.second, newName);
        } else if (OBSJson::getGroupName(pair.second) == oldName) {
            OBSJson::setGroupName(pair.second, newName);
        }
    }
    dropIndexes();
}
