// Messages from plugins and property inspectors: every frame goes through one
// dispatcher, which turns the commands into the server's signals, answers the
// few the server serves itself, and drops everything else without an answer.
//
// A command is taken only from a socket that registered, and only for a context
// that socket may address (mayAddress): a plugin cannot act on the keys of
// another plugin, nor an inspector on any key but its own.

#include "plugins/tbpluginserver.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebSocket>

#include <cmath>
#include <exception>
#include <limits>

#include "audiocapturer.h"
#include "plugins/tbpluginmanager.h"
#include "utilities.h"

namespace {

// An integral JSON number, else the default.
int integerOf(const QJsonObject& object, const QString& key, int defaultValue)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(number);
}

// A string member; absent or of another type reads as empty.
QString stringOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

// What a command may address.
enum class Scope {
    None,        // addresses no context
    Action,      // an action instance (or the sender's own identifier)
    PluginWide,  // the sender's own identifier only
};

struct Command
{
    QWebSocket* socket;
    const QString& message;
    const QString& context;
    const QString& action;
    const QString& device;
    const QJsonObject& payload;
};

}  // namespace

void TBPluginServer::onBinaryMessageReceived(QWebSocket* socket, const QByteArray& message)
{
    onTextMessageReceived(socket, QString::fromUtf8(message));
}

void TBPluginServer::onTextMessageReceived(QWebSocket* socket, const QString& message)
{
    if (!socket)
        return;
    // Anything but a JSON object reads as an empty object, whose event is empty.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString event = stringOf(object, QStringLiteral("event"));
    if (event == QLatin1String("registerPlugin") || event == QLatin1String("registerPropertyInspector")) {
        registerSocket(socket, event, stringOf(object, QStringLiteral("uuid")));
        return;
    }
    // Nothing but a registration is taken from a socket that never registered.
    TBPluginManager* manager = TBPluginManager::instance();
    if (!manager)
        return;
    const PluginRuntimeRecord sender = manager->pluginRecordBySocket(socket);
    if (!sender.socket)
        return;
    try {
        dispatch(socket, sender, message, object);
    } catch (const std::exception& error) {
        // A receiver's failure ends this frame only; the next one is handled normally.
        qWarning().noquote() << "TBPluginServer::onTextMessageReceived" << event << "failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "TBPluginServer::onTextMessageReceived" << event << "failed";
    }
}

bool TBPluginServer::mayAddress(QWebSocket* socket, const PluginRuntimeRecord& sender, const QString& context,
                                bool pluginWide) const
{
    if (context.isEmpty())
        return false;
    if (context == sender.pluginUUID)
        return true;
    return !pluginWide && socketContexts.value(socket).contains(context);
}

void TBPluginServer::dispatch(QWebSocket* socket, const PluginRuntimeRecord& sender, const QString& message,
                              const QJsonObject& object)
{
    using Run = void (*)(TBPluginServer*, const Command&);
    struct Row
    {
        Scope scope;
        Run run;
    };
    // The commands of the protocol. The server's own event names (keyDown,
    // willAppear, touchTap …), "setFeedback" and anything unknown are absent
    // and so dropped. The capture commands are refused while the system sleeps.
    static const QHash<QString, Row> commands{
        {QStringLiteral("setTitle"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSetTitle(c.context, stringOf(c.payload, QStringLiteral("title")),
                                       integerOf(c.payload, QStringLiteral("target"), 0),
                                       integerOf(c.payload, QStringLiteral("state"), -1));
          }}},
        {QStringLiteral("setImage"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSetImage(c.context, stringOf(c.payload, QStringLiteral("image")),
                                       integerOf(c.payload, QStringLiteral("target"), 0),
                                       integerOf(c.payload, QStringLiteral("state"), -1));
          }}},
        {QStringLiteral("showAlert"),
         {Scope::Action, [](TBPluginServer* server, const Command& c) { emit server->sigShowAlert(c.context); }}},
        {QStringLiteral("showOk"),
         {Scope::Action, [](TBPluginServer* server, const Command& c) { emit server->sigShowOk(c.context); }}},
        {QStringLiteral("getSettings"),
         {Scope::Action, [](TBPluginServer* server, const Command& c) { emit server->sigGetSettings(c.context); }}},
        {QStringLiteral("setSettings"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) { emit server->sigSetSettings(c.context, c.payload); }}},
        {QStringLiteral("getGlobalSettings"),
         {Scope::PluginWide,
          [](TBPluginServer* server, const Command& c) { emit server->sigGetGlobalSettings(c.context); }}},
        {QStringLiteral("setGlobalSettings"),
         {Scope::PluginWide,
          [](TBPluginServer* server, const Command& c) { emit server->sigSetGlobalSettings(c.context, c.payload); }}},
        {QStringLiteral("setState"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSetState(c.context, integerOf(c.payload, QStringLiteral("state"), 0));
          }}},
        {QStringLiteral("switchToProfile"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSwitchToProfile(c.context, c.action, c.device,
                                              stringOf(c.payload, QStringLiteral("profile")));
          }}},
        {QStringLiteral("sendToPropertyInspector"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSendToPropertyInspector(c.context, c.message, c.action);
          }}},
        {QStringLiteral("sendToPlugin"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSendToPlugin(c.context, c.message, c.action, c.payload);
          }}},
        {QStringLiteral("sendToDevice"),
         {Scope::Action,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigSendToDevice(c.context, c.action, c.payload);
          }}},
        {QStringLiteral("openUrl"),
         {Scope::None,
          [](TBPluginServer*, const Command& c) { Utilities::openWebUrl(stringOf(c.payload, QStringLiteral("url"))); }}},
        {QStringLiteral("logMessage"),
         {Scope::None,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigPrintLog(stringOf(c.payload, QStringLiteral("message")));
          }}},
        {QStringLiteral("setText"),
         {Scope::None,
          [](TBPluginServer* server, const Command& c) {
              emit server->sigPrintLog(stringOf(c.payload, QStringLiteral("message")));
          }}},
        {QStringLiteral("getScreenshot"),
         {Scope::None,
          [](TBPluginServer* server, const Command& c) {
              if (!server->systemSleeping)
                  server->requestScreenshot(c.socket);
          }}},
        {QStringLiteral("startAudioCapture"),
         {Scope::None,
          [](TBPluginServer* server, const Command&) {
              AudioCapturer* capturer = server->audioCapturer;
              if (!server->systemSleeping && capturer && !capturer->isCapturing())
                  capturer->startCaptureAudioOutput(AudioCapturer::defaultAudioOutput(), nullptr, nullptr);
          }}},
        {QStringLiteral("stopAudioCapture"),
         {Scope::None,
          [](TBPluginServer* server, const Command&) {
              AudioCapturer* capturer = server->audioCapturer;
              if (!server->systemSleeping && capturer && capturer->isCapturing())
                  capturer->stopCaptureAudioOutput();
          }}},
        {QStringLiteral("getSystemAudioVolume"),
         {Scope::None,
          [](TBPluginServer* server, const Command& c) {
              if (!server->systemSleeping)
                  server->requestSystemAudioVolume(c.socket);
          }}},
        {QStringLiteral("getDetectedSensorsData"),
         {Scope::None,
          [](TBPluginServer* server, const Command& c) { emit server->sigGetDetectedSensorsData(c.message); }}},
    };

    const QString event = stringOf(object, QStringLiteral("event"));
    const auto row = commands.constFind(event);
    if (row == commands.constEnd())
        return;
    const QString context = stringOf(object, QStringLiteral("context"));
    if (row->scope != Scope::None && !mayAddress(socket, sender, context, row->scope == Scope::PluginWide)) {
        qWarning().noquote() << "TBPluginServer::onTextMessageReceived"
                             << QStringLiteral("Dropped %1 of %2 %3 for the context '%4', which is not its own")
                                    .arg(event, TBPluginManager::shortUUID(sender.pluginUUID), sender.pluginName,
                                         TBPluginManager::shortUUID(context));
        return;
    }
    const QString action = stringOf(object, QStringLiteral("action"));
    const QString device = stringOf(object, QStringLiteral("device"));
    const QJsonObject payload = object.value(QStringLiteral("payload")).toObject();
    row->run(this, Command{socket, message, context, action, device, payload});
}
