// Web-page plugins: the hidden view that runs a plugin written as a page, its
// connect call, and the reload of every such page after the system wakes.

#include "plugins/tbpluginmanager.h"

#include <QColor>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/tbcoreconfiguration.h"
#include "plugins/qtcefviewwidget.h"
#include "qcefsetting.h"
#include "tbtypes.h"
#include "utilities.h"

QtCefViewWidget* TBPluginManager::openWebPage(const QString& codePath, const QString& pluginFolderPath,
                                              const QString& pluginFolderName,
                                              const QJsonObject& manifest, const QStringList& connectValues)
{
    // Read as the manifest record reads it, so a number counts as a version.
    const QString function = PluginData(manifest).APIVersion.isEmpty()
                                 ? QStringLiteral("connectElgatoStreamDeckSocket")
                                 : QStringLiteral("connectQuorVexTBSocket");
    QCefSetting setting;
    setting.setBackgroundColor(QColor(TBCoreConfiguration::getBrowserBackgroundColor()));
    // Never shown: the page only talks to the plugin server.
    auto* view = new QtCefViewWidget(QString(), &setting, nullptr);
    view->keepToFolder(pluginFolderPath);
    // Closing it (every stop does) must not end a program that shows no
    // window, as one running in the background.
    view->setAttribute(Qt::WA_QuitOnClose, false);
    view->setProperty("pluginName", pluginFolderName);
    view->setProperty("jsCommand", Utilities::javaScriptCall(function, connectValues));
    // After every load, a failed one too: a page that reloads connects again
    // with the same values, and so under the same UUID. Only the plugin's own
    // page is given them.
    connect(view, &QCefView::loadEnd, this, [view](int, qint64 frameId, bool, int) {
        if (view->showsKeptPage())
            view->executeJavascript(frameId, view->property("jsCommand").toString(), QString());
    });
    view->navigateToUrl(QStringLiteral("file:///") + QFileInfo(codePath).absoluteFilePath());
    return view;
}

void TBPluginManager::reloadWebPlugins(bool wakeUp)
{
    QList<QPointer<QWebSocket>> sockets;
    QList<QPointer<QtCefViewWidget>> views;
    {
        QMutexLocker locker(&recordLock);
        for (PluginRuntimeRecord& record : records) {
            if (!record.webView)
                continue;
            if (record.socket)
                sockets.append(record.socket);
            record.socket.clear();
            record.wakeUpPending = wakeUp;
            views.append(record.webView);
        }
    }
    // Outside the lock, as the stop paths close sockets. The record no longer
    // holds the socket, so its close is no lost connection of the plugin.
    for (const QPointer<QWebSocket>& socket : sockets) {
        if (socket)
            closeSocket(socket);
    }
    for (const QPointer<QtCefViewWidget>& view : views) {
        if (view)
            view->browserReload();
    }
}
