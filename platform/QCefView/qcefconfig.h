#pragma once

#include <QString>
#include <QStringList>

// Browser-wide configuration, handed to QCefContext before any view exists.
// Everything here is read once, when the engine starts.
class QCefConfig
{
public:
    QCefConfig();

    // Sent as the User-Agent of every request of every view.
    void setUserAgent(const QString& userAgent);
    QString userAgent() const;

    // Chromium's own log level (0 = info and above); negative keeps the engine's default.
    void setLogLevel(int level);
    int logLevel() const;

    // The name under which page JavaScript reaches the program (window.<name>).
    void setBridgeObjectName(const QString& name);
    QString bridgeObjectName() const;

    // The developer-tools port. It only opens when remote debugging is enabled, and
    // then on the loopback address alone: whoever reaches it controls every page.
    void setRemoteDebuggingPort(int port);
    int remoteDebuggingPort() const;
    void setRemoteDebuggingEnabled(bool enabled);
    bool remoteDebuggingEnabled() const;

    // Views always render into their own widget here; asking for windowless
    // rendering only logs a warning.
    void setWindowlessRenderingEnabled(bool enabled);
    bool windowlessRenderingEnabled() const;

    // Chromium switches, given without the leading "--".
    void addCommandLineSwitch(const QString& name);
    void addCommandLineSwitchWithValue(const QString& name, const QString& value);
    // The switches as Chromium reads them ("--name" or "--name=value").
    QStringList commandLineSwitches() const;

private:
    QString m_userAgent;
    int m_logLevel = -1;
    QString m_bridgeObjectName;
    int m_remoteDebuggingPort = 0;
    bool m_remoteDebuggingEnabled = false;
    bool m_windowlessRendering = false;
    QStringList m_switches;
};
