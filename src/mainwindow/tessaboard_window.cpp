/*
 * Handles the main window's life on screen: what starts at its first show, how it hides and
 * returns, and how it swaps the key canvas for the multi-action editor. showEvent runs onFirstShow
 * once, which starts the monitors and, by timers, the device connection and the plugin watch.
 * closeEvent hides the window and asks for the default profiles, and application-driven switching
 * happens only while the window is hidden. normalGeometry and maximized carry size and state from
 * the window events to showTessaBoard. enterMultiActionEditor and showActionCanvasWidget are
 * counterparts, so a change to one usually needs a change to the other.
 */
#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tblog.h"
#include "core/tbmodelcatalogue.h"
#include "editors/tbmultiactionconfigwidget.h"
#include "inspector/tbactionpropertyinspectorlabel.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tbdebugger.h"
#include "monitorapplicationstool.h"
#include "monitordisplayfrontapplicationtool.h"
#include "plugins/monitorpluginprogresstool.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "settings/tbsetting.h"
#include "tbdevice.h"
#include "TBStore/tbiconlibrary.h"
#include "TBStore/tbstore.h"
#include "utilities.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kWatchdogDelayMs = 20000;
constexpr int kConnectDevicesDelayMs = 1000;
constexpr int kRunInBackgroundDelayMs = 500;

}  // namespace

void TessaBoard::showEvent(QShowEvent* event)
{
    // The first show can come before the monitor exists, hence hasInstance; onFirstShow below is
    // where it is fetched and started.
    if (MonitorDisplayFrontApplicationTool::hasInstance())
        MonitorDisplayFrontApplicationTool::instance()->updateAppVisibleState(true);
    // The flag is set before the call, so a show event arriving while onFirstShow runs cannot
    // start it again. A second run would double the connections made there, and one signal would
    // then restart a plugin twice.
    if (!firstShowDone) {
        firstShowDone = true;
        onFirstShow();
    }
    // A zero timer fires once control is back in the event loop, after this show event has been
    // dealt with, so activation is requested for a window that is already up.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        raise();
    });
    QWidget::showEvent(event);
}

void TessaBoard::onFirstShow()
{
    normalGeometry = geometry();

    connect(MonitorPluginProgressTool::instance(),
            &MonitorPluginProgressTool::sigPluginProgressNeedToRestart, this,
            [](const QString& pluginUUID) {
                if (TBPluginManager* plugins = TBPluginManager::instance())
                    plugins->restartPlugin(pluginUUID);
            });
    // The records are refreshed first and the watch starts afterwards, in the same timer call.
    // With this as context object, the call is dropped if the window is destroyed within the 20
    // seconds.
    QTimer::singleShot(kWatchdogDelayMs, this, [] {
        if (TBPluginManager* plugins = TBPluginManager::instance())
            plugins->refreshPluginRecords();
        MonitorPluginProgressTool::instance()->start();
    });

    MonitorApplicationsTool* applications = MonitorApplicationsTool::instance();
    connect(applications, &MonitorApplicationsTool::applicationLaunchedStateChanged, this,
            [](const QString& uuid, const QString& application, bool launched) {
                TBPluginServer* server = TBPluginServer::instance();
                if (launched)
                    server->sendApplicationDidLaunch(uuid, application);
                else
                    server->sendApplicationDidTerminate(uuid, application);
            });
    // Started after its signal is connected, so a launch noticed right away still reaches the
    // plugins; the front monitor below keeps the same order.
    applications->startThread();

    MonitorDisplayFrontApplicationTool* front = MonitorDisplayFrontApplicationTool::instance();
    connect(front, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront, this,
            &TessaBoard::onTargetApplicationDisplayFront);
    connect(front, &MonitorDisplayFrontApplicationTool::sigSwitchToDefaultScene, this,
            &TessaBoard::switchToDefaultScene);
    front->startThread();

    QTimer::singleShot(kConnectDevicesDelayMs, this, [this] {
        connectToDevices();
        // With a preload view the start is over when its page has loaded.
        if (!preloadWebView)
            releaseStartupMemory();
    });
}

void TessaBoard::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window: the program keeps running with its tray icon.
    event->ignore();
    // An ignored close event leaves the window as it is, so hide() has to be called here. The
    // geometry taken before it is what showTessaBoard puts back.
    normalGeometry = geometry();
    hide();
    switchAllToDefaultScene();
    if (MonitorDisplayFrontApplicationTool::hasInstance())
        MonitorDisplayFrontApplicationTool::instance()->updateAppVisibleState(false);
}

void TessaBoard::resizeEvent(QResizeEvent* event)
{
    maximized = windowState() == Qt::WindowMaximized;
    normalGeometry = geometry();
    QWidget::resizeEvent(event);
}

// Keeps track of whether a minimised window should come back maximised. The comparisons are exact:
// minimising a maximised window can give both flags at once, which matches neither branch, so
// maximized is left as it was.
void TessaBoard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates state = windowState();
        if (state == Qt::WindowMaximized || state == Qt::WindowMinimized) {
            if (state == Qt::WindowMaximized)
                maximized = true;
            normalGeometry = geometry();
        } else if (state == Qt::WindowNoState) {
            maximized = false;
        }
    }
    QWidget::changeEvent(event);
}

void TessaBoard::runInBackground(const QStringList& arguments)
{
    // As a list: an option's value is an argument of its own ("--token", "X").
    for (const QString& argument : TBLog::redacted(arguments))
        qInfo().noquote() << argument;
    if (!arguments.contains(QStringLiteral("--RunInBackground")))
        return;
    // showEvent is called by hand so that the first-show work runs, and close() then goes through
    // closeEvent, which keeps the program alive. The event passed is null, so showEvent must not
    // read from it. Full opacity comes last, ready for a later show.
    QTimer::singleShot(kRunInBackgroundDelayMs, this, [this] {
        showEvent(nullptr);
        close();
        setWindowOpacity(1.0);
    });
}

bool TessaBoard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        auto* fileOpen = static_cast<QFileOpenEvent*>(event);
        // A URL wins over the file path. For example, the URL demo:item reaches restoreWindow as
        // "exe;demo:item".
        const QString target =
            fileOpen->url().isEmpty() ? fileOpen->file() : fileOpen->url().toString();
        restoreWindow(QStringLiteral("exe;") + target);
        // False lets the event travel on to the watched object.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// While the window is hidden, the application in front brings up the profile
// bound to it; while the user looks at the window, nothing is switched under them.
// For the model shown as for any other, the remembered profile tells whether
// it is up already.
void TessaBoard::onTargetApplicationDisplayFront(const ProfileInformation& profile)
{
    if (isVisible() || profile.profileName.isEmpty() || profile.profilePath.isEmpty() || !profileManageWidget)
        return;
    QString name;
    QString path;
    // Name and path must both be filled for a profile to count, but only the name is compared.
    // With "Edit" already up, another signal for "Edit" switches nothing, so repeated signals are
    // harmless.
    Utilities::getDeviceCurrentProfile(profile.deviceUUID, name, path);
    if (name != profile.profileName)
        profileManageWidget->onSwitchProfile(profile.deviceUUID, profile.profileName);
}

// The model's default profile is the one whose first application slot is "*".
void TessaBoard::switchToDefaultScene(QString deviceUUID)
{
    if (!profileManageWidget)
        return;
    const QList<ProfileInformation> profiles = TBProfileManager::instance()->getProfileInformationHash().value(deviceUUID);
    // value(0) gives an empty string for a profile without application slots, so no size check is
    // needed and such a profile is not taken for the default. An unknown deviceUUID yields an
    // empty list and hasDefault stays false.
    const bool hasDefault = std::any_of(profiles.cbegin(), profiles.cend(), [](const ProfileInformation& profile) {
        return profile.appIdentifiers.value(0) == QLatin1String("*");
    });
    if (hasDefault && !TBModelCatalogue::row(Utilities::getCurrentDevice()).noProfileButtons)
        profileManageWidget->onSwitchToDefaultProfile(deviceUUID);
}

void TessaBoard::switchAllToDefaultScene()
{
    // keys() returns a separate list, so a switch that changes the profile hash cannot disturb
    // this loop.
    const QStringList devices = TBProfileManager::instance()->getProfileInformationHash().keys();
    for (const QString& device : devices)
        switchToDefaultScene(device);
}

void TessaBoard::bringToFront(QWidget* window)
{
    window->show();
    window->activateWindow();
    // Only the minimised bit is cleared, so the maximised one survives: Minimized|Maximized
    // becomes Maximized|Active.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
}

void TessaBoard::showTessaBoard()
{
    // Handled first and on its own, because a minimised window gets its size back from
    // showMaximized or showNormal; the remembered flag decides which.
    if (isMinimized()) {
        if (maximized)
            showMaximized();
        else
            showNormal();
        return;
    }
    // A default QRect is invalid, so until a geometry has been noted the window keeps its own
    // place and size.
    if (isHidden() && normalGeometry.isValid())
        setGeometry(normalGeometry);
    bringToFront(this);
}

void TessaBoard::showDebuggerWindow()
{
    if (debugger)
        bringToFront(debugger);
}

void TessaBoard::showSettingWindow()
{
    if (settingWindow)
        bringToFront(settingWindow);
}

void TessaBoard::showStoreWindow(QString defaultDisplay)
{
    if (!storeWindow)
        return;
    // An open store is raised first; the page is loaded whether or not the store was visible.
    if (storeWindow->isVisible()) {
        storeWindow->activateWindow();
        storeWindow->raise();
    }
    storeWindow->loadStore(defaultDisplay);
}

// The library is application-modal: one at a time, and it goes when closed.
void TessaBoard::showIconLibraryWindow()
{
    // Created without a parent, so the release handler below has to free it. deleteLater waits
    // until the library's own signal has returned, and the pointer is cleared at once so nobody
    // uses the dying window.
    iconLibrary = new TBIconLibrary(nullptr);
    connect(iconLibrary, &TBIconLibrary::sigReleaseIconLibrary, this, [this] {
        if (iconLibrary)
            iconLibrary->deleteLater();
        iconLibrary = nullptr;
    });
    connect(iconLibrary, &TBIconLibrary::sigUninstallIconLibrary, this,
            &TessaBoard::onUninstallUpdateTessaBoardStoreDownloadedData);
    // The icon chosen becomes the picture of the key the inspector shows.
    if (TBActionPropertyInspectorLabel* iconBox =
            propertyInspector ? propertyInspector->actionPropertyInspectorLabel() : nullptr)
        connect(iconLibrary, &TBIconLibrary::sigUpdateActionIcon, iconBox,
                &TBActionPropertyInspectorLabel::loadCustomImage);
    iconLibrary->show();
}

void TessaBoard::wakeUpCurrentDevice()
{
    TBDeviceDisplayWidget* shown = actionCanvasWidget ? actionCanvasWidget->getCurrentDisplayWidget() : nullptr;
    TBDevice* device = shown ? shown->getDevice() : nullptr;
    // -10087: the deck follows the computer's screen saver and is left to it.
    if (!device || Utilities::getScreenOffTime(device->getCurrentDeviceUUID()) == -10087)
        return;
    device->resetScreenOffTimer(-1);
    device->sendWakeUpScreenPack();
}

// Null when there is no inspector, no icon box or no key in it, so callers have to check the
// result.
TBActionCanvasLabel* TessaBoard::inspectedCell() const
{
    TBActionPropertyInspectorLabel* iconBox = propertyInspector ? propertyInspector->actionPropertyInspectorLabel() : nullptr;
    return iconBox ? iconBox->actionCanvasLabel.data() : nullptr;
}

void TessaBoard::showActionCanvasWidget()
{
    TBActionCanvasLabel* cell = inspectedCell();
    const QString ownAction = cell ? cell->uuidOfOwnAction() : QString();
    if (ownAction == TBBuiltInActions::Carousel) {
        // enterMultiActionEditor deleted the carousel's timer, so it is created again before it is
        // started.
        cell->createCarouselTimer();
        if (cell->carouselTimer)
            cell->carouselTimer->start();
    }
    if (propertyInspector && propertyInspector->stepTimeLineEdit && propertyInspector->stepTimeLabel) {
        propertyInspector->stepTimeLineEdit->hide();
        propertyInspector->stepTimeLabel->hide();
    }
    if (cell) {
        // An empty saved controller means there is nothing to put back, and the current one stays.
        if (!cell->savedController().isEmpty())
            cell->setController(cell->savedController());
        if (ownAction == TBBuiltInActions::ActionTrigger)
            cell->subActionIndex = -1;
    }
    if (actionCanvasWidget)
        actionCanvasWidget->show();
    if (propertyInspector) {
        propertyInspector->onHideMultiActionConfigWidget();
        propertyInspector->show();
    }
    if (multiActionConfigWidget) {
        // The key is let go before hiding, so the closed editor keeps no pointer to a key that may
        // later be deleted.
        multiActionConfigWidget->setActionCanvasLabel(nullptr);
        multiActionConfigWidget->hide();
    }
    if (actionTree)
        actionTree->leaveMultiActionMode();
}

// Shared way into the editor, reached from the six wrappers below with a type from 0 to 5. Type 2
// is the carousel and type 1 puts the action list into knob mode; 0, 3, 4 and 5 take the same path
// here and differ only in the type handed to the editor.
void TessaBoard::enterMultiActionEditor(TBActionCanvasLabel* sigSender, int type)
{
    const bool carousel = type == 2;
    if (carousel) {
        TBActionCanvasLabel* cell = inspectedCell();
        if (cell && cell->carouselTimer) {
            // Editing stops the rotation. The pointer is nulled after the delete because
            // showActionCanvasWidget tests it before starting the timer.
            cell->carouselTimer->stop();
            delete cell->carouselTimer;
            cell->carouselTimer = nullptr;
        }
    }
    if (propertyInspector && propertyInspector->stepTimeLineEdit && propertyInspector->stepTimeLabel) {
        // The step time belongs to the carousel alone: type 2 shows the field and its label, while
        // another type hides them, even if an earlier carousel left them open.
        propertyInspector->stepTimeLineEdit->setVisible(carousel);
        propertyInspector->stepTimeLabel->setVisible(carousel);
    }
    if (actionCanvasWidget)
        actionCanvasWidget->hide();
    if (propertyInspector) {
        propertyInspector->onShowMultiActionConfigWidget();
        propertyInspector->show();
    }
    if (multiActionConfigWidget) {
        // The type goes in before the key, so the editor knows its kind when the key arrives.
        multiActionConfigWidget->setMultiActionType(type);
        multiActionConfigWidget->setActionCanvasLabel(sigSender);
        multiActionConfigWidget->show();
    }
    if (!actionTree)
        return;
    if (type == 1)
        actionTree->enterKnobOperatingGroupMode();
    else
        actionTree->enterMultiActionMode();
}

void TessaBoard::showMultiActionConfigWidget(TBActionCanvasLabel* sigSender)
{
    enterMultiActionEditor(sigSender, 0);
}

void TessaBoard::showKnobOperatingGroupActionConfigWidget(TBActionCanvasLabel* sigSender)
{
    enterMultiActionEditor(sigSender, 1);
}

void TessaBoard::showMultiActionConfigWidgetLunBo(TBActionCanvasLabel* sigSender)
{
    enterMultiActionEditor(sigSender, 2);
}

void TessaBoard::showMultiActionConfigWidgetToggle(TBActionCanvasLabel* sigSender)
{
    enterMultiActionEditor(sigSender, 3);
}

void TessaBoard::showMultiActionConfigWidgetnWheel(TBActionCanvasLabel* sigSender)
{
    enterMultiActionEditor(sigSender, 4);
}

void TessaBoard::showMultiActionConfigWidgetTrigger(TBActionCanvasLabel* sigSender)
{
    enterMultiActionEditor(sigSender, 5);
}
