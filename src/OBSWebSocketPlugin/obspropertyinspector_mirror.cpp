// The panel's copy of what OBS Studio has: scene collections, scenes, the items
// of every scene (also inside groups) and the inputs. It fills the selectors,
// gives the source keys their item ids, and carries new names into the keys.
#include <QLabel>
#include <QMutexLocker>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "core/tbbuiltinactions.h"

namespace {

namespace A = TBBuiltInActions;

// Two sets of JSON keys. The first three label what is remembered with a pending request, and
// sceneName also labels an entry of the scene list. The last three are read and written in the
// settings of the keys, so a changed string here would make the rename code miss settings stored
// under the old one.
const QString kSceneName = QStringLiteral("sceneName");
const QString kGroupName = QStringLiteral("groupName");
const QString kInputName = QStringLiteral("inputName");
const QString kScene = QStringLiteral("scene");
const QString kSourceId = QStringLiteral("sourceId");
const QString kMixerSourceId = QStringLiteral("mixerSourceId");

// The inputs a mixer key may mute. OBS on Linux names its audio captures
// after the sound system; without them no microphone could be chosen here.
const QStringList& mixerInputKinds()
{
    // Built once at the first call and shared by reference afterwards. The kinds are compared as
    // whole, case-sensitive strings, so an entry must be spelled just as OBS reports it.
    static const QStringList kinds{
        "browser_source",          "ffmpeg_source",        "dshow_input",          "wasapi_output_capture",
        "wasapi_input_capture",    "wasapi_process_output_capture", "coreaudio_input_capture",
        "pulse_input_capture",     "pulse_output_capture", "alsa_input_capture",   "jack_output_capture"};
    return kinds;
}

// The inputs whose mute state is asked at the handshake; the others learn it
// from mute events.
const QStringList& mutedAskedKinds()
{
    // Each of these kinds is also in mixerInputKinds, so a question is only sent for an input that
    // the mixer selector lists.
    static const QStringList kinds{"browser_source", "ffmpeg_source", "wasapi_output_capture", "pulse_output_capture"};
    return kinds;
}

}  // namespace

// Remembers what a request was about under a fresh id, which the caller must send with the
// request. The answer brings that id back, and takePending exchanges it for the context.
QString OBSPropertyInspector::storePending(const QJsonObject& context)
{
    QString id;
    do {
        // An id still waiting for its answer must not be drawn again: the insert would overwrite
        // the other request's context, and its answer would be filed under the wrong scene or
        // input.
        id = OBSWebSocketClient::createRequestId();
    } while (m_pendingRequests.contains(id));
    m_pendingRequests.insert(id, context);
    return id;
}

// Hands out the context of an answer once. An unknown id gives false and leaves the target
// untouched, so a handler can simply return; the pointer itself must not be null.
bool OBSPropertyInspector::takePending(const QString& requestId, QJsonObject* context)
{
    const auto found = m_pendingRequests.find(requestId);
    if (found == m_pendingRequests.end())
        return false;
    *context = found.value();
    // The value is copied out before this, because erasing makes the iterator invalid. With the
    // entry gone, a second answer with the same id is ignored.
    m_pendingRequests.erase(found);
    return true;
}

void OBSPropertyInspector::requestSceneItems(const QString& sceneName)
{
    // The answer holds the items but not the scene they belong to, so the name is kept with the
    // id. It is stored before the request goes out, so that the answer finds it however soon it
    // comes.
    const QString id = storePending(QJsonObject{{kSceneName, sceneName}});
    m_client->getSceneItemList(sceneName, id);
}

void OBSPropertyInspector::updateSceneCollectionList(QStringList sceneCollectionList)
{
    m_sceneCollectionSelector->clearItems();
    // The shown choice is blanked as well. updateSceneList makes no such call, since the handlers
    // still read the scene selector's text after refilling it.
    m_sceneCollectionSelector->setText(QString());
    for (const QString& name : sceneCollectionList)
        m_sceneCollectionSelector->addItem(name);
    m_sceneCollections = sceneCollectionList;
}

// The parameter is a copy, so the handlers can pass m_scenes itself: clearing and refilling the
// selector cannot disturb the list being walked, and the last line then just stores the same
// scenes again.
void OBSPropertyInspector::updateSceneList(OBSScenes sceneList)
{
    m_sceneSelector->clearItems();
    for (const QJsonValue& scene : sceneList.scenes())
        m_sceneSelector->addItem(OBSJson::getSceneName(scene.toObject()));
    m_scenes = sceneList;
}

// Lists the sources of one scene from the mirror without asking OBS. An empty name, as when no
// scene is chosen, leaves the selector empty.
void OBSPropertyInspector::updateSourceList(QString sceneName)
{
    m_sourceSelector->clearItems();
    if (sceneName.isEmpty())
        return;
    // A group comes with its children right after it; a child is listed only
    // under its group.
    const QList<QJsonObject> items = m_scenes.itemsOf(sceneName);
    // With the items cam, G (a group), a and b (both in G) and mic, the selector gets cam, G, a,
    // b, mic. When the outer loop reaches a and b themselves it skips them, since they carry a
    // group name; so they stand under G wherever they are in the list, and appear once.
    for (const QJsonObject& item : items) {
        if (OBSJson::getIsGroup(item)) {
            const QString group = OBSJson::getSourceName(item);
            m_sourceSelector->addItem(group);
            for (const QJsonObject& child : items) {
                if (OBSJson::getGroupName(child) == group)
                    m_sourceSelector->addItem(OBSJson::getSourceName(child));
            }
        } else if (OBSJson::getGroupName(item).isEmpty()) {
            m_sourceSelector->addItem(OBSJson::getSourceName(item));
        }
    }
}

// The selector shows only the kinds a mixer key may mute, but m_inputs keeps the whole list, so
// that renames and mute events find the other inputs too.
void OBSPropertyInspector::updateInputList(QList<OBSInput> inputList)
{
    m_mixerSelector->clearItems();
    for (const OBSInput& input : inputList) {
        if (mixerInputKinds().contains(input.inputKind()))
            m_mixerSelector->addItem(input.inputName());
    }
    m_inputs = inputList;
}

// The request id is not needed, as the answer says everything itself. The name goes to the label,
// while the selector is refilled with its text blank.
void OBSPropertyInspector::onGetSceneCollectionList(QString, QString currentSceneCollectionName,
                                                    QStringList sceneCollections)
{
    m_currentSceneCollection = currentSceneCollectionName;
    m_sceneCollectionName->setText(currentSceneCollectionName);
    updateSceneCollectionList(sceneCollections);
}

void OBSPropertyInspector::onGetSceneList(QString, OBSScenes obsScene)
{
    // The new list has to be in place before the requests go out, because their answers insert the
    // items into m_scenes by scene name.
    m_scenes = obsScene;
    // The selector is filled as the item lists come.
    for (const QJsonValue& scene : m_scenes.scenes())
        requestSceneItems(OBSJson::getSceneName(scene.toObject()));
}

// Files the items of one scene and asks for the content of each group among them. Items are
// inserted or replaced one at a time; an item that the answer no longer holds is not dropped here
// but by onSceneItemRemoved.
void OBSPropertyInspector::onGetSceneItemList(QString requestId, QList<OBSSceneItem> sceneItemList)
{
    QJsonObject context;
    if (!takePending(requestId, &context))
        return;
    const QString scene = context.value(kSceneName).toString();
    for (const OBSSceneItem& item : sceneItemList) {
        m_scenes.insertOrReplace(scene, item.json());
        if (item.isGroup()) {
            // The group's request gets a context of its own, a copy that keeps the scene and adds
            // the group. For a group Cams in the scene Main it holds sceneName Main and groupName
            // Cams, because the answer names neither.
            QJsonObject groupContext = context;
            groupContext.insert(kGroupName, item.sourceName());
            m_client->getGroupSceneItemList(item.sourceName(), storePending(groupContext));
        }
    }
    updateSceneList(m_scenes);
    // The answers of all scenes pass through here, so the source selector is refilled only for the
    // scene it is showing; otherwise the last answer to arrive would decide its content.
    if (scene == m_sceneSelector->text())
        updateSourceList(scene);
}

void OBSPropertyInspector::onGetGroupSceneItemList(QString requestId, QList<OBSSceneItem> groupSceneItemList)
{
    QJsonObject context;
    if (!takePending(requestId, &context))
        return;
    const QString scene = context.value(kSceneName).toString();
    const QString group = context.value(kGroupName).toString();
    for (const OBSSceneItem& item : groupSceneItemList) {
        QJsonObject json = item.json();
        // The group name is stamped on a copy of the item before it is stored under the scene.
        // updateSourceList relies on this mark to tell a child from an item that stands directly
        // in the scene.
        OBSJson::setGroupName(json, group);
        m_scenes.insertOrReplace(scene, json);
    }
    if (scene == m_sceneSelector->text())
        updateSourceList(m_sceneSelector->text());
}

void OBSPropertyInspector::onGetInputList(QString, QList<OBSInput> inputList)
{
    // The inputs are stored before their mute state is asked, since onGetInputMute looks for the
    // name in m_inputs.
    updateInputList(inputList);
    for (const OBSInput& input : inputList) {
        if (mutedAskedKinds().contains(input.inputKind()))
            m_client->getInputMute(input.inputName(), storePending(QJsonObject{{kInputName, input.inputName()}}));
    }
}

void OBSPropertyInspector::onGetInputMute(QString requestId, bool inputMuted)
{
    QJsonObject context;
    if (!takePending(requestId, &context))
        return;
    const QString name = context.value(kInputName).toString();
    // The loop goes by reference so that the state lands in the stored input and not in a copy. If
    // the input was removed or renamed after the question, no name matches and the answer is
    // dropped.
    for (OBSInput& input : m_inputs) {
        if (input.inputName() == name) {
            input.setInputMuted(inputMuted);
            return;
        }
    }
}

// This handler and the five after it keep the latest answer whole; a new answer replaces the one
// before, and no widget is refreshed.
void OBSPropertyInspector::onGetVersion(QString, OBSVersion obsVersion)
{
    m_version = obsVersion;
}

void OBSPropertyInspector::onGetGroupList(QString, QStringList groupList)
{
    m_groupList = groupList;
}

void OBSPropertyInspector::onGetInputKindList(QString, QStringList inputKindList)
{
    m_inputKindList = inputKindList;
}

void OBSPropertyInspector::onGetTransitionKindList(QString, QStringList transitionKindList)
{
    m_transitionKindList = transitionKindList;
}

void OBSPropertyInspector::onGetSceneTransitionList(QString, OBSTransition obsTransition)
{
    m_transition = obsTransition;
}

void OBSPropertyInspector::onGetCurrentSceneTransition(QString, OBSTransitionSettings obsTransitionSettings)
{
    m_transitionSettings = obsTransitionSettings;
}

// Only the member follows at this point; the label changes with onCurrentSceneCollectionChanged.
void OBSPropertyInspector::onCurrentSceneCollectionChanging(QString sceneCollection)
{
    m_currentSceneCollection = sceneCollection;
}

// The scenes and inputs stay those of the collection before until the next
// handshake or the events that change them.
void OBSPropertyInspector::onCurrentSceneCollectionChanged(QString sceneCollection)
{
    m_currentSceneCollection = sceneCollection;
    m_sceneCollectionName->setText(sceneCollection);
}

void OBSPropertyInspector::onCurrentProgramSceneChanged(QString sceneName)
{
    // Besides being mirrored, this name decides in which scene onSceneCreated and onSceneRemoved
    // look for a group.
    m_scenes.setCurrentProgramSceneName(sceneName);
}

void OBSPropertyInspector::onCurrenePreviewSceneChanged(QString sceneName)
{
    m_scenes.setCurrentPreviewSceneName(sceneName);
}

void OBSPropertyInspector::onSceneCreated(bool isGroup, QString sceneName)
{
    if (isGroup) {
        // The event does not say where the group lives: it was made in the
        // scene the user looks at.
        m_scenes.insertOrReplace(m_scenes.currentProgramSceneName(),
                                 QJsonObject{{QStringLiteral("sourceName"), sceneName}, {QStringLiteral("isGroup"), true}});
    } else {
        QJsonArray scenes = m_scenes.scenes();
        // The index is the list's size before the append: with three scenes, numbered 0 to 2, the
        // new one gets 3. The array is a copy and has to be put back with setScenes. No items are
        // asked for; they follow with onSceneItemCreated.
        scenes.append(QJsonObject{{QStringLiteral("sceneIndex"), scenes.size()}, {kSceneName, sceneName}});
        m_scenes.setScenes(scenes);
    }
    updateSceneList(m_scenes);
}

void OBSPropertyInspector::onSceneRemoved(bool isGroup, QString sceneName)
{
    // As at its creation, a group is an item of the current program scene and not an entry of the
    // scene list, so the source selector has to be refilled as well.
    if (isGroup) {
        m_scenes.remove(m_scenes.currentProgramSceneName(), sceneName);
        updateSceneList(m_scenes);
        updateSourceList(m_sceneSelector->text());
        return;
    }
    QJsonArray scenes = m_scenes.scenes();
    for (int i = 0; i < scenes.size(); ++i) {
        if (OBSJson::getSceneName(scenes.at(i).toObject()) == sceneName) {
            // Removing shifts the later entries down by one, which does no harm because the loop
            // ends here. A name that is not found leaves the list as it was.
            scenes.removeAt(i);
            break;
        }
    }
    m_scenes.setScenes(scenes);
    m_scenes.removeScene(sceneName);
    updateSceneList(m_scenes);
}

// Carries a new scene name into the mirror, the settings of the keys and the selectors. The event
// does not tell a scene from a group, so a name missing from the scene list is taken for a
// group's.
void OBSPropertyInspector::onSceneNameChanged(QString oldSceneName, QString sceneName)
{
    QJsonArray scenes = m_scenes.scenes();
    bool isScene = false;
    for (int i = 0; i < scenes.size(); ++i) {
        QJsonObject scene = scenes.at(i).toObject();
        if (OBSJson::getSceneName(scene) == oldSceneName) {
            // An array element comes out as a copy, so the changed object must be written back
            // with replace.
            OBSJson::setSceneName(scene, sceneName);
            scenes.replace(i, scene);
            isScene = true;
            break;
        }
    }
    m_scenes.setScenes(scenes);
    m_scenes.renameScene(oldSceneName, sceneName);

    // Changes one setting if it holds the old name and says whether it did. A missing setting
    // reads as an empty string and so does not match; the true result is what puts a key on the
    // list of changes.
    const auto renamed = [&](QJsonObject& settings, const QString& key) {
        if (settings.value(key).toString() != oldSceneName)
            return false;
        settings.insert(key, sceneName);
        return true;
    };
    SettingsChanges changes;
    if (!isScene) {
        // A group: source keys name it as their scene or as their source.
        if (m_actionUUID == A::ObsSource && !renamed(m_settings, kScene))
            renamed(m_settings, kSourceId);
        {
            // The lock covers the walk over the shown keys and ends with the block. The changes
            // are gathered inside and passed to emitSettings afterwards, so that nothing it sets
            // off runs while the mutex is held.
            QMutexLocker lock(&m_mutex);
            for (ShownAction& entry : m_shownActions) {
                if (entry.actionUUID == A::ObsSource
                    && (renamed(entry.settings, kScene) || renamed(entry.settings, kSourceId)))
                    changes.append({entry.context, entry.settings});
            }
        }
        emitSettings(changes);
        if (m_sourceSelector->text() == oldSceneName)
            m_sourceSelector->setText(sceneName);
        updateSourceList(m_sceneSelector->text());
        return;
    }
    // Scene keys and source keys both store the scene's name. When Main becomes Live, a source key
    // with scene Main and sourceId Cam ends with scene Live and sourceId Cam. Keys of other kinds
    // are left alone.
    if (m_actionUUID == A::ObsScene || m_actionUUID == A::ObsSource)
        renamed(m_settings, kScene);
    {
        QMutexLocker lock(&m_mutex);
        for (ShownAction& entry : m_shownActions) {
            if ((entry.actionUUID == A::ObsScene || entry.actionUUID == A::ObsSource) && renamed(entry.settings, kScene))
                changes.append({entry.context, entry.settings});
        }
    }
    emitSettings(changes);
    updateSceneList(m_scenes);
    // Refilling the list does not rename the choice already shown, so the text is replaced
    // separately, and only if it was the renamed scene.
    if (m_sceneSelector->text() == oldSceneName)
        m_sceneSelector->setText(sceneName);
    updateSourceList(sceneName);
}

void OBSPropertyInspector::onInputCreated(OBSInput input)
{
    m_inputs.append(input);
    // The mute state of a new input is not asked for; it arrives with the next mute event.
    updateInputList(m_inputs);
}

void OBSPropertyInspector::onInputRemoved(QString inputName)
{
    for (int i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs.at(i).inputName() == inputName) {
            m_inputs.removeAt(i);
            break;
        }
    }
    updateInputList(m_inputs);
    // The items themselves are not touched here; they leave the mirror with onSceneItemRemoved.
    updateSourceList(m_sceneSelector->text());
}

// The new name comes first, the other way round from onSceneNameChanged. The name is carried into
// the inputs, the scene items, the key being edited, the shown keys and the selectors.
void OBSPropertyInspector::onInputNameChanged(QString inputName, QString oldInputName)
{
    for (OBSInput& input : m_inputs) {
        if (input.inputName() == oldInputName) {
            input.setInputName(inputName);
            break;
        }
    }
    // The scene items hold the source's name as well. Without this, the source selector refilled
    // at the end would still list the old one.
    m_scenes.renameSource(oldInputName, inputName);

    const auto renamed = [&](QJsonObject& settings, const QString& key) {
        if (settings.value(key).toString() != oldInputName)
            return false;
        settings.insert(key, inputName);
        return true;
    };
    // The kind of key decides which setting holds an input's name: mixerSourceId for a mixer key,
    // sourceId for a source key.
    if (m_actionUUID == A::ObsMixerAudio)
        renamed(m_settings, kMixerSourceId);
    else if (m_actionUUID == A::ObsSource)
        renamed(m_settings, kSourceId);
    SettingsChanges changes;
    {
        QMutexLocker lock(&m_mutex);
        for (ShownAction& entry : m_shownActions) {
            if ((entry.actionUUID == A::ObsMixerAudio && renamed(entry.settings, kMixerSourceId))
                || (entry.actionUUID == A::ObsSource && renamed(entry.settings, kSourceId)))
                changes.append({entry.context, entry.settings});
        }
    }
    emitSettings(changes);

    updateInputList(m_inputs);
    if (m_mixerSelector->text() == oldInputName)
        m_mixerSelector->setText(inputName);
    if (m_sourceSelector->text() == oldInputName)
        m_sourceSelector->setText(inputName);
    updateSourceList(m_sceneSelector->text());
}

// Also the way the inputs outside mutedAskedKinds get their state. A name that is not in the list
// is ignored.
void OBSPropertyInspector::onInputMuteStateChanged(bool inputMuted, QString inputName)
{
    for (OBSInput& input : m_inputs) {
        if (input.inputName() == inputName) {
            input.setInputMuted(inputMuted);
            return;
        }
    }
}

// The event's own data is not enough to place the item among the groups:
// the scene's list is asked for again.
void OBSPropertyInspector::onSceneItemCreated(int, int, QString sceneName, QString)
{
    requestSceneItems(sceneName);
}

// The new order in the event is not used. The scene is asked for again, and onGetSceneItemList
// then fetches its groups too.
void OBSPropertyInspector::onSceneItemListReindexed(QList<OBSSceneItem>, QString sceneName)
{
    requestSceneItems(sceneName);
}

// The item is removed by scene and source name; its id is not used.
void OBSPropertyInspector::onSceneItemRemoved(int, QString sceneName, QString sourceName)
{
    m_scenes.remove(sceneName, sourceName);
    updateSceneList(m_scenes);
    updateSourceList(m_sceneSelector->text());
}

void OBSPropertyInspector::onSceneItemEnableStateChanged(bool sceneItemEnabled, int sceneItemId, QString sceneName)
{
    QJsonObject item = m_scenes.find(sceneName, sceneItemId);
    // The lookup's result counts as found only if it has a source name. For item 5 inside the
    // group Cams the event says scene Cams, which is no scene of the mirror, so the code goes on
    // to the groups.
    if (item.contains(QStringLiteral("sourceName"))) {
        OBSJson::setSceneItemEnabled(item, sceneItemEnabled);
        m_scenes.insertOrReplace(sceneName, item);
        return;
    }
    // OBS names the group as the scene of an item inside it.
    for (QJsonObject child : m_scenes.groupItems(sceneName, sceneItemId)) {
        // Each child is a copy and is written back under its own scene's name, because the name in
        // the event is the group's.
        OBSJson::setSceneItemEnabled(child, sceneItemEnabled);
        m_scenes.insertOrReplace(OBSJson::getSceneName(child), child);
    }
}

// These events leave the mirror as it is. That includes onSceneListChanged and
// onSceneCollectionListChanged: the scene list follows the created, removed and renamed events,
// and the collections are replaced by the answer to their request.
void OBSPropertyInspector::onExitStarted() {}
void OBSPropertyInspector::onSceneCollectionListChanged(QStringList) {}
void OBSPropertyInspector::onSceneListChanged(QJsonArray) {}
void OBSPropertyInspector::onInputVolumeChanged(QString, double, double) {}
void OBSPropertyInspector::onInputAudioSyncOffsetChanged(int, QString) {}
void OBSPropertyInspector::onInputAudioTracksChanged(QJsonObject, QString) {}
void OBSPropertyInspector::onInputAudioMonitorTypeChanged(QString, QString) {}
void OBSPropertyInspector::onSceneItemLockStateChanged(int, bool, QString) {}
void OBSPropertyInspector::onSceneItemSelected(int, QString) {}
void OBSPropertyInspector::onMediaInputPlaybackStarted(QString) {}
void OBSPropertyInspector::onMediaInputPlaybackEnded(QString) {}
void OBSPropertyInspector::onMediaInputActionTriggered(QString, QString) {}
void OBSPropertyInspector::onScreenshotSaved(QString) {}
