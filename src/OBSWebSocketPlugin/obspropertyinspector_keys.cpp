// What the OBS Studio keys do and the mirror of OBS Studio's scenes and inputs
// come with the OBS keys; until then the panel hears the answers and events
// and keeps nothing of them.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

// Gives a row of the panel's methods bodies that do nothing: key presses and appearances, the list
// updates, the answers to requests and the events. A call takes its arguments by value, drops them
// and returns, so no member changes, no request is sent and no widget is touched. They share no
// state and need no order of calls. The parameters stay unnamed because no body reads them, which
// also keeps the compiler from warning about unused ones.
void OBSPropertyInspector::keyDown(QString, QJsonObject, bool) {}
void OBSPropertyInspector::keyUp(QString, QJsonObject, bool) {}
void OBSPropertyInspector::willAppear(QString, QString, QJsonObject) {}
void OBSPropertyInspector::willDisappear(QString, QString) {}

// With empty bodies these leave the selectors and the lists behind them as they were; even an
// empty list passed in clears nothing.
void OBSPropertyInspector::updateSceneCollectionList(QStringList) {}
void OBSPropertyInspector::updateSceneList(OBSScenes) {}
void OBSPropertyInspector::updateSourceList(QString) {}
void OBSPropertyInspector::updateInputList(QList<OBSInput>) {}

// The leading QString of an answer is its request id. Here it is dropped, so an answer is not
// matched to the question it belongs to; a body that needs the match has to name the parameter
// first.
void OBSPropertyInspector::onGetVersion(QString, OBSVersion) {}
void OBSPropertyInspector::onGetRecordDirectory(QString, QString) {}
void OBSPropertyInspector::onGetStreamStatus(QString, OBSOutputStatus) {}
void OBSPropertyInspector::onGetRecordStatus(QString, OBSOutputStatus) {}
void OBSPropertyInspector::onGetReplayBufferStatus(QString, bool) {}
void OBSPropertyInspector::onGetVirtualCamStatus(QString, bool) {}
void OBSPropertyInspector::onGetStudioModeEnabled(QString, bool) {}
void OBSPropertyInspector::onGetSceneCollectionList(QString, QString, QStringList) {}
void OBSPropertyInspector::onGetSceneList(QString, OBSScenes) {}
void OBSPropertyInspector::onGetSceneItemList(QString, QList<OBSSceneItem>) {}
void OBSPropertyInspector::onGetGroupSceneItemList(QString, QList<OBSSceneItem>) {}
void OBSPropertyInspector::onGetInputList(QString, QList<OBSInput>) {}
void OBSPropertyInspector::onGetInputMute(QString, bool) {}
void OBSPropertyInspector::onGetGroupList(QString, QStringList) {}
void OBSPropertyInspector::onGetInputKindList(QString, QStringList) {}
void OBSPropertyInspector::onGetTransitionKindList(QString, QStringList) {}
void OBSPropertyInspector::onGetSceneTransitionList(QString, OBSTransition) {}
void OBSPropertyInspector::onGetCurrentSceneTransition(QString, OBSTransitionSettings) {}
void OBSPropertyInspector::onCurrentSceneCollectionChanging(QString) {}
void OBSPropertyInspector::onCurrentSceneCollectionChanged(QString) {}
void OBSPropertyInspector::onSceneCreated(bool, QString) {}
void OBSPropertyInspector::onSceneRemoved(bool, QString) {}
// The old name comes first here, while onInputNameChanged takes the new name first. Both are plain
// strings, so the compiler does not notice a swap.
void OBSPropertyInspector::onSceneNameChanged(QString, QString) {}
void OBSPropertyInspector::onCurrentProgramSceneChanged(QString) {}
// The spelling has to match the declaration in the class; changed here alone, it no longer
// compiles.
void OBSPropertyInspector::onCurrenePreviewSceneChanged(QString) {}
void OBSPropertyInspector::onInputCreated(OBSInput) {}
void OBSPropertyInspector::onInputRemoved(QString) {}
void OBSPropertyInspector::onInputNameChanged(QString, QString) {}
void OBSPropertyInspector::onInputMuteStateChanged(bool, QString) {}
void OBSPropertyInspector::onSceneItemCreated(int, int, QString, QString) {}
void OBSPropertyInspector::onSceneItemRemoved(int, QString, QString) {}
void OBSPropertyInspector::onSceneItemListReindexed(QList<OBSSceneItem>, QString) {}
void OBSPropertyInspector::onSceneItemEnableStateChanged(bool, int, QString) {}
void OBSPropertyInspector::onOBSStreamStateChanged(bool) {}
void OBSPropertyInspector::onOBSRecordStateChanged(bool) {}
void OBSPropertyInspector::onOBSPauseStateChanged(bool) {}
void OBSPropertyInspector::onOBSVirtualcamStateChanged(bool) {}
void OBSPropertyInspector::onOBSStudioModeStateChanged(bool) {}
void OBSPropertyInspector::onOBSReplayBufferStateChanged(bool) {}
// Events carry no request id: their arguments, where they have some, are the data itself.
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
