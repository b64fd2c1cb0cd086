#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

// The store window. Other parts of the program read the store cache
// (StoreCache.json in the data root's storecache folder) through its static
// functions, without a window.
class TBStore : public QWidget
{
    Q_OBJECT

public:
    explicit TBStore(QWidget* parent = nullptr);
    // Loads the store page again (tbstore_reload.cpp).
    void reloadStore();

    // ---- Store cache (tbstore_cache.cpp) -----------------------------------

    // <data root>/storecache/StoreCache.json
    static QString storeCacheFilePath();
    // The "device" list of the first "plugins" entry whose "fileName" equals the
    // name; empty when there is none or the file cannot be read.
    static QStringList cachedPluginDevices(const QString& pluginFileName);
    // Whether the first "plugins" entry whose "title" or "fileName" matches
    // lists the current device model in its "device" array.
    static bool isPluginCachedForCurrentDevice(const QString& title, const QString& fileName);
    // The first of the cache entries whose "fileName" equals fileName; empty
    // when there is none.
    static QJsonObject entryNamed(const QJsonArray& entries, const QString& fileName);
    // The "plugins" entries whose "device" list holds the device (every entry for
    // an empty device); empty when the file cannot be read.
    static QJsonArray cachedPluginsForDevice(const QString& device);
    // The same for the "icons", "music" and "sounds" entries.
    static QJsonArray cachedIconPacksForDevice(const QString& device);
    static QJsonArray cachedMusicForDevice(const QString& device);
    static QJsonArray cachedSoundsForDevice(const QString& device);
    // True when no "plugins" entry matches title or file name, or the first
    // that does lists no device any more (the plugin may go); false while a
    // device still lists it or the file cannot be read.
    static bool removePluginFromStoreCache(const QString& title, const QString& fileName);
    // Records an "install" or "uninstall" of the current device model for the
    // entry matching title or fileName in module ("plugins", "icons", "music",
    // "sounds"; other modules are ignored). The file is replaced whole, never cut.
    // True when it was written; false (one warning) when the module is not one
    // of those, the file exists but cannot be read, or the write fails. A file
    // that holds no JSON object is first kept as StoreCache.json.bak.
    static bool updateStoreCache(const QString& module, const QString& title,
                                 const QString& fileName, const QString& localFile,
                                 const QString& serverFile, const QString& operation);
    // Merges the "plugins" entries of another cache file: matching entries get the
    // union of the "device" lists, the others are appended. Without a store cache
    // the other file becomes it. False when the other file is missing or empty,
    // or the store cache cannot be written.
    static bool mergeStoreCacheFile(const QString& otherCacheFile);

    // The store's web view goes; nothing until the store page exists (tbstore.cpp).
    void releaseWebView();
    // A message to the store page; logged until the page exists (tbstore.cpp).
    void sendMessage(const QJsonObject& message);

    // The section the store opens on ("discover", "tutorials", ...); the store
    // page comes with the store's own work and shows it.
    void loadStore(QString defaultDisplay);
    QString shownSection() const { return section; }

private:
    static QJsonArray cachedEntriesForDevice(const QString& module, const QString& device);

signals:
    void sigPrintLog(QString message);
    void sigShowTessaBoard();
    void sigLoadPlugin(QString pluginName, QString pluginPath);
    void sigUninstallPlugin(QString pluginName, QString pluginPath);
    void sigLoadIconPack(QString iconName, QString iconPath);
    void sigUninstallIconPack(QString iconName, QString iconPath);
    void sigUninstallScenes(QString scenesName, QString scenesPath);
    // A plugin downloaded again is offered on the models shown, or no longer.
    void sigShowRedownloadedPlugin(QString pluginName, QString pluginPath);
    void sigHideRedownloadedPlugin(QString pluginName, QString pluginPath);

private:
    QString section;
};
