#pragma once

#include <QJsonArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QVector>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obssceneitem.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obstransitionsettings.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "tbkeychainstore.h"

class OBSDropDownSelectButton;
class OBSWebSocketClient;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The panel of the OBS Studio actions and the keeper of the one connection to
// OBS Studio: it stores the server (address and port in the device cache
// database, the password in the keychain), offers the connection window, shows
// the rows of the action shown, and runs the OBS keys.
class OBSPropertyInspector : public QWidget
{
    Q_OBJECT

public:
    // Where the server password is kept, under "<host>:<port>".
    static QString keychainService();

    explicit OBSPropertyInspector(QWidget* parent = nullptr);
    ~OBSPropertyInspector() override;

    bool isConnectionAvailable() const;
    void showActionSettings(const QString& actionUUID, const QString& context, const QJsonObject& settings);

    OBSWebSocketClient* client() const { return m_client; }
    QWidget* connectionWindow() const { return m_connectWindow; }

public slots:
    void showConnectInformation();

    void keyDown(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void keyUp(QString actionUUID, QJsonObject settings, bool isInMultiactions);
    void willAppear(QString actionUUID, QString context, QJsonObject settings);
    void willDisappear(QString actionUUID, QString context);

    void onSelectOBSSceneCollection(QString text);
    void onSelectOBSScene(QString text);
    void onSelectOBSSceneItem(QString text);
    void onSelectOBSMixerSource(QString text);

    void updateSceneCollectionList(QStringList sceneCollectionList);
    void updateSceneList(OBSScenes sceneList);
    void updateSourceList(QString sceneName);
    void updateInputList(QList<OBSInput> inputList);

signals:
    void sigSetSettings(QString context, QJsonObject settings);
    void sigSetState(QString context, int state);
    void sigConnectionStateChanges(bool isConnected);

protected:
    void hideEvent(QHideEvent* event) override;

private slots:
    void onConnectStateChanged(bool isConnected);
    void onError(QString errorString);
    void onHelloFinished();

    // Answers and events the mirror and the keys take.
    void onGetVersion(QString requestId, OBSVersion obsVersion);
    void onGetRecordDirectory(QString requestId, QString recordDirectory);
    void onGetStreamStatus(QString requestId, OBSOutputStatus obsOutputStatus);
    void onGetRecordStatus(QString requestId, OBSOutputStatus obsOutputStatus);
    void onGetReplayBufferStatus(QString requestId, bool outputActive);
    void onGetVirtualCamStatus(QString requestId, bool outputActive);
    void onGetStudioModeEnabled(QString requestId, bool studioModeEnabled);
    void onGetSceneCollectionList(QString requestId, QString currentSceneCollectionName, QStringList sceneCollections);
    void onGetSceneList(QString requestId, OBSScenes obsScene);
    void onGetSceneItemList(QString requestId, QList<OBSSceneItem> sceneItemList);
    void onGetGroupSceneItemList(QString requestId, QList<OBSSceneItem> groupSceneItemList);
    void onGetInputList(QString requestId, QList<OBSInput> inputList);
    void onGetInputMute(QString requestId, bool inputMuted);
    void onGetGroupList(QString requestId, QStringList groupList);
    void onGetInputKindList(QString requestId, QStringList inputKindList);
    void onGetTransitionKindList(QString requestId, QStringList transitionKindList);
    void onGetSceneTransitionList(QString requestId, OBSTransition obsTransition);
    void onGetCurrentSceneTransition(QString requestId, OBSTransitionSettings obsTransitionSettings);
    void onCurrentSceneCollectionChanging(QString sceneCollection);
    void onCurrentSceneCollectionChanged(QString sceneCollection);
    void onSceneCreated(bool isGroup, QString sceneName);
    void onSceneRemoved(bool isGroup, QString sceneName);
    void onSceneNameChanged(QString oldSceneName, QString sceneName);
    void onCurrentProgramSceneChanged(QString sceneName);
    void onCurrenePreviewSceneChanged(QString sceneName);
    void onInputCreated(OBSInput input);
    void onInputRemoved(QString inputName);
    void onInputNameChanged(QString inputName, QString oldInputName);
    void onInputMuteStateChanged(bool inputMuted, QString inputName);
    void onSceneItemCreated(int sceneItemId, int sceneItemIndex, QString sceneName, QString sourceName);
    void onSceneItemRemoved(int sceneItemId, QString sceneName, QString sourceName);
    void onSceneItemListReindexed(QList<OBSSceneItem> sceneItemList, QString sceneName);
    void onSceneItemEnableStateChanged(bool sceneItemEnabled, int sceneItemId, QString sceneName);
    void onOBSStreamStateChanged(bool isStreaming);
    void onOBSRecordStateChanged(bool isRecording);
    void onOBSPauseStateChanged(bool isPaused);
    void onOBSVirtualcamStateChanged(bool isVirtualcamStarted);
    void onOBSStudioModeStateChanged(bool isStudioMode);
    void onOBSReplayBufferStateChanged(bool isReplaying);
    // Events nothing uses yet.
    void onExitStarted();
    void onSceneCollectionListChanged(QStringList sceneCollections);
    void onSceneListChanged(QJsonArray scenes);
    void onInputVolumeChanged(QString inputName, double inputVolumeDb, double inputVolumeMul);
    void onInputAudioSyncOffsetChanged(int inputAudioSyncOffset, QString inputName);
    void onInputAudioTracksChanged(QJsonObject inputAudioTracks, QString inputName);
    void onInputAudioMonitorTypeChanged(QString inputName, QString monitorType);
    void onSceneItemLockStateChanged(int sceneItemId, bool sceneItemLocked, QString sceneName);
    void onSceneItemSelected(int sceneItemId, QString sceneName);
    void onMediaInputPlaybackStarted(QString inputName);
    void onMediaInputPlaybackEnded(QString inputName);
    void onMediaInputActionTriggered(QString inputName, QString mediaAction);
    void onScreenshotSaved(QString savedScreenshotPath);

private:
    void connectClient();
    void loadServerInfo();
    void saveServerInfo();
    void buildConnectWindow();
    void buildPanel();
    void startUp();
    void connectIfAvailable();
    void onConnectClicked();
    void onResetClicked();
    void onKeychainRead(QString key, TBKeychainStore::Result result, QString text);
    void onKeychainWritten(QString key, TBKeychainStore::Result result, QString errorText);
    void onKeychainDeleted(QString key, TBKeychainStore::Result result, QString errorText);
    void warnNoKeychain(const QString& why);
    QString serverKey() const;

    // The keys (obspropertyinspector_actions.cpp).
    struct ShownAction
    {
        QString actionUUID;
        QString context;
        QJsonObject settings;
    };
    using States = QVector<QPair<QString, int>>;
    using SettingsChanges = QVector<QPair<QString, QJsonObject>>;
    // Whether the outputs and modes of the kind are on; the caller holds the mutex.
    bool isActiveLocked(int kind) const;
    States statesOfKindLocked(int kind) const;
    void emitStates(const States& states);
    // Under the mutex: change() alters one output's or mode's value, then the
    // states of the kind's keys are gathered; they go out once it is released.
    template <typename Change>
    void changeAndShow(int kind, Change change);
    void emitSettings(const SettingsChanges& changes);
    void onConnectionLost();
    // The first shown entry of one of the ids with the context takes the settings.
    void storeShownSettings(const QList<QString>& actionUUIDs, const QString& context, const QJsonObject& settings);
    void takeScreenshot();

    // The mirror (obspropertyinspector_mirror.cpp).
    QString storePending(const QJsonObject& context);
    bool takePending(const QString& requestId, QJsonObject* context);
    void requestSceneItems(const QString& sceneName);

    // Server info: "ServerHost", "ServerPort", "ServerPassword", "ConnectionAvailable".
    QJsonObject m_serverInfo;
    QString m_actionUUID;
    QString m_context;
    QJsonObject m_settings;
    // Guards the shown actions and the output states the keys use.
    QMutex m_mutex;
    bool m_connected = false;
    QString m_currentSceneCollection;
    OBSWebSocketClient* m_client = nullptr;

    // The OBS actions on the shown keys, one entry per (id, context), and what
    // OBS last said of its outputs; both under m_mutex.
    QList<ShownAction> m_shownActions;
    OBSOutputStatus m_streamStatus;
    OBSOutputStatus m_recordStatus;
    bool m_replayBufferActive = false;
    bool m_virtualCamActive = false;
    bool m_studioModeEnabled = false;
    QString m_screenshotFolder;

    // Requests whose answers do not say what they were about, by request id;
    // they belong to one connection.
    QHash<QString, QJsonObject> m_pendingRequests;
    QStringList m_sceneCollections;
    OBSScenes m_scenes;
    QList<OBSInput> m_inputs;
    OBSVersion m_version;
    QStringList m_groupList;
    QStringList m_inputKindList;
    QStringList m_transitionKindList;
    OBSTransition m_transition;
    OBSTransitionSettings m_transitionSettings;

    TBKeychainStore* m_keychain = nullptr;
    // The key whose password moves out of the database once it is written.
    QString m_migratingKey;
    // A password the database held that is not yet in the keychain, and its key.
    QString m_unmovedPassword;
    QString m_unmovedKey;
    // The start-up connect waits for the keychain's report.
    bool m_startUpPending = false;
    bool m_keychainWarned = false;

    // The panel.
    QLabel* m_statusCaption = nullptr;
    QPushButton* m_viewConnectButton = nullptr;
    QHBoxLayout* m_statusLayout = nullptr;
    QLabel* m_connectStatusLabel = nullptr;
    QWidget* m_options = nullptr;
    QVBoxLayout* m_optionsLayout = nullptr;
    QLabel* m_sceneCollectionCaption = nullptr;
    QLabel* m_sceneCollectionName = nullptr;
    OBSDropDownSelectButton* m_sceneCollectionSelector = nullptr;
    QLabel* m_sceneCaption = nullptr;
    OBSDropDownSelectButton* m_sceneSelector = nullptr;
    QLabel* m_sourceCaption = nullptr;
    OBSDropDownSelectButton* m_sourceSelector = nullptr;
    OBSDropDownSelectButton* m_mixerSelector = nullptr;

    // The connection window.
    QWidget* m_connectWindow = nullptr;
    QLabel* m_hostCaption = nullptr;
    QLabel* m_portCaption = nullptr;
    QLabel* m_passwordCaption = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_resetButton = nullptr;
};
