#pragma once

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QWebSocket>

class QtCefViewWidget;

// One started plugin, or one connected property inspector, as the plugin
// manager keeps it. A plain copyable value: lookups hand out copies, and the
// guarded pointers turn null by themselves when their object goes away, so a
// copy never points at a deleted socket, process or view.
struct PluginRuntimeRecord
{
    QString pluginUUID;  // the table key: the UUID handed over at start, or an inspector's id
    QString pluginName;  // the plugin folder name
    QString pluginPath;  // the plugin folder
    QString codePath;    // the resolved code file; empty for inspectors and unknown registrations
    QPointer<QtCefViewWidget> webView;  // hidden view of a web-page plugin
    QPointer<QProcess> process;         // executable and script plugins
    int processId = -1;                 // a plugin started without a QProcess
    QPointer<QWebSocket> socket;
    bool crashed = false;
    bool registered = false;
    bool isPropertyInspector = false;
    bool wakeUpPending = false;  // send systemDidWakeUp when it next registers
    int restartCount = 0;        // restarts that led to this record
};
