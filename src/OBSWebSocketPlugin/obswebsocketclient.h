/*
 * Requests and their results are separate here: a caller picks an id, calls a request method, and
 * gets the result later through a signal carrying the same id. Changes that OBS reports by itself
 * arrive as signals without an id. A connection has a fixed order: host, port and password first,
 * then connect, Hello, Identify and Identified, and only then requests. The flags among the fields
 * keep the wish to reconnect, a pause of it and the end of the handshake apart.
 */
#pragma once

#include <QAbstractSocket>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obssceneitem.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obstransitionsettings.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "OBSWebSocketPlugin/obswebsocketopcode.h"

// A pointer member needs no more than this declaration. QAbstractSocket is included in full
// because the slots use its nested enums, which cannot be declared ahead.
class QWebSocket;

// The client of OBS Studio's remote-control server (protocol version 5): one
// WebSocket connection, the Hello / Identify handshake, requests, and every
// answer and event the program cares about as a signal with typed values. It
// keeps no model of OBS itself; its owner stores the server and mirrors state.
class OBSWebSocketClient : public QObject
{
    Q_OBJECT

public:
    // The protocol version this client speaks, asked for in every Identify.
    static constexpr int rpcVersion = 1;

    explicit OBSWebSocketClient(QObject* parent = nullptr);
    ~OBSWebSocketClient() override;

    void setWebSocketServerHost(const QString& host);
    // The port must fit 16 bits before the call: 70000 passed here would silently become 4464
    // (70000 - 65536).
    void setWebSocketServerPort(quint16 port);
    void setWebSocketServerPassword(const QString& password);
    QString getWebSocketServerHost() const { return host; }
    quint16 getWebSocketServerPort() const { return port; }
    QString getWebSocketServerPassword() const { return password; }

    void enableAutoReconnect(bool enable);
    bool isConnected() const;
    // Whether a close by the server (refused password, closed by its user)
    // holds the automatic reconnection back until the next connect or change.
    bool isReconnectPaused() const { return reconnectPaused; }

    void connectToOBSStudioWebSocketServer();
    void disconnectFromOBSStudioWebSocketServer();

    // Static, so a caller can draw an id and store it before sending, and is then ready for the
    // answer whenever it comes.
    static QString createRequestId();

    // The op type is named twice because the enum sits in a namespace of the same name.
    QString sendRequest(OBSWebSocketOpCode::OBSWebSocketOpCode op, const QString& requestType,
                        const QJsonObject& requestData, const QString& requestId);
    QString sendRequest(const QString& requestType, const QJsonObject& requestData, const QString& requestId);

    // The get methods return nothing: each result arrives later in the matching sigGet signal.
    // Several requests of one kind may be under way together, and only requestId tells their
    // answers apart.
    void getVersion(const QString& requestId);
    void getRecordDirectory(const QString& requestId);
    void getStreamStatus(const QString& requestId);
    void getRecordStatus(const QString& requestId);
    void getReplayBufferStatus(const QString& requestId);
    void getVirtualCamStatus(const QString& requestId);
    void getStudioModeEnabled(const QString& requestId);
    void getSceneCollectionList(const QString& requestId);
    void getSceneList(const QString& requestId);
    void getSceneItemList(const QString& sceneName, const QString& requestId);
    // OBS keeps the contents of a group in a list of their own, so the items inside a group need
    // this second request, with the group's name as sceneName.
    void getGroupSceneItemList(const QString& sceneName, const QString& requestId);
    void getInputList(const QString& inputKind, const QString& requestId);
    void getInputMute(const QString& inputName, const QString& requestId);
    void getGroupList(const QString& requestId);
    // With unversioned set, OBS leaves out the version suffix of a kind: "text_gdiplus_v2" is
    // listed as "text_gdiplus".
    void getInputKindList(bool unversioned, const QString& requestId);
    void getTransitionKindList(const QString& requestId);
    void getSceneTransitionList(const QString& requestId);
    void getCurrentSceneTransition(const QString& requestId);
    void setCurrentProgramScene(const QString& sceneName, const QString& requestId);
    // An item id is unique only within its scene, so the scene name must go with it here and in
    // the scene item signals.
    void setSceneItemEnabled(const QString& sceneName, int sceneItemId, bool sceneItemEnabled,
                             const QString& requestId);
    void setStudioModeEnabled(bool studioModeEnabled, const QString& requestId);
    // A toggle flips the state OBS has when the request arrives, so two quick calls cancel each
    // other out. No answer signal is declared for the set and toggle requests; watch the state
    // signals, such as sigOBSRecordStateChanged, for the effect.
    void toggleInputMute(const QString& inputName, const QString& requestId);
    void toggleRecord(const QString& requestId);
    void toggleStream(const QString& requestId);
    void toggleVirtualCam(const QString& requestId);
    // OBS refuses this request while studio mode is off.
    void triggerStudioModeTransition(const QString& requestId);
    // OBS itself writes the image, so imageFilePath must be valid on the computer where OBS runs,
    // which need not be this one.
    void saveSourceScreenshot(const QString& sourceName, const QString& imageFormat, const QString& imageFilePath,
                              int imageWidth, int imageHeight, int imageCompressionQuality,
                              const QString& requestId);

signals:
    void sigConnectStateChanged(bool isConnected);
    void sigError(QString errorString);
    void sigHelloFinished();
    void sigGetVersion(QString requestId, OBSVersion obsVersion);
    void sigGetRecordDirectory(QString requestId, QString recordDirectory);
    void sigGetStreamStatus(QString requestId, OBSOutputStatus obsOutputStatus);
    void sigGetRecordStatus(QString requestId, OBSOutputStatus obsOutputStatus);
    void sigGetReplayBufferStatus(QString requestId, bool outputActive);
    void sigGetVirtualCamStatus(QString requestId, bool outputActive);
    void sigGetStudioModeEnabled(QString requestId, bool studioModeEnabled);
    void sigGetSceneCollectionList(QString requestId, QString currentSceneCollectionName, QStringList sceneCollections);
    void sigGetSceneList(QString requestId, OBSScenes obsScene);
    void sigGetSceneItemList(QString requestId, QList<OBSSceneItem> sceneItemList);
    void sigGetGroupSceneItemList(QString requestId, QList<OBSSceneItem> groupSceneItemList);
    void sigGetInputList(QString requestId, QList<OBSInput> inputList);
    void sigGetInputMute(QString requestId, bool inputMuted);
    void sigGetGroupList(QString requestId, QStringList groupList);
    void sigGetInputKindList(QString requestId, QStringList inputKindList);
    void sigGetTransitionKindList(QString requestId, QStringList transitionKindList);
    void sigGetSceneTransitionList(QString requestId, OBSTransition obsTransition);
    void sigGetCurrentSceneTransition(QString requestId, OBSTransitionSettings obsTransitionSettings);
    void sigExitStarted();
    // Between this signal and sigCurrentSceneCollectionChanged OBS is swapping all its scenes, so
    // requests should wait. Afterwards, scene names and item ids learned before may no longer
    // exist.
    void sigCurrentSceneCollectionChanging(QString sceneCollection);
    void sigCurrentSceneCollectionChanged(QString sceneCollection);
    void sigSceneCollectionListChanged(QStringList sceneCollections);
    void sigSceneCreated(bool isGroup, QString sceneName);
    void sigSceneRemoved(bool isGroup, QString sceneName);
    void sigSceneNameChanged(QString oldSceneName, QString sceneName);
    void sigCurrentProgramSceneChanged(QString sceneName);
    void sigCurrenePreviewSceneChanged(QString sceneName);
    // Passes the raw JSON of the scenes, unlike sigGetSceneList with its typed OBSScenes, so the
    // receiver has to parse it.
    void sigSceneListChanged(QJsonArray scenes);
    void sigInputCreated(OBSInput input);
    void sigInputRemoved(QString inputName);
    // The new name comes first here, but sigSceneNameChanged puts the old one first. Both are
    // strings, so the compiler does not notice a swap.
    void sigInputNameChanged(QString inputName, QString oldInputName);
    void sigInputMuteStateChanged(bool inputMuted, QString inputName);
    // One volume on two scales: the multiplier is 10^(dB/20), so 0 dB is 1.0 and -6 dB is about
    // 0.5.
    void sigInputVolumeChanged(QString inputName, double inputVolumeDb, double inputVolumeMul);
    // The offset is in milliseconds.
    void sigInputAudioSyncOffsetChanged(int inputAudioSyncOffset, QString inputName);
    void sigInputAudioTracksChanged(QJsonObject inputAudioTracks, QString inputName);
    void sigInputAudioMonitorTypeChanged(QString inputName, QString monitorType);
    void sigOBSStreamStateChanged(bool isStreaming);
    void sigOBSRecordStateChanged(bool isRecording);
    void sigOBSPauseStateChanged(bool isPaused);
    void sigOBSReplayBufferStateChanged(bool isReplaying);
    void sigOBSVirtualcamStateChanged(bool isVirtualcamStarted);
    // The index is the position in the stacking order, with 0 at the bottom. It changes on
    // reordering while the id stays, so remember items by id.
    void sigSceneItemCreated(int sceneItemId, int sceneItemIndex, QString sceneName, QString sourceName);
    void sigSceneItemRemoved(int sceneItemId, QString sceneName, QString sourceName);
    // The protocol sends only the id and index of each item with this event; other item details
    // have to come from a scene item list request.
    void sigSceneItemListReindexed(QList<OBSSceneItem> sceneItemList, QString sceneName);
    void sigSceneItemEnableStateChanged(bool sceneItemEnabled, int sceneItemId, QString sceneName);
    // The id comes before the flag here, while sigSceneItemEnableStateChanged has the flag first.
    // int and bool convert to each other silently, so a slot with the wrong order still connects.
    void sigSceneItemLockStateChanged(int sceneItemId, bool sceneItemLocked, QString sceneName);
    void sigSceneItemSelected(int sceneItemId, QString sceneName);
    void sigMediaInputPlaybackStarted(QString inputName);
    void sigMediaInputPlaybackEnded(QString inputName);
    void sigMediaInputActionTriggered(QString inputName, QString mediaAction);
    void sigOBSStudioModeStateChanged(bool isStudioMode);
    // The protocol's ScreenshotSaved event reports screenshots taken by OBS's own screenshot
    // function, not those requested with saveSourceScreenshot.
    void sigScreenshotSaved(QString savedScreenshotPath);

private slots:
    void onConnected();
    void onDisconnected();
    void onTextMessage(QString message);
    void onConnectStateChanged(QAbstractSocket::SocketState state);
    void onError(QAbstractSocket::SocketError error);
    void onBinaryMessage(QByteArray message);

private:
    void startConnection();
    void onRetryTimer();
    // The server speaks first: its Hello says whether a password is needed, and Identify is the
    // reply. An open socket alone is therefore not yet ready for requests.
    void handleHello(const QJsonObject& d);
    void handleIdentified(const QJsonObject& d);
    void handleEvent(const QJsonObject& d);
    void handleAnswer(const QJsonObject& d);
    void resumeReconnect();

    QWebSocket* socket = nullptr;
    QString host;
    quint16 port = 0;
    // Kept for the whole life of the client because each connection's Hello brings a new
    // challenge, so an earlier proof cannot be used again.
    QString password;
    // -1 is no valid version and stands for none agreed yet; real versions start at 1.
    int negotiatedRpcVersion = -1;
    bool autoReconnect = false;
    bool destroying = false;
    // Whether this connection's Identified came: requests before it are dropped.
    bool identified = false;
    // Separate from autoReconnect, so that a pause does not erase the owner's wish to reconnect.
    bool reconnectPaused = false;
    // 0 is never a real close code, since WebSocket codes start at 1000. The OBS server uses codes
    // from 4000 up for its own reasons, such as 4009 for a failed login.
    int lastCloseCode = 0;
};
