/*
 * Ends the program in two stages. quitApp closes the windows, releases the plugin manager and asks
 * the event loop to stop; the destructor later deletes what is left and, if restartRequested is
 * set, starts the program again. A confirmed exit, a log-off, a restart and a data reset all lead
 * into quitApp, and the last two differ from a plain exit by flags set before it. The library,
 * settings and store windows are closed in the first stage but deleted in the second, so their
 * pointers stay valid in between.
 */
#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "canvas/pastewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "childprocesshelper.h"
#include "core/tbcoreconfiguration.h"
#include "hook.h"
#include "hotkeykeyvaluehandler.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "languageutilities.h"
#include "mainwindow/tbdebugger.h"
#include "mainwindow/tbquerydialog.h"
#include "mainwindow/tbsystemtrayicon.h"
#include "media/tbuploaddialog.h"
#include "monitorapplicationstool.h"
#include "monitordisplayfrontapplicationtool.h"
#include "plugins/monitorpluginprogresstool.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "qcefcontext.h"
#include "settings/tbsetting.h"
#include "TBStore/tbiconlibrary.h"
#include "TBStore/tbstore.h"
#include "tbtcpserver.h"
#include "tbwebsocketserver.h"
#include "utilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

void TessaBoard::exitTessaBoard()
{
    // Once the user has chosen not to be asked, this goes straight to quitApp.
    if (Utilities::isShowExitApplicationQuery()) {
        LanguageUtilities* language = LanguageUtilities::instance();
        const QString name = TBCoreConfiguration::getSoftwareName();
        QString title;
        QString message;
        if (TBCoreConfiguration::isExitWarningShown()) {
            title = language->translate(QStringLiteral("Warning"), QStringLiteral("警告"));
            message = language->translate(QStringLiteral("ExitAppInfo_1"),
                                          QStringLiteral("%1 将在退出软件后失去每个键的功能。"))
                          .arg(name);
        } else {
            title = name;
            message = language->translate(
                                  QStringLiteral("ExitAppInfo"),
                                  QStringLiteral("确定要退出 %1？\r\n再次启动此应用之前，按下按键不会有任何反应。"))
                          .arg(name);
        }

        const TBQueryDialog::Texts texts{
            title,
            message,
            language->translate(QStringLiteral("AskNoMore"), QStringLiteral("不再询问")),
            language->translate(QStringLiteral("Exit"), QStringLiteral("退出")),
            language->translate(QStringLiteral("Cancel"), QStringLiteral("取消")),
            QStringLiteral("askNoMore"),
            QStringLiteral("exitButton"),
            QStringLiteral("cancelButton")};
        bool askNoMore = false;
        // Cancelling returns before the tick is stored, so ticking the box and then cancelling
        // leaves the question on for the next time.
        if (!TBQueryDialog::ask(texts, &askNoMore))
            return;
        if (askNoMore)
            Utilities::setShowExitApplicationQuery(false);
    }
    quitApp();
}

void TessaBoard::quitApp()
{
    // If the window closes before the preload view was made, the idle handler of preloadBrowser is
    // still waiting and could build a browser during the exit. Disconnecting a connection that is
    // already gone does no harm.
    disconnect(preloadPending);
    if (preloadWebView) {
        // The signals are cut first, so that a loadEnd arriving during the close cannot call
        // releaseStartupMemory.
        preloadWebView->disconnect();
        if (preloadWebView->browserIsLoading())
            preloadWebView->browserStopLoad();
        preloadWebView->close();
        delete preloadWebView;
        // The destructor deletes this pointer again, which is harmless only because it is null by
        // then.
        preloadWebView = nullptr;
    }
    if (uploadDialog)
        uploadDialog->close();
    if (propertyInspector) {
        propertyInspector->showSelectActionTipsWidget();
        propertyInspector->closeVMixPluginInstaller();
    }
    if (iconLibrary) {
        // Closed, it would only schedule its deletion for a loop about to end:
        // the destructor deletes it.
        disconnect(iconLibrary, &TBIconLibrary::sigReleaseIconLibrary, this, nullptr);
        iconLibrary->close();
    }
    if (settingWindow) {
        settingWindow->closeUpdater();
        settingWindow->close();
    }
    if (storeWindow) {
        storeWindow->releaseWebView();
        storeWindow->close();
    }
    TBPluginManager::release();
    // This only asks the event loop to return: code after the call still runs, and the destructor
    // does its part later.
    QCoreApplication::exit(0);
}

void TessaBoard::onLogOff()
{
    // Every deck goes dark now: the session may end the program before the
    // destructor closes them.
    if (actionCanvasWidget)
        actionCanvasWidget->sendScreenOffToAllDevices();
    qInfo().noquote() << "退出重程序 exit app ";
    quitApp();
}

void TessaBoard::onRestartApplication()
{
    restartApp();
}

void TessaBoard::restartApp()
{
    // The destructor reads this flag, so the new process is started only after the windows and
    // servers are gone.
    restartRequested = true;
    quitApp();
}

void TessaBoard::onResetApplicationData()
{
    // This only marks the reset. The deletion is done by checkRuntimeEnvironment in the process
    // started next, which also keeps the language and a supported current device.
    Utilities::setResetData(true);
    restartRequested = true;
    quitApp();
}

TessaBoard::~TessaBoard()
{
    // Sounds end first, each wait bounded, while the decks can still show it.
    if (actionCanvasWidget)
        actionCanvasWidget->stopAudioPlay(QString());
    // The copied actions go while the canvas and the managers still exist.
    clearCopiedActions();
    if (cefContext) {
        cefContext->deleteLater();
        cefContext = nullptr;
    }

    MonitorApplicationsTool::release();
    MonitorDisplayFrontApplicationTool::release();
    MonitorPluginProgressTool::stop();

    if (uploadDialog) {
        uploadDialog->setQuitting(true);
        delete uploadDialog;
        uploadDialog = nullptr;
    }
    delete iconLibrary;
    // Pointers are cleared right after each delete because other methods take a non-null one as a
    // living window; uninstallIconPack, for example, would call into a deleted library.
    iconLibrary = nullptr;
    delete storeWindow;
    storeWindow = nullptr;
    delete settingWindow;
    settingWindow = nullptr;

    // After quitApp this is the second release. It is repeated for an end that did not come
    // through quitApp.
    TBPluginManager::release();
    TBProfileManager::release();
    Hook::release(true);
    HotkeyKeyValueHandler::release();
    // The server goes before the debug window, which initWidget connected to its sigPrintLog, so a
    // line printed while it closes still has a receiver.
    TBPluginServer::release();
    TBWebsocketServer::release();
    TBTcpServer::release();

    delete trayIcon;
    trayIcon = nullptr;

    if (debugger) {
        debugger->disconnect();
        debugger->close();
        // No event loop runs any more: a deferred deletion would never happen.
        delete debugger;
        debugger = nullptr;
    }
    // This is null after quitApp; it does something only when the window is destroyed by another
    // route.
    delete preloadWebView;
    preloadWebView = nullptr;

    if (restartRequested) {
        // The new process waits until this one has let go of the single-instance
        // guard; otherwise it would find the guard held and end as a second instance.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TB_SINGLEAPP_WAIT_PID"),
                           QString::number(QCoreApplication::applicationPid()));
        // The program path is passed separately, so the first argument, the program's own name, is
        // dropped: {"app", "-x"} becomes {"-x"}. A failed start is only logged, and this process
        // ends all the same.
        if (!ChildProcessHelper::startDetached(QCoreApplication::applicationFilePath(),
                                               QCoreApplication::arguments().mid(1), Utilities::getProgramPath(),
                                               environment.toStringList()))
            qWarning().noquote() << "The program could not be started again:"
                                 << QCoreApplication::applicationFilePath();
    }
    // The panels are deleted after this part of the window: from here on they
    // act as panels outside a main window.
    for (TBDeviceDisplayWidget* display : findChildren<TBDeviceDisplayWidget*>())
        display->setMainWindowServices(nullptr);
    // findChildren searches the whole tree below the window, so marks nested inside other panels
    // are reached too.
    for (PasteWidget* marks : findChildren<PasteWidget*>())
        marks->setMainWindowServices(nullptr);
    // The action list was created as a child of this window, so it is still alive here and is
    // deleted by the base class afterwards.
    if (actionTree)
        actionTree->setMainWindowServices(nullptr);
}
