// What the OBS Studio keys do when pressed, and the states of the keys that
// show whether an output or mode of OBS Studio is on.
#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "core/tbbuiltinactions.h"

namespace {

namespace A = TBBuiltInActions;

// The kinds of OBS action; the first four show a state: 0 on, 1 off.
enum Kind { Record, Stream, VirtualCamera, StudioMode, Transition, Scene, Source, MixerAudio, Screenshot, Shortcut };

// One row of the table that ties an action id to its kind. Several ids may share a kind.
struct ObsActionRow
{
    QLatin1String id;
    Kind kind;
};

// Searched from the top, so an id must appear only once; a second row for it would never be
// reached. The two shortcut ids share one kind, which keyDown leaves to its default branch.
const ObsActionRow kObsActions[] = {
    {A::ObsRecord, Record},         {A::ObsStream, Stream},       {A::ObsVirtualCamera, VirtualCamera},
    {A::ObsStudioMode, StudioMode}, {A::ObsTransition, Transition}, {A::ObsScene, Scene},
    {A::ObsSource, Source},         {A::ObsMixerAudio, MixerAudio}, {A::ObsScreenshot, Screenshot},
    {A::ObsShortcutUp, Shortcut},   {A::ObsShortcutDown, Shortcut},
};

// -1 for an id that is not one of the OBS actions.
int kindOf(const QString& actionUUID)
{
    // The result is an int and not a Kind so that -1 can stand for "not ours". Callers either test
    // for it, as willAppear does, or let it fall into a default branch.
    for (const ObsActionRow& row : kObsActions) {
        if (actionUUID == row.id)
            return row.kind;
    }
    return -1;
}

// Must name the same kinds as the cases in isActiveLocked: a kind added only here would always be
// shown as off.
bool isTwoState(int kind)
{
    return kind == Record || kind == Stream || kind == VirtualCamera || kind == StudioMode;
}

// The numbers run against the bool: true gives 0 and false gives 1, so a flag must go through here
// and not be cast.
int stateOf(bool active)
{
    return active ? 0 : 1;
}

}  // namespace

// Does not lock by itself, since m_mutex is not recursive and a second lock on the same thread
// would hang.
bool OBSPropertyInspector::isActiveLocked(int kind) const
{
    switch (kind) {
    case Record:
        return m_recordStatus.outputActive();
    case Stream:
        return m_streamStatus.outputActive();
    case VirtualCamera:
        return m_virtualCamActive;
    case StudioMode:
        return m_studioModeEnabled;
    default:
        return false;
    }
}

// Every shown key of the kind gets the same state, worked out once. With two record keys "a" and
// "b" while recording, the result is {a, 0}, {b, 0}; with no such key shown it is empty and
// nothing is emitted.
OBSPropertyInspector::States OBSPropertyInspector::statesOfKindLocked(int kind) const
{
    States out;
    const int state = stateOf(isActiveLocked(kind));
    for (const ShownAction& entry : m_shownActions) {
        if (kindOf(entry.actionUUID) == kind)
            out.append({entry.context, state});
    }
    return out;
}

// The states go out only once the mutex is released: a receiver draws and
// uploads the key at once, and whatever reaches back into the panel meanwhile
// (a key bound anew, a nested event loop) would wait for the lock forever.
void OBSPropertyInspector::emitStates(const States& states)
{
    for (const auto& s : states)
        emit sigSetState(s.first, s.second);
}

// change() runs with the mutex held, so it must only assign members: locking again or emitting
// from it could deadlock. It has finished before this returns, so callers may capture their
// parameters by reference.
template <typename Change>
void OBSPropertyInspector::changeAndShow(int kind, Change change)
{
    States states;
    {
        QMutexLocker lock(&m_mutex);
        change();
        states = statesOfKindLocked(kind);
    }
    emitStates(states);
}

// Takes a finished list, as emitStates does, so that a caller can gather the changes under the
// mutex and emit after releasing it.
void OBSPropertyInspector::emitSettings(const SettingsChanges& changes)
{
    for (const auto& c : changes)
        emit sigSetSettings(c.first, c.second);
}

void OBSPropertyInspector::willAppear(QString actionUUID, QString context, QJsonObject settings)
{
    const int kind = kindOf(actionUUID);
    if (kind < 0)
        return;
    States states;
    {
        QMutexLocker lock(&m_mutex);
        auto found = std::find_if(m_shownActions.begin(), m_shownActions.end(), [&](const ShownAction& e) {
            return e.actionUUID == actionUUID && e.context == context;
        });
        // A key that appears again with the same id and context only has its settings renewed.
        // This keeps one entry per pair, which willDisappear relies on when it erases a single
        // match.
        if (found != m_shownActions.end())
            found->settings = settings;
        else
            m_shownActions.append({actionUUID, context, settings});
        // OBS reports changes only when they happen, so a new key is given the last known state
        // now. For other kinds the list stays empty.
        if (isTwoState(kind))
            states.append({context, stateOf(isActiveLocked(kind))});
    }
    emitStates(states);
}

void OBSPropertyInspector::willDisappear(QString actionUUID, QString context)
{
    QMutexLocker lock(&m_mutex);
    auto found = std::find_if(m_shownActions.begin(), m_shownActions.end(), [&](const ShownAction& e) {
        return e.actionUUID == actionUUID && e.context == context;
    });
    if (found != m_shownActions.end())
        m_shownActions.erase(found);
}

// The context alone is not enough to match: the entry's id must also be among those given. Nothing
// is added when no entry fits.
void OBSPropertyInspector::storeShownSettings(const QList<QString>& actionUUIDs, const QString& context,
                                              const QJsonObject& settings)
{
    QMutexLocker lock(&m_mutex);
    for (ShownAction& entry : m_shownActions) {
        if (entry.context == context && actionUUIDs.contains(entry.actionUUID)) {
            entry.settings = settings;
            return;
        }
    }
}

// A press only asks OBS: the key's state follows the event OBS sends back.
void OBSPropertyInspector::keyDown(QString actionUUID, QJsonObject settings, bool)
{
    const QString none;
    switch (kindOf(actionUUID)) {
    case Record:
        m_client->toggleRecord(none);
        break;
    case Stream:
        m_client->toggleStream(none);
        break;
    case VirtualCamera:
        m_client->toggleVirtualCam(none);
        break;
    case StudioMode: {
        // Studio mode is set to a given value, not toggled, so the last reported one is inverted:
        // true sends false. It is copied in its own scope to release the mutex before the client
        // is called.
        bool enabled;
        {
            QMutexLocker lock(&m_mutex);
            enabled = m_studioModeEnabled;
        }
        m_client->setStudioModeEnabled(!enabled, none);
        break;
    }
    case Transition:
        m_client->triggerStudioModeTransition(none);
        break;
    case Scene:
        m_client->setCurrentProgramScene(settings.value(QStringLiteral("scene")).toString(), none);
        break;
    case Source: {
        const QString scene = settings.value(QStringLiteral("scene")).toString();
        // The key stores only the names of the scene and source; the item's id, group and enabled
        // flag are looked up at each press, so the request inverts the mirror's current value.
        const QJsonObject item = m_scenes.find(scene, settings.value(QStringLiteral("sourceId")).toString());
        // An item inside a group is switched in the group, not in the scene.
        const QString group = OBSJson::getGroupName(item);
        // Item ids count within their own scene or group, so the name sent must be that of the
        // container the id belongs to. An item of group "G" in scene "S" is sent with "G".
        m_client->setSceneItemEnabled(group.isEmpty() ? scene : group, OBSJson::getSceneItemId(item),
                                      !OBSJson::getSceneItemEnabled(item), none);
        break;
    }
    case MixerAudio:
        m_client->toggleInputMute(settings.value(QStringLiteral("mixerSourceId")).toString(), none);
        break;
    case Screenshot:
        takeScreenshot();
        break;
    default:
        break;
    }
}

void OBSPropertyInspector::keyUp(QString, QJsonObject, bool) {}

void OBSPropertyInspector::takeScreenshot()
{
    // OBS writes the file: a folder OBS reported is its own path and goes
    // back as it came; only this computer's pictures folder is made native.
    QString folder = m_screenshotFolder;
    bool local = false;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        m_screenshotFolder = folder;
        local = true;
    }
    // Milliseconds keep quick presses from sharing a name, and hyphens replace the colons Windows
    // forbids in file names: 14:03:09.042 becomes 14-03-09-042.
    const QString name = QStringLiteral("Screenshot %1.png")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss-zzz")));
    QString path = folder + QDir::separator() + name;
    if (local)
        path = QDir::toNativeSeparators(path);
    m_client->saveSourceScreenshot(m_scenes.currentProgramSceneName(), QStringLiteral("png"), path, -1, -1, -1,
                                   QString());
}

void OBSPropertyInspector::onConnectionLost()
{
    // The stored states stay: a key shown before the next handshake shows
    // what OBS said last.
    States states;
    {
        QMutexLocker lock(&m_mutex);
        // Sends 1 directly and not through statesOfKindLocked, which would still report a running
        // stream as 0.
        for (const ShownAction& entry : m_shownActions) {
            if (isTwoState(kindOf(entry.actionUUID)))
                states.append({entry.context, 1});
        }
    }
    emitStates(states);
}

void OBSPropertyInspector::onGetStreamStatus(QString, OBSOutputStatus obsOutputStatus)
{
    // The answer replaces the whole status, while the later state event changes only its active
    // flag.
    changeAndShow(Stream, [&] { m_streamStatus = obsOutputStatus; });
}

void OBSPropertyInspector::onGetRecordStatus(QString, OBSOutputStatus obsOutputStatus)
{
    changeAndShow(Record, [&] { m_recordStatus = obsOutputStatus; });
}

void OBSPropertyInspector::onGetReplayBufferStatus(QString, bool outputActive)
{
    // No kind of key shows the replay buffer, so the value is stored and no state is sent.
    QMutexLocker lock(&m_mutex);
    m_replayBufferActive = outputActive;
}

void OBSPropertyInspector::onGetVirtualCamStatus(QString, bool outputActive)
{
    changeAndShow(VirtualCamera, [&] { m_virtualCamActive = outputActive; });
}

void OBSPropertyInspector::onGetStudioModeEnabled(QString, bool studioModeEnabled)
{
    changeAndShow(StudioMode, [&] { m_studioModeEnabled = studioModeEnabled; });
}

void OBSPropertyInspector::onGetRecordDirectory(QString, QString recordDirectory)
{
    // Replaces the pictures folder if a screenshot has already fallen back to it. An empty answer
    // brings that fallback back at the next screenshot.
    m_screenshotFolder = recordDirectory;
}

void OBSPropertyInspector::onOBSStreamStateChanged(bool isStreaming)
{
    changeAndShow(Stream, [&] { m_streamStatus.setOutputActive(isStreaming); });
}

void OBSPropertyInspector::onOBSRecordStateChanged(bool isRecording)
{
    changeAndShow(Record, [&] { m_recordStatus.setOutputActive(isRecording); });
}

void OBSPropertyInspector::onOBSPauseStateChanged(bool isPaused)
{
    // The record key takes its state from the active flag alone, so a pause sends nothing to the
    // keys.
    QMutexLocker lock(&m_mutex);
    m_recordStatus.setOutputPaused(isPaused);
}

void OBSPropertyInspector::onOBSReplayBufferStateChanged(bool isReplaying)
{
    QMutexLocker lock(&m_mutex);
    m_replayBufferActive = isReplaying;
}

void OBSPropertyInspector::onOBSVirtualcamStateChanged(bool isVirtualcamStarted)
{
    changeAndShow(VirtualCamera, [&] { m_virtualCamActive = isVirtualcamStarted; });
}

void OBSPropertyInspector::onOBSStudioModeStateChanged(bool isStudioMode)
{
    // Also the value the next press of a studio mode key inverts.
    changeAndShow(StudioMode, [&] { m_studioModeEnabled = isStudioMode; });
}
