#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbloadedlibraries.h"
#include "editors/tbmultiactionconfigwidget.h"
#include "inspector/tbpropertyinspectorwidget.h"
#include "languageutilities.h"
#include "mainwindow/tbdebugger.h"
#include "mainwindow/tbtoolbarwidget.h"
#include "media/tbuploaddialog.h"
#include "monitorapplicationstool.h"
#include "monitordisplayfrontapplicationtool.h"
#include "plugins/monitorpluginprogresstool.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "qcefcontext.h"
#include "profilepanel/tbdeviceprofilemanagewidget.h"
#include "profiles/tbprofilemanager.h"
#include "qtsqlite.h"
#include "settings/tbsetting.h"
#include "TBStore/tbstore.h"
#include "tbwebsocketserver.h"
#include "utilities.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kBusyFilesText = "数据文件夹中存在被占用的文件，无法完全删除！";

}  // namespace

void TessaBoard::recoverFromLastStart()
{
    const int state = Utilities::getLoadingState();
    const QString errorInfo = Utilities::getLoadingErrorInfo();
    const bool namesItem =
        state == LoadingEnvironment || ((state == LoadingProfiles || state == LoadingPlugins) && !errorInfo.isEmpty());
    if (namesItem && (Utilities::getLastCrashState() != state || Utilities::getLastCrashInfo() != errorInfo)) {
        // One crash says little: the start may have been killed while the item
        // loaded, and a healthy item would be gone from view. It is kept, and
        // moved aside only if the next start crashes on it too.
        qCritical().noquote() << QStringLiteral("The last start ended in loading state %1%2; kept, as this is the "
                                                "first start in a row that did")
                                     .arg(state)
                                     .arg(errorInfo.isEmpty() ? QString() : QStringLiteral(" at ") + errorInfo);
        Utilities::setLastCrash(state, errorInfo);
        return;
    }
    if (namesItem)
        Utilities::setLastCrash(LoadingDone, QString());
    switch (state) {
    case LoadingEnvironment: {
        qCritical().noquote() << QStringLiteral(
                                     "An exception was detected when the program was started last "
                                     "time (checking the operating environment), error message:")
                                     + errorInfo;
        QString entry;
        if (!Utilities::moveToQuarantine(Utilities::getAppDataPath(), Utilities::getDataPath(), &entry))
            qCritical().noquote() << "The data folder could not be moved aside";
        else if (!entry.isEmpty())
            qWarning().noquote() << "The data folder was moved to" << entry;
        break;
    }
    case LoadingProfiles: {
        qCritical().noquote() << QStringLiteral(
                                     "An exception was detected when the program was started last "
                                     "time (loading the scene file), corresponding to the scene:")
                                     + errorInfo;
        if (errorInfo.isEmpty())
            break;
        // The error info is a folder name of the profiles folder and nothing else.
        // Two starts in a row crashed on it, yet it may still be healthy: it is
        // moved aside, never deleted, and comes back from its newest good backup
        // when it has one.
        TBProfileManager::instance()->quarantineProfile(errorInfo);
        break;
    }
    case LoadingPlugins: {
        qCritical().noquote() << QStringLiteral(
                                     "An exception was detected when the program was started last "
                                     "time (plug-in loading), corresponding to the plug-in:")
                                     + errorInfo;
        if (errorInfo.isEmpty())
            break;
        const QString pluginFolder = QDir::toNativeSeparators(errorInfo);
        // Only a folder of the user plugin folder goes, and into the quarantine
        // with whatever the plugin kept there: the built-in plugins of the
        // program folder, or anything else named there, stay.
        QString entry;
        if (!Utilities::moveToQuarantine(Utilities::getPluginsPath(), pluginFolder, &entry)) {
            qWarning().noquote() << "Not moving the plugin named by the last start:" << errorInfo;
            break;
        }
        if (!entry.isEmpty())
            qWarning().noquote() << "The plugin of the last start was moved to" << entry;
        const QString fileName = QFileInfo(QDir::fromNativeSeparators(pluginFolder)).fileName();
        const QJsonObject cached =
            TBStore::entryNamed(TBStore::cachedPluginsForDevice(Utilities::getCurrentDevice()), fileName);
        if (!cached.isEmpty()) {
            TBStore::updateStoreCache(QStringLiteral("plugins"),
                                      cached.value(QStringLiteral("title")).toString(), fileName,
                                      cached.value(QStringLiteral("localFile")).toString(),
                                      cached.value(QStringLiteral("serverFile")).toString(),
                                      QStringLiteral("uninstall"));
        }
        break;
    }
    default:
        // 2 skips the preload (the constructor decides); 0 and anything else: nothing.
        break;
    }
}

void TessaBoard::checkRuntimeEnvironment()
{
    const QString editionId = TBCoreConfiguration::getSoftwareUUID();
    const int languageIndex = Utilities::getLanguageIndex(editionId);
    QString currentDevice = Utilities::getCurrentDevice();

    bool fullReset = false;
    if (Utilities::isResetData()) {
        fullReset = true;
        if (!Utilities::deletePath(Utilities::getAppDataPath()))
            qCritical().noquote() << kBusyFilesText;
        // Should the settings file have survived, the reset is still done once only.
        if (QFileInfo::exists(Utilities::getSettingsFilePath()))
            Utilities::setResetData(false);
        // The breadcrumb went with the settings file: this phase is still running.
        Utilities::setLoadingState(loadingState);
    }

    if (Utilities::isResetCurrentData()) {
        const QStringList paths = Utilities::getResetCurrentDataPluginNames();
        // The list comes back from the settings file, which a stale or edited
        // file can fill with anything: only scene folders go.
        const QString profiles = QDir::cleanPath(Utilities::getAppDataPath() + QStringLiteral("/profiles"));
        for (const QString& path : paths) {
            const QFileInfo entry(QDir::fromNativeSeparators(path));
            if (QDir::cleanPath(entry.absolutePath()) != profiles || entry.fileName().isEmpty()
                || entry.fileName() == QLatin1String("..") || entry.fileName() == QLatin1String("."))
                continue;
            if (!entry.exists() && !entry.isSymLink())
                continue;
            if (!Utilities::deleteInside(Utilities::getAppDataPath(), path))
                qCritical().noquote() << kBusyFilesText;
        }
    }

    const QString root = Utilities::getAppDataPath();
    static const char* const folders[] = {"audio", "config", "data", "icons", "images", "logs",
                                          "plugins", "profiles", "space", "storecache", "update"};
    for (const char* folder : folders)
        QDir().mkpath(QDir::toNativeSeparators(root + QLatin1Char('/') + QLatin1String(folder)));

    if (currentDevice.isEmpty() || currentDevice == QLatin1String("UnknownDevice")
        || !TBCoreConfiguration::isSupportThisDevice(
            TBCoreConfiguration::getDeviceNameByDeviceUUID(currentDevice))) {
        currentDevice =
            TBCoreConfiguration::getDeviceUUIDByDeviceName(TBCoreConfiguration::getDefaultDevice());
        Utilities::setCurrentDevice(currentDevice);
    }

    if (fullReset) {
        Utilities::setLanguageIndex(languageIndex);
        Utilities::setCurrentDevice(currentDevice);
    }

    Utilities::setAsideCorruptCacheDatabase();

    // The table names come from the edition and the settings file: quoted as
    // identifiers, never pasted into the statement as they are.
    const QString database = Utilities::getDatabasePath();
    QtSQLite sqlite;
    if (!editionId.isEmpty())
        sqlite.executeSqlCmdBySetup(database,
                                    QStringLiteral("CREATE TABLE IF NOT EXISTS %1(Device TEXT);")
                                        .arg(QtSQLite::quoteIdentifier(editionId)).toUtf8());
    if (!currentDevice.isEmpty())
        sqlite.executeSqlCmdBySetup(
            database, QStringLiteral("CREATE TABLE IF NOT EXISTS %1(Profile TEXT);")
                          .arg(QtSQLite::quoteIdentifier(
                              Utilities::profileSortTableName(editionId, currentDevice)))
                          .toUtf8());

    const bool install = Utilities::isDefaultProfileCopied()
                             ? !Utilities::isDefaultW8ProfileCopied()
                             : TBCoreConfiguration::isDefaultPluginsInstalledAtFirstStart();
    const QString defaultData = Utilities::getDefaultDataPath();
    const QString defaultPlugins = QDir::toNativeSeparators(defaultData + QStringLiteral("/defaultPlugins"));
    if (install && QFileInfo(defaultPlugins).isDir()) {
        if (Utilities::copyDirectory(defaultPlugins, Utilities::getPluginsPath(), true))
            qInfo().noquote() << "已设置默认插件数据！";
        else
            qWarning().noquote() << "无法设置默认插件数据！";
        TBStore::mergeStoreCacheFile(
            QDir::toNativeSeparators(defaultData + QStringLiteral("/defaultPluginsCache.json")));
    }
}

// Once the start is over (the preload's page has loaded, or without a preload
// the decks are opened), the pages only the start needed leave the resident
// set: the libraries' relocation tables, and the browser engine's code and
// constants, of which the engine ran some 40 MiB to start and needs about 3
// while the program idles. What is used again comes back from the library
// files, which the page cache still holds.
void TessaBoard::releaseStartupMemory()
{
    if (startupMemoryReleased)
        return;
    startupMemoryReleased = true;
    const double before = TBLoadedLibraries::residentBytes() / 1048576.0;
    TBLoadedLibraries::releaseRelocationTables();
    TBLoadedLibraries::releaseReadOnlyPages(QCefContext::engineLibraryAddress());
    const double after = TBLoadedLibraries::residentBytes() / 1048576.0;
    qInfo().noquote() << QStringLiteral("Start-up pages released: resident memory %1 MiB, before %2 MiB")
                             .arg(after, 0, 'f', 1).arg(before, 0, 'f', 1);
}

void TessaBoard::preloadBrowser()
{
    setLoadingState(LoadingPreload);
    qInfo() << "Load preload html - begin";
    // The hidden view keeps a renderer ready for the first page the user opens.
    // It is made at the first moment the event loop is idle with the window
    // shown, so that the window does not wait for it; while it is made the
    // breadcrumb says so again, and a crash there skips the preload at the next
    // start.
    const auto makeView = [this] {
        setLoadingState(LoadingPreload);
        QCefSetting setting;
        setting.setBackgroundColor(QColor(TBCoreConfiguration::getBrowserBackgroundColor()));
        const QString url = Utilities::getProgramPath() + QDir::separator()
                            + QStringLiteral("CoreConfiguration") + QDir::separator()
                            + QStringLiteral("preload_dummy.html");
        preloadWebView = new QtCefViewWidget(url, &setting, nullptr);
        preloadWebView->setObjectName(QStringLiteral("TBPreloadWebView"));
        preloadWebView->hide();
        connect(preloadWebView, &QCefView::loadEnd, this, &TessaBoard::releaseStartupMemory);
        qInfo() << "Preload view made";
        setLoadingState(LoadingDone);
    };
    preloadPending = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             this, [this, makeView] {
                                 if (!isVisible())
                                     return;
                                 disconnect(preloadPending);
                                 makeView();
                             });
    qInfo() << "Load preload html - end";
    Utilities::setLoadingErrorInfo(QString());
}

void TessaBoard::createServers()
{
    qInfo() << "MonitorApplicationsTool - start";
    MonitorApplicationsTool::instance();
    MonitorDisplayFrontApplicationTool::instance();
    MonitorPluginProgressTool::instance();
    qInfo() << "MonitorApplicationsTool - end";
    TBWebsocketServer::instance();
    qInfo() << "TBWebsocketServer - end";
    TBPluginServer::instance();
    qInfo() << "TBPluginServer instance - end";
}

void TessaBoard::loadProfiles()
{
    setLoadingState(LoadingProfiles);
    TBProfileManager* profiles = TBProfileManager::instance();
    qInfo() << "TBProfileManager instance - end";
    const QStringList folders = profiles->listProfileFolders();
    for (const QString& folder : folders) {
        // The breadcrumb names a profile only while that profile is being worked
        // on: a crash in its backup repair counts against it, and a crash after
        // it (the next profile, the default profiles) never deletes it.
        Utilities::setLoadingErrorInfo(folder);
        profiles->restoreBackup(folder);
        const ProfileData profile = profiles->loadProfile(folder);
        if (profile.profileName.isEmpty() || profile.profilePath.isEmpty()) {
            Utilities::setLoadingErrorInfo(QString());
            continue;
        }
        const QJsonObject manifest = profile.manifest.object();
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = profile.deviceUUID;
        information.name = profile.name;
        information.appIdentifier = manifest.value(QStringLiteral("AppIdentifier")).toString();
        information.appIdentifiers =
            QStringList{manifest.value(QStringLiteral("AppIdentifier0")).toString(),
                        manifest.value(QStringLiteral("AppIdentifier1")).toString(),
                        manifest.value(QStringLiteral("AppIdentifier2")).toString()};
        profiles->insertManifestProfileName(information);
        Utilities::setLoadingErrorInfo(QString());
    }
    profiles->installDefaultProfiles();
    profiles->reinstallDefaultProfiles();
    profiles->loadCurrentDeviceManifest();
    Utilities::setLoadingErrorInfo(QString());
}

void TessaBoard::loadPlugins()
{
    setLoadingState(LoadingPlugins);
    // Which models the store lists for a plugin decides whether its actions are
    // offered; the plugin manager cannot reach the store by itself.
    TBPluginManager::setPluginDevicesProvider(&TBStore::cachedPluginDevices);
    TBPluginManager* plugins = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    if (plugins) {
        plugins->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
        plugins->setCategory(TBCoreConfiguration::getCategory());
        plugins->privatePluginManifests();
        plugins->pluginManifests();
    }
    Utilities::setLoadingErrorInfo(QString());
}

void TessaBoard::initWidget()
{
    // 1. The debug window, which every component prints its diagnostics to.
    debugger = new TBDebugger(nullptr);
    connect(TBPluginServer::instance(), &TBPluginServer::sigPrintLog, debugger,
            &TBDebugger::onPrintLog);
    debugger->hide();

    // 2. Upload progress.
    uploadDialog = new TBUploadDialog(nullptr);
    uploadDialog->hide();

    // 3. Settings window.
    settingWindow = new TBSetting(nullptr);
    settingWindow->mainWindow = this;
    wireSettingWindow();
    settingWindow->hide();

    // 4. Store window.
    storeWindow = new TBStore(nullptr);
    wireStoreWindow();
    storeWindow->hide();

    // 5.-6. The toolbar, its buttons by edition.
    toolbar = new TBToolbarWidget(this);
    wireToolbar();
    applyToolbarRules();

    // 7.-8. The profile panel under the toolbar: the left column.
    profileManageWidget = new TBDeviceProfileManageWidget(this);
    wireProfilePanel();
    auto* leftColumn = new QVBoxLayout;
    leftColumn->setContentsMargins(0, 0, 1, 0);
    leftColumn->setSpacing(1);
    leftColumn->addWidget(toolbar, 0);
    leftColumn->addWidget(profileManageWidget, 1);

    // 9. The multi-action editor, shown in the canvas's place.
    multiActionConfigWidget = new TBMultiActionConfigWidget(this);
    multiActionConfigWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    wireMultiActionEditor();
    multiActionConfigWidget->hide();

    // 10. The device canvas.
    actionCanvasWidget = new TBActionCanvasWidget(this);
    actionCanvasWidget->setMinimumSize(520, 340);
    wireCanvas();

    // 11. The property inspector, below the canvas.
    propertyInspector = new TBPropertyInspectorWidget(this);
    propertyInspector->setDeviceProfileManageWidget(profileManageWidget);
    propertyInspector->setFixedHeight(288);
    propertyInspector->setMinimumWidth(540);
    actionCanvasWidget->propertyInspector = propertyInspector;
    wireInspector();

    // 12.-13. The search bar and the action list.
    searchWidget = new TBSearchWidget(this, true);
    searchWidget->setFixedWidth(260);
    searchWidget->setMinimumHeight(50);
    wireSearchBar();
    actionTree = new TBActionTreeWidget(this, searchWidget);
    wireActionList();

    // 14. The touch strip's switches of the settings window.
    wireTouchStripBoxes();

    // 15. The columns: the left column beside the canvas where the edition puts
    // it there, else the first column of the window.
    const bool leftColumnInCanvasRow = TBCoreConfiguration::isLeftColumnInCanvasRow();
    auto* mainRow = new QHBoxLayout;
    mainRow->setContentsMargins(1, 1, 0, 1);
    mainRow->setSpacing(1);
    QBoxLayout* canvasGroup = nullptr;
    if (leftColumnInCanvasRow) {
        canvasGroup = new QHBoxLayout;
        canvasGroup->addLayout(leftColumn);
        actionCanvasWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        canvasGroup = new QVBoxLayout;
        mainRow->addLayout(leftColumn);
    }
    canvasGroup->setContentsMargins(0, 0, 0, 0);
    canvasGroup->setSpacing(0);
    canvasGroup->addWidget(actionCanvasWidget, 1);
    canvasGroup->addWidget(multiActionConfigWidget, 1);
    auto* centreColumn = new QVBoxLayout;
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(mainRow->spacing());
    centreColumn->addLayout(canvasGroup, 1);
    centreColumn->addWidget(propertyInspector);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(1, 0, 1, 0);
    rightColumn->setSpacing(1);
    rightColumn->addWidget(searchWidget, 0);
    rightColumn->addWidget(actionTree, 1);
    mainRow->addLayout(centreColumn, 1);
    mainRow->addLayout(rightColumn);
    setLayout(mainRow);

    // 16. The edition's look.
    applyMainStyleSheet();

    activateDeviceView(Utilities::getCurrentDevice());
    switchAllToDefaultScene();
    QTimer::singleShot(0, this, [this] { searchWidget->setDeviceModel(Utilities::getCurrentDevice()); });
    // With the window as context: a window closed within the second must not
    // be reached by the timer.
    QTimer::singleShot(1000, this, [this] { loadActionStatesForCurrentDevice(actionTree, searchWidget); });
}
