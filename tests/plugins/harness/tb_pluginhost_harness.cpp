// tb_pluginhost_harness: the plugin host without the main window, for tests.
//
// It builds the plugin server and the plugin manager against the data root of
// the environment, loads the built-in and installed plugins as the program's
// plugin phase does, prints every server signal as one JSON line on stdout and
// takes commands, one per line, on stdin:
//   records          print the runtime records
//   load <folder>    load and start one more plugin folder
//   quit             end the manager and the server as the program's exit does
// The end of stdin counts as quit. Every line it prints is a JSON object with
// an "event" member; the program log goes to <data root>/logs as usual.

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

#include "languageutilities.h"
#include "monitorapplicationstool.h"
#include "tbcoreconfiguration.h"
#include "tblog.h"
#include "tbpluginmanager.h"
#include "tbpluginserver.h"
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
                                       {QStringLiteral("pid"), record.process ? record.process->processId() : -1}});
        }
    }
    return {{QStringLiteral("event"), QStringLiteral("records")}, {QStringLiteral("records"), records}};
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
    } else if (command == QLatin1String("load") && TBPluginManager::instance()) {
        const auto loaded = TBPluginManager::instance()->loadPlugin(argument);
        print({{QStringLiteral("event"), QStringLiteral("loaded")}, {QStringLiteral("plugins"), QJsonArray{loaded.first}}});
    } else if (!command.isEmpty()) {
        print({{QStringLiteral("event"), QStringLiteral("unknown")}, {QStringLiteral("command"), line}});
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("VelMora"));
    QApplication::setApplicationName(QStringLiteral("TessaBoard"));
    QApplication app(argc, argv);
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
