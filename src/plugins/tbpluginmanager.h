#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "plugins/pluginruntimerecord.h"

class LanguageUtilities;
class QtCefViewWidget;
class QWebSocket;

// The one object that knows the plugins of a running program: it finds the
// built-in and installed plugin folders, keeps their manifests, starts each
// plugin (an executable, a Node.js script or a web page) with the values it
// needs to connect to the plugin server, and keeps one runtime record per
// started plugin and per connected property inspector.
//
// The record table is shared with the watchdog thread and guarded by one
// process-wide lock; every lookup hands out a copy. The lock is never held while
// a socket is closed or a process killed: a killed process reports its crash at
// once on the same thread, and the crash handler takes the lock.
class TBPluginManager : public QObject
{
    Q_OBJECT

public:
    static TBPluginManager* instance(LanguageUtilities* languageUtilities = nullptr,
                                     QObject* parent = nullptr);
    // Stops every plugin and ends the manager for the rest of the run.
    static void release();
    static bool isQuitting();
    // True when the action is greyed on that device model.
    static bool isActionUnavailable(const QString& deviceModel, const QString& actionUUID);
    // The device models the store lists for a plugin folder, empty when it lists
    // none. The store is built above the plugin manager, so the main window hands
    // its lookup over; until then every plugin counts as listed for no model (one
    // warning).
    using PluginDevicesProvider = std::function<QStringList(const QString& pluginFileName)>;
    static void setPluginDevicesProvider(const PluginDevicesProvider& provider);
    // How the log names a plugin UUID or an inspector's identifier: its first
    // characters, enough to tell them apart. The whole one would let anyone
    // who reads the log register in the plugin's place.
    static QString shortUUID(const QString& uuid);

    void setSoftwareUUID(const QString& softwareUUID);
    void setCategory(const QString& category);

    // ---- Manifests (tbpluginmanager.cpp) ----------------------------------

    // The built-in plugins' manifests; the first call scans the program folder.
    QHash<QString, QJsonObject> privatePluginManifests();
    // The installed plugins; the first call loads and starts every one of them.
    QList<QPair<QString, QJsonObject>> pluginManifests();
    QJsonObject privatePluginManifest(const QString& pluginFolderName) const;
    QJsonObject pluginManifest(const QString& pluginFolderName) const;
    // The "Actions" entry declaring the action, not the whole manifest.
    QJsonObject actionManifest(const QString& actionUUID) const;
    QString pluginPathForAction(const QString& actionUUID) const;
    QStringList applicationsToMonitor(const QString& actionUUID) const;

    // ---- Starting (tbpluginmanager_start.cpp) -----------------------------

    // Registers the folder's manifest and starts the plugin; an empty pair when
    // the folder has no readable manifest.
    QPair<QString, QJsonObject> loadPlugin(const QString& pluginFolderPath);
    // The same for a built-in plugin that carries code, framed by the start-up
    // breadcrumbs that name it should it bring the process down.
    void LoadPrivatePlugin(const QString& pluginFolderPath);
    // A fresh identifier for a property inspector connection; only identifiers
    // handed out here may register as inspectors.
    QString generatePluginUUID();
    // Whether the identifier was handed out by generatePluginUUID and is still open.
    bool isIssuedInspectorUUID(const QString& uuid) const;

    // ---- Web-page plugins (tbpluginmanager_webpages.cpp) ------------------

    // Every web-page plugin drops its connection and reloads its page, which
    // connects again under the same UUID; with wakeUp it is then told that the
    // system woke up.
    void reloadWebPlugins(bool wakeUp);

    // ---- Records (tbpluginmanager_records.cpp) ----------------------------

    QHash<QString, PluginRuntimeRecord> pluginRecords() const;
    // For threads that may run while the manager is released (the watchdog):
    // a copy of the records, taken in one step with the quitting test; false,
    // and nothing copied, once the manager quits or when there is none.
    static bool copyRecordsUnlessQuitting(QHash<QString, PluginRuntimeRecord>& records);
    PluginRuntimeRecord pluginRecord(const QString& pluginUUID) const;
    PluginRuntimeRecord pluginRecordBySocket(QWebSocket* socket) const;
    // The first record whose code lies inside the folder (and sub path).
    PluginRuntimeRecord pluginRecordByPath(const QString& subPath, const QString& folderPath) const;
    bool setPluginRecord(const QString& pluginUUID, const PluginRuntimeRecord& record);
    bool setPluginSocket(const QString& pluginUUID, QWebSocket* socket);
    bool detachPluginSocket(QWebSocket* socket);
    // The manager's part of a closed connection: an inspector's record is dropped,
    // a plugin is restarted with a new UUID.
    bool handleSocketDisconnected(QWebSocket* socket);
    // Stop every running record of the plugin folder.
    bool stopPluginByName(const QString& pluginFolderName);
    void stopPluginsInFolder(const QString& pluginFolderName, const QString& pluginsFolder);
    // Stops the plugin and starts it again with a new UUID, up to the restart limit.
    void restartPlugin(const QString& pluginUUID);
    void refreshPluginRecords();

    static constexpr int maximumRestartCount = 50;

    // The file a plugin's manifest names as its code. Empty when there is none,
    // or when the file lies outside the plugin folder, links of both resolved:
    // then `outside` gets where it leads, for the warning.
    static QString resolveCodePath(const QString& pluginFolderPath, const QJsonObject& manifest,
                                   QString* outside = nullptr);

private:
    TBPluginManager(LanguageUtilities* languageUtilities, QObject* parent);
    ~TBPluginManager() override;

    void scanPrivatePlugins();
    void scanUserPlugins();
    // Registers a manifest read from a folder; false for an empty one.
    bool registerManifest(const QString& pluginFolderName, const QJsonObject& manifest);

    // Where an action is declared: the first built-in, then installed, manifest
    // naming it. Asked several times per key on every page switch, so the
    // manifests are indexed once and indexed again only after one of them changes.
    struct ActionOwner {
        QString pluginFolderPath;
        QJsonObject action;
    };
    ActionOwner actionOwner(const QString& actionUUID) const;
    void forgetActionOwners();

    // The start steps shared by the loads and restartPlugin.
    void startPlugin(const QString& pluginFolderPath, const QString& pluginFolderName,
                     const QJsonObject& manifest, int restartCount);
    // The hidden view of a web-page plugin, which calls the page's connect
    // function with the connect values after every load of its page; no page
    // from outside the plugin's folder loads in it.
    QtCefViewWidget* openWebPage(const QString& codePath, const QString& pluginFolderPath,
                                 const QString& pluginFolderName,
                                 const QJsonObject& manifest, const QStringList& connectValues);
    static QString nodeRuntime(const QJsonObject& manifest);
    QProcess* launchProcess(const QString& program, const QStringList& arguments,
                            const QString& pluginFolderPath, const QString& pluginFolderName);
    void onProcessError(QProcess* process, QProcess::ProcessError error);
    // A plugin whose process ended by itself before it registered is started
    // again, as one whose connection was lost (a crash is the watchdog's).
    void onProcessFinished(QProcess* process, QProcess::ExitStatus status);
    // A plugin UUID no record and no open inspector uses; call holding the record lock.
    QString unusedUUIDLocked() const;

    // Takes out every record matching the test (holding the lock, removing their
    // monitored applications) and stops them after the lock is released.
    template <typename Match>
    int stopRecords(Match match);
    // The common tail of every stop path, for a record already out of the table.
    static void stopRecord(PluginRuntimeRecord& record);
    // Closes a plugin's connection as the stop paths do: code 1000, deleted
    // later, forgotten by the server.
    static void closeSocket(QWebSocket* socket);

    // Process-wide: the lock of the record table, which also guards the
    // instance pointer and the quitting flag.
    static QMutex recordLock;
    static TBPluginManager* self;
    static bool quittingFlag;

    LanguageUtilities* languageUtilities = nullptr;
    QString softwareUUID;
    QString category;
    bool quitting = false;
    QString privatePluginsFolder;  // <program>/plugins/, native separators
    bool privateScanned = false;
    QHash<QString, QJsonObject> privateManifests;
    QString userPluginsFolder;  // <data root>/plugins/, native separators
    bool userScanned = false;
    QList<QPair<QString, QJsonObject>> pluginList;
    // Built from privateManifests and pluginList on first use after they change;
    // its own lock, as the plugin server asks from its thread too.
    mutable QMutex actionIndexLock;
    mutable QHash<QString, ActionOwner> actionIndex;
    mutable bool actionIndexBuilt = false;
    QHash<QString, PluginRuntimeRecord> records;
    // Identifiers handed to property inspector pages that may still register.
    QSet<QString> issuedInspectorUUIDs;
    QSet<QString> elevationNoticeLogged;
};
