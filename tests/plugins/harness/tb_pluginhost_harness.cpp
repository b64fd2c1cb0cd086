// tb_pluginhost_harness: the plugin host without the main window, for tests.
//
// It builds the plugin server and the plugin manager against the data root of
// the environment, loads the built-in and installed plugins as the program's
// plugin phase does, prints every server signal as one JSON line on stdout and
// takes commands, one per line, on stdin:
//   records          print the runtime records
//   load <folder>    load and start one more plugin folder
//   stop <name>      stop the plugin of that folder in the user plugins folder,
//                    as uninstalling it does
//   keyDown <action> <context> <model> [<column> <row>]
//                    a key press as a key cell sends it (keyUp likewise)
//   willAppear <action> <context> <model> [<column> <row>]
//                    the key's appearance, after which its plugin may address it
//   connect <model>  a deck of that model arrives (deviceDidConnect to every plugin)
//   disconnect <model>
//   sleep            the system suspends: capture commands are refused
//   resume           the system wakes: every connection hears systemDidWakeUp,
//                    then every web-page plugin reloads
//   quit             end the manager and the server as the program's exit does
// With --browser it makes the browser context first, as the program does, so
// that web-page plugins run. The end of stdin counts as quit. Every line it
// prints is a JSON object with an "event" member; the program log goes to
// <data root>/logs as usual.

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/tbcoreconfiguration.h"
#include "core/tblog.h"
#include "languageutilities.h"
#include "monitorapplicationstool.h"
#include "plugins/browserconfiguration.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "qcefcontext.h"
#include "tbchildreaper.h"
#include "utilities.h"

namespace {

void print(const QJsonObject& line)
{
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    fflush(stdout);
}

void printSignal(const char* name, const QString& context)
{
    print({{QStringLiteral("event"), QLatin1String(name)}, {QStringLiteral("context"), context}});
}

QJsonObject recordsLine()
{
    QJsonArray records;
    TBPluginManager* manager = TBPluginManager::instance();
    if (manager) {
        for (const PluginRuntimeRecord& record : manager->pluginRecords()) {
            records.append(QJsonObject{{QStringLiteral("pluginUUID"), record.pluginUUID},
                                       {QStringLiteral("pluginName"), record.pluginName},
                                       {QStringLiteral("codePath"), record.codePath},
                                       {QStringLiteral("registered"), record.registered},
                                       {QStringLiteral("isPropertyInspector"), record.isPropertyInspector},
                                       {QStringLiteral("restartCount"), record.restartCount},
                                       {QStringLiteral("processId"), record.processId},
                                       {QStringLiteral("webView"), !record.webView.isNull()},
                                       {QStringLiteral("pid"), record.process ? record.process->processId() : -1}});
        }
    }
    return {{QStringLiteral("event"), QStringLiteral("records")}, {QStringLiteral("records"), records}};
}

// The command signals as the device canvas would receive them.
void printCommandSignals(TBPluginServer* server)
{
    auto line = [](const char* name, const QString& context, QJsonObject values = {}) {
        values.insert(QStringLiteral("event"), QLatin1String(name));
        values.insert(QStringLiteral("context"), context);
        print(values);
    };
    QObject::connect(server, &TBPluginServer::sigSetTitle, [=](QString c, QString title, int target, int state) {
        line("sigSetTitle", c, {{"title", title}, {"target", target}, {"state", state}});
    });
    QObject::connect(server, &TBPluginServer::sigSetImage, [=](QString c, QString image, int target, int state) {
        line("sigSetImage", c, {{"image", image}, {"target", target}, {"state", state}});
    });
    QObject::connect(server, &TBPluginServer::sigShowAlert, [=](QString c) { line("sigShowAlert", c); });
    QObject::connect(server, &TBPluginServer::sigShowOk, [=](QString c) { line("sigShowOk", c); });
    QObject::connect(server, &TBPluginServer::sigGetSettings, [=](QString c) { line("sigGetSettings", c); });
    QObject::connect(server, &TBPluginServer::sigSetSettings,
                     [=](QString c, QJsonObject payload) { line("sigSetSettings", c, {{"payload", payload}}); });
    QObject::connect(server, &TBPluginServer::sigGetGlobalSettings,
                     [=](QString c) { line("sigGetGlobalSettings", c); });
    QObject::connect(server, &TBPluginServer::sigSetGlobalSettings, [=](QString c, QJsonObject payload) {
        line("sigSetGlobalSettings", c, {{"payload", payload}});
    });
    QObject::connect(server, &TBPluginServer::sigSetState,
                     [=](QString c, int state) { line("sigSetState", c, {{"state", state}}); });
    QObject::connect(server, &TBPluginServer::sigSwitchToProfile,
                     [=](QString c, QString action, QString device, QString profile) {
                         line("sigSwitchToProfile", c, {{"action", action}, {"device", device}, {"profile", profile}});
                     });
    QObject::connect(server, &TBPluginServer::sigSendToPropertyInspector,
                     [=](QString c, QString message, QString action) {
                         line("sigSendToPropertyInspector", c, {{"message", message}, {"action", action}});
                     });
    QObject::connect(server, &TBPluginServer::sigSendToPlugin,
                     [=](QString c, QString message, QString action, QJsonObject payload) {
                         line("sigSendToPlugin", c, {{"message", message}, {"action", action}, {"payload", payload}});
                     });
    QObject::connect(server, &TBPluginServer::sigSendToDevice, [=](QString c, QString action, QJsonObject payload) {
        line("sigSendToDevice", c, {{"action", action}, {"payload", payload}});
    });
    QObject::connect(server, &TBPluginServer::sigPrintLog,
                     [=](QString message) { line("sigPrintLog", QString(), {{"message", message}}); });
    QObject::connect(server, &TBPluginServer::sigGetDetectedSensorsData,
                     [=](QString message) { line("sigGetDetectedSensorsData", QString(), {{"message", message}}); });
}

// "keyDown", "keyUp" and "willAppear": action, context, model, column, row.
void sendKeyEvent(const QString& command, const QStringList& arguments)
{
    TBPluginServer* server = TBPluginServer::instance();
    const QString action = arguments.value(0);
    const QString context = arguments.value(1);
    const QString model = arguments.value(2);
    const int column = arguments.value(3).toInt();
    const int row = arguments.value(4).toInt();
    const QString keypad = QStringLiteral("Keypad");
    if (command == QLatin1String("keyDown"))
        server->sendKeyDown(action, context, model, keypad, {}, column, row, 0, false);
    else if (command == QLatin1String("keyUp"))
        server->sendKeyUp(action, context, model, keypad, {}, column, row, 0, false);
    else
        server->sendWillAppear(action, context, model, {}, column, row, keypad, 0, false);
}

void quitHost()
{
    TBPluginManager::release();
    TBPluginServer::release();
    MonitorApplicationsTool::release();
    print({{QStringLiteral("event"), QStringLiteral("quit")}});
    QCoreApplication::quit();
}

void runCommand(const QString& line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1).trimmed();
    if (command == QLatin1String("quit")) {
        quitHost();
    } else if (command == QLatin1String("records")) {
        print(recordsLine());
    } else if (command == QLatin1String("keyDown") || command == QLatin1String("keyUp")
               || command == QLatin1String("willAppear")) {
        sendKeyEvent(command, argument.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    } else if (command == QLatin1String("connect")) {
        TBPluginServer::instance()->broadcastDeviceDidConnect(argument,
                                                              TBCoreConfiguration::getDeviceNameByDeviceUUID(argument));
    } else if (command == QLatin1String("disconnect")) {
        TBPluginServer::instance()->broadcastDeviceDidDisconnect(argument);
    } else if (command == QLatin1String("sleep")) {
        TBPluginServer::instance()->setSystemSleeping(true);
    } else if (command == QLatin1String("resume")) {
        // As the main window does on resume.
        TBPluginServer::instance()->setSystemSleeping(false);
        TBPluginServer::instance()->broadcastEvent(QStringLiteral("systemDidWakeUp"), QString(), QString());
        if (TBPluginManager::instance())
            TBPluginManager::instance()->reloadWebPlugins(true);
    } else if (command == QLatin1String("load") && TBPluginManager::instance()) {
        const auto loaded = TBPluginManager::instance()->loadPlugin(argument);
        print({{QStringLiteral("event"), QStringLiteral("loaded")}, {QStringLiteral("plugins"), QJsonArray{loaded.first}}});
    } else if (command == QLatin1String("stop") && TBPluginManager::instance()) {
        TBPluginManager::instance()->stopPluginsInFolder(argument, Utilities::getPluginsPath());
    } else if (!command.isEmpty()) {
        print({{QStringLiteral("event"), QStringLiteral("unknown")}, {QStringLiteral("command"), line}});
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // As the program does, first of all.
    TBChildReaper::start();
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    const bool browser = std::any_of(argv + 1, argv + argc, [](const char* a) { return !strcmp(a, "--browser"); });
    if (browser)
        QCefContext::prepareRendering();
    QApplication app(argc, argv);
    if (browser) {
        const QCefConfig config = BrowserConfiguration::config();
        new QCefContext(&app, &config);
    }
    TBLog::install(Utilities::getLogsPath(),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));

    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    LanguageUtilities* language = LanguageUtilities::instance();
    language->initLanguage(edition);

    TBPluginServer* server = TBPluginServer::instance();
    QObject::connect(server, &TBPluginServer::sigRegisterPlugin,
                     [](const QString& context) { printSignal("sigRegisterPlugin", context); });
    QObject::connect(server, &TBPluginServer::sigRegisterPropertyInspector,
                     [](const QString& context) { printSignal("sigRegisterPropertyInspector", context); });
    QObject::connect(server, &TBPluginServer::sigPropertyInspectorDidDisappear,
                     [](const QString& context) { printSignal("sigPropertyInspectorDidDisappear", context); });
    printCommandSignals(server);
    print({{QStringLiteral("event"), QStringLiteral("listening")}, {QStringLiteral("port"), server->port()}});

    TBPluginManager* manager = TBPluginManager::instance(language, nullptr);
    manager->setSoftwareUUID(edition);
    manager->setCategory(TBCoreConfiguration::getCategory());
    Utilities::setLoadingState(4);
    QJsonArray plugins;
    const QHash<QString, QJsonObject> builtIn = manager->privatePluginManifests();
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it)
        plugins.append(it.key());
    for (const auto& entry : manager->pluginManifests())
        plugins.append(entry.first);
    Utilities::setLoadingState(0);
    print({{QStringLiteral("event"), QStringLiteral("loaded")}, {QStringLiteral("plugins"), plugins}});

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            if (TBPluginManager::instance())
                quitHost();
            return;
        }
        pending.append(buffer, static_cast<int>(count));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            runCommand(line);
        }
    });
    return app.exec();
}
