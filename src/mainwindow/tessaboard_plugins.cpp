// Plugins installed, refreshed and uninstalled through the action list: the
// list asks, the main window answers and tells the canvas and the inspector.
#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "settings/tbsetting.h"
#include "tbcontroller.h"
#include "TBStore/tbstore.h"
#include "utilities.h"

#include <QJsonObject>


void TessaBoard::loadPlugin(QString pluginName, QString pluginPath)
{
    if (actionTree)
        actionTree->requestShowPlugin(pluginName, pluginPath);
}

void TessaBoard::updatePlugin(QString pluginName, QString pluginPath)
{
    if (actionTree)
        actionTree->requestUpdatePlugin(pluginName, pluginPath);
}

// A plugin other device types still use is only hidden for this one; the
// last one to go deletes it.
void TessaBoard::uninstallPlugin(QString pluginName, QString pluginPath)
{
    if (!actionTree)
        return;
    const QString title = TBStore::entryNamed(TBStore::cachedPluginsForDevice(Utilities::getCurrentDevice()), pluginName)
                              .value(QStringLiteral("title"))
                              .toString();
    onUninstallUpdateTessaBoardStoreDownloadedData(QStringLiteral("plugins"), pluginName);
    if (TBStore::removePluginFromStoreCache(title, pluginName))
        actionTree->requestUninstallPlugin(pluginName, pluginPath);
    else
        actionTree->requestHidePlugin(pluginName, pluginPath);
}

void TessaBoard::sigDisplayAngleChanged()
{
    if (actionCanvasWidget)
        actionCanvasWidget->updatecurrentDisplayWidget();
}
