#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "mainwindow/tbmainwindowservices.h"
#include "profileinformation.h"

class QCefContext;
class QMimeData;
class PasteWidget;
class TBActionCanvasLabel;
class TBActionCanvasWidget;
class TBActionTreeWidget;
class QTimer;
class TBDevice;
class TBDeviceChangeNotifier;
class TBDeviceProfileManageWidget;
class TBIconLibrary;
class TBMultiActionConfigWidget;
class TBToolbarWidget;
class TBPropertyInspectorWidget;
class TBSearchWidget;
class QtCefViewWidget;
class TBDebugger;
class TBSetting;
class TBIconLibrary;
class TBStore;
class TBSystemTrayIcon;
class TBUploadDialog;

// The main window. Its constructor stands the program up in phases, each
// announced by a breadcrumb in the settings file (TessaBoardLoadingState and
// TessaBoardLoadingErrorInfo) so that the next start can remove what made a
// phase crash; it ends through quitApp and the destructor.
//
// Split by concern: tessaboard_startup.cpp (construction, recovery, environment
// check), tessaboard_window.cpp (show, close, bring to front, the child
// windows), tessaboard_shutdown.cpp (exit, restart, reset, destructor),
// tessaboard_tray.cpp (tray icon), tessaboard_messages.cpp (second instances),
// tessaboard_notifications.cpp (hot-plug, sleep and lock),
// tessaboard_plugins.cpp (plugins installed and uninstalled through the list),
// tessaboard_network.cpp (decks on the network), tessaboard_packages.cpp
// (icon packs and store items),
// tessaboard_keys.cpp (keyboard commands on the selected keys),
// tessaboard_wiring.cpp (the connections between the panels, one member per
// step of initWidget, and what the panels reach of the window through
// TBMainWindowServices).
class TessaBoard : public QWidget, public TBMainWindowServices
{
    Q_OBJECT

public:
    // The loading states of the breadcrumb.
    enum LoadingState {
        LoadingDone = 0,
        LoadingEnvironment = 1,
        LoadingPreload = 2,
        LoadingProfiles = 3,
        LoadingPlugins = 4,
    };

    explicit TessaBoard(QWidget* parent = nullptr);
    ~TessaBoard() override;

    void setCefContext(QCefContext* context);
    // "--RunInBackground" among the arguments: the window hides itself 500 ms later.
    void runInBackground(const QStringList& arguments);
    // The edition's product name and its window title suffix.
    static QString titlePrefix();

    // Read by the key cells and the canvas.
    bool ctrlPressed = false;
    // The copies of the last copy of key cells, in cell order; the window owns
    // them, and clearCopiedActions deletes them.
    QList<QMimeData*> copiedActions;
    void clearCopiedActions() override;

    // How a model's deck is opened: its deck interface by usage page, usage and
    // interface number, or (-1, -1) to let the device layer choose.
    struct ConnectionParameters
    {
        int usagePage = -1;
        int usage = -1;
        unsigned char interfaceByte = 0;
    };
    static ConnectionParameters connectionParameters(const QString& deviceUUID);

    // The device canvas and the panels it talks to (null until created).
    TBActionCanvasWidget* actionCanvasWidget = nullptr;
    TBPropertyInspectorWidget* propertyInspector = nullptr;
    TBSearchWidget* searchWidget = nullptr;
    TBActionTreeWidget* actionTree = nullptr;
    TBDeviceProfileManageWidget* profileManageWidget = nullptr;
    TBToolbarWidget* toolbar = nullptr;
    // The multi-action editor, shown in the canvas's place.
    TBMultiActionConfigWidget* multiActionConfigWidget = nullptr;
    // Only while the icon library is open.
    TBIconLibrary* iconLibrary = nullptr;
    // The paste marks over the canvas; the newest display widget renews it.
    PasteWidget* pasteWidget = nullptr;

    // For tests and the benchmark.
    int currentLoadingState() const { return loadingState; }
    bool isRestartRequested() const { return restartRequested; }
    TBDebugger* debuggerWindow() const { return debugger; }
    TBSystemTrayIcon* systemTrayIcon() const { return trayIcon; }
    QtCefViewWidget* preloadView() const { return preloadWebView; }
    TBStore* store() const { return storeWindow; }

public slots:
    // A second instance's arguments, joined by ";".
    void restoreWindow(QString arguments);
    void quitApp();
    void exitTessaBoard();
    void showTessaBoard();
    void showDebuggerWindow();
    void showStoreWindow(QString defaultDisplay);
    void showSettingWindow();
    void showIconLibraryWindow();
    void onRestartApplication();
    void restartApp();
    void onResetApplicationData();
    // Opens the decks present (tessaboard_devices.cpp).
    void connectToDevices();
    // Device discovery and connection (tessaboard_devices.cpp).
    void connectToDevice(int vid, int pid, QString serialNumber);
    void disconnectFromDevice(int vid, int pid, QString serialNumber);
    void disconnectFromDevices(bool lockScreen = false);
    void disconnectFromDevices_SendScreenOffPack(bool lockScreen);
    void disconnectFromDevices_noSendScreenOffPack(bool lockScreen);
    void handlingDeviceUnplugEvent(int vid, int pid, QString serialNumber, bool isAddived);
    void onDeviceConnected(TBDevice* tmpDevice);
    void onDeviceDisconnected(TBDevice* tmpDevice);
    void onUsbDeviceChanged(QString device);
    void onConnectActionCanvasLabelSignal(QList<TBActionCanvasLabel*> actionCanvasLabelList);
    // The shown deck's screen lit again when the window is pressed.
    void wakeUpCurrentDevice();
    void switchToDefaultScene(QString deviceUUID);

    // Profile switching (tessaboard_profiles.cpp).
    void onProfileChanged(ProfileInformation profileInformation, bool willDisappear);
    void onProfileChanged(ProfileInformation profileInformation);
    void onProfileChanged(ProfileInformation profileInformation, int page, bool willDisappear);
    void onProfileChanged(ProfileInformation profileInformation, int page);
    void onSelectProfile(ProfileInformation profileInformation);
    void onSelectProfileAndUpdatePage(ProfileInformation profileInformation, int page);
    void onCreateProfile();
    void onImportProfile(QString deviceUUID, ProfileInformation profileInformation);
    void onRemoveProfile(ProfileInformation profileInformation);
    void onRenameProfile(ProfileInformation newProfileInformation);
    void onProfileAppIdentifierChanged(ProfileInformation newProfileInformation);
    // Plugins installed, refreshed or uninstalled by the store, the settings
    // window or the action list (tessaboard_plugins.cpp).
    void loadPlugin(QString pluginName, QString pluginPath);
    void updatePlugin(QString pluginName, QString pluginPath);
    void uninstallPlugin(QString pluginName, QString pluginPath);
    // Icon packs and store items (tessaboard_packages.cpp).
    void loadIconPack(QString iconPackName, QString iconPackPath);
    void updateIconPack(QString iconPackName, QString iconPackPath);
    void uninstallIconPack(QString iconPackName, QString iconPackPath);
    void uninstallScenes(QString scenesName, QString scenesPath);
    void onUninstallUpdateTessaBoardStoreDownloadedData(QString module, QString name);
    // The multi-action editor for a key, by the key's kind
    // (tessaboard_window.cpp).
    void showMultiActionConfigWidget(TBActionCanvasLabel* sigSender);
    void showKnobOperatingGroupActionConfigWidget(TBActionCanvasLabel* sigSender);
    void showMultiActionConfigWidgetLunBo(TBActionCanvasLabel* sigSender);
    void showMultiActionConfigWidgetToggle(TBActionCanvasLabel* sigSender);
    void showMultiActionConfigWidgetnWheel(TBActionCanvasLabel* sigSender);
    void showMultiActionConfigWidgetTrigger(TBActionCanvasLabel* sigSender);
    // Redraws the deck shown (a slot, despite its name).
    void sigDisplayAngleChanged();

public:
    // A deck notification ("Access device:" or "Remove device:") logged and
    // passed to the hot-plug path (tessaboard_notifications.cpp).
    void displayDeviceInformation(const QString& eventText, int vid, int pid, const QString& serialNumber);

    // Makes that model the one shown, reloading its profile.
    void activateDeviceView(QString deviceUUID);
    // Brings the canvas page of the window to the front.
    void showActionCanvasWidget();
    // Rebuilds the action list's hiding state for the model shown and lays the
    // stored choices over it; false when either pointer is null.
    bool loadActionStatesForCurrentDevice(TBActionTreeWidget* tree, TBSearchWidget* searchBar) override;
    int changeCount(const QString& eventName) const override { return changeCounters.value(eventName); }

    // One more occurrence of a change event (the window's change counters).
    void countChange(const QString& eventName) override { ++changeCounters[eventName]; }

    // The rest of what the panels reach of the window (the paste marks in
    // tessaboard_wiring.cpp).
    QWidget* mainWindowWidget() override { return this; }
    bool isCtrlHeld() const override { return ctrlPressed; }
    QList<QMimeData*>& copyList() override { return copiedActions; }
    void redrawShownDeck() override { sigDisplayAngleChanged(); }
    QWidget* pasteOverlayHost() override;
    void replacePasteOverlay(PasteWidget* overlay) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Delete, Escape, Ctrl+C and Ctrl+V on the selected keys (tessaboard_keys.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The system's events come as signals of the notification sources instead.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // The network-deck server and its connections to the canvas, in the
    // editions with network decks (tessaboard_network.cpp).
    void setupNetworkDecks();
    // Second-instance messages (tessaboard_messages.cpp): a package the message
    // names is installed after the user's yes.
    void installFromMessage(const QString& message);
    void installIconPack(const QString& path);
    QStringList pendingMessages;
    bool confirmingPackage = false;
    // The connections of initWidget, one member per step (tessaboard_wiring.cpp).
    void wireSettingWindow();
    void wireStoreWindow();
    void wireToolbar();
    void wireProfilePanel();
    void wireMultiActionEditor();
    void wireCanvas();
    void wireInspector();
    void wireSearchBar();
    void wireActionList();
    void wireTouchStripBoxes();
    // The toolbar's buttons and the window's style sheet by edition.
    void applyToolbarRules();
    void applyMainStyleSheet();
    void switchProfile(const ProfileInformation& profileInformation, int page, bool willDisappear);
    // The editor shown in the canvas's place with that type (0 multi action,
    // 1 knob group, 2 carousel, 3 toggle, 4 wheel, 5 trigger).
    void enterMultiActionEditor(TBActionCanvasLabel* sigSender, int type);
    // The key the inspector shows, or null.
    TBActionCanvasLabel* inspectedCell() const;
    // The copies from copy index firstCopy on, each into the first empty cell
    // of its controller from firstCell on; false, with next at the copy left
    // over, when a copy found no empty cell of its kind (tessaboard_keys.cpp).
    bool pasteCopiedActions(QList<TBActionCanvasLabel*>& pasted, QList<TBActionCanvasLabel*> cells, int& next,
                            int firstCell, int firstCopy);
    void pasteCopies();
    // Start-up (tessaboard_startup.cpp)
    void recoverFromLastStart();
    void checkRuntimeEnvironment();
    void preloadBrowser();
    void releaseStartupMemory();
    void createServers();
    void loadProfiles();
    void loadPlugins();
    void setLoadingState(int state);
    void initWidget();
    // Hot-plug, sleep and lock (tessaboard_notifications.cpp).
    void registerDeviceUnplugNotification();
    void onSystemSuspend();
    void onSystemResume();
    void onSessionLocked();
    void onSessionUnlocked();
    // The keep-lit box of the settings window; unchecked without the window.
    static bool keepsDecksLit();
    // The log-off path: every deck goes dark, then quitApp.
    void onLogOff();
    void createSystemTrayIcon();
    void onFirstShow();
    void onTargetApplicationDisplayFront(const ProfileInformation& profile);
    // Device discovery and connection (tessaboard_devices.cpp).
    void connectToDeviceNow(int vid, int pid, const QString& serialNumber);
    void releaseAllDevices(bool lockScreen, bool sendScreenOff);
    void printDeviceLog(const QString& text);
    void setDeviceTitle(bool connected);
    template <typename Fn>
    bool deferIfBusy(bool busy, Fn&& again);
    // Re-entry guards of the device slots: set while one runs.
    bool connectingAllDevices = false;
    bool connectingDevice = false;
    bool switchingDeviceModel = false;
    bool sessionLocked = false;
    bool systemSleeping = false;
    // The reconnect a moment after waking; a lock meanwhile stops it.
    QTimer* wakeReconnectTimer = nullptr;
    TBDeviceChangeNotifier* deviceChangeNotifier = nullptr;

    // Every model with profiles falls back to its default profile.
    void switchAllToDefaultScene();
    // The window and its geometry brought to the front (tessaboard_window.cpp).
    static void bringToFront(QWidget* window);

    QMap<QString, int> changeCounters;
    int loadingState = LoadingDone;
    bool restartRequested = false;
    bool firstShowDone = false;
    bool maximized = false;
    QRect normalGeometry;

    TBSystemTrayIcon* trayIcon = nullptr;
    TBDebugger* debugger = nullptr;
    TBSetting* settingWindow = nullptr;
    TBStore* storeWindow = nullptr;
    TBUploadDialog* uploadDialog = nullptr;
    QCefContext* cefContext = nullptr;
    QtCefViewWidget* preloadWebView = nullptr;
    QMetaObject::Connection preloadPending;  // until the preload view is made
    bool startupMemoryReleased = false;
};
