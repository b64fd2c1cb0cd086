// The system-monitor plugin: shows readings of this computer on the keys of
// its actions. Started by the plugin manager with "-port", "-pluginUUID",
// "-registerEvent" and "-info"; it reads /proc and /sys only (below
// $TB_SYSMON_ROOT when set, a test seam), connects only to the plugin server
// on 127.0.0.1 and writes no file.
#include <QCoreApplication>
#include <QtDebug>

#include "monitorplugin.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto value = [&](const char* name) {
        const int at = arguments.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    bool portOk = false;
    const int port = value("-port").toInt(&portOk);
    const QString uuid = value("-pluginUUID");
    const QString registerEvent = value("-registerEvent");
    if (!portOk || port <= 0 || port > 65535 || uuid.isEmpty() || registerEvent.isEmpty()) {
        qWarning() << "usage: SystemMonitorPlugin -port <port> -pluginUUID <uuid> -registerEvent <event> -info <json>";
        return 2;
    }
    const QString root = qEnvironmentVariableIsSet("TB_SYSMON_ROOT") ? qEnvironmentVariable("TB_SYSMON_ROOT")
                                                                     : QStringLiteral("/");
    MonitorPlugin plugin(root, uuid, registerEvent);
    plugin.open(port);
    return app.exec();
}
