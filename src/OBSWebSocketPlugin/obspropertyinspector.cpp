/*
 * Runs the OBS settings panel: it keeps the server's address and password, drives the connection
 * and edits the settings of the action being shown. Start-up loads the newest database row, gets
 * the password from the keychain or moves an old one there, and connects only after the keychain
 * has answered. A finished hello saves the working server and asks for the full state of OBS.
 * m_serverInfo holds the saved server and is also the source of the keychain key, so code that
 * replaces it must take the old key first if it still needs it.
 */
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QDebug>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obspropertyinspectortexts.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "core/tbbuiltinactions.h"
#include "qtsqlite.h"
#include "utilities.h"

namespace {

// The table has no unique key, which is what lets each save append a row. On later starts the
// statement changes nothing.
const char* const kCreateTable = "CREATE TABLE IF NOT EXISTS OBSServerInfo(ServerHost TEXT, ServerPort INTEGER, "
                                 "ServerPassword TEXT, ConnectionAvailable INTEGER);";
// Every save appends a row: the last one is the one in force.
const char* const kSelect = "SELECT * FROM OBSServerInfo ORDER BY rowid";
// saveServerInfo binds its values by position, so the column order here and the value list there
// must change together.
const char* const kInsert = "INSERT INTO OBSServerInfo (ServerHost,ServerPort,ServerPassword,ConnectionAvailable) "
                            "VALUES (?,?,?,?)";
// Once the keychain holds the password no row keeps it.
const char* const kClearPasswords = "UPDATE OBSServerInfo SET ServerPassword = ? WHERE ServerPassword <> ?";

// An empty text, not a null one: a null text is bound as SQL NULL.
QString emptyText()
{
    return QStringLiteral("");
}

// The column names also serve as the keys of m_serverInfo, both when it is loaded and when it is
// built by hand.
const QString kHost = QStringLiteral("ServerHost");
const QString kPort = QStringLiteral("ServerPort");
const QString kPassword = QStringLiteral("ServerPassword");
const QString kAvailable = QStringLiteral("ConnectionAvailable");

}  // namespace

// The store is opened under this name, so passwords saved under it would no longer be found if it
// changed.
QString OBSPropertyInspector::keychainService()
{
    return QStringLiteral("keychain.tessaboard.project.app.obs");
}

// The order matters: the signals are connected before anything can be asked of the client or the
// keychain, and the server row is loaded before the client is set up from it.
OBSPropertyInspector::OBSPropertyInspector(QWidget* parent) : QWidget(parent)
{
    // The client has no parent, so the destructor has to dispose of it.
    m_client = new OBSWebSocketClient(nullptr);
    connectClient();

    m_keychain = new TBKeychainStore(keychainService(), this);
    connect(m_keychain, &TBKeychainStore::sigReadFinished, this, &OBSPropertyInspector::onKeychainRead);
    connect(m_keychain, &TBKeychainStore::sigWriteFinished, this, &OBSPropertyInspector::onKeychainWritten);
    connect(m_keychain, &TBKeychainStore::sigDeleteFinished, this, &OBSPropertyInspector::onKeychainDeleted);

    loadServerInfo();
    const QString host = m_serverInfo.value(kHost).toString();
    const int port = m_serverInfo.value(kPort).toInt();
    m_client->setWebSocketServerHost(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
    m_client->setWebSocketServerPort(port == 0 ? quint16(4455) : quint16(port));
    // Only a row from before the keychain still holds the password.
    m_client->setWebSocketServerPassword(m_serverInfo.value(kPassword).toString());
    // Automatic reconnecting starts out on only if the saved row says that a connection to this
    // server has worked.
    m_client->enableAutoReconnect(isConnectionAvailable());

    buildConnectWindow();
    buildPanel();

    // Runs from the event loop after the constructor has returned, so the windows are built and
    // the owner has had a chance to connect to this object's signals.
    QTimer::singleShot(0, this, &OBSPropertyInspector::startUp);
}

// deleteLater leaves the deletion of both objects to the event loop, so a handler of theirs that
// is still running is not cut off.
OBSPropertyInspector::~OBSPropertyInspector()
{
    m_connectWindow->close();
    m_connectWindow->deleteLater();
    m_client->deleteLater();
}

// Wires the client's answers and events to their handlers. A new client signal has no effect on
// the panel until it gets a line here.
void OBSPropertyInspector::connectClient()
{
    using C = OBSWebSocketClient;
    using P = OBSPropertyInspector;
    C* c = m_client;
    connect(c, &C::sigConnectStateChanged, this, &P::onConnectStateChanged);
    connect(c, &C::sigError, this, &P::onError);
    connect(c, &C::sigHelloFinished, this, &P::onHelloFinished);
    connect(c, &C::sigGetVersion, this, &P::onGetVersion);
    connect(c, &C::sigGetRecordDirectory, this, &P::onGetRecordDirectory);
    connect(c, &C::sigGetStreamStatus, this, &P::onGetStreamStatus);
    connect(c, &C::sigGetRecordStatus, this, &P::onGetRecordStatus);
    connect(c, &C::sigGetReplayBufferStatus, this, &P::onGetReplayBufferStatus);
    connect(c, &C::sigGetVirtualCamStatus, this, &P::onGetVirtualCamStatus);
    connect(c, &C::sigGetStudioModeEnabled, this, &P::onGetStudioModeEnabled);
    connect(c, &C::sigGetSceneCollectionList, this, &P::onGetSceneCollectionList);
    connect(c, &C::sigGetSceneList, this, &P::onGetSceneList);
    connect(c, &C::sigGetSceneItemList, this, &P::onGetSceneItemList);
    connect(c, &C::sigGetGroupSceneItemList, this, &P::onGetGroupSceneItemList);
    connect(c, &C::sigGetInputList, this, &P::onGetInputList);
    connect(c, &C::sigGetInputMute, this, &P::onGetInputMute);
    connect(c, &C::sigGetGroupList, this, &P::onGetGroupList);
    connect(c, &C::sigGetInputKindList, this, &P::onGetInputKindList);
    connect(c, &C::sigGetTransitionKindList, this, &P::onGetTransitionKindList);
    connect(c, &C::sigGetSceneTransitionList, this, &P::onGetSceneTransitionList);
    connect(c, &C::sigGetCurrentSceneTransition, this, &P::onGetCurrentSceneTransition);
    connect(c, &C::sigCurrentSceneCollectionChanging, this, &P::onCurrentSceneCollectionChanging);
    connect(c, &C::sigCurrentSceneCollectionChanged, this, &P::onCurrentSceneCollectionChanged);
    connect(c, &C::sigSceneCreated, this, &P::onSceneCreated);
    connect(c, &C::sigSceneRemoved, this, &P::onSceneRemoved);
    connect(c, &C::sigSceneNameChanged, this, &P::onSceneNameChanged);
    connect(c, &C::sigCurrentProgramSceneChanged, this, &P::onCurrentProgramSceneChanged);
    connect(c, &C::sigCurrenePreviewSceneChanged, this, &P::onCurrenePreviewSceneChanged);
    connect(c, &C::sigInputCreated, this, &P::onInputCreated);
    connect(c, &C::sigInputRemoved, this, &P::onInputRemoved);
    connect(c, &C::sigInputNameChanged, this, &P::onInputNameChanged);
    connect(c, &C::sigInputMuteStateChanged, this, &P::onInputMuteStateChanged);
    connect(c, &C::sigSceneItemCreated, this, &P::onSceneItemCreated);
    connect(c, &C::sigSceneItemRemoved, this, &P::onSceneItemRemoved);
    connect(c, &C::sigSceneItemListReindexed, this, &P::onSceneItemListReindexed);
    connect(c, &C::sigSceneItemEnableStateChanged, this, &P::onSceneItemEnableStateChanged);
    connect(c, &C::sigOBSStreamStateChanged, this, &P::onOBSStreamStateChanged);
    connect(c, &C::sigOBSRecordStateChanged, this, &P::onOBSRecordStateChanged);
    connect(c, &C::sigOBSPauseStateChanged, this, &P::onOBSPauseStateChanged);
    connect(c, &C::sigOBSVirtualcamStateChanged, this, &P::onOBSVirtualcamStateChanged);
    connect(c, &C::sigOBSStudioModeStateChanged, this, &P::onOBSStudioModeStateChanged);
    connect(c, &C::sigOBSReplayBufferStateChanged, this, &P::onOBSReplayBufferStateChanged);
    connect(c, &C::sigExitStarted, this, &P::onExitStarted);
    connect(c, &C::sigSceneCollectionListChanged, this, &P::onSceneCollectionListChanged);
    connect(c, &C::sigSceneListChanged, this, &P::onSceneListChanged);
    connect(c, &C::sigInputVolumeChanged, this, &P::onInputVolumeChanged);
    connect(c, &C::sigInputAudioSyncOffsetChanged, this, &P::onInputAudioSyncOffsetChanged);
    connect(c, &C::sigInputAudioTracksChanged, this, &P::onInputAudioTracksChanged);
    connect(c, &C::sigInputAudioMonitorTypeChanged, this, &P::onInputAudioMonitorTypeChanged);
    connect(c, &C::sigSceneItemLockStateChanged, this, &P::onSceneItemLockStateChanged);
    connect(c, &C::sigSceneItemSelected, this, &P::onSceneItemSelected);
    connect(c, &C::sigMediaInputPlaybackStarted, this, &P::onMediaInputPlaybackStarted);
    connect(c, &C::sigMediaInputPlaybackEnded, this, &P::onMediaInputPlaybackEnded);
    connect(c, &C::sigMediaInputActionTriggered, this, &P::onMediaInputActionTriggered);
    connect(c, &C::sigScreenshotSaved, this, &P::onScreenshotSaved);
}

void OBSPropertyInspector::loadServerInfo()
{
    const QString db = Utilities::getDatabasePath();
    // The table is created first because on a new database the select would have nothing to read
    // from.
    QtSQLite().executeSqlCmdBySetup(db, QString::fromLatin1(kCreateTable));
    QtSQLite sql;
    QtSQLite::SQLStmt stmt = sql.getSQLStmt(db, QString::fromLatin1(kSelect));
    m_serverInfo = sql.stmtToJson(stmt);
    // The statement is released through the same QtSQLite object that made it, after its rows have
    // been read.
    sql.releaseSQLStmt(stmt);
}

void OBSPropertyInspector::saveServerInfo()
{
    // The password lives in the keychain: the row keeps its column, empty. A
    // password the database still held and could not give to the keychain
    // stays in the new row, so the next start tries the move again.
    const QString password = m_serverInfo.value(kPassword).toString();
    const bool unmoved = !m_unmovedPassword.isEmpty() && password == m_unmovedPassword
                         && serverKey() == m_unmovedKey;
    QtSQLite().executeSqlCmd(Utilities::getDatabasePath(), QString::fromLatin1(kInsert),
                             {m_serverInfo.value(kHost).toString(), m_serverInfo.value(kPort).toInt(),
                              unmoved ? password : emptyText(), m_serverInfo.value(kAvailable).toInt()});
}

QString OBSPropertyInspector::serverKey() const
{
    return QStringLiteral("%1:%2").arg(m_serverInfo.value(kHost).toString()).arg(m_serverInfo.value(kPort).toInt());
}

// Takes one of two ways: a password still in the database is written to the keychain, otherwise
// the password is read from there. Both end in a keychain answer, and its handler goes on to
// connectIfAvailable.
void OBSPropertyInspector::startUp()
{
    if (m_serverInfo.value(kHost).toString().isEmpty())
        return;
    // Set before the keychain is asked, so the answer finds it set however soon it comes.
    m_startUpPending = true;
    const QString stored = m_serverInfo.value(kPassword).toString();
    if (!stored.isEmpty()) {
        // Marks this write as the move from the database, so that onKeychainWritten can tell it
        // from the writes that follow a finished hello.
        m_migratingKey = serverKey();
        m_unmovedKey = m_migratingKey;
        m_unmovedPassword = stored;
        m_keychain->write(m_migratingKey, stored);
    } else {
        m_keychain->read(serverKey());
    }
}

// Makes the one connection attempt of start-up. Clearing the flag makes it work once, so a later
// keychain answer cannot open a connection that the user did not ask for.
void OBSPropertyInspector::connectIfAvailable()
{
    if (!m_startUpPending)
        return;
    m_startUpPending = false;
    if (isConnectionAvailable())
        m_client->connectToOBSStudioWebSocketServer();
}

void OBSPropertyInspector::onKeychainRead(QString key, TBKeychainStore::Result result, QString text)
{
    // The server may have been changed while the keychain was being read; an answer for the old
    // key must not replace the new server's password.
    if (result == TBKeychainStore::Done && key == serverKey()) {
        m_serverInfo.insert(kPassword, text);
        m_client->setWebSocketServerPassword(text);
        m_passwordEdit->setText(text);
    } else if (result == TBKeychainStore::Unavailable) {
        warnNoKeychain(QStringLiteral("the server password cannot be read"));
    }
    // Runs whatever the result was: without a password the connection is still tried with what the
    // client has.
    connectIfAvailable();
}

// Handles the answers to two kinds of write: the start-up move and the save after a finished
// hello. Only the move clears the database and continues the start-up.
void OBSPropertyInspector::onKeychainWritten(QString key, TBKeychainStore::Result result, QString)
{
    if (result != TBKeychainStore::Done) {
        warnNoKeychain(QStringLiteral("the server password is kept for this run only"));
    } else if (key == m_migratingKey) {
        // Only now may the database forget it: had the write failed, the next
        // start would try again.
        if (QtSQLite().executeSqlCmd(Utilities::getDatabasePath(), QString::fromLatin1(kClearPasswords),
                                     {emptyText(), emptyText()}))
            m_unmovedPassword.clear();
    }
    // Reached after a failed write too, so a keychain that does not work does not hold up the
    // first connection.
    if (key == m_migratingKey) {
        m_migratingKey.clear();
        connectIfAvailable();
    }
}

void OBSPropertyInspector::onKeychainDeleted(QString, TBKeychainStore::Result result, QString)
{
    // Other results pass silently, since a removal may be asked for without knowing whether an
    // entry exists, as after a hello with an empty password.
    if (result == TBKeychainStore::Unavailable)
        warnNoKeychain(QStringLiteral("the server password cannot be removed"));
}

// Warns once in this object's life, because the same missing keychain would be reported again by
// each read, write and removal.
void OBSPropertyInspector::warnNoKeychain(const QString& why)
{
    if (m_keychainWarned)
        return;
    m_keychainWarned = true;
    qWarning().noquote() << "OBS Studio: no keychain," << why;
}

// A missing row or value reads as 0 and so counts as not available.
bool OBSPropertyInspector::isConnectionAvailable() const
{
    return m_serverInfo.value(kAvailable).toInt() != 0;
}

void OBSPropertyInspector::showConnectInformation()
{
    m_connectWindow->show();
    // These two bring the window to the front when it was already open behind others, where show
    // alone does nothing.
    m_connectWindow->activateWindow();
    m_connectWindow->raise();
}

// One button both connects and disconnects, depending on the client's state. The entries go to the
// client only; m_serverInfo and the database change when the hello has finished, so a failed
// attempt does not replace the last working server.
void OBSPropertyInspector::onConnectClicked()
{
    if (m_hostEdit->text().isEmpty() || m_portEdit->text().isEmpty()) {
        // With both fields empty the host's hint is shown first.
        m_errorLabel->setText(m_hostEdit->text().isEmpty() ? OBSTexts::serverIpToolTips()
                                                           : OBSTexts::serverPortToolTips());
        m_errorLabel->show();
        m_connectWindow->adjustSize();
        return;
    }
    m_errorLabel->hide();
    m_client->setWebSocketServerHost(m_hostEdit->text());
    // toUShort gives 0 for text that is not a whole number from 0 to 65535, so "70000" becomes 0.
    m_client->setWebSocketServerPort(m_portEdit->text().toUShort());
    m_client->setWebSocketServerPassword(m_passwordEdit->text());
    if (m_client->isConnected())
        m_client->disconnectFromOBSStudioWebSocketServer();
    else
        m_client->connectToOBSStudioWebSocketServer();
    m_connectWindow->adjustSize();
}

void OBSPropertyInspector::onResetClicked()
{
    // Both values describe the server being forgotten and must be read before m_serverInfo is
    // replaced below.
    const bool hadServer = !m_serverInfo.value(kHost).toString().isEmpty();
    const QString oldKey = serverKey();
    m_hostEdit->setText(QStringLiteral("127.0.0.1"));
    m_portEdit->setText(QStringLiteral("4455"));
    m_passwordEdit->clear();
    // Turned off before the disconnect, so that the client does not take the drop as a reason to
    // connect again.
    m_client->enableAutoReconnect(false);
    if (m_client->isConnected())
        m_client->disconnectFromOBSStudioWebSocketServer();
    m_client->setWebSocketServerHost(m_hostEdit->text());
    m_client->setWebSocketServerPort(m_portEdit->text().toUShort());
    m_client->setWebSocketServerPassword(m_passwordEdit->text());
    // Availability 0 keeps the next start from connecting, although the row names a host again.
    m_serverInfo = QJsonObject{{kHost, m_hostEdit->text()},
                               {kPort, m_portEdit->text().toInt()},
                               {kPassword, m_passwordEdit->text()},
                               {kAvailable, 0}};
    saveServerInfo();
    // Without a saved server oldKey would be ":0", which names no entry worth removing.
    if (hadServer)
        m_keychain->remove(oldKey);
    m_errorLabel->hide();
    m_connectWindow->adjustSize();
}

// Brings the panel in line with the connection. The options show only while connected, and on a
// loss the pending requests are dropped, since their answers can no longer come. Listeners are
// told last, when the panel already shows the new state.
void OBSPropertyInspector::onConnectStateChanged(bool isConnected)
{
    m_connected = isConnected;
    if (isConnected) {
        m_connectButton->setText(OBSTexts::disconnectFromObs());
        m_connectButton->setToolTip(OBSTexts::disconnectFromObsToolTips());
        m_connectStatusLabel->setText(OBSTexts::connectWithObs());
        m_options->show();
    } else {
        m_connectButton->setText(OBSTexts::connectToObs());
        m_connectButton->setToolTip(OBSTexts::connectWithObsToolTips());
        m_connectStatusLabel->setText(OBSTexts::notConnectWithObs());
        m_options->hide();
        m_pendingRequests.clear();
        onConnectionLost();
    }
    emit sigConnectionStateChanges(isConnected);
}

// A finished hello proves that the address and password work, so this is where they are saved,
// automatic reconnecting is turned on and the state of OBS is requested.
void OBSPropertyInspector::onHelloFinished()
{
    // Read back from the client and not from the edit fields, which may have been changed since
    // the connection was started.
    m_serverInfo = QJsonObject{{kHost, m_client->getWebSocketServerHost()},
                               {kPort, int(m_client->getWebSocketServerPort())},
                               {kPassword, m_client->getWebSocketServerPassword()},
                               {kAvailable, 1}};
    saveServerInfo();
    const QString password = m_client->getWebSocketServerPassword();
    // With no password in use, an entry left from earlier is removed; otherwise the next start
    // would read it and use it.
    if (password.isEmpty())
        m_keychain->remove(serverKey());
    else
        m_keychain->write(serverKey(), password);
    m_errorLabel->hide();
    m_connectWindow->adjustSize();
    m_client->enableAutoReconnect(true);
    // Answers to another connection's requests never come on this one.
    m_pendingRequests.clear();

    // The answers are told apart by their type.
    m_client->getVersion(QString());
    m_client->getRecordDirectory(QString());
    m_client->getStreamStatus(QString());
    m_client->getRecordStatus(QString());
    m_client->getReplayBufferStatus(QString());
    m_client->getVirtualCamStatus(QString());
    m_client->getStudioModeEnabled(QString());
    m_client->getSceneCollectionList(QString());
    m_client->getSceneList(QString());
    m_client->getInputList(QString(), QString());
    m_client->getGroupList(QString());
    m_client->getInputKindList(false, QString());
    m_client->getTransitionKindList(QString());
    m_client->getSceneTransitionList(QString());
    m_client->getCurrentSceneTransition(QString());
}

// The message stays until the next connect click, finished hello or reset hides it.
void OBSPropertyInspector::onError(QString errorString)
{
    m_errorLabel->setText(errorString);
    m_errorLabel->show();
    m_connectWindow->adjustSize();
}

// Switches the panel to one action. Everything is hidden first and then only the fields of that
// action are shown, so nothing remains from the action before. The context and settings are kept,
// because the selection handlers change this copy and send it back under this context.
void OBSPropertyInspector::showActionSettings(const QString& actionUUID, const QString& context,
                                              const QJsonObject& settings)
{
    namespace A = TBBuiltInActions;
    m_actionUUID = actionUUID;
    m_context = context;
    m_settings = settings;
    // The element type is spelled out because the members are of different widget classes, from
    // which a bare list could not deduce one type.
    for (QWidget* w : std::initializer_list<QWidget*>{m_sceneCollectionCaption, m_sceneCollectionName, m_sceneCaption,
                                                      m_sourceCaption, m_sceneCollectionSelector, m_sceneSelector,
                                                      m_sourceSelector, m_mixerSelector})
        w->hide();
    const bool scene = actionUUID == A::ObsScene;
    const bool source = actionUUID == A::ObsSource;
    if (scene || source) {
        m_sceneCollectionCaption->show();
        m_sceneCollectionName->show();
        m_sceneCaption->show();
        // The saved name is shown as it is, without a check against the selector's items, so it is
        // visible even while not connected.
        m_sceneSelector->setText(settings.value(QStringLiteral("scene")).toString());
        m_sceneSelector->show();
    }
    if (source) {
        m_sourceCaption->show();
        m_sourceSelector->setText(settings.value(QStringLiteral("sourceId")).toString());
        m_sourceSelector->show();
        // Only a live connection can supply the sources of the scene; without one just the saved
        // name is shown.
        if (m_connected)
            updateSourceList(m_sceneSelector->text());
    }
    // The mixer action shares the source caption but has its own selector and no scene.
    if (actionUUID == A::ObsMixerAudio) {
        m_sceneCollectionCaption->show();
        m_sceneCollectionName->show();
        m_sourceCaption->show();
        m_mixerSelector->setText(settings.value(QStringLiteral("mixerSourceId")).toString());
        m_mixerSelector->show();
    }
    // Done last, since the size depends on which fields are now visible.
    adjustSize();
}

void OBSPropertyInspector::onSelectOBSSceneCollection(QString)
{
    m_settings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    emit sigSetSettings(m_context, m_settings);
}

// OBSDropDownSelectButton reports a choice before it changes its own text, so the new scene is
// taken from the argument and not from m_sceneSelector.
void OBSPropertyInspector::onSelectOBSScene(QString text)
{
    // The source shown belonged to the former scene, so it is blanked and the list is rebuilt for
    // the new one.
    m_sourceSelector->setText(QString());
    updateSourceList(text);
    m_settings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    m_settings.insert(QStringLiteral("scene"), text);
    emit sigSetSettings(m_context, m_settings);
    // The scene selector is shown for both of these actions, so both are named.
    storeShownSettings({TBBuiltInActions::ObsScene, TBBuiltInActions::ObsSource}, m_context, m_settings);
}

void OBSPropertyInspector::onSelectOBSSceneItem(QString text)
{
    m_settings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    // The scene is written along with the source, so the two stored names match what the panel
    // shows at the moment of the choice.
    m_settings.insert(QStringLiteral("scene"), m_sceneSelector->text());
    m_settings.insert(QStringLiteral("sourceId"), text);
    emit sigSetSettings(m_context, m_settings);
    storeShownSettings({TBBuiltInActions::ObsSource}, m_context, m_settings);
}

// Stores the source under its own key and writes no scene, since the mixer action is set up
// without one.
void OBSPropertyInspector::onSelectOBSMixerSource(QString text)
{
    m_settings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    m_settings.insert(QStringLiteral("mixerSourceId"), text);
    emit sigSetSettings(m_context, m_settings);
    storeShownSettings({TBBuiltInActions::ObsMixerAudio}, m_context, m_settings);
}

// Forgets the action when the panel is hidden, so the old context and settings are not held on to;
// showActionSettings must fill them again before the next edit.
void OBSPropertyInspector::hideEvent(QHideEvent* event)
{
    m_actionUUID.clear();
    m_context.clear();
    m_settings = QJsonObject();
    QWidget::hideEvent(event);
}
