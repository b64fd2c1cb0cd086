// Plugins installed, refreshed and uninstalled through the action list: the
// list asks, the main window answers and tells the canvas and the inspector.
#include "tessaboard.h"

#include "tbactioncanvaswidget.h"
#include "tbactiontreewidget.h"
#include "tbcontroller.h"
#include "tbpropertyinspectorwidget.h"
#include "tbsetting.h"
#include "tbstore.h"
#include "utilities.h"

#include <QJsonObject>

void TessaBoard::setupPluginPackages()
{
    // A plugin that came or went: the inspector shows no stale page and the
    // keys of the plugin's actions are drawn again.
    auto refreshKeys = [this](const QString& pluginName, const QString& pluginPath) {
        if (propertyInspector)
            propertyInspector->showSelectActionTipsWidget();
        if (actionCanvasWidget)
            actionCanvasWidget->refreshPluginActions(QString(), pluginName, pluginPath);
    };
    connect(actionTree, &TBActionTreeWidget::sigInstallPlugin, this, refreshKeys);
    connect(actionTree, &TBActionTreeWidget::sigClickUninstallPlugin, this, &TessaBoard::uninstallPlugin);
    connect(actionTree, &TBActionTreeWidget::sigUninstallPlugin, this,
            [refreshKeys](QString pluginName, QString pluginPath, bool deleteKey) {
                refreshKeys(pluginName, pluginPath);
                // An uninstalled plugin's global settings go with it.
                if (deleteKey)
                    TBController::instance(nullptr, nullptr)->deleteKey(pluginName);
            });
    if (storeWindow) {
        connect(storeWindow, &TBStore::sigShowRedownloadedPlugin, actionTree, &TBActionTreeWidget::requestShowPlugin);
        connect(storeWindow, &TBStore::sigHideRedownloadedPlugin, actionTree, &TBActionTreeWidget::requestHidePlugin);
    }
    if (settingWindow)
        connect(settingWindow, &TBSetting::sigUpdateActionList, actionTree, &TBActionTreeWidget::onUpdateActionList);
}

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
    QString title;
    for (const QJsonValue& value : TBStore::cachedPluginsForDevice(Utilities::getCurrentDevice())) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("fileName")).toString() == pluginName) {
            title = entry.value(QStringLiteral("title")).toString();
            break;
        }
    }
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
