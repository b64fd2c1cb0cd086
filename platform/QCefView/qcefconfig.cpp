/*
 * Plain storage that checks almost nothing: QCefContext copies the whole object in its
 * constructor, so a setter called on the original afterwards no longer reaches the engine.
 */
#include "qcefconfig.h"

QCefConfig::QCefConfig()
    : m_bridgeObjectName(QStringLiteral("CallBridge"))
{
}

void QCefConfig::setUserAgent(const QString& userAgent) { m_userAgent = userAgent; }
QString QCefConfig::userAgent() const { return m_userAgent; }

void QCefConfig::setLogLevel(int level) { m_logLevel = level; }
int QCefConfig::logLevel() const { return m_logLevel; }

void QCefConfig::setBridgeObjectName(const QString& name) { m_bridgeObjectName = name; }
QString QCefConfig::bridgeObjectName() const { return m_bridgeObjectName; }

void QCefConfig::setRemoteDebuggingPort(int port) { m_remoteDebuggingPort = port; }
int QCefConfig::remoteDebuggingPort() const { return m_remoteDebuggingPort; }
void QCefConfig::setRemoteDebuggingEnabled(bool enabled) { m_remoteDebuggingEnabled = enabled; }
bool QCefConfig::remoteDebuggingEnabled() const { return m_remoteDebuggingEnabled; }

void QCefConfig::setWindowlessRenderingEnabled(bool enabled) { m_windowlessRendering = enabled; }
bool QCefConfig::windowlessRenderingEnabled() const { return m_windowlessRendering; }

void QCefConfig::addCommandLineSwitch(const QString& name)
{
    // An empty name would add a bare "--", which Chromium takes as the end of its switches.
    if (!name.isEmpty())
        m_switches << QStringLiteral("--") + name;
}

void QCefConfig::addCommandLineSwitchWithValue(const QString& name, const QString& value)
{
    // Both places are filled in one pass, so a "%1" inside the name or value stays as typed;
    // "lang" and "de" give "--lang=de".
    if (!name.isEmpty())
        m_switches << QStringLiteral("--%1=%2").arg(name, value);
}

QStringList QCefConfig::commandLineSwitches() const { return m_switches; }
