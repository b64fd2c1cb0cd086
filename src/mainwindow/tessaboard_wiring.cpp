// The connections between the main window's panels and windows, one member
// per step of initWidget that makes them, each row made once and in the order
// the steps need.
#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "canvas/pastewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbcoreconfiguration.h"
#include "editors/tbmultiactionconfigwidget.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tbdebugger.h"
#include "mainwindow/tbtoolbarwidget.h"
#include "media/tbuploaddialog.h"
#include "plugins/tbpluginserver.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbsetting.h"
#include "tbcontroller.h"
#include "tbdevice.h"
#include "TBStore/tbstore.h"
#include "utilities.h"

#include <QCheckBox>
#include <QDebug>

namespace {

// The deck of that model with that serial number, or null. Display widgets
// are registered without a serial number, so the deck's own one is compared.
TBDevice* deckOf(const TBActionCanvasWidget* canvas, const QString& deviceUUID, const QString& serialNumber)
{
    // The upload handler in wireSettingWindow passes the canvas pointer as it is when the signal
    // comes, so a null canvas is a normal case and simply finds no deck.
    if (!canvas)
        return nullptr;
    for (TBDeviceDisplayWidget* shown : canvas->getDisplayWidgets()) {
        TBDevice* device = shown->getDevice();
        // Both values have to match, since two decks of one model share the deviceUUID. With decks
        // M1/A and M1/B connected, a request for M1 and B passes over the first on its serial
        // number and returns the second. A display widget without a device is skipped before its
        // serial number is read.
        if (device && shown->getDeviceUUID() == deviceUUID && device->getSerialNumber() == serialNumber)
            return device;
    }
    return nullptr;
}

}  // namespace

// The canvas serves as host, so the result is null as long as there is no canvas, and callers have
// to allow for that.
QWidget* TessaBoard::pasteOverlayHost()
{
    return actionCanvasWidget;
}

// Keeps one overlay at a time and is responsible for freeing the old one. deleteLater lets an
// overlay be replaced from inside its own event handler. Passing null just removes the current
// overlay; passing the current one again would schedule the deletion of the very widget that is
// kept.
void TessaBoard::replacePasteOverlay(PasteWidget* overlay)
{
    if (pasteWidget)
        pasteWidget->deleteLater();
    pasteWidget = overlay;
}

// Needs settingWindow and debugger to exist already: connect with a null sender or receiver only
// prints a warning and makes no connection. uploadDialog may come later or be missing, because the
// two handlers that use it look at the member when the signal arrives.
void TessaBoard::wireSettingWindow()
{
    connect(settingWindow, &TBSetting::sigRestartApplication, this, &TessaBoard::onRestartApplication);
    connect(settingWindow, &TBSetting::sigResetApplicationData, this, &TessaBoard::onResetApplicationData);
    connect(settingWindow, &TBSetting::sigStartInstallNewVersion, this, [this] { quitApp(); });
    connect(settingWindow, &TBSetting::sigShowUploadProgressDialog, this,
            [this](QString deviceUUID, QString deviceSerialNumber) {
                if (!uploadDialog)
                    return;
                // The settings window knows a deck only by model and serial number, so the device
                // object is looked up here. The dialog gets null when no connected deck matches.
                uploadDialog->setDevice(deckOf(actionCanvasWidget, deviceUUID, deviceSerialNumber));
                uploadDialog->show();
            });
    connect(settingWindow, &TBSetting::sigCloseUploadProgressDialog, this, [this] {
        if (uploadDialog)
            uploadDialog->close();
    });
    connect(settingWindow, &TBSetting::sigShowDebuggerWindow, this, &TessaBoard::showDebuggerWindow);
    connect(settingWindow, &TBSetting::sigPrintLog, debugger, &TBDebugger::onPrintLog);
    connect(settingWindow, &TBSetting::sigCreateProfile, this, &TessaBoard::onCreateProfile);
    connect(settingWindow, &TBSetting::sigProfileAppIdentifierChanged, this,
            &TessaBoard::onProfileAppIdentifierChanged);
    connect(settingWindow, &TBSetting::sigRenameProfile, this, &TessaBoard::onRenameProfile);
    // The signal's bool is dropped, as onRemoveProfile needs just the profile. The lambda exists
    // to adapt the two argument lists.
    connect(settingWindow, &TBSetting::sigRemoveProfile, this,
            [this](ProfileInformation profileInformation, bool) { onRemoveProfile(profileInformation); });
    // The store's load signal ends in the same loadPlugin slot, so a change there affects plugins
    // coming from both windows.
    connect(settingWindow, &TBSetting::sigLoadPlugin, this, &TessaBoard::loadPlugin);
}

// storeWindow and debugger must have been created before this runs. The load and uninstall
// requests go to slots of the main window, so the store does not touch the other panels itself.
void TessaBoard::wireStoreWindow()
{
    connect(storeWindow, &TBStore::sigPrintLog, debugger, &TBDebugger::onPrintLog);
    connect(storeWindow, &TBStore::sigShowTessaBoard, this, &TessaBoard::showTessaBoard);
    connect(storeWindow, &TBStore::sigLoadPlugin, this, &TessaBoard::loadPlugin);
    connect(storeWindow, &TBStore::sigUninstallPlugin, this, &TessaBoard::uninstallPlugin);
    connect(storeWindow, &TBStore::sigLoadIconPack, this, &TessaBoard::loadIconPack);
    connect(storeWindow, &TBStore::sigUninstallIconPack, this, &TessaBoard::uninstallIconPack);
    connect(storeWindow, &TBStore::sigUninstallScenes, this, &TessaBoard::uninstallScenes);
}

void TessaBoard::wireToolbar()
{
    // showStoreWindow takes the page to open, and a connection by member pointer ignores default
    // arguments, so the signal itself has to supply that string.
    connect(toolbar, &TBToolbarWidget::sigShowTessaBoardStoreInterface, this, &TessaBoard::showStoreWindow);
    connect(toolbar, &TBToolbarWidget::sigShowTessaBoardSettingInterface, this, &TessaBoard::showSettingWindow);
}

void TessaBoard::applyToolbarRules()
{
    // The forum and tutorials buttons are set both ways, but the store button is only ever hidden
    // here. With a list holding just "forum", the forum button is hidden, the tutorials button is
    // shown and the store button stays as it was. The names must match exactly, including case.
    const QStringList hidden = TBCoreConfiguration::getToolbarHiddenButtons();
    toolbar->setForumButtonHidden(hidden.contains(QLatin1String("forum")));
    toolbar->setTutorialsButtonHidden(hidden.contains(QLatin1String("tutorials")));
    if (hidden.contains(QLatin1String("store")))
        toolbar->setStoreButtonHidden(true);
}

// Joins the profile panel with the settings window, so both have to exist by now. Creating and
// selecting a profile goes to the main window's slots, while editing goes straight to the settings
// window.
void TessaBoard::wireProfilePanel()
{
    using Panel = TBDeviceProfileManageWidget;
    // An imported profile of the model shown is shown.
    connect(TBProfileManager::instance(), &TBProfileManager::sigImportProfile, this, &TessaBoard::onImportProfile);
    connect(settingWindow, &TBSetting::sigProfileItemPositionChanged, profileManageWidget,
            &Panel::onProfileItemPositionChanged);
    connect(profileManageWidget, &Panel::sigCreateProfile, this, &TessaBoard::onCreateProfile);
    // A removal in the panel is not sent to onRemoveProfile here. It goes to the settings window
    // with true as second argument, and onRemoveProfile is connected to that window's own
    // sigRemoveProfile in wireSettingWindow.
    connect(profileManageWidget, &Panel::sigRemoveProfile, this, [this](ProfileInformation profileInformation) {
        settingWindow->updateProfileEditWidgetDisplay(profileInformation, true);
    });
    connect(profileManageWidget, &Panel::sigSelectProfile, this, &TessaBoard::onSelectProfile);
    connect(profileManageWidget, &Panel::sigSelectProfileAndUpdatePage, this, &TessaBoard::onSelectProfileAndUpdatePage);
    connect(profileManageWidget, &Panel::sigOpenEditProfileWidget, settingWindow, &TBSetting::openEditProfileWidget);
    connect(profileManageWidget, &Panel::sigUsbDeviceChanged, this, &TessaBoard::onUsbDeviceChanged);
    connect(profileManageWidget, &Panel::sigUpdateLanguageCombox, settingWindow, &TBSetting::onUpdateLanguageCombox);
}

void TessaBoard::wireMultiActionEditor()
{
    // The way back from enterMultiActionEditor: when the editor reports that it is done, the
    // canvas returns and the carousel timer and list mode are restored.
    connect(multiActionConfigWidget, &TBMultiActionConfigWidget::sigMultiActionConfigCompleted, this,
            &TessaBoard::showActionCanvasWidget);
}

// The canvas stands in the middle here, so the panel, the settings window and the debugger must
// all have been created. Profile switches go from the canvas to the panel, plugin commands come
// from the server to the canvas, and device changes go to the main window.
void TessaBoard::wireCanvas()
{
    using Canvas = TBActionCanvasWidget;
    using Panel = TBDeviceProfileManageWidget;
    Canvas* canvas = actionCanvasWidget;
    connect(profileManageWidget, &Panel::sigSaveSettings, canvas, &Canvas::sendSettingsToDevice);
    // The notice is logged in every case, but the title changes only if a device came with it. It
    // is asked whether its HID connection is still open, so the title follows the real state and
    // not the mere arrival of a notice.
    connect(canvas, &Canvas::sigDeviceDisconnectNotification, this, [this](TBDevice* notifier, QString noticeContent) {
        qCritical().noquote() << noticeContent;
        if (notifier)
            setDeviceTitle(notifier->isHidDeviceOpen());
    });
    connect(canvas, &Canvas::sigDeviceDisconnected, this, &TessaBoard::onDeviceDisconnected);
    connect(canvas, &Canvas::sigDeviceConnected, this, &TessaBoard::onDeviceConnected);
    connect(canvas, &Canvas::sigConnectActionCanvasLabelSignal, this, &TessaBoard::onConnectActionCanvasLabelSignal);
    connect(canvas, &Canvas::sigShowActionCanvasWidget, this, &TessaBoard::showActionCanvasWidget);
    connect(settingWindow, &TBSetting::sigDisplayAngleChanged, canvas, &Canvas::refreshDisplay);

    // The plugin commands that address keys, settings and lamps, one to one.
    // The sensors request has no receiver.
    using Server = TBPluginServer;
    Server* server = TBPluginServer::instance();
    // These rows connect server and canvas directly, without the main window in between. A new
    // plugin command about keys needs a signal, a canvas slot and one row here; a second row for
    // the same pair would carry out each command twice.
    connect(server, &Server::sigRegisterPlugin, canvas, &Canvas::onRegisterPlugin);
    connect(server, &Server::sigRegisterPropertyInspector, canvas, &Canvas::onRegisterPropertyInspector);
    connect(server, &Server::sigPropertyInspectorDidDisappear, canvas, &Canvas::onPropertyInspectorDidDisappear);
    connect(server, &Server::sigSetTitle, canvas, &Canvas::onSetTitle);
    connect(server, &Server::sigSetImage, canvas, &Canvas::onSetImage);
    connect(server, &Server::sigShowAlert, canvas, &Canvas::onShowAlert);
    connect(server, &Server::sigShowOk, canvas, &Canvas::onShowOk);
    connect(server, &Server::sigGetSettings, canvas, &Canvas::onGetSettings);
    connect(server, &Server::sigSetSettings, canvas, &Canvas::onSetSettings);
    connect(server, &Server::sigGetGlobalSettings, canvas, &Canvas::onGetGlobalSettings);
    connect(server, &Server::sigSetGlobalSettings, canvas, &Canvas::onSetGlobalSettings);
    connect(server, &Server::sigSetState, canvas, &Canvas::onSetState);
    connect(server, &Server::sigSwitchToProfile, canvas, &Canvas::onSwitchToProfile);
    connect(server, &Server::sigSendToPropertyInspector, canvas, &Canvas::onSendToPropertyInspector);
    connect(server, &Server::sigSendToPlugin, canvas, &Canvas::onSendToPlugin);
    connect(server, &Server::sigSendToDevice, canvas, &Canvas::onSendToDevice);

    connect(canvas, &Canvas::sigPrintLog, debugger, &TBDebugger::onPrintLog);
    connect(canvas, &Canvas::sigShowUploadProgressDialog, this, [this](TBDevice* tmpDevice, int size) {
        if (!uploadDialog)
            return;
        // The dialog is filled before it is shown. With size 12, the maximum becomes 12 and the
        // progress goes back to 0, so the end state of an earlier upload does not flash up.
        uploadDialog->setDevice(tmpDevice);
        uploadDialog->setMaxProgressSize(size);
        uploadDialog->updateUploadProgress(0);
        uploadDialog->show();
    });
    // Signal and slot both have overloads, so qOverload has to name the argument list or the code
    // does not compile. The two forms are separate signals: an emission with two strings reaches
    // the two-string slot, and one with an additional int reaches the other, so one request makes
    // one switch.
    connect(canvas, qOverload<QString, QString>(&Canvas::sigSwitchProfile), profileManageWidget,
            qOverload<QString, QString>(&Panel::onSwitchProfile));
    connect(canvas, qOverload<QString, QString, int>(&Canvas::sigSwitchProfile), profileManageWidget,
            qOverload<QString, QString, int>(&Panel::onSwitchProfile));
    connect(canvas, &Canvas::sigSwitchToDefaultProfile, profileManageWidget, &Panel::onSwitchToDefaultProfile);
    connect(canvas, &Canvas::sigSwitchToPreviousProfile, profileManageWidget, &Panel::onSwitchToPreviousProfile);
    connect(canvas, &Canvas::sigSwitchToNextProfile, profileManageWidget, &Panel::onSwitchToNextProfile);
    // A brightness change in the settings window refreshes what the canvas shows for the current
    // device.
    connect(settingWindow, &TBSetting::sigUpdateDeviceBrightnessDisplay, canvas,
            &Canvas::updateCurrentDeviceBrightnessDisplay);
}

// Ties inspector, multi-action editor and canvas together. Editor and inspector talk both ways:
// the editor reports the current item and the delay settings, and the inspector sends back titles
// and deletions. Settings and state entered in the inspector go to the canvas. The three widgets
// and the debugger have to exist first.
void TessaBoard::wireInspector()
{
    using Inspector = TBPropertyInspectorWidget;
    using Editor = TBMultiActionConfigWidget;
    connect(actionCanvasWidget, &TBActionCanvasWidget::sigAddMultiActionItem, this,
            [this](TBActionCanvasLabel* sigSender, PluginData& inPluginData, ActionData& inActionData, QPoint eventPos) {
                // The editor is pointed at the receiving key before the item is announced; the
                // other way round, the item would be added while the editor still held the
                // previous key. The editor's own signal is emitted from here, so a drop on the
                // canvas reaches the same listeners as one made in the editor.
                multiActionConfigWidget->setActionCanvasLabel(sigSender);
                emit multiActionConfigWidget->sigAddMultiActionItem(inPluginData, inActionData, eventPos);
            });
    connect(propertyInspector, &Inspector::sigDeleteMultiActionItemData, multiActionConfigWidget,
            &Editor::sigDeleteMultiActionItemData);
    connect(multiActionConfigWidget, &Editor::sigShowMultiActionDelaysConfigWidget, propertyInspector,
            &Inspector::onShowMultiActionDelaysConfigWidget);
    connect(multiActionConfigWidget, &Editor::sigHideMultiActionDelaysConfigWidget, propertyInspector,
            &Inspector::onHideMultiActionDelaysConfigWidget);
    connect(multiActionConfigWidget, &Editor::sigMultiActionCurrentItemChanged, propertyInspector,
            &Inspector::onMultiActionCurrentItemChanged);
    connect(propertyInspector, &Inspector::sigMultiActionItemTitleChanged, multiActionConfigWidget,
            &Editor::setMultiActionTitle);
    connect(propertyInspector, &Inspector::sigSetSettings, actionCanvasWidget,
            &TBActionCanvasWidget::onSetPrivatePluginActionSettings);
    connect(propertyInspector, &Inspector::sigSetState, actionCanvasWidget, &TBActionCanvasWidget::onSetState);
    connect(propertyInspector, &Inspector::sigPrintLog, debugger, &TBDebugger::onPrintLog);
    // Fetched once, and these two connections belong to this very object. If the inspector ever
    // replaced its icon box, they would have to be made again.
    TBActionPropertyInspectorLabel* iconBox = propertyInspector->actionPropertyInspectorLabel();
    connect(iconBox, &TBActionPropertyInspectorLabel::sigShowTessaBoardIconLibrary, this,
            &TessaBoard::showIconLibraryWindow);
    // showTessaBoard brings the window back in front after a screenshot, whether it was minimised,
    // hidden or just covered.
    connect(iconBox, &TBActionPropertyInspectorLabel::sigScreenshotCompleted, this, &TessaBoard::showTessaBoard);
}

void TessaBoard::wireSearchBar()
{
    // Passes a controller change on the canvas to the search bar. The bar's own
    // sigControllerChanged is what refilters the action list, in wireActionList.
    connect(actionCanvasWidget, &TBActionCanvasWidget::sigControllerChanged, searchWidget,
            &TBSearchWidget::sigOnclickController);
}

// The download bookkeeping row of the list comes with the store's slots.
void TessaBoard::wireActionList()
{
    using Tree = TBActionTreeWidget;
    // The list gets access to the main window before its signals are connected.
    actionTree->setMainWindowServices(this);
    // A plugin that came or went: the inspector shows no stale page and the
    // keys of the plugin's actions are drawn again.
    auto refreshKeys = [this](const QString& pluginName, const QString& pluginPath) {
        // Both panels are checked when the handler runs and not when it is connected, so a plugin
        // change without an inspector or canvas does no harm.
        if (propertyInspector)
            propertyInspector->showSelectActionTipsWidget();
        if (actionCanvasWidget)
            actionCanvasWidget->refreshPluginActions(QString(), pluginName, pluginPath);
    };
    connect(actionTree, &Tree::sigInstallPlugin, this, refreshKeys);
    // A click is only a request and goes to uninstallPlugin; the handler for sigUninstallPlugin
    // below does the clearing up for the named plugin.
    connect(actionTree, &Tree::sigClickUninstallPlugin, this, &TessaBoard::uninstallPlugin);
    // refreshKeys is captured by copy because the local variable is gone once this function
    // returns. With deleteKey false the keys are drawn again but the plugin's stored settings
    // stay.
    connect(actionTree, &Tree::sigUninstallPlugin, this,
            [refreshKeys](QString pluginName, QString pluginPath, bool deleteKey) {
                refreshKeys(pluginName, pluginPath);
                // An uninstalled plugin's global settings go with it.
                if (deleteKey)
                    TBController::instance(nullptr, nullptr)->deleteKey(pluginName);
            });
    connect(searchWidget, &TBSearchWidget::sigCancelSearch, actionTree, &Tree::onCancelSearch);
    connect(searchWidget, &TBSearchWidget::sigSearchContentChanged, actionTree, &Tree::onSearchContentChanged);
    // Every tab change refilters the list before its hiding state is laid
    // over it again.
    connect(
        searchWidget, &TBSearchWidget::sigControllerChanged, searchWidget,
        [this](QString controller) {
            // Direct delivery means both calls are done before the emit returns, so code following
            // the emit sees the finished list. The search bar is the context object, so the
            // connection ends with it.
            actionTree->setCurrentController(controller);
            loadActionStatesForCurrentDevice(actionTree, searchWidget);
        },
        Qt::DirectConnection);
    connect(storeWindow, &TBStore::sigShowRedownloadedPlugin, actionTree, &Tree::requestShowPlugin);
    connect(storeWindow, &TBStore::sigHideRedownloadedPlugin, actionTree, &Tree::requestHidePlugin);
    connect(settingWindow, &TBSetting::sigUpdateActionList, actionTree, &Tree::onUpdateActionList);
    // The icon library's uninstall signal ends in the same slot, connected when that window is
    // opened.
    connect(actionTree, &Tree::sigUpdateTessaBoardStoreDownloadedData, this,
            &TessaBoard::onUninstallUpdateTessaBoardStoreDownloadedData);
}

// Each box updates two places: the canvas flag for the running session and the value kept through
// Utilities. stateChanged comes only when the state changes, so the values at start are not set by
// these handlers. It also comes when code changes the box, not just on a click.
void TessaBoard::wireTouchStripBoxes()
{
    connect(settingWindow->touchSlideCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        // Qt::Checked is 2, so state 2 turns sliding on, while 0 and the partial state 1 both
        // count as off.
        const bool enabled = state == Qt::Checked;
        actionCanvasWidget->touchSlideEnabled = enabled;
        Utilities::setTouchSlideEnabled(enabled);
    });
    connect(settingWindow->touchClickCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        const bool enabled = state == Qt::Checked;
        actionCanvasWidget->touchClickEnabled = enabled;
        Utilities::setTouchClickEnabled(enabled);
    });
}

void TessaBoard::applyMainStyleSheet()
{
    // Replaces the window's whole style sheet, and Qt applies it to the child widgets as well, so
    // anything set on the window earlier has to be part of this sheet to survive.
    setStyleSheet(TBCoreConfiguration::getEditionStyleSheet(QStringLiteral("MainWidget")));
}
