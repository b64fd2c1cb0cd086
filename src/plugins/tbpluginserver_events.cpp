// Events to plugins and property inspectors. Every send holds the send mutex,
// does nothing once the program quits, and goes only to a socket that is alive
// and not lost. The sockets belong to the server's thread: a call from any other
// thread (the key cells' repeat and multi-action workers) is queued to it, which
// keeps the frames in the order of the calls.

#include "plugins/tbpluginserver.h"

#include <QColor>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QWebSocket>

#include <algorithm>

#include "plugins/tbpluginmanager.h"
#include "utilities.h"

namespace {

// The field names shared by the frames. Some are also read back out of finished frames:
// sendActionFrame looks for keyContext and sendActionEvent for keyAction, so a frame built with
// another spelling would lose its noted context or its receiver.
const QString keyAction = QStringLiteral("action");
const QString keyContext = QStringLiteral("context");
const QString keyController = QStringLiteral("controller");
const QString keyCoordinates = QStringLiteral("coordinates");
const QString keyDevice = QStringLiteral("device");
const QString keyDeviceInfo = QStringLiteral("deviceInfo");
const QString keyEvent = QStringLiteral("event");
const QString keyId = QStringLiteral("id");
const QString keyInMultiAction = QStringLiteral("isInMultiAction");
const QString keyPayload = QStringLiteral("payload");
const QString keySettings = QStringLiteral("settings");
const QString keyState = QStringLiteral("state");

// Column comes first, as in the parameters of the send methods. Both are plain ints, so swapped
// arguments would compile and name another key: coordinates(2, 0) is {"column":2,"row":0}.
QJsonObject coordinates(int column, int row)
{
    return QJsonObject{{QStringLiteral("column"), column}, {QStringLiteral("row"), row}};
}

// "#rrggbb" in lower case; a text that names no colour is the default white.
QString colourName(const QString& colour)
{
    // Without the trim, " #FF0000 " would not parse and would turn white; with it the result is
    // "#ff0000". HexRgb leaves out the alpha part, so "#80FF0000" gives "#ff0000" as well.
    const QColor parsed(colour.trimmed());
    return parsed.isValid() ? parsed.name(QColor::HexRgb) : QStringLiteral("#ffffff");
}

}  // namespace

// Runs the given function on the server's thread with sendMutex held. Called on that thread, the
// function has finished when this returns; called from another, this returns at once and the
// function runs later. The send methods therefore capture by copy with [=], since the caller's
// arguments may be gone by then.
void TBPluginServer::sendOnOwnThread(std::function<void()> send)
{
    // The queued call enters this method again, now on the right thread, and takes the path below.
    // The mutex is not held while the call waits. With this as the context object, Qt discards the
    // call if the server is destroyed first.
    if (QThread::currentThread() != thread()) {
        // Queued calls run in the order they were made.
        QMetaObject::invokeMethod(this, [this, send]() { sendOnOwnThread(send); }, Qt::QueuedConnection);
        return;
    }
    QMutexLocker locker(&sendMutex);
    // Tested when the function is about to run, not when it was requested, so a call queued before
    // the quit and reached after it sends nothing.
    if (TBPluginManager::isQuitting())
        return;
    send();
}

// The record holds a guarded pointer, which reads as null once the socket is destroyed. A socket
// that still exists but has lost its connection gives null too, so callers have a single case to
// handle.
QWebSocket* TBPluginServer::targetSocket(const PluginRuntimeRecord& record) const
{
    QWebSocket* socket = record.socket.data();
    return socket && !isDisconnected(socket) ? socket : nullptr;
}

// A null socket means there is no receiver, and the frame is dropped quietly. That lets callers
// pass the result of a lookup straight in. This method takes no lock and does not change threads;
// that is up to the caller.
void TBPluginServer::sendFrame(QWebSocket* socket, const QJsonObject& frame)
{
    if (socket)
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// Finds the plugin that owns an action in two steps: the action gives the plugin's folder, and the
// folder gives the running record. Null comes back for an empty action, for one with no folder,
// and for a plugin whose socket is not usable.
QWebSocket* TBPluginServer::socketForAction(const QString& action) const
{
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager || action.isEmpty())
        return nullptr;
    const QString folder = manager->pluginPathForAction(action);
    if (folder.isEmpty())
        return nullptr;
    return targetSocket(manager->pluginRecordByPath(QString(), folder));
}

// The context is the key of a runtime record here, such as the inspector identifier that
// sendDidReceiveSettings passes, and not the context of an action instance. For an action
// instance, socketForAction finds the receiver.
QWebSocket* TBPluginServer::socketForContext(const QString& context) const
{
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager || context.isEmpty())
        return nullptr;
    return targetSocket(manager->pluginRecord(context));
}

// Remembers that this socket was told about this context. mayAddress reads the same table when a
// command comes in, so a context that was not noted for a socket is refused there unless it is the
// sender's own identifier.
void TBPluginServer::noteContext(QWebSocket* socket, const QString& context)
{
    if (!socket || context.isEmpty())
        return;
    auto it = socketContexts.find(socket);
    if (it == socketContexts.end()) {
        // Connected once per socket, when its entry is created. The entry must go with the socket:
        // a later socket could be allocated at the same address and would inherit the right to
        // address the old one's contexts. The captured pointer serves as a key and is not
        // dereferenced.
        connect(socket, &QObject::destroyed, this, [this, socket]() { socketContexts.remove(socket); });
        it = socketContexts.insert(socket, {});
    }
    it->insert(context);
}

// Sends a frame about an action instance and opens its context to the receiver. After a willAppear
// for "k1", the plugin's setTitle for "k1" passes mayAddress. Sent through plain sendFrame, the
// event would arrive but the plugin's answer could be dropped.
void TBPluginServer::sendActionFrame(QWebSocket* socket, const QJsonObject& frame)
{
    if (!socket)
        return;
    noteContext(socket, frame.value(keyContext).toString());
    sendFrame(socket, frame);
}

void TBPluginServer::sendToAllRecords(const QJsonObject& frame, bool includeInspectors)
{
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return;
    // Works on the table as it was at this moment. QHash has no fixed order, so the keys are
    // sorted to reach the receivers in the same order for the same set of records.
    const QHash<QString, PluginRuntimeRecord> records = manager->pluginRecords();
    QStringList keys = records.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        const PluginRuntimeRecord& record = records[key];
        if (!includeInspectors && record.isPropertyInspector)
            continue;
        // A record without a live connection gives a null socket here and is skipped; the loop
        // goes on with the next.
        sendFrame(targetSocket(record), frame);
    }
}

// Translates the program's device UUID to the id that deviceDidConnect announced, so that a plugin
// can match later events to the device. With no id known, the UUID itself stands in, as it does in
// deviceDidConnectFrame.
QString TBPluginServer::deviceIdentifier(const QString& deviceUUID)
{
    const QString id = Utilities::getDeviceInfo(deviceUUID).value(keyId).toString();
    return id.isEmpty() ? deviceUUID : id;
}

// The type of deviceInfo depends on the lookup. Found details {"id":"d1","name":"X"} give device
// "d1" and the object {"name":"X"}; without an id, device is the UUID and deviceInfo is the name
// as a string.
QJsonObject TBPluginServer::deviceDidConnectFrame(const QString& deviceUUID, const QString& deviceName)
{
    QJsonObject info = Utilities::getDeviceInfo(deviceUUID);
    const QString id = info.value(keyId).toString();
    if (id.isEmpty())
        return {{keyEvent, QStringLiteral("deviceDidConnect")}, {keyDevice, deviceUUID}, {keyDeviceInfo, deviceName}};
    // The id must be read before it is removed. It travels as the frame's device field and is not
    // repeated inside deviceInfo.
    info.remove(keyId);
    return {{keyEvent, QStringLiteral("deviceDidConnect")}, {keyDevice, id}, {keyDeviceInfo, info}};
}

// Looks the device up by vendor id, product id and serial number. Unlike deviceDidConnectFrame it
// has no UUID to fall back on: if the lookup gives no id, the device field is an empty string.
QJsonObject TBPluginServer::lampDeviceDidConnectFrame(int vid, int pid, const QString& serialNumber)
{
    QJsonObject info = Utilities::getDeviceInfoByVidPid(vid, pid, serialNumber);
    const QString id = info.value(keyId).toString();
    info.remove(keyId);
    return {{keyEvent, QStringLiteral("deviceDidConnect")}, {keyDevice, id}, {keyDeviceInfo, info}};
}

// Derived from the action's manifest alone, not from a choice by the user.
// "SupportedInMultiActions": false gives 1; true or a missing entry gives 0. A value that is not a
// boolean reads as false and so gives 1.
int TBPluginServer::userDesiredState(const QString& action) const
{
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return 0;
    const QJsonObject entry = manager->actionManifest(action);
    const QString key = QStringLiteral("SupportedInMultiActions");
    return entry.contains(key) && !entry.value(key).toBool() ? 1 : 0;
}

// ---- About one action instance ----------------------------------------------

namespace {

// The envelope shared by the events about one action instance. The device is taken as it stands,
// so callers pass it through deviceIdentifier first.
QJsonObject actionFrame(const QString& event, const QString& action, const QString& context,
                        const QString& device, const QJsonObject& payload)
{
    return {{keyAction, action},
            {keyEvent, event},
            {keyContext, context},
            {keyDevice, device},
            {keyPayload, payload}};
}

// For keyDown and keyUp. column, row, state and userDesiredState are four ints in a row, so the
// compiler will not notice a changed order.
QJsonObject keyEventPayload(const QString& controller, const QJsonObject& settings, int column, int row, int state,
                            int userDesiredState, bool isInMultiAction)
{
    return {{keyController, controller},
            {keySettings, settings},
            {keyCoordinates, coordinates(column, row)},
            {keyState, state},
            {QStringLiteral("userDesiredState"), userDesiredState},
            {keyInMultiAction, isInMultiAction}};
}

// For dialDown and dialUp; a dial event carries neither a state nor the multi-action flag.
// dialRotate builds its own payload.
QJsonObject dialPayload(const QString& controller, const QJsonObject& settings, int column, int row)
{
    return {{keyController, controller}, {keySettings, settings}, {keyCoordinates, coordinates(column, row)}};
}

// For willAppear and willDisappear. It differs from the key payload in having no userDesiredState,
// and its parameters come in another order, with the controller after the row.
QJsonObject appearancePayload(const QJsonObject& settings, int column, int row, const QString& controller, int state,
                              bool isInMultiAction)
{
    return {{keySettings, settings},
            {keyCoordinates, coordinates(column, row)},
            {keyController, controller},
            {keyState, state},
            {keyInMultiAction, isInMultiAction}};
}

}  // namespace

// To be called inside sendOnOwnThread, which provides the thread and the lock. The owner is looked
// up from the action, not from the context. If the plugin is not connected, nothing is sent, noted
// or kept for later.
void TBPluginServer::sendToActionPlugin(const QString& event, const QString& action, const QString& context,
                                        const QString& device, const QJsonObject& payload, Delivery delivery)
{
    QWebSocket* socket = socketForAction(action);
    sendActionFrame(socket, actionFrame(event, action, context, deviceIdentifier(device), payload));
    // The socket would write its buffer only when the event loop comes round,
    // and a pressed key's cell draws and encodes its key first: a user's press
    // reaches the plugin now.
    if (socket && delivery == Delivery::Now)
        socket->flush();
}

// userDesiredState is worked out inside the lambda, so the manifest is read on the server's thread
// even when a worker made the call.
void TBPluginServer::sendKeyDown(const QString& action, const QString& context, const QString& device,
                                 const QString& controller, const QJsonObject& settings, int column, int row,
                                 int state, bool isInMultiAction)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("keyDown"), action, context, device,
                           keyEventPayload(controller, settings, column, row, state, userDesiredState(action),
                                           isInMultiAction), Delivery::Now);
    });
}

// Mirrors sendKeyDown in payload and immediate delivery. Both take the same route, so a down and
// an up sent from one worker stay in that order.
void TBPluginServer::sendKeyUp(const QString& action, const QString& context, const QString& device,
                               const QString& controller, const QJsonObject& settings, int column, int row,
                               int state, bool isInMultiAction)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("keyUp"), action, context, device,
                           keyEventPayload(controller, settings, column, row, state, userDesiredState(action),
                                           isInMultiAction), Delivery::Now);
    });
}

void TBPluginServer::sendDialDown(const QString& action, const QString& context, const QString& device,
                                  const QString& controller, const QJsonObject& settings, int column, int row)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("dialDown"), action, context, device,
                           dialPayload(controller, settings, column, row), Delivery::Now);
    });
}

void TBPluginServer::sendDialUp(const QString& action, const QString& context, const QString& device,
                                const QString& controller, const QJsonObject& settings, int column, int row)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("dialUp"), action, context, device,
                           dialPayload(controller, settings, column, row), Delivery::Now);
    });
}

// The payload has no controller field, unlike dialDown and dialUp. ticks and pressed are passed on
// unchanged, without a range check.
void TBPluginServer::sendDialRotate(const QString& action, const QString& context, const QString& device,
                                    const QJsonObject& settings, int column, int row, int ticks, bool pressed)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("dialRotate"), action, context, device,
                           {{keySettings, settings},
                            {keyCoordinates, coordinates(column, row)},
                            {QStringLiteral("ticks"), ticks},
                            {QStringLiteral("pressed"), pressed}},
                           Delivery::Now);
    });
}

// Sent without Delivery::Now, unlike the key and dial events. The frame also notes the context for
// the plugin's socket, so the plugin can answer at once with commands such as setTitle or
// setImage.
void TBPluginServer::sendWillAppear(const QString& action, const QString& context, const QString& device,
                                    const QJsonObject& settings, int column, int row, const QString& controller,
                                    int state, bool isInMultiAction)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("willAppear"), action, context, device,
                           appearancePayload(settings, column, row, controller, state, isInMultiAction));
    });
}

// Takes the controller last, whereas sendWillAppear has it before the state. The context is noted
// for the socket here too; sending this event does not withdraw it.
void TBPluginServer::sendWillDisappear(const QString& action, const QString& context, const QString& device,
                                       const QJsonObject& settings, int column, int row, int state,
                                       bool isInMultiAction, const QString& controller)
{
    sendOnOwnThread([=]() {
        sendToActionPlugin(QStringLiteral("willDisappear"), action, context, device,
                           appearancePayload(settings, column, row, controller, state, isInMultiAction));
    });
}

// Bold and italic are folded into one fontStyle text, while underline and showTitle remain
// separate booleans. titleColor goes through colourName, so the plugin receives "#rrggbb" whatever
// text was stored.
void TBPluginServer::sendTitleParametersDidChange(const QString& action, const QString& context,
                                                  const QString& device, const QJsonObject& settings, int column,
                                                  int row, int state, const QString& title,
                                                  const QString& fontFamily, int fontSize, bool italic, bool bold,
                                                  bool underline, bool showTitle, const QString& titleAlignment,
                                                  const QString& titleColor, const QString& controller)
{
    sendOnOwnThread([=]() {
        const QString fontStyle = Utilities::fontStyleName(bold, italic, QStringLiteral("Regular"));
        const QJsonObject titleParameters{{QStringLiteral("fontFamily"), fontFamily},
                                          {QStringLiteral("fontSize"), fontSize},
                                          {QStringLiteral("fontStyle"), fontStyle},
                                          {QStringLiteral("fontUnderline"), underline},
                                          {QStringLiteral("showTitle"), showTitle},
                                          {QStringLiteral("titleAlignment"), titleAlignment},
                                          {QStringLiteral("titleColor"), colourName(titleColor)}};
        sendToActionPlugin(QStringLiteral("titleParametersDidChange"), action, context, device,
                           {{keyCoordinates, coordinates(column, row)},
                            {keySettings, settings},
                            {keyState, state},
                            {QStringLiteral("title"), title},
                            {keyController, controller},
                            {QStringLiteral("titleParameters"), titleParameters}});
    });
}

// An empty propertyInspectorUUID selects the action's plugin, any other value the inspector of
// that identifier. The frame is the same for both and carries the context of the action instance,
// not that of the inspector.
void TBPluginServer::sendDidReceiveSettings(const QString& propertyInspectorUUID, const QString& action,
                                            const QString& context, const QString& device,
                                            const QJsonObject& settings, int column, int row, int state,
                                            bool isInMultiAction, const QString& controller)
{
    sendOnOwnThread([=]() {
        // An inspector that is gone gets nothing, and its plugin is not sent it instead.
        QWebSocket* socket =
            propertyInspectorUUID.isEmpty() ? socketForAction(action) : socketForContext(propertyInspectorUUID);
        const QJsonObject payload{{keySettings, settings},
                                  {keyCoordinates, coordinates(column, row)},
                                  {keyState, state},
                                  {keyInMultiAction, isInMultiAction},
                                  {keyController, controller}};
        // Notes the context for whichever socket receives the settings, so an inspector can then
        // send setSettings for this instance and pass mayAddress.
        sendActionFrame(socket, actionFrame(QStringLiteral("didReceiveSettings"), action, context,
                                            deviceIdentifier(device), payload));
    });
}

// For a frame that is already complete. Its own action field picks the receiver; without one the
// frame is dropped. The device is sent as given, with no translation by deviceIdentifier.
void TBPluginServer::sendActionEvent(const QJsonObject& event)
{
    sendOnOwnThread([=]() { sendActionFrame(socketForAction(event.value(keyAction).toString()), event); });
}

// The notice goes to the plugin that owns the action, not to the inspector that appeared.
void TBPluginServer::sendPropertyInspectorDidAppear(const QString& action, const QString& context,
                                                    const QString& device)
{
    sendOnOwnThread([=]() { sendInspectorNotice(QStringLiteral("propertyInspectorDidAppear"), action, context, device); });
}

void TBPluginServer::sendPropertyInspectorDidDisappear(const QString& action, const QString& context,
                                                       const QString& device)
{
    sendOnOwnThread(
        [=]() { sendInspectorNotice(QStringLiteral("propertyInspectorDidDisappear"), action, context, device); });
}

// Expects to run inside sendOnOwnThread, as its two callers arrange. An empty action would find no
// plugin, and an empty context would leave the plugin unable to tell which instance is meant.
void TBPluginServer::sendInspectorNotice(const QString& event, const QString& action, const QString& context,
                                         const QString& device)
{
    if (action.isEmpty() || context.isEmpty())
        return;
    // No payload at all.
    sendActionFrame(socketForAction(action), {{keyAction, action},
                                              {keyEvent, event},
                                              {keyContext, context},
                                              {keyDevice, deviceIdentifier(device)}});
}

// ---- About a plugin as a whole ------------------------------------------------

void TBPluginServer::sendDidReceiveGlobalSettings(const QString& context, const QJsonObject& settings)
{
    // The context picks the receiver and is not part of the frame, so plain sendFrame is used and
    // nothing is noted. Empty settings are still sent, as an empty object.
    sendOnOwnThread([=]() {
        sendFrame(socketForContext(context), {{keyEvent, QStringLiteral("didReceiveGlobalSettings")},
                                              {keyPayload, QJsonObject{{keySettings, settings}}}});
    });
}

void TBPluginServer::sendApplicationDidLaunch(const QString& context, const QString& application)
{
    sendOnOwnThread([=]() { sendApplicationEvent(QStringLiteral("applicationDidLaunch"), context, application); });
}

void TBPluginServer::sendApplicationDidTerminate(const QString& context, const QString& application)
{
    sendOnOwnThread([=]() { sendApplicationEvent(QStringLiteral("applicationDidTerminate"), context, application); });
}

// Shared by launch and terminate, and run under the lock their lambdas hold. The context serves to
// find the socket; the plugin is sent the event and the application's name.
void TBPluginServer::sendApplicationEvent(const QString& event, const QString& context, const QString& application)
{
    if (context.isEmpty() || application.isEmpty())
        return;
    sendFrame(socketForContext(context),
              {{keyEvent, event}, {keyPayload, QJsonObject{{QStringLiteral("application"), application}}}});
}

// The frame is the event name alone, with neither payload nor context.
void TBPluginServer::sendSystemDidWakeUp(const QString& context)
{
    sendOnOwnThread([=]() {
        if (!context.isEmpty())
            sendFrame(socketForContext(context), {{keyEvent, QStringLiteral("systemDidWakeUp")}});
    });
}

// Sends one receiver the same frame that broadcastDeviceDidConnect gives to the plugins. The test
// for an empty context comes first and spares the device lookup that building the frame would
// cost.
void TBPluginServer::sendDeviceDidConnectTo(const QString& context, const QString& deviceUUID,
                                            const QString& deviceName)
{
    sendOnOwnThread([=]() {
        if (!context.isEmpty())
            sendFrame(socketForContext(context), deviceDidConnectFrame(deviceUUID, deviceName));
    });
}

// The counterpart of broadcastLampDeviceDidConnect for a single receiver, with the same rule for a
// device without an id.
void TBPluginServer::sendLampDeviceDidConnectTo(const QString& context, int vid, int pid,
                                                const QString& serialNumber)
{
    sendOnOwnThread([=]() {
        if (!context.isEmpty())
            sendFrame(socketForContext(context), lampDeviceDidConnectFrame(vid, pid, serialNumber));
    });
}

// ---- Broadcasts -------------------------------------------------------------------

void TBPluginServer::broadcastDeviceDidConnect(const QString& deviceUUID, const QString& deviceName)
{
    // The frame is built once, on the server's thread, and shared by the receivers. The false
    // leaves property inspectors out.
    sendOnOwnThread([=]() { sendToAllRecords(deviceDidConnectFrame(deviceUUID, deviceName), false); });
}

void TBPluginServer::broadcastLampDeviceDidConnect(int vid, int pid, const QString& serialNumber)
{
    sendOnOwnThread([=]() { sendToAllRecords(lampDeviceDidConnectFrame(vid, pid, serialNumber), false); });
}

void TBPluginServer::broadcastDeviceDidDisconnect(const QString& deviceUUID)
{
    // The id is looked up when the lambda runs. It has to equal the one sent in deviceDidConnect
    // for a plugin to pair the two events; if the lookup no longer gives an id, the UUID is sent.
    sendOnOwnThread([=]() {
        sendToAllRecords(
            {{keyEvent, QStringLiteral("deviceDidDisconnect")}, {keyDevice, deviceIdentifier(deviceUUID)}}, false);
    });
}

void TBPluginServer::broadcastLampDeviceDidDisconnect(int vid, int pid, const QString& serialNumber)
{
    sendOnOwnThread([=]() {
        // The same lookup as in lampDeviceDidConnectFrame, so both events name the device alike as
        // long as the details are still found. Without an id the frame goes out with an empty
        // device.
        const QString id = Utilities::getDeviceInfoByVidPid(vid, pid, serialNumber).value(keyId).toString();
        sendToAllRecords({{keyEvent, QStringLiteral("deviceDidDisconnect")}, {keyDevice, id}}, false);
    });
}

// Takes the device texts as given, with no lookup, and reaches inspectors as well as plugins. Only
// three event names are accepted, and arguments the event has no use for are ignored:
// "systemDidWakeUp" with device "d1" sends just {"event":"systemDidWakeUp"}.
void TBPluginServer::broadcastEvent(const QString& event, const QString& device, const QString& deviceInfo)
{
    sendOnOwnThread([=]() {
        QJsonObject frame;
        if (event == QLatin1String("deviceDidConnect"))
            frame = {{keyEvent, event}, {keyDevice, device}, {keyDeviceInfo, deviceInfo}};
        else if (event == QLatin1String("deviceDidDisconnect"))
            frame = {{keyEvent, event}, {keyDevice, device}};
        else if (event == QLatin1String("systemDidWakeUp"))
            frame = {{keyEvent, event}};
        else
            return;
        sendToAllRecords(frame, true);
    });
}

// ---- Relays between an inspector and its plugin -------------------------------------

void TBPluginServer::relay(QWebSocket* socket, const QString& context, const QString& message)
{
    if (context.isEmpty() || message.isEmpty())
        return;
    // A message that is no object leaves only the context.
    QJsonObject frame = QJsonDocument::fromJson(message.toUtf8()).object();
    // Replaces the context the sender wrote, or adds one. {"event":"sendToPlugin","context":"p1"}
    // relayed for "k1" arrives with the context "k1", and its other fields, the event name
    // included, stay as they were.
    frame.insert(keyContext, context);
    // The receiver gets the context noted along with the message, so its reply for that context
    // passes mayAddress.
    sendActionFrame(socket, frame);
}

// The action argument chooses the plugin; an action field inside the message is passed on but has
// no say in the routing.
void TBPluginServer::relayToPlugin(const QString& action, const QString& context, const QString& message)
{
    sendOnOwnThread([=]() {
        if (!action.isEmpty())
            relay(socketForAction(action), context, message);
    });
}

// Two identifiers with different roles: propertyInspectorUUID finds the socket, and context is
// what the inspector reads in the frame. If that inspector is gone, the message is dropped and
// does not go to the plugin.
void TBPluginServer::relayToPropertyInspector(const QString& propertyInspectorUUID, const QString& context,
                                              const QString& message)
{
    sendOnOwnThread([=]() {
        if (!propertyInspectorUUID.isEmpty())
            relay(socketForContext(propertyInspectorUUID), context, message);
    });
}
