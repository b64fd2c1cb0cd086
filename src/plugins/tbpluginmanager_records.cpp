// The runtime-record table: lookups, registration bookkeeping, the stop and
// restart paths, action availability and the end of the manager.

#include "plugins/tbpluginmanager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>
#include <QWebSocket>

#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "monitorapplicationstool.h"
#include "plugins/qtcefviewwidget.h"
#include "plugins/tbpluginserver.h"
#include "utilities.h"
#include "utilitieswindows.h"

namespace {

// How long, at exit, plugins get to see their socket close and end by
// themselves before they are killed.
constexpr int exitGraceMilliseconds = 2000;

// The store's lookup, asked from the canvas's image threads as well.
struct PluginDevicesLookup
{
    // Guards both fields below. It is held only to copy or replace them, not while the provider
    // runs.
    QMutex mutex;
    TBPluginManager::PluginDevicesProvider provider;
    // Set with the first warning and not reset, so repeated lookups without a provider leave one
    // log line instead of flooding the log.
    bool warned = false;
};

PluginDevicesLookup& pluginDevicesLookup()
{
    static PluginDevicesLookup lookup;
    return lookup;
}

// Copies the provider under the lock and calls the copy after releasing it, so a slow lookup
// blocks neither other threads nor setPluginDevicesProvider(). Without a provider the list is
// empty, which isActionUnavailable() reads as "no device listed".
QStringList storePluginDevices(const QString& pluginFileName)
{
    TBPluginManager::PluginDevicesProvider provider;
    {
        PluginDevicesLookup& lookup = pluginDevicesLookup();
        QMutexLocker lock(&lookup.mutex);
        provider = lookup.provider;
        if (!provider && !lookup.warned) {
            lookup.warned = true;
            qWarning() << "TBPluginManager: no store lookup was handed over; no plugin lists a device";
        }
    }
    return provider ? provider(pluginFileName) : QStringList();
}

// Compares text only, and case-sensitively. The prefix must come from folderPrefix(), since only
// codePath is converted to native separators here. With the prefix "/p/abc/", "/p/abc/bin/main.js"
// matches and "/p/abcd/main.js" does not.
bool isInsideFolder(const QString& codePath, const QString& folderPrefix)
{
    return QDir::toNativeSeparators(codePath).startsWith(folderPrefix);
}

// The folder with a trailing separator, so that a sibling folder whose name
// merely begins with the same characters never matches.
QString folderPrefix(const QString& folder)
{
    QString prefix = QDir::toNativeSeparators(folder);
    if (!prefix.endsWith(QDir::separator()))
        prefix += QDir::separator();
    return prefix;
}

// Does nothing for a view that is null or already deleted. The caller's pointer is cleared and the
// signals are disconnected before close(), so nothing that runs during closing can reach the
// widget through either.
void closeView(QPointer<QtCefViewWidget>& view)
{
    if (!view)
        return;
    QtCefViewWidget* widget = view.data();
    view.clear();
    widget->disconnect();
    widget->close();
    delete widget;
}

}  // namespace

// The copy is taken under the lock, so callers can walk it without holding recordLock, but later
// changes to the table do not show in it.
QHash<QString, PluginRuntimeRecord> TBPluginManager::pluginRecords() const
{
    QMutexLocker locker(&recordLock);
    return records;
}

// An unknown identifier gives a default record instead of an error; restartPlugin() relies on this
// when the record has gone in the meantime.
PluginRuntimeRecord TBPluginManager::pluginRecord(const QString& pluginUUID) const
{
    QMutexLocker locker(&recordLock);
    return records.value(pluginUUID);
}

PluginRuntimeRecord TBPluginManager::pluginRecordBySocket(QWebSocket* socket) const
{
    if (!socket)
        return {};
    QMutexLocker locker(&recordLock);
    for (const PluginRuntimeRecord& record : records) {
        if (record.socket && record.socket == socket)
            return record;
    }
    return {};
}

PluginRuntimeRecord TBPluginManager::pluginRecordByPath(const QString& subPath, const QString& folderPath) const
{
    // An empty folder would turn into a bare separator as prefix, which every absolute Unix path
    // begins with, so some unrelated record would be returned.
    if (folderPath.isEmpty())
        return {};
    const QString prefix =
        folderPrefix(subPath.isEmpty() ? folderPath : folderPath + QLatin1Char('/') + subPath);
    QMutexLocker locker(&recordLock);
    for (const PluginRuntimeRecord& record : records) {
        if (isInsideFolder(record.codePath, prefix))
            return record;
    }
    return {};
}

// Replaces the whole entry. A caller that reads a record, changes it and writes it back also
// overwrites whatever was changed in between.
bool TBPluginManager::setPluginRecord(const QString& pluginUUID, const PluginRuntimeRecord& record)
{
    if (pluginUUID.isEmpty())
        return false;
    QMutexLocker locker(&recordLock);
    records.insert(pluginUUID, record);
    return true;
}

// An identifier without a record gets a default one to hold the socket. Once registered is set,
// onProcessFinished() no longer restarts the plugin when its process ends; the closing connection
// does that in handleSocketDisconnected().
bool TBPluginManager::setPluginSocket(const QString& pluginUUID, QWebSocket* socket)
{
    if (pluginUUID.isEmpty())
        return false;
    QMutexLocker locker(&recordLock);
    PluginRuntimeRecord record = records.value(pluginUUID);
    record.socket = socket;
    record.registered = true;
    records.insert(pluginUUID, record);
    // An inspector's identifier is used up by its registration.
    issuedInspectorUUIDs.remove(pluginUUID);
    return true;
}

// Clears only the pointer; the record and its process stay. When the socket closes later,
// handleSocketDisconnected() finds no owner for it and so does not restart the plugin.
bool TBPluginManager::detachPluginSocket(QWebSocket* socket)
{
    if (!socket)
        return false;
    QMutexLocker locker(&recordLock);
    for (PluginRuntimeRecord& record : records) {
        if (record.socket == socket) {
            record.socket.clear();
            return true;
        }
    }
    return false;
}

// Call it without recordLock and with the record's own pointer already cleared: closing can lead
// to handleSocketDisconnected(), which takes the lock and would treat a socket still on record as
// a lost connection. Deletion is deferred, so the pointer is still valid for removeSocket().
void TBPluginManager::closeSocket(QWebSocket* socket)
{
    socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    socket->deleteLater();
    TBPluginServer::instance()->removeSocket(socket);
}

// Expects a copy whose entry has already left the table, and must run without recordLock, because
// closing the socket and killing the process can call back into handlers that take it.
void TBPluginManager::stopRecord(PluginRuntimeRecord& record)
{
    if (QWebSocket* socket = record.socket.data()) {
        record.socket.clear();
        closeSocket(socket);
    }
    if (QProcess* process = record.process.data()) {
        record.process.clear();
        process->close();  // kills it and waits until it has gone
        delete process;
    } else if (record.processId != -1) {
        // Reached for a plugin with a process number but no QProcess, as startPlugin() leaves
        // after an elevated launch. -1 means no number.
        UtilitiesWindows::terminateProcess(record.processId);
    }
    closeView(record.webView);
}

// Takes every matching record out of the table in one pass under the lock, then stops the copies.
// Handlers triggered by the stopping therefore no longer find these records. Returns how many
// matched.
template <typename Match>
int TBPluginManager::stopRecords(Match match)
{
    QList<PluginRuntimeRecord> stopped;
    {
        QMutexLocker locker(&recordLock);
        for (auto it = records.begin(); it != records.end();) {
            if (match(it.value())) {
                MonitorApplicationsTool::instance(nullptr)->removeMonitorApplication(it->pluginUUID);
                stopped.append(it.value());
                it = records.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: a killed process reports its crash at once, and the
    // crash handler takes the lock.
    for (PluginRuntimeRecord& record : stopped)
        stopRecord(record);
    return stopped.size();
}

bool TBPluginManager::stopPluginByName(const QString& pluginFolderName)
{
    if (pluginFolderName.isEmpty())
        return false;
    // Every record of the folder: a plugin loaded twice must not keep running.
    return stopRecords([&](const PluginRuntimeRecord& record) {
               return record.pluginName == pluginFolderName;
           }) > 0;
}

// Matches by where the code lies, not by the recorded plugin name, so a plugin of the same name in
// another plugins folder keeps running.
void TBPluginManager::stopPluginsInFolder(const QString& pluginFolderName, const QString& pluginsFolder)
{
    const QString prefix = folderPrefix(pluginsFolder + QLatin1Char('/') + pluginFolderName);
    stopRecords([&](const PluginRuntimeRecord& record) { return isInsideFolder(record.codePath, prefix); });
}

// Returns true only if a record was removed, which happens for an inspector or while quitting. An
// unknown socket is merely deleted, and a plugin's lost connection schedules a restart; both
// return false.
bool TBPluginManager::handleSocketDisconnected(QWebSocket* socket)
{
    if (!socket)
        return false;
    PluginRuntimeRecord record;
    {
        QMutexLocker locker(&recordLock);
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const PluginRuntimeRecord& r) { return r.socket == socket; });
        if (it == records.end()) {
            socket->deleteLater();
            return false;
        }
        if (!quitting && !it->isPropertyInspector) {
            // A plugin lost its connection while the program runs.
            const QString uuid = it->pluginUUID;
            // Deferred because restartPlugin() takes recordLock itself, which is still held here.
            // The record stays in the table until then, so it can be found by its identifier.
            QTimer::singleShot(0, this, [this, uuid]() { restartPlugin(uuid); });
            return false;
        }
        MonitorApplicationsTool::instance(nullptr)->removeMonitorApplication(it->pluginUUID);
        record = it.value();
        records.erase(it);
    }
    stopRecord(record);
    return true;
}

void TBPluginManager::onProcessFinished(QProcess* process, QProcess::ExitStatus status)
{
    // Crashes are left to onProcessError(). A process that exits by itself with a non-zero code
    // still counts as a normal exit and goes on to the restart below.
    if (status == QProcess::CrashExit)
        return;
    QString uuid;
    {
        QMutexLocker locker(&recordLock);
        if (quitting)
            return;
        // A record that is gone was stopped; a registered one restarts when
        // its connection closes.
        auto it = std::find_if(records.cbegin(), records.cend(), [process](const PluginRuntimeRecord& record) {
            return record.process == process && !record.registered && !record.socket;
        });
        if (it == records.cend())
            return;
        uuid = it->pluginUUID;
    }
    qWarning().noquote() << "The plugin" << process->property("pluginName").toString()
                         << "ended before it registered";
    // Deferred because the restart deletes this process, whose finished signal is still being
    // delivered.
    QTimer::singleShot(0, this, [this, uuid]() { restartPlugin(uuid); });
}

// The copy must be taken first, since stopping erases the record. Everything under that plugin
// name is stopped even if the restart is then refused. If the record has already gone, the empty
// name stops nothing and the empty path is no folder, so nothing starts.
void TBPluginManager::restartPlugin(const QString& pluginUUID)
{
    const PluginRuntimeRecord record = pluginRecord(pluginUUID);
    stopPluginByName(record.pluginName);
    // The count passes from record to record, one higher with each restart: with a limit of 3,
    // counts 0 to 2 restart and 3 is refused. The last condition refuses a code path that is the
    // plugin folder itself, which resolveCodePath() returns when the manifest names no code file.
    if (record.restartCount >= maximumRestartCount || !QFileInfo(record.pluginPath).isDir()
        || QFileInfo(record.codePath).absoluteFilePath()
               == QFileInfo(record.pluginPath + QLatin1Char('/')).absoluteFilePath()) {
        if (record.restartCount >= maximumRestartCount)
            qWarning().noquote() << "The plugin" << record.pluginName << "is not restarted again after"
                                 << record.restartCount << "restarts";
        return;
    }
    const QJsonObject manifest = Utilities::readPluginManifest(record.pluginPath);
    if (manifest.isEmpty())
        return;
    startPlugin(record.pluginPath, record.pluginName, manifest, record.restartCount + 1);
}

void TBPluginManager::refreshPluginRecords()
{
    QMutexLocker locker(&recordLock);
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->socket || it->processId != -1 || it->webView)
            records.insert(it.key(), it.value());
    }
}

void TBPluginManager::setPluginDevicesProvider(const PluginDevicesProvider& provider)
{
    PluginDevicesLookup& lookup = pluginDevicesLookup();
    QMutexLocker lock(&lookup.mutex);
    // A lookup already under way keeps its own copy and may still call the previous provider after
    // this returns.
    lookup.provider = provider;
}

bool TBPluginManager::isActionUnavailable(const QString& deviceModel, const QString& actionUUID)
{
    if (isQuitting())
        return true;
    TBPluginManager* manager = instance();
    if (!manager)
        return true;
    const QString folder = manager->pluginPathForAction(actionUUID);
    // An action that no plugin folder offers is unavailable, but an empty identifier is not
    // reported as such.
    if (folder.isEmpty())
        return !actionUUID.isEmpty();
    const QString name = QFileInfo(folder).fileName();
    QJsonObject manifest = manager->pluginManifest(name);
    if (manifest.isEmpty())
        manifest = manager->privatePluginManifest(name);
    if (manifest.value(QStringLiteral("Actions")).toArray().isEmpty())
        return false;
    if (manifest.value(QStringLiteral("PrivateAPI")).toBool()) {
        // Private plugins are restricted only on models whose catalogue row sets this flag; on all
        // others their actions stay available.
        if (!TBModelCatalogue::row(deviceModel).privatePluginActions)
            return false;
        if (name == TBBuiltInActions::ObsStudioFolder)
            return false;
        return !storePluginDevices(name).contains(deviceModel);
    }
    const QStringList devices = storePluginDevices(name);
    // With no device listed, the folder decides: a plugin present under the plugins path is
    // available on every model.
    if (devices.isEmpty())
        return !QFileInfo(Utilities::getPluginsPath() + QLatin1Char('/') + name).isDir();
    return !devices.contains(deviceModel);
}

TBPluginManager::~TBPluginManager()
{
    QHash<QString, PluginRuntimeRecord> stopping;
    {
        QMutexLocker locker(&recordLock);
        // Set first: the crash reports of the processes killed below are ignored.
        quitting = true;
        stopping.swap(records);
    }
    // Every plugin is told first and given a moment to end by itself; a plugin
    // killed at once would never see its socket close.
    for (PluginRuntimeRecord& record : stopping) {
        if (QWebSocket* socket = record.socket.data()) {
            record.socket.clear();
            // The server is released after the manager and is not told: its
            // handlers must not run for a socket deleted here.
            socket->disconnect();
            socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
            // Pushes the close frame out now, because the socket is deleted on the next line and
            // no event loop will send it later.
            socket->flush();
            delete socket;
        }
    }
    // One deadline shared by all plugins, so exit does not slow down with their number. If the
    // first takes 1500 ms to end, the second has about 500 ms left; once the time is used up, each
    // remaining one still gets 1 ms.
    const QDeadlineTimer grace(exitGraceMilliseconds);
    for (PluginRuntimeRecord& record : stopping) {
        if (QProcess* process = record.process.data()) {
            if (process->state() != QProcess::NotRunning)
                process->waitForFinished(qMax<qint64>(1, grace.remainingTime()));
        }
    }
    // Kills what outlived the grace period. Plugins known only by process number were not waited
    // for above and are ended here directly.
    for (PluginRuntimeRecord& record : stopping) {
        if (QProcess* process = record.process.data()) {
            record.process.clear();
            process->close();
            delete process;
        } else if (record.processId != -1) {
            UtilitiesWindows::terminateProcess(record.processId);
        }
        closeView(record.webView);
    }
}
