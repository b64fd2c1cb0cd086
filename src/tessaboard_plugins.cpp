// Plugins installed, refreshed and uninstalled through the action list: the
// list asks, the main window answers and tells the canvas and the inspector.
#include "tessaboard.h"

#include "tbactioncanvaswidget.h"
#include "tbactiontreewidget.h"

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

void TessaBoard::uninstallPlugin(QString pluginName, QString pluginPath)
{
    if (actionTree)
        actionTree->requestUninstallPlugin(pluginName, pluginPath);
}

void TessaBoard::sigDisplayAngleChanged()
{
    if (actionCanvasWidget)
        actionCanvasWidget->updatecurrentDisplayWidget();
}
