#pragma once

#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "profileinformation.h"

class QCefContext;
class QtCefViewWidget;
class TBDebugger;
class TBSetting;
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
// tessaboard_tray.cpp (tray icon), tessaboard_messages.cpp (second instances).
class TessaBoard : public QWidget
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
    // The edition's product name ("UVRA": followed by " - O" and its version).
    static QString titlePrefix();

    // Read by the key cells and the canvas.
    bool ctrlPressed = false;

    // For tests and the benchmark.
    int currentLoadingState() const { return loadingState; }
    bool isRestartRequested() const { return restartRequested; }
    TBDebugger* debuggerWindow() const { return debugger; }
    TBSystemTrayIcon* systemTrayIcon() const { return trayIcon; }
    QtCefViewWidget* preloadView() const { return preloadWebView; }

public slots:
    // A second instance's arguments, joined by ";".
    void restoreWindow(QString arguments);
    void quitApp();
    void exitTessaBoard();
    void showTessaBoard();
    void showDebuggerWindow();
    void showStoreWindow(QString defaultDisplay);
    void showSettingWindow();
    void onRestartApplication();
    void restartApp();
    void onResetApplicationData();
    // Opens the connected decks; the device layer's work fills it.
    void connectToDevices();
    void wakeUpCurrentDevice();
    void switchToDefaultScene(QString deviceUUID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Start-up (tessaboard_startup.cpp)
    void recoverFromLastStart();
    void checkRuntimeEnvironment();
    void preloadBrowser();
    void createServers();
    void loadProfiles();
    void loadPlugins();
    void setLoadingState(int state);
    void initWidget();
    void registerDeviceUnplugNotification();
    // The log-off path: every deck goes dark, then quitApp.
    void onLogOff();
    void createSystemTrayIcon();
    void onFirstShow();
    void onTargetApplicationDisplayFront(const ProfileInformation& profile);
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
};
