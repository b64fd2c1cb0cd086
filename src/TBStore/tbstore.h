#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class Downloader;
class QtCefViewWidget;
class QVBoxLayout;
class QWebSocket;
class QWebSocketServer;
class ZipManager;
struct StoreRequestKind;

// One pending store download: from the user's confirmation until the program's
// download completes or the page reports that it downloaded the file itself.
struct StoreDownloadTask
{
    // Null when the program does not download (an icon pack already present).
    QPointer<Downloader> downloader;
    QString module;
    QString url;
    // The URL's last path element, decoded: name and all suffixes.
    QString fileName;
    // The target folder in the data root.
    QString folder;
    QString title;
};

// The store window: the store page in a browser view, and a WebSocket server
// on this computer through which that page asks the program to install and
// remove plugins, icon packs, sounds and scenes. Other parts of the program
// read the store cache (StoreCache.json in the data root's storecache folder)
// through its static functions, without a window.
//
// Files by concern: tbstore.cpp (window, server, page), tbstore_reload.cpp,
// tbstore_protocol.cpp (frames and questions), tbstore_packages.cpp
// (downloads and installs), tbstore_cache.cpp (StoreCache.json).
class TBStore : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 56018;
    // Open page connections at most; a further one is closed at once.
    static constexpr int maximumConnections = 8;
    // Frames held while a question is open; further ones are dropped.
    static constexpr int maximumWaitingFrames = 64;

    explicit TBStore(QWidget* parent = nullptr);
    ~TBStore() override;

    // Listens on 127.0.0.1 at port; on failure a random port is tried 500 ms
    // later, and so on until one opens. False when it did not listen now.
    bool startListen(quint16 port);
    // The port listened on (or being tried next).
    quint16 port() const { return listenPort; }

    // Creates a fresh view on the store page and shows the window once the
    // page starts loading; the page is told section as its first display.
    void loadStore(QString defaultDisplay);
    // Loads the page again without bringing the window forward (tbstore_reload.cpp).
    void reloadStore();
    // The view goes; the window stays.
    void releaseWebView();
    // A compact JSON text frame to the page connected last; dropped without one.
    void sendMessage(const QJsonObject& message);

    // The section of the last loadStore ("discover", "tutorials", ...).
    QString shownSection() const { return defaultDisplay; }
    // Frames held until the open question is answered.
    int waitingFrameCount() const { return waitingFrames.size(); }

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
    // Whether the first "plugins" entry matching title or file name names a
    // file or folder that exists in the plugins folder. An entry whose folder
    // is gone is stale: every matching entry is removed and the file rewritten.
    static bool isStorePluginPresent(const QString& title, const QString& fileName);

    // ---- Presence in the data root (tbstore_packages.cpp) -------------------

    // A file or folder of that name in the plugins (icons) folder.
    static bool pluginFolderExists(const QString& name);
    static bool iconPackExists(const QString& name);

    // Runs a task's download; returns when it has ended.
    void startDownload(StoreDownloadTask task);
    // Installs a downloaded package into folder: plugins and icon packs are
    // unpacked, scenes imported as profiles, other files stay where they are.
    void installPackage(QString module, QString title, QString url, QString downloadedFile, QString folder);

public slots:
    void unPackageFinished(QString filePath, QString dirName);
    void handleNewConnection();
    void onSocketDisconnected(QWebSocket* socket);
    void onMessageReceived(QString message);

signals:
    // Declared for the log window; the store emits it nowhere.
    void sigPrintLog(QString message);
    void sigShowTessaBoard();
    void sigLoadPlugin(QString pluginName, QString pluginPath);
    void sigUninstallPlugin(QString pluginName, QString pluginPath);
    void sigLoadIconPack(QString iconName, QString iconPath);
    void sigUninstallIconPack(QString iconName, QString iconPath);
    // A plugin asked for again is offered on the model shown.
    void sigShowRedownloadedPlugin(QString pluginName, QString pluginPath);
    // Declared; the store emits them nowhere.
    void sigHideRedownloadedPlugin(QString pluginName, QString pluginPath);
    void sigUninstallScenes(QString scenesName, QString scenesPath);

private:
    static QJsonArray cachedEntriesForDevice(const QString& module, const QString& device);

    // tbstore.cpp
    void onLoadStart();
    void onLoadError();
    void retryListen();

    // tbstore_protocol.cpp
    void handleMessage(const QString& message);
    void sendHello(const QString& module);
    // Gone: the window was destroyed while the question was open.
    enum class Answer { Confirmed, Declined, Gone };
    Answer ask(const QString& key, const QString& defaultText, const QString& title);
    void reply(const QString& module, const QString& event, const QJsonObject& payload);

    // tbstore_packages.cpp
    // The log line, the file-name check, a download under way and the
    // question, each answered as the page expects; true once the user
    // confirmed. fileName: the address's package file name.
    bool admitRequest(const StoreRequestKind& kind, const QString& module, const QString& title,
                      const QString& url, QString& fileName);
    void requestInstallPlugin(const QString& module, const QString& title, const QString& url);
    void requestUninstallPlugin(const QString& module, const QString& title, const QString& url);
    void requestInstallIconPack(const QString& module, const QString& title, const QString& url);
    void requestUninstallIconPack(const QString& module, const QString& title, const QString& url);
    void requestDownloadAudio(const QString& module, const QString& title, const QString& url);
    void requestDeleteAudio(const QString& module, const QString& title, const QString& url);
    void requestInstallScenes(const QString& module, const QString& title, const QString& url);
    void onPageDownloadCompleted(const QString& downloadFilePath);
    void scheduleDownload(StoreDownloadTask task);
    bool pendingDownloadOf(const QString& folder, const QString& fileName) const;
    void onDownloadProgress(Downloader* downloader, int received, int total);
    void onDownloadCompleted(Downloader* downloader, const QString& file);
    void onDownloadFailed(Downloader* downloader);
    void finishUnpack(const QString& staging, const QString& error);
    void reportInstallFailure(const QString& name, const QString& why);

    bool quitting = false;
    QPointer<QtCefViewWidget> view;
    QString defaultDisplay;
    bool reloading = false;
    quint16 listenPort = defaultPort;
    QWebSocketServer* server = nullptr;
    QPointer<QWebSocket> socket;
    QList<StoreDownloadTask> tasks;

    QVBoxLayout* layout = nullptr;
    QList<QWebSocket*> connections;
    // Frames that came while a question was open; replies go to the current
    // socket whichever connection a frame came on.
    QStringList waitingFrames;
    bool asking = false;
    // Unpacks under way, by the hidden staging folder each one writes into.
    struct Unpack
    {
        QString staging;
        QString folder;
        QString baseName;
        QString module;
        QString title;
        QString url;
        QString package;
    };
    QHash<QString, Unpack> unpacks;
};
