#include "mainwindow/tessaboard.h"

#include "core/tbcoreconfiguration.h"
#include "core/tblog.h"
#include "core/tbunixsignals.h"
#include "settings/tbsetting.h"
#include "utilities.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QTimer>

TessaBoard::TessaBoard(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(TBCoreConfiguration::getWindowMinimumSize());
    setWindowIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/')
                                                 + TBCoreConfiguration::getSoftwareIcon())));
    setWindowTitle(titlePrefix());

    // What the last start left behind decides what is removed now, and whether
    // the browser preload runs at all.
    const int previousState = Utilities::getLoadingState();
    recoverFromLastStart();

    setLoadingState(LoadingEnvironment);
    checkRuntimeEnvironment();
    Utilities::setLoadingErrorInfo(QString());

    if (previousState != LoadingPreload)
        preloadBrowser();
    else
        // The servers below must not run under the environment state: a crash
        // there would empty the "data" folder at the next start.
        setLoadingState(LoadingPreload);

    createServers();
    loadProfiles();
    loadPlugins();
    setLoadingState(LoadingDone);
    // This start loaded everything: a crash on an item before it no longer counts.
    if (Utilities::getLastCrashState() != LoadingDone)
        Utilities::setLastCrash(LoadingDone, QString());

    qInfo() << "initWidget - start";
    initWidget();
    // The window itself holds the focus when it opens: the first text field
    // in the tab order (the action search) would otherwise blink its cursor
    // twice a second for as long as the window stays open. Tab still leads
    // to it.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    registerDeviceUnplugNotification();

    // A session that ends (the session manager's commit request) and SIGTERM,
    // SIGHUP or SIGINT, the way a Linux session ends its programs, take the
    // log-off path.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { onLogOff(); });
    connect(TBUnixSignals::instance(), &TBUnixSignals::sigUnixSignal, this,
            [this](int signalNumber) {
                qInfo().noquote() << "Signal" << signalNumber << "received";
                onLogOff();
            });
    setupNetworkDecks();

    QTimer::singleShot(0, this, [this] { createSystemTrayIcon(); });
    QTimer::singleShot(250, this, [this] {
        if (settingWindow)
            settingWindow->autoCheckForUpdates(2);
    });
}

void TessaBoard::setCefContext(QCefContext* context)
{
    cefContext = context;
}

QString TessaBoard::titlePrefix()
{
    return TBCoreConfiguration::getSoftwareName() + TBCoreConfiguration::getWindowTitleSuffix();
}

void TessaBoard::setLoadingState(int state)
{
    loadingState = state;
    Utilities::setLoadingState(state);
}

void TessaBoard::clearCopiedActions()
{
    qDeleteAll(copiedActions);
    copiedActions.clear();
}
