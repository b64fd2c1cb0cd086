/*
 * Builds the browser settings as a value in one call, with nothing kept between calls; the
 * environment decides only whether remote debugging is on.
 */
#include "plugins/browserconfiguration.h"

#include <QtGlobal>

QCefConfig BrowserConfiguration::config()
{
    QCefConfig config;
    config.setUserAgent(QStringLiteral("TessaBoard"));
    config.setLogLevel(0);
    config.setBridgeObjectName(QStringLiteral("CallBridge"));
    config.setRemoteDebuggingPort(kRemoteDebuggingPort);
    // An unset or non-numeric variable reads as 0, so debugging stays off while the port is set
    // regardless.
    config.setRemoteDebuggingEnabled(qEnvironmentVariableIntValue("TB_BROWSER_REMOTE_DEBUGGING") == 1);
    config.setWindowlessRenderingEnabled(false);
    config.addCommandLineSwitch(QStringLiteral("disable-background-networking"));
    config.addCommandLineSwitch(QStringLiteral("disable-background-timer-throttling"));
    config.addCommandLineSwitch(QStringLiteral("disable-renderer-backgrounding"));
    return config;
}
