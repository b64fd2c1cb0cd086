/*
 * Runs the WebSocket connection to OBS Studio and turns its JSON messages into Qt signals. Once
 * the socket opens, the server's Hello is answered with Identify, and requests may go out only
 * after Identified has arrived. Answers and events then come in through onTextMessage and leave as
 * one signal per kind, with answers carrying the caller's request id. When the connection drops, a
 * timer decides whether to try again, based on the automatic reconnection setting, the pause set
 * by certain close codes and the current socket state.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "OBSWebSocketPlugin/obsjson.h"
#include "OBSWebSocketPlugin/obspropertyinspectortexts.h"
#include "plugins/tbpluginserver.h"

namespace {

// Failures of the caller's own making are logged where they were found.
#define OBS_CRITICAL(text) qCritical().noquote() << __FILE__ << __LINE__ << Q_FUNC_INFO << (text)

const char* const kNotInitialised = "Websocket 没有初始化！";
const char* const kNotConnected = "Websocket 没有连接到服务器！";

// Close codes after which the server must not be asked again by itself: 4009
// (a refused password: OBS Studio may tell its user of every failed attempt)
// and 4011 (its user sent this client away).
constexpr int kCloseAuthenticationFailed = 4009;
constexpr int kCloseDisconnectedByUser = 4011;

// Reads the environment variable on each call. An unset, non-numeric or negative value gives 5000,
// so "250" waits 250 ms and "-1" waits 5000, while "0" is accepted and retries as soon as the
// event loop runs.
int reconnectDelayMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TB_OBS_RECONNECT_MS", &ok);
    return ok && ms >= 0 ? ms : 5000;
}

// Encodes the raw 32-byte digest, not its hex form, which gives 44 characters. The handshake needs
// exactly this form, because the first result is hashed again as text.
QString base64Sha256(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toBase64());
}

// Array elements that are not objects are skipped, so the list can be shorter than the array; the
// order of the rest is kept.
QList<OBSSceneItem> sceneItemsOf(const QJsonObject& data)
{
    QList<OBSSceneItem> out;
    for (const QJsonValue& v : OBSJson::arrayOf(data, QStringLiteral("sceneItems"))) {
        if (v.isObject())
            out << OBSSceneItem(v.toObject());
    }
    return out;
}

}  // namespace

OBSWebSocketClient::OBSWebSocketClient(QObject* parent) : QObject(parent)
{
    // The socket has no parent, so the destructor must delete it.
    socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr);
    // The server is another program: a frame of any size is not kept for it.
    socket->setMaxAllowedIncomingMessageSize(TBPluginServer::maximumMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(TBPluginServer::maximumMessageBytes);
    connect(socket, &QWebSocket::connected, this, &OBSWebSocketClient::onConnected);
    connect(socket, &QWebSocket::disconnected, this, &OBSWebSocketClient::onDisconnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &OBSWebSocketClient::onTextMessage);
    connect(socket, &QWebSocket::stateChanged, this, &OBSWebSocketClient::onConnectStateChanged);
    // QWebSocket has both an error() getter and an error signal, so the overload must be picked by
    // its argument type.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &OBSWebSocketClient::onError);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &OBSWebSocketClient::onBinaryMessage);
    // The client itself only ever aborts, so a close handshake is the server's
    // (or the size limit's): its code decides whether to try again.
    // The socket may tell one close more than once: it is logged once.
    connect(socket, &QWebSocket::aboutToClose, this, [this] {
        const int code = socket->closeCode();
        if (code == QWebSocketProtocol::CloseCodeTooMuchData && lastCloseCode != code)
            qWarning().noquote() << "OBS Studio: a message above" << TBPluginServer::maximumMessageBytes
                                 << "bytes came, the connection is closed";
        // Stored after the comparison above, so a repeated signal with the same code stays quiet.
        // onDisconnected later reads the value to decide whether to pause reconnection.
        lastCloseCode = code;
    });
}

OBSWebSocketClient::~OBSWebSocketClient()
{
    destroying = true;
    if (socket) {
        // Must come before abort(), which can emit disconnected at once: onDisconnected would then
        // emit signals and start a timer on an object that is being destroyed.
        socket->disconnect(this);
        socket->abort();
        delete socket;
        socket = nullptr;
    }
}

// A changed host lifts the reconnection pause, since the refusal came from the old settings;
// setting the same value again leaves the pause in place. The comparison has to come before the
// assignment. An open connection is not touched: the new host is used at the next startConnection.
void OBSWebSocketClient::setWebSocketServerHost(const QString& value)
{
    if (value != host)
        resumeReconnect();
    host = value;
}

void OBSWebSocketClient::setWebSocketServerPort(quint16 value)
{
    if (value != port)
        resumeReconnect();
    port = value;
}

// The password is read when a Hello arrives, so a change made while connecting still counts if it
// comes before that message.
void OBSWebSocketClient::setWebSocketServerPassword(const QString& value)
{
    if (value != password)
        resumeReconnect();
    password = value;
}

// The flag is read when the retry timer fires, so switching it off also cancels a retry that is
// already waiting. Switching it on starts nothing by itself.
void OBSWebSocketClient::enableAutoReconnect(bool enable)
{
    autoReconnect = enable;
}

// True as soon as the socket is open, which is before the handshake ends; requests sent in between
// are still dropped by sendRequest.
bool OBSWebSocketClient::isConnected() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

// Only clears the flag. A new attempt still needs a pending retry timer or a call to connect.
void OBSWebSocketClient::resumeReconnect()
{
    reconnectPaused = false;
}

void OBSWebSocketClient::connectToOBSStudioWebSocketServer()
{
    // The user asks again: a server that sent this client away may be tried.
    resumeReconnect();
    startConnection();
}

// Shared by the user's connect and the retry timer. It reports refusals only to the log, so a
// caller learns of success through sigConnectStateChanged.
void OBSWebSocketClient::startConnection()
{
    if (!socket) {
        OBS_CRITICAL(kNotInitialised);
        return;
    }
    // Opening again while a connection is being set up or is in use would disturb it, so those
    // states are turned away.
    const QAbstractSocket::SocketState state = socket->state();
    if (state == QAbstractSocket::ConnectingState || state == QAbstractSocket::ConnectedState
        || state == QAbstractSocket::HostLookupState) {
        OBS_CRITICAL("已连接到 OBS Studio WebSocket 服务器，请勿重复连接！");
        return;
    }
    if (host.isEmpty()) {
        OBS_CRITICAL("OBS Studio WebSocket 服务器地址不能为空！");
        return;
    }
    if (port == 0) {
        OBS_CRITICAL("OBS Studio WebSocket 服务器端口不能小于零！");
        return;
    }
    // Both values belong to one connection. A leftover identified flag would let requests out
    // before the new handshake, and a leftover close code could be taken for the reason of the
    // next disconnect.
    identified = false;
    lastCloseCode = 0;
    socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(port), QUrl::TolerantMode));
}

// Drops the connection without a close handshake. The disconnect still reaches onDisconnected,
// which starts the retry timer, so a caller that wants to stay disconnected must also switch
// automatic reconnection off before that timer fires.
void OBSWebSocketClient::disconnectFromOBSStudioWebSocketServer()
{
    if (!socket) {
        OBS_CRITICAL(kNotInitialised);
        return;
    }
    socket->abort();
}

// Builds an id with the shape of a UUID, in groups of 8, 4, 4, 4 and 12, but drawn from 62 letters
// and digits instead of hex digits. Code that parses real UUIDs will not accept it.
QString OBSWebSocketClient::createRequestId()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const int groups[] = {8, 4, 4, 4, 12};
    QString id;
    // 32 random characters and 4 hyphens.
    id.reserve(36);
    for (int g = 0; g < 5; ++g) {
        if (g > 0)
            id += QLatin1Char('-');
        for (int i = 0; i < groups[g]; ++i) {
            // Scales a 32-bit number to an index from 0 to 61 without a modulo. For example
            // 0x80000000 * 62 >> 32 is 31, the letter 'f', and the largest value gives 61, the
            // digit '9'. The product needs more than 32 bits, hence quint64.
            const quint64 v = QRandomGenerator64::global()->generate() & 0xFFFFFFFFu;
            id += QLatin1Char(letters[(v * 62) >> 32]);
        }
    }
    return id;
}

// Every outgoing message passes through here. It returns requestId once the message is handed to
// the socket and an empty string when it was not sent; a returned id does not mean the server
// accepted the request.
QString OBSWebSocketClient::sendRequest(OBSWebSocketOpCode::OBSWebSocketOpCode op, const QString& requestType,
                                        const QJsonObject& requestData, const QString& requestId)
{
    if (!socket) {
        OBS_CRITICAL(kNotInitialised);
        return QString();
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        OBS_CRITICAL(kNotConnected);
        return QString();
    }
    // Identify must pass while identified is still false, because it is the message that completes
    // the handshake; so only the two request kinds are held back.
    const bool isRequest = op == OBSWebSocketOpCode::Request || op == OBSWebSocketOpCode::RequestBatch;
    if (isRequest && !identified) {
        // The server closes a connection that asks before it is identified.
        qWarning().noquote() << "OBS Studio: request" << requestType << "dropped before the handshake ended";
        return QString();
    }
    QJsonObject d;
    // A single request nests its data under "requestData". The other kinds spread their data
    // directly into "d", so Identify yields a "d" with "rpcVersion" at its top level.
    if (op == OBSWebSocketOpCode::Request) {
        d.insert(QStringLiteral("requestType"), requestType);
        d.insert(QStringLiteral("requestId"), requestId);
        d.insert(QStringLiteral("requestData"), requestData);
    } else {
        // The id goes in first, so a "requestId" key inside requestData would replace it.
        // requestType is not used for a batch.
        if (op == OBSWebSocketOpCode::RequestBatch)
            d.insert(QStringLiteral("requestId"), requestId);
        for (auto it = requestData.begin(); it != requestData.end(); ++it)
            d.insert(it.key(), it.value());
    }
    // The same envelope of "op" and "d" that onTextMessage expects from the server.
    QJsonObject top;
    top.insert(QStringLiteral("op"), static_cast<int>(op));
    top.insert(QStringLiteral("d"), d);
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact)));
    return requestId;
}

QString OBSWebSocketClient::sendRequest(const QString& requestType, const QJsonObject& requestData,
                                        const QString& requestId)
{
    return sendRequest(OBSWebSocketOpCode::Request, requestType, requestData, requestId);
}

// The named requests from here on ignore sendRequest's return value, so one that could not be sent
// shows only in the log. Results arrive later through handleAnswer, where the id passed here tells
// the caller which request was answered.
void OBSWebSocketClient::getVersion(const QString& id) { sendRequest(QStringLiteral("GetVersion"), {}, id); }
void OBSWebSocketClient::getRecordDirectory(const QString& id)
{
    sendRequest(QStringLiteral("GetRecordDirectory"), {}, id);
}
void OBSWebSocketClient::getStreamStatus(const QString& id) { sendRequest(QStringLiteral("GetStreamStatus"), {}, id); }
void OBSWebSocketClient::getRecordStatus(const QString& id) { sendRequest(QStringLiteral("GetRecordStatus"), {}, id); }
void OBSWebSocketClient::getReplayBufferStatus(const QString& id)
{
    sendRequest(QStringLiteral("GetReplayBufferStatus"), {}, id);
}
void OBSWebSocketClient::getVirtualCamStatus(const QString& id)
{
    sendRequest(QStringLiteral("GetVirtualCamStatus"), {}, id);
}
void OBSWebSocketClient::getStudioModeEnabled(const QString& id)
{
    sendRequest(QStringLiteral("GetStudioModeEnabled"), {}, id);
}
void OBSWebSocketClient::getSceneCollectionList(const QString& id)
{
    sendRequest(QStringLiteral("GetSceneCollectionList"), {}, id);
}
void OBSWebSocketClient::getSceneList(const QString& id) { sendRequest(QStringLiteral("GetSceneList"), {}, id); }
void OBSWebSocketClient::getSceneItemList(const QString& sceneName, const QString& id)
{
    sendRequest(QStringLiteral("GetSceneItemList"), {{QStringLiteral("sceneName"), sceneName}}, id);
}
// The protocol takes the group's name under the "sceneName" key.
void OBSWebSocketClient::getGroupSceneItemList(const QString& sceneName, const QString& id)
{
    sendRequest(QStringLiteral("GetGroupSceneItemList"), {{QStringLiteral("sceneName"), sceneName}}, id);
}
void OBSWebSocketClient::getInputList(const QString& inputKind, const QString& id)
{
    QJsonObject data;
    // An empty kind leaves the key out, which asks for inputs of every kind; sending an empty
    // string would ask for a kind with no name.
    if (!inputKind.isEmpty())
        data.insert(QStringLiteral("inputKind"), inputKind);
    sendRequest(QStringLiteral("GetInputList"), data, id);
}
void OBSWebSocketClient::getInputMute(const QString& inputName, const QString& id)
{
    sendRequest(QStringLiteral("GetInputMute"), {{QStringLiteral("inputName"), inputName}}, id);
}
void OBSWebSocketClient::getGroupList(const QString& id) { sendRequest(QStringLiteral("GetGroupList"), {}, id); }
void OBSWebSocketClient::getInputKindList(bool unversioned, const QString& id)
{
    QJsonObject data;
    // Sent only when true, as the protocol takes a missing key for false.
    if (unversioned)
        data.insert(QStringLiteral("unversioned"), true);
    sendRequest(QStringLiteral("GetInputKindList"), data, id);
}
void OBSWebSocketClient::getTransitionKindList(const QString& id)
{
    sendRequest(QStringLiteral("GetTransitionKindList"), {}, id);
}
void OBSWebSocketClient::getSceneTransitionList(const QString& id)
{
    sendRequest(QStringLiteral("GetSceneTransitionList"), {}, id);
}
void OBSWebSocketClient::getCurrentSceneTransition(const QString& id)
{
    sendRequest(QStringLiteral("GetCurrentSceneTransition"), {}, id);
}
// handleAnswer has no branch for the set, toggle, trigger and save requests, so their effect is
// seen through the events that handleEvent reports.
void OBSWebSocketClient::setCurrentProgramScene(const QString& sceneName, const QString& id)
{
    sendRequest(QStringLiteral("SetCurrentProgramScene"), {{QStringLiteral("sceneName"), sceneName}}, id);
}
// Item ids are unique only within their scene, so the scene name and the id must belong together.
void OBSWebSocketClient::setSceneItemEnabled(const QString& sceneName, int sceneItemId, bool sceneItemEnabled,
                                             const QString& id)
{
    sendRequest(QStringLiteral("SetSceneItemEnabled"),
                {{QStringLiteral("sceneName"), sceneName},
                 {QStringLiteral("sceneItemId"), sceneItemId},
                 {QStringLiteral("sceneItemEnabled"), sceneItemEnabled}},
                id);
}
void OBSWebSocketClient::setStudioModeEnabled(bool studioModeEnabled, const QString& id)
{
    sendRequest(QStringLiteral("SetStudioModeEnabled"), {{QStringLiteral("studioModeEnabled"), studioModeEnabled}},
                id);
}
void OBSWebSocketClient::toggleInputMute(const QString& inputName, const QString& id)
{
    sendRequest(QStringLiteral("ToggleInputMute"), {{QStringLiteral("inputName"), inputName}}, id);
}
void OBSWebSocketClient::toggleRecord(const QString& id) { sendRequest(QStringLiteral("ToggleRecord"), {}, id); }
void OBSWebSocketClient::toggleStream(const QString& id) { sendRequest(QStringLiteral("ToggleStream"), {}, id); }
void OBSWebSocketClient::toggleVirtualCam(const QString& id)
{
    sendRequest(QStringLiteral("ToggleVirtualCam"), {}, id);
}
void OBSWebSocketClient::triggerStudioModeTransition(const QString& id)
{
    sendRequest(QStringLiteral("TriggerStudioModeTransition"), {}, id);
}
// The server writes the file itself, so the path must be valid on the machine that runs OBS
// Studio. For the three numbers -1 means not given: a width of 1280 with a height of -1 sends only
// "imageWidth" and leaves the height to the server.
void OBSWebSocketClient::saveSourceScreenshot(const QString& sourceName, const QString& imageFormat,
                                              const QString& imageFilePath, int imageWidth, int imageHeight,
                                              int imageCompressionQuality, const QString& id)
{
    QJsonObject data{{QStringLiteral("sourceName"), sourceName},
                     {QStringLiteral("imageFormat"), imageFormat},
                     {QStringLiteral("imageFilePath"), imageFilePath}};
    if (imageWidth != -1)
        data.insert(QStringLiteral("imageWidth"), imageWidth);
    if (imageHeight != -1)
        data.insert(QStringLiteral("imageHeight"), imageHeight);
    if (imageCompressionQuality != -1)
        data.insert(QStringLiteral("imageCompressionQuality"), imageCompressionQuality);
    sendRequest(QStringLiteral("SaveSourceScreenshot"), data, id);
}

// The socket is open but the handshake has not begun. Slots that want to send requests must wait
// for sigHelloFinished, since sendRequest drops them until then.
void OBSWebSocketClient::onConnected()
{
    emit sigConnectStateChanged(true);
}

void OBSWebSocketClient::onDisconnected()
{
    identified = false;
    // The code is taken and cleared at once, so it applies to this disconnect only.
    const int code = lastCloseCode;
    lastCloseCode = 0;
    if (code == kCloseAuthenticationFailed || code == kCloseDisconnectedByUser) {
        // Set before the signal below, so a slot that calls connect in response can lift the pause
        // again.
        reconnectPaused = true;
        qInfo().noquote() << "OBS Studio: the server closed the connection with" << code
                          << ", automatic reconnection waits for the next connect";
    }
    emit sigConnectStateChanged(false);
    // handleIdentified stores the negotiated version and a disconnect does not reset it. Once a
    // handshake has given zero or more, later drops therefore raise no error text.
    if (negotiatedRpcVersion < 0)
        emit sigError(OBSTexts::failedToConnect());
    // Started after every disconnect, even a paused one; onRetryTimer decides whether it leads to
    // an attempt. With this as its context, the timer does not fire once the client is gone.
    QTimer::singleShot(reconnectDelayMs(), this, &OBSWebSocketClient::onRetryTimer);
}

// Conditions are judged when the timer fires, not when it was started, so a change made during the
// wait counts. The first reason that applies is the one logged. The connected check covers a user
// who reconnected by hand in the meantime.
void OBSWebSocketClient::onRetryTimer()
{
    QString why;
    if (destroying)
        why = QStringLiteral("the client ends");
    else if (!autoReconnect)
        why = QStringLiteral("automatic reconnection is off");
    else if (reconnectPaused)
        why = QStringLiteral("automatic reconnection waits for the user after the server's close");
    else if (isConnected())
        why = QStringLiteral("already connected");
    if (!why.isEmpty()) {
        qInfo().noquote() << "OBS Studio: reconnection timer: not connecting," << why;
        return;
    }
    qInfo().noquote() << "OBS Studio: reconnection timer: connecting to" << QStringLiteral("%1:%2").arg(host).arg(port);
    startConnection();
}

// Entry point for everything the server sends. Text that is not a JSON object with a numeric "op"
// and an object "d" is dropped without a log entry, so the handlers can rely on getting an object.
void OBSWebSocketClient::onTextMessage(QString message)
{
    if (message.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject top = document.object();
    const QJsonValue op = top.value(QStringLiteral("op"));
    const QJsonValue d = top.value(QStringLiteral("d"));
    if (!op.isDouble() || !d.isObject())
        return;
    // A number that is not whole, such as 2.5, turns into -1 and falls through to the default
    // branch.
    switch (op.toInt(-1)) {
    case OBSWebSocketOpCode::Hello:
        handleHello(d.toObject());
        break;
    case OBSWebSocketOpCode::Identified:
        handleIdentified(d.toObject());
        break;
    case OBSWebSocketOpCode::Event:
        handleEvent(d.toObject());
        break;
    case OBSWebSocketOpCode::Request:
    case OBSWebSocketOpCode::RequestResponse:
        handleAnswer(d.toObject());
        break;
    default:
        break;
    }
}

// These three slots do nothing: connection changes are handled in onConnected and onDisconnected,
// and messages in onTextMessage.
void OBSWebSocketClient::onConnectStateChanged(QAbstractSocket::SocketState) {}
void OBSWebSocketClient::onError(QAbstractSocket::SocketError) {}
void OBSWebSocketClient::onBinaryMessage(QByteArray) {}

// Answers the server's first message with Identify. Until the server replies with Identified, this
// is the only kind of message the client sends.
void OBSWebSocketClient::handleHello(const QJsonObject& d)
{
    if (!socket) {
        OBS_CRITICAL(kNotInitialised);
        return;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        OBS_CRITICAL(kNotConnected);
        return;
    }
    // The version this client speaks, whatever the server offers: a server
    // that cannot use it closes the connection.
    QJsonObject identify{{QStringLiteral("rpcVersion"), rpcVersion}};
    // Only a server that asks gets a string derived from the password: any
    // other could take it away for guessing.
    const QJsonValue auth = d.value(QStringLiteral("authentication"));
    if (auth.isObject()) {
        const QJsonObject a = auth.toObject();
        // The protocol fixes the order and adds no separators. With password "pw", salt "S" and
        // challenge "C", "pwS" is hashed into the secret, then the secret's Base64 text followed
        // by "C" is hashed into the answer.
        const QString secret = base64Sha256(password + OBSJson::stringOf(a, QStringLiteral("salt")));
        identify.insert(QStringLiteral("authentication"),
                        base64Sha256(secret + OBSJson::stringOf(a, QStringLiteral("challenge"))));
    }
    sendRequest(OBSWebSocketOpCode::Identify, QString(), identify, QString());
}

void OBSWebSocketClient::handleIdentified(const QJsonObject& d)
{
    negotiatedRpcVersion = OBSJson::intOf(d, QStringLiteral("negotiatedRpcVersion"));
    // Must be set before sigHelloFinished, as its slots may send requests straight away.
    identified = true;
    // Deferred to the event loop, so slots run after the handling of this message has returned.
    QTimer::singleShot(0, this, &OBSWebSocketClient::sigHelloFinished);
}

// Picks one branch by "eventType" and passes the fields on as signal arguments. An event type with
// no branch here is ignored, so a newer server can send more kinds without harm.
void OBSWebSocketClient::handleEvent(const QJsonObject& d)
{
    using namespace OBSJson;
    const QString type = stringOf(d, QStringLiteral("eventType"));
    const QJsonObject e = objectOf(d, QStringLiteral("eventData"));
    // These short readers hold e by reference and are valid only during this call; they must not
    // be captured by anything that runs later.
    auto s = [&e](const char* key) { return stringOf(e, QLatin1String(key)); };
    auto b = [&e](const char* key) { return boolOf(e, QLatin1String(key)); };
    auto i = [&e](const char* key) { return intOf(e, QLatin1String(key)); };
    // Read ahead of the branches because four output events share it. Passing states such as
    // OBS_WEBSOCKET_OUTPUT_STARTING set neither flag.
    const QString state = s("outputState");
    const bool started = state == QLatin1String("OBS_WEBSOCKET_OUTPUT_STARTED");
    const bool stopped = state == QLatin1String("OBS_WEBSOCKET_OUTPUT_STOPPED");

    if (type == QLatin1String("ExitStarted"))
        emit sigExitStarted();
    else if (type == QLatin1String("CurrentSceneCollectionChanging"))
        emit sigCurrentSceneCollectionChanging(s("sceneCollectionName"));
    else if (type == QLatin1String("CurrentSceneCollectionChanged"))
        emit sigCurrentSceneCollectionChanged(s("sceneCollectionName"));
    else if (type == QLatin1String("SceneCollectionListChanged"))
        emit sigSceneCollectionListChanged(stringsOf(e, QStringLiteral("sceneCollections")));
    else if (type == QLatin1String("SceneCreated"))
        emit sigSceneCreated(b("isGroup"), s("sceneName"));
    else if (type == QLatin1String("SceneRemoved"))
        emit sigSceneRemoved(b("isGroup"), s("sceneName"));
    else if (type == QLatin1String("SceneNameChanged"))
        emit sigSceneNameChanged(s("oldSceneName"), s("sceneName"));
    else if (type == QLatin1String("CurrentProgramSceneChanged"))
        emit sigCurrentProgramSceneChanged(s("sceneName"));
    else if (type == QLatin1String("CurrentPreviewSceneChanged"))
        emit sigCurrenePreviewSceneChanged(s("sceneName"));
    else if (type == QLatin1String("SceneListChanged"))
        emit sigSceneListChanged(arrayOf(e, QStringLiteral("scenes")));
    else if (type == QLatin1String("InputCreated"))
        emit sigInputCreated(OBSInput(e));
    else if (type == QLatin1String("InputRemoved"))
        emit sigInputRemoved(s("inputName"));
    else if (type == QLatin1String("InputNameChanged"))
        emit sigInputNameChanged(s("inputName"), s("oldInputName"));
    else if (type == QLatin1String("InputMuteStateChanged"))
        emit sigInputMuteStateChanged(b("inputMuted"), s("inputName"));
    else if (type == QLatin1String("InputVolumeChanged"))
        emit sigInputVolumeChanged(s("inputName"), doubleOf(e, QStringLiteral("inputVolumeDb")),
                                   doubleOf(e, QStringLiteral("inputVolumeMul")));
    else if (type == QLatin1String("InputAudioSyncOffsetChanged"))
        emit sigInputAudioSyncOffsetChanged(i("inputAudioSyncOffset"), s("inputName"));
    else if (type == QLatin1String("InputAudioTracksChanged"))
        emit sigInputAudioTracksChanged(objectOf(e, QStringLiteral("inputAudioTracks")), s("inputName"));
    else if (type == QLatin1String("InputAudioMonitorTypeChanged"))
        emit sigInputAudioMonitorTypeChanged(s("inputName"), s("monitorType"));
    else if (type == QLatin1String("StreamStateChanged")) {
        // A stream that has reconnected counts as running. While it is still reconnecting nothing
        // is emitted, so listeners keep the last state they were told.
        if (started || state == QLatin1String("OBS_WEBSOCKET_OUTPUT_RECONNECTED"))
            emit sigOBSStreamStateChanged(true);
        else if (stopped)
            emit sigOBSStreamStateChanged(false);
    } else if (type == QLatin1String("RecordStateChanged")) {
        if (started) {
            emit sigOBSRecordStateChanged(true);
        } else if (stopped) {
            emit sigOBSRecordStateChanged(false);
            // A recording can be stopped while paused, and no resume event follows; without this
            // signal listeners would keep showing it as paused.
            emit sigOBSPauseStateChanged(false);
        } else if (state == QLatin1String("OBS_WEBSOCKET_OUTPUT_PAUSED")) {
            emit sigOBSPauseStateChanged(true);
        } else if (state == QLatin1String("OBS_WEBSOCKET_OUTPUT_RESUMED")) {
            emit sigOBSPauseStateChanged(false);
        }
    } else if (type == QLatin1String("ReplayBufferStateChanged")) {
        // The guard matters because started is false for passing states too:
        // OBS_WEBSOCKET_OUTPUT_STARTING would otherwise be reported as switched off.
        if (started || stopped)
            emit sigOBSReplayBufferStateChanged(started);
    } else if (type == QLatin1String("VirtualcamStateChanged")) {
        if (started || stopped)
            emit sigOBSVirtualcamStateChanged(started);
    } else if (type == QLatin1String("SceneItemCreated"))
        emit sigSceneItemCreated(i("sceneItemId"), i("sceneItemIndex"), s("sceneName"), s("sourceName"));
    else if (type == QLatin1String("SceneItemRemoved"))
        emit sigSceneItemRemoved(i("sceneItemId"), s("sceneName"), s("sourceName"));
    else if (type == QLatin1String("SceneItemListReindexed"))
        emit sigSceneItemListReindexed(sceneItemsOf(e), s("sceneName"));
    else if (type == QLatin1String("SceneItemEnableStateChanged"))
        emit sigSceneItemEnableStateChanged(b("sceneItemEnabled"), i("sceneItemId"), s("sceneName"));
    else if (type == QLatin1String("SceneItemLockStateChanged"))
        emit sigSceneItemLockStateChanged(i("sceneItemId"), b("sceneItemLocked"), s("sceneName"));
    else if (type == QLatin1String("SceneItemSelected"))
        emit sigSceneItemSelected(i("sceneItemId"), s("sceneName"));
    else if (type == QLatin1String("MediaInputPlaybackStarted"))
        emit sigMediaInputPlaybackStarted(s("inputName"));
    else if (type == QLatin1String("MediaInputPlaybackEnded"))
        emit sigMediaInputPlaybackEnded(s("inputName"));
    else if (type == QLatin1String("MediaInputActionTriggered"))
        emit sigMediaInputActionTriggered(s("inputName"), s("mediaAction"));
    else if (type == QLatin1String("StudioModeStateChanged"))
        emit sigOBSStudioModeStateChanged(b("studioModeEnabled"));
    else if (type == QLatin1String("ScreenshotSaved"))
        emit sigScreenshotSaved(s("savedScreenshotPath"));
}

// Chooses the signal by "requestType" and hands the request id through unchanged. A type without a
// branch is dropped.
void OBSWebSocketClient::handleAnswer(const QJsonObject& d)
{
    using namespace OBSJson;
    const QString id = stringOf(d, QStringLiteral("requestId"));
    const QString type = stringOf(d, QStringLiteral("requestType"));
    // A failed request still answers, with what it lacks read as empty; data
    // that is there but no object is no answer of this protocol.
    const QJsonValue data = d.value(QStringLiteral("responseData"));
    // A missing "responseData" is undefined and goes on as an empty object, but an explicit null
    // is neither undefined nor an object, so that answer is dropped.
    if (!data.isUndefined() && !data.isObject())
        return;
    const QJsonObject r = data.toObject();

    if (type == QLatin1String("GetVersion"))
        emit sigGetVersion(id, OBSVersion(r));
    else if (type == QLatin1String("GetRecordDirectory"))
        emit sigGetRecordDirectory(id, stringOf(r, QStringLiteral("recordDirectory")));
    else if (type == QLatin1String("GetStreamStatus"))
        emit sigGetStreamStatus(id, OBSOutputStatus(r));
    else if (type == QLatin1String("GetRecordStatus"))
        emit sigGetRecordStatus(id, OBSOutputStatus(r));
    else if (type == QLatin1String("GetReplayBufferStatus"))
        emit sigGetReplayBufferStatus(id, getOutputActive(r));
    else if (type == QLatin1String("GetVirtualCamStatus"))
        emit sigGetVirtualCamStatus(id, getOutputActive(r));
    else if (type == QLatin1String("GetStudioModeEnabled"))
        emit sigGetStudioModeEnabled(id, boolOf(r, QStringLiteral("studioModeEnabled")));
    else if (type == QLatin1String("GetSceneCollectionList"))
        emit sigGetSceneCollectionList(id, stringOf(r, QStringLiteral("currentSceneCollectionName")),
                                       stringsOf(r, QStringLiteral("sceneCollections")));
    else if (type == QLatin1String("GetSceneList"))
        emit sigGetSceneList(id, OBSScenes(r));
    else if (type == QLatin1String("GetSceneItemList"))
        emit sigGetSceneItemList(id, sceneItemsOf(r));
    else if (type == QLatin1String("GetGroupSceneItemList"))
        emit sigGetGroupSceneItemList(id, sceneItemsOf(r));
    else if (type == QLatin1String("GetInputList")) {
        QList<OBSInput> inputs;
        for (const QJsonValue& v : arrayOf(r, QStringLiteral("inputs"))) {
            // Elements that are not objects are left out, as in sceneItemsOf.
            if (v.isObject())
                inputs << OBSInput(v.toObject());
        }
        // Emitted even for an empty list, so a caller waiting on this id still gets its answer.
        emit sigGetInputList(id, inputs);
    } else if (type == QLatin1String("GetInputMute"))
        emit sigGetInputMute(id, getInputMuted(r));
    else if (type == QLatin1String("GetGroupList"))
        emit sigGetGroupList(id, stringsOf(r, QStringLiteral("groups")));
    else if (type == QLatin1String("GetInputKindList"))
        emit sigGetInputKindList(id, stringsOf(r, QStringLiteral("inputKinds")));
    else if (type == QLatin1String("GetTransitionKindList"))
        emit sigGetTransitionKindList(id, stringsOf(r, QStringLiteral("transitionKinds")));
    else if (type == QLatin1String("GetSceneTransitionList"))
        emit sigGetSceneTransitionList(id, OBSTransition(r));
    else if (type == QLatin1String("GetCurrentSceneTransition"))
        emit sigGetCurrentSceneTransition(id, OBSTransitionSettings(r));
}
