// What the store does once the user confirmed a request: downloads, installs
// into the data root, removals.
#include "TBStore/tbstore.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include "custommessagebox.h"
#include "download/downloader.h"
#include "language/languageutilities.h"
#include "plugins/qtcefviewwidget.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"
#include "zipmanager.h"

#include <algorithm>

namespace {

QString translated(const QString& key, const QString& defaultText)
{
    return LanguageUtilities::instance()->translate(key, defaultText);
}

// These endings decide what kind of package a name stands for, both when a request is admitted and
// when a finished file is installed. They are compared case-sensitively, so "x.SDPLUGIN.zip" is
// not taken for a plugin.
const QString pluginSuffix = QStringLiteral(".sdPlugin");
const QString iconPackSuffix = QStringLiteral(".sdIconPack");
const QString sceneSuffix = QStringLiteral(".tessaBoardProfile");
const QString zipSuffix = QStringLiteral(".zip");

// The package's file name: the last path element of an http or https address,
// percent-decoded. Empty when it could name anything but one plain entry of a
// folder: the name later becomes a path that is written and deleted.
QString packageFileName(const QString& url)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // Split while still encoded, so an encoded slash cannot move the split: "a%2Fb" stays one
    // element, decodes to "a/b" and is refused by the loop below. A query is not part of the path,
    // and an address ending in a slash gives an empty name.
    const QString last = address.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    const QString name = QUrl::fromPercentEncoding(last.toUtf8());
    // Refusing a leading dot also keeps a package from ever having the name of a staging folder,
    // which starts with ".store-unpack-" in the same place.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.startsWith(QLatin1Char('.')))
        return {};
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f
            || c.category() == QChar::Other_Control)
            return {};
    }
    return name;
}

// The name without its last suffix: x.sdPlugin.zip unpacks to x.sdPlugin.
QString baseNameOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot must not be the first character, so ".zip" stays whole instead of becoming empty. A
    // name without a dot comes back unchanged.
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString joined(const QString& folder, const QString& name)
{
    // Separators are unified first, so a folder given in either style yields the same text. That
    // matters for staging paths, which serve as keys in unpacks.
    return QDir::toNativeSeparators(QDir::fromNativeSeparators(folder) + QLatin1Char('/') + name);
}

// A plain file of that name in the folder goes (a leftover package).
void removePlainFile(const QString& folder, const QString& fileName)
{
    // An empty path from safeChild deletes nothing, and a real directory of that name is left
    // alone. Links are tested separately because isFile is false for a dangling one.
    const QString path = Utilities::safeChild(folder, fileName);
    const QFileInfo info(path);
    if (!path.isEmpty() && (info.isSymLink() || info.isFile()))
        Utilities::deleteInside(folder, path);
}

// The same where a page download of that name lands; only package names,
// never anything else of the user's.
void removeFromDownloadFolder(const QString& fileName)
{
    if (!fileName.endsWith(zipSuffix) && !fileName.endsWith(sceneSuffix))
        return;
    const QString target = QtCefViewWidget::downloadTargetPath(fileName);
    if (!target.isEmpty())
        removePlainFile(QFileInfo(target).absolutePath(), fileName);
}

QJsonObject titled(const QString& title)
{
    return {{QStringLiteral("title"), title}};
}

// Sent both for a newly scheduled download and for a repeated request while one is running, so the
// page gets the same answer in both cases.
QJsonObject toDownload(const QString& title)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("needToDownload"), true},
            {QStringLiteral("softwareDownload"), true}};
}

QJsonObject alreadyPresent(const QString& title)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("needToDownload"), false}};
}

void logRefused(const char* what, const QString& url)
{
    qWarning().noquote() << "Store: refused" << what << "- the address names no usable package:" << url;
}

}  // namespace

// A dangling link counts as present too: something already occupies the name, although exists
// alone would deny it.
bool TBStore::pluginFolderExists(const QString& name)
{
    const QString path = Utilities::safeChild(Utilities::getPluginsPath(), name);
    return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

bool TBStore::iconPackExists(const QString& name)
{
    const QString path = Utilities::safeChild(Utilities::getIconsPath(), name);
    return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

// A task without a downloader does not count: it waits for a download by the page, as
// requestInstallIconPack sets up. The folder is compared as well, so equal file names in two
// folders are different downloads.
bool TBStore::pendingDownloadOf(const QString& folder, const QString& fileName) const
{
    for (const StoreDownloadTask& task : tasks) {
        if (task.downloader && task.folder == folder && task.fileName == fileName)
            return true;
    }
    return false;
}

// ---- Requests ---------------------------------------------------------------

// What sets the page's install and removal requests apart; the steps they
// share are TBStore::admitRequest.
struct StoreRequestKind
{
    // The log line's opening words.
    QString logText;
    // What the file name must end with; empty: any plain file name.
    QString suffix;
    // The suffix stands before the package's last one (x.sdPlugin.zip).
    bool suffixBeforeLast;
    // Says in the refusal warning what was refused.
    const char* refusal;
    // The page's answers: the cancel event goes out for a refused address and for a declined
    // question, the confirm event once the request is accepted or its download is already under
    // way.
    QString cancelEvent;
    QString confirmEvent;
    // A function and not a path, so the folder is asked for when a request arrives and not while
    // these constants are set up at program start.
    QString (*folder)();
    // Downloads answer a request for a download already under way at once.
    bool downloads;
    QString questionKey;
    QString questionText;
};

namespace {

// clang-format off
const StoreRequestKind installPlugin{
    QStringLiteral("请求安装插件"), pluginSuffix, true, "a plugin install",
    QStringLiteral("cancelInstallPlugin"), QStringLiteral("confirmInstallPlugin"), &Utilities::getPluginsPath, true,
    QStringLiteral("SureInstallPlugin"), QStringLiteral("确定要安装插件“%1”吗？")};
// Differs from the install in its last flag too: a removal goes on to the question even while a
// download of the same package is running.
const StoreRequestKind uninstallPlugin{
    QStringLiteral("请求卸载插件"), pluginSuffix, true, "a plugin removal",
    QStringLiteral("cancelUninstallPlugin"), QStringLiteral("confirmUninstallPlugin"), &Utilities::getPluginsPath, false,
    QStringLiteral("SureUninstallPlugin"), QStringLiteral("确定要卸载插件“%1”吗？")};
const StoreRequestKind installIconPack{
    QStringLiteral("请求安装图标库"), iconPackSuffix, true, "an icon-pack install",
    QStringLiteral("cancelInstallIconPack"), QStringLiteral("confirmInstallIconPack"), &Utilities::getIconsPath, true,
    QStringLiteral("SureInstallIconLibrary"), QStringLiteral("确定要安装图标库“%1”吗？")};
const StoreRequestKind uninstallIconPack{
    QStringLiteral("请求卸载图标库"), iconPackSuffix, true, "an icon-pack removal",
    QStringLiteral("cancelUninstallIconPack"), QStringLiteral("confirmUninstallIconPack"), &Utilities::getIconsPath, false,
    QStringLiteral("SureUninstallIconLibrary"), QStringLiteral("确定要卸载图标库“%1”吗？")};
// The empty suffix lets any name through that packageFileName accepts, so no audio format is
// checked here.
const StoreRequestKind downloadAudio{
    QStringLiteral("请求下载音频文件"), QString(), false, "an audio download",
    QStringLiteral("cancelDownloadAudio"), QStringLiteral("confirmDownloadAudio"), &Utilities::getAudioPath, true,
    QStringLiteral("SureDownFile"), QStringLiteral("确定要下载“%1”吗？")};
const StoreRequestKind deleteAudio{
    QStringLiteral("请求删除音频文件"), QString(), false, "an audio removal",
    QStringLiteral("cancelDeleteAudio"), QStringLiteral("confirmDeleteAudio"), &Utilities::getAudioPath, false,
    QStringLiteral("SureDeleteFile"), QStringLiteral("确定要删除“%1”吗？")};
// Scenes are always the plugins' cancel event, as the page knows it.
const StoreRequestKind installScenes{
    QStringLiteral("请求下载场景"), sceneSuffix, false, "a scene install",
    QStringLiteral("cancelInstallPlugin"), QStringLiteral("confirmInstallScenes"), &Utilities::getProfilesPath, true,
    QStringLiteral("SureInstallProfile"), QStringLiteral("确定要安装场景“%1”吗？")};
// clang-format on

}  // namespace

// Only true lets the caller go on. On false, any reply due has already been sent, so the caller
// just returns. The file name is filled in before the checks and may be empty after a refusal.
bool TBStore::admitRequest(const StoreRequestKind& kind, const QString& module, const QString& title,
                           const QString& url, QString& fileName)
{
    qInfo().noquote() << kind.logText << title << url;
    fileName = packageFileName(url);
    // For "x.sdPlugin.zip" the ending is checked on "x.sdPlugin"; a scene such as
    // "x.tessaBoardProfile" is checked whole, since it is not unpacked.
    const QString checked = kind.suffixBeforeLast ? baseNameOf(fileName) : fileName;
    if (fileName.isEmpty() || (!kind.suffix.isEmpty() && !checked.endsWith(kind.suffix))) {
        logRefused(kind.refusal, url);
        reply(module, kind.cancelEvent, titled(title));
        return false;
    }
    // Stands before the question, so a second request for a running download neither asks again
    // nor starts another one. The page gets the confirm event, while the caller gets false.
    if (kind.downloads && pendingDownloadOf(kind.folder(), fileName)) {
        reply(module, kind.confirmEvent, toDownload(title));
        return false;
    }
    const Answer answer = ask(kind.questionKey, kind.questionText, title);
    if (answer == Answer::Declined)
        reply(module, kind.cancelEvent, titled(title));
    // An answer that is neither confirmed nor declined ends the request without a reply.
    return answer == Answer::Confirmed;
}

void TBStore::requestInstallPlugin(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(installPlugin, module, title, url, fileName))
        return;
    const QString base = baseNameOf(fileName);
    const QString folder = installPlugin.folder();
    // Package files left from earlier attempts go first, here and in the page's download folder,
    // so an old file is not met under the new one's name.
    removePlainFile(folder, fileName);
    removeFromDownloadFolder(fileName);
    // The first test needs a cache entry and removes stale ones on the way; the second finds a
    // plugin folder the cache does not know.
    if (isStorePluginPresent(title, base) || pluginFolderExists(base)) {
        reply(module, QStringLiteral("downloadCompleted"), alreadyPresent(title));
        // Nothing is downloaded, but the record is still updated: a plugin installed earlier for
        // another device gets the current device added to its list.
        updateStoreCache(module, title, base, QString(), url, QStringLiteral("install"));
        emit sigShowRedownloadedPlugin(base, folder);
        return;
    }
    // This only queues the download; it starts from the event loop after this method returns, so
    // the confirm event below reaches the page before any progress.
    scheduleDownload({nullptr, module, url, fileName, folder, title});
    reply(module, installPlugin.confirmEvent, toDownload(title));
}

void TBStore::requestUninstallPlugin(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(uninstallPlugin, module, title, url, fileName))
        return;
    const QString base = baseNameOf(fileName);
    reply(module, uninstallPlugin.confirmEvent, titled(title));
    // If the cache knows the plugin but its folder is gone, the check drops the entry and returns
    // false, and the page is told at once that the removal is done. Otherwise the signal hands on
    // the work, and this method leaves the entry in place.
    if (isStorePluginPresent(title, base))
        emit sigUninstallPlugin(base, uninstallPlugin.folder());
    else
        reply(QStringLiteral("plugins"), QStringLiteral("uninstall"), titled(title));
}

void TBStore::requestInstallIconPack(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(installIconPack, module, title, url, fileName))
        return;
    const QString folder = installIconPack.folder();
    const StoreDownloadTask task{nullptr, module, url, fileName, folder, title};
    // Unlike a plugin, a present icon pack still leaves a task behind. It has no downloader, so
    // onPageDownloadCompleted is what can take it up, by file name.
    if (iconPackExists(baseNameOf(fileName))) {
        // No download: the task waits for the page to report one of its own.
        tasks.append(task);
        reply(module, QStringLiteral("downloadCompleted"), alreadyPresent(title));
    } else {
        scheduleDownload(task);
        reply(module, installIconPack.confirmEvent, toDownload(title));
    }
    // Clearing leftovers after scheduling cannot hit the new file, because the download has not
    // started before this method returns.
    removePlainFile(folder, fileName);
    removeFromDownloadFolder(fileName);
}

void TBStore::requestUninstallIconPack(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(uninstallIconPack, module, title, url, fileName))
        return;
    const QString base = baseNameOf(fileName);
    // For modules other than plugins the entry goes as a whole, not just for the current device.
    updateStoreCache(module, title, base, QString(), url, QStringLiteral("uninstall"));
    emit sigUninstallIconPack(base, uninstallIconPack.folder());
    reply(module, uninstallIconPack.confirmEvent, titled(title));
}

void TBStore::requestDownloadAudio(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(downloadAudio, module, title, url, fileName))
        return;
    // Whether the file is already there is not looked at: each confirmed request downloads again.
    scheduleDownload({nullptr, module, url, fileName, downloadAudio.folder(), title});
    reply(module, downloadAudio.confirmEvent, toDownload(title));
}

void TBStore::requestDeleteAudio(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(deleteAudio, module, title, url, fileName))
        return;
    // The file as it was downloaded: the address's full file name.
    removePlainFile(deleteAudio.folder(), fileName);
    // The file is deleted under its full name but recorded without its suffix: "song.mp3" is
    // stored as "song", just as installPackage records it. Both sides must use baseNameOf, or the
    // entry would not be found by file name.
    updateStoreCache(module, title, baseNameOf(fileName), QString(), url, QStringLiteral("uninstall"));
    reply(module, deleteAudio.confirmEvent, titled(title));
}

void TBStore::requestInstallScenes(const QString& module, const QString& title, const QString& url)
{
    QString fileName;
    if (!admitRequest(installScenes, module, title, url, fileName))
        return;
    const QString folder = installScenes.folder();
    removePlainFile(folder, fileName);
    removeFromDownloadFolder(fileName);
    // Every confirmed scene becomes a new profile: there is nothing to find present.
    scheduleDownload({nullptr, module, url, fileName, folder, title});
    reply(module, installScenes.confirmEvent, toDownload(title));
}

// ---- Downloads --------------------------------------------------------------

void TBStore::scheduleDownload(StoreDownloadTask task)
{
    // Parentless: a download ends its own nested event loop before it goes,
    // also when the window is destroyed meanwhile.
    task.downloader = new Downloader();
    // Listed before it starts, so a repeated request arriving in between already finds it through
    // pendingDownloadOf.
    tasks.append(task);
    const QPointer<Downloader> downloader = task.downloader;
    // Runs after the caller has sent its reply, and not at all if the store is gone by then. The
    // task is looked up again because it may have been taken from the list meanwhile.
    QTimer::singleShot(0, this, [this, downloader]() {
        for (const StoreDownloadTask& pending : qAsConst(tasks)) {
            if (downloader && pending.downloader == downloader) {
                // The task is passed by value and the loop is left right after: the download runs
                // an event loop in which tasks can change, so neither the reference nor the
                // iterator may be used again.
                startDownload(pending);
                return;
            }
        }
    });
}

void TBStore::startDownload(StoreDownloadTask task)
{
    const QPointer<Downloader> downloader = task.downloader;
    if (!downloader)
        return;
    Downloader* reporter = downloader.data();
    // Both signals are connected before the download begins, as they arrive while readyToDownload
    // is still running. The captured pointer serves to find the task in the list.
    connect(reporter, &Downloader::sigUpdateDownloadProgressWithTotalSize, this,
            [this, reporter](int received, int total) { onDownloadProgress(reporter, received, total); });
    connect(reporter, &Downloader::sigDownloadCompleted, this,
            [this, reporter](const QString& file) { onDownloadCompleted(reporter, file); });
    QDir().mkpath(task.folder);
    const QString target = joined(task.folder, task.fileName);
    // The nested event loop can destroy the store or the downloader before the call returns, so
    // both are watched and checked before any member is touched.
    const QPointer<TBStore> self(this);
    downloader->readyToDownload(task.url, target, 4, true);
    if (!self || quitting || !downloader)
        return;
    // The outcomes differ in who finishes the task. After Completed the signal has already done
    // it; after CompletedSingleStream it is done here; everything else counts as a failure.
    switch (downloader->lastOutcome()) {
    case Downloader::Outcome::Completed:
        break;  // the completion step ran from the downloader's signal
    case Downloader::Outcome::CompletedSingleStream:
        onDownloadCompleted(downloader, target);
        break;
    default:
        onDownloadFailed(downloader);
        break;
    }
}

void TBStore::onDownloadProgress(Downloader* downloader, int received, int total)
{
    // An unknown size gives no percentage and would divide by zero.
    if (total <= 0)
        return;
    for (const StoreDownloadTask& task : qAsConst(tasks)) {
        if (task.downloader == downloader) {
            // Calculated in double because received * 100 would overflow an int: 30,000,000 of
            // 120,000,000 bytes gives 25, while the integer product would be 3,000,000,000. The
            // cast cuts off decimals, so 999 of 1000 is still 99.
            const int percent = static_cast<int>(double(received) / double(total) * 100.0);
            reply(task.module, QStringLiteral("updateDownloadProgress"),
                  {{QStringLiteral("title"), task.title}, {QStringLiteral("downloadProgress"), percent}});
            return;
        }
    }
}

void TBStore::onDownloadCompleted(Downloader* downloader, const QString& file)
{
    qInfo().noquote() << "Download finished :" << file;
    for (int i = 0; i < tasks.size(); ++i) {
        if (tasks.at(i).downloader != downloader)
            continue;
        // Taking the task off the list makes the install happen once: a second completion for the
        // same downloader finds no task.
        const StoreDownloadTask task = tasks.takeAt(i);
        reply(task.module, QStringLiteral("downloadCompleted"), titled(task.title));
        // The install runs later from the event loop and not inside the downloader's signal. The
        // task is captured by value, since it is no longer in the list.
        QTimer::singleShot(0, this, [this, task, file]() {
            installPackage(task.module, task.title, task.url, file, task.folder);
        });
        break;
    }
    if (downloader)
        downloader->deleteLater();
}

void TBStore::onDownloadFailed(Downloader* downloader)
{
    for (int i = 0; i < tasks.size(); ++i) {
        if (tasks.at(i).downloader != downloader)
            continue;
        // The task leaves the list before the failure is shown, so a new attempt at the same
        // package is not mistaken for a download under way.
        const StoreDownloadTask task = tasks.takeAt(i);
        if (downloader)
            downloader->deleteLater();
        reportInstallFailure(task.fileName, QStringLiteral("the download did not complete"));
        return;
    }
    if (downloader)
        downloader->deleteLater();
}

// Takes up a file the page downloaded itself, provided a task waits for that name. A report
// matching no task is ignored.
void TBStore::onPageDownloadCompleted(const QString& downloadFilePath)
{
    QString name = downloadFilePath;
    // The reported path may use either separator, so they are unified before the last element is
    // taken as the name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    for (int i = 0; i < tasks.size(); ++i) {
        if (name.isEmpty() || tasks.at(i).fileName != name)
            continue;
        // Only the file where the program put the page's download of that name.
        const QFileInfo reported(downloadFilePath);
        const QString expected = QtCefViewWidget::downloadTargetPath(name);
        // Canonical paths resolve links and "..", so two spellings of one file compare equal. They
        // are empty for missing files, and the isFile test before keeps two empty paths from
        // passing as a match. After a refusal the task stays listed, so a later correct report can
        // still complete it.
        if (expected.isEmpty() || reported.isSymLink() || !reported.isFile()
            || reported.canonicalFilePath() != QFileInfo(expected).canonicalFilePath()) {
            qWarning().noquote() << "Store: the page reported a download that is not the program's:"
                                 << downloadFilePath;
            return;
        }
        const StoreDownloadTask task = tasks.takeAt(i);
        const QString file = reported.canonicalFilePath();
        QTimer::singleShot(0, this, [this, task, file]() {
            installPackage(task.module, task.title, task.url, file, task.folder);
        });
        return;
    }
}

// ---- Installs ---------------------------------------------------------------

void TBStore::installPackage(QString module, QString title, QString url, QString downloadedFile, QString folder)
{
    // For "x.sdPlugin.zip" the base is "x.sdPlugin", which is both the folder expected inside the
    // archive and the name it gets in the destination.
    const QString fileName = QFileInfo(downloadedFile).fileName();
    const QString base = baseNameOf(fileName);
    const QString destination = joined(folder, base);
    if (fileName.endsWith(zipSuffix)) {
        // Unpacked aside first: only a package holding exactly the folder it
        // is named after replaces what is installed.
        QDir().mkpath(folder);
        // Staging lies inside the destination folder, so the later renames stay on one volume and
        // need no copying. The random part keeps two unpacks in the same folder apart.
        const QString staging =
            joined(folder, QStringLiteral(".store-unpack-") + Utilities::getRandomId(12, false, true));
        if (!QDir().mkpath(staging)) {
            Utilities::deleteInside(Utilities::getAppDataPath(), downloadedFile);
            reportInstallFailure(base, QStringLiteral("no staging folder can be made in ") + folder);
            return;
        }
        // Registered before unpacking starts, because both ending signals find their data by the
        // staging path. The path is therefore the key and must be passed on unchanged.
        unpacks.insert(staging, {staging, folder, base, module, title, url, downloadedFile});
        auto* zip = new ZipManager(this);
        // The size limit follows the suffix: icon packs have their own, and every other archive
        // gets the plugin limit.
        const qint64 limit = base.endsWith(iconPackSuffix) ? ZipManager::MaxIconPackBytes
                                                           : ZipManager::MaxPluginPackageBytes;
        zip->setLimits(ZipManager::DefaultMaxEntries, limit);
        // Success and failure both end in finishUnpack, the one place that checks the result,
        // cleans up and reports. The unpacker is released after either signal.
        connect(zip, &ZipManager::unPackageFinish, this, &TBStore::unPackageFinished);
        connect(zip, &ZipManager::unPackageError, this,
                [this, staging](const QString& error) { finishUnpack(staging, error); });
        connect(zip, &ZipManager::unPackageFinish, zip, &QObject::deleteLater);
        connect(zip, &ZipManager::unPackageError, zip, &QObject::deleteLater);
        zip->unPackage(downloadedFile, staging, "utf-8", QString(), true);
        return;
    }
    // A scene is imported as a profile; any other file that is not an archive, such as audio,
    // stays where it was downloaded. Both then reach the cache update below.
    if (fileName.endsWith(sceneSuffix))
        TBProfileManager::instance()->importProfile(downloadedFile, true);
    updateStoreCache(module, title, base, destination, url, QStringLiteral("install"));
}

// The first argument is used as the key into unpacks, so it has to be the staging path that was
// given to unPackage.
void TBStore::unPackageFinished(QString filePath, QString dirName)
{
    Q_UNUSED(dirName)  // the staging folder itself is looked at
    finishUnpack(filePath, QString());
}

void TBStore::finishUnpack(const QString& staging, const QString& error)
{
    // take also removes the record, so a second signal for the same staging folder gets an empty
    // one and ends here.
    const Unpack unpack = unpacks.take(staging);
    if (unpack.staging.isEmpty())
        return;
    // Holds the first failure. Each later step runs only while it is empty, but the cleanup below
    // runs in either case.
    QString why = error;
    const QString target = joined(unpack.folder, unpack.baseName);
    const QString unpacked = joined(staging, unpack.baseName);
    if (why.isEmpty()) {
        // Hidden and system entries are listed too, so nothing extra in the package escapes the
        // count.
        QFileInfoList entries =
            QDir(staging).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // Archives made on macOS may carry this metadata folder beside the real content; it is not
        // counted and goes with the staging folder.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const QFileInfo& entry) { return entry.fileName() == QLatin1String("__MACOSX"); }),
                      entries.end());
        // "x.sdPlugin.zip" must unpack to the single folder "x.sdPlugin"; a readme beside it or
        // another name fails the install. The link test is needed because isDir is also true for a
        // link to a directory.
        if (entries.size() != 1 || entries.first().fileName() != unpack.baseName || !entries.first().isDir()
            || entries.first().isSymLink())
            why = QStringLiteral("the package does not hold exactly the folder ") + unpack.baseName;
    }
    if (why.isEmpty()) {
        // The installed folder steps aside until the new one is in place.
        const QString previous = joined(staging, QStringLiteral(".previous"));
        const QFileInfo old(target);
        const bool hadOld = old.exists() || old.isSymLink();
        // The old folder has to move first, because QDir::rename does not replace an existing
        // target. If it cannot be moved, the new one is not tried and the installed version stays
        // in place.
        if (hadOld && !QDir().rename(target, previous)) {
            why = QStringLiteral("the installed folder cannot be moved: ") + target;
        } else if (!QDir().rename(unpacked, target)) {
            why = QStringLiteral("the unpacked folder cannot be moved into place: ") + target;
            // Puts the old folder back when the new one cannot take its place.
            if (hadOld)
                QDir().rename(previous, target);
        }
    }
    // Comes after the renames, because the replaced folder lies inside as ".previous" and is
    // deleted along with the staging folder.
    Utilities::deleteInside(unpack.folder, staging);
    if (!why.isEmpty()) {
        if (QFileInfo(unpack.package).isFile())
            Utilities::deleteInside(Utilities::getAppDataPath(), unpack.package);
        reportInstallFailure(unpack.baseName, why);
        return;
    }
    // Recorded before the load signals go out, so a directly connected receiver already finds the
    // entry in the cache.
    updateStoreCache(unpack.module, unpack.title, unpack.baseName, target, unpack.url, QStringLiteral("install"));
    if (unpack.baseName.endsWith(iconPackSuffix))
        emit sigLoadIconPack(unpack.baseName, unpack.folder);
    else if (unpack.baseName.endsWith(pluginSuffix))
        emit sigLoadPlugin(unpack.baseName, unpack.folder);
}

// The log line is written even while quitting; the message box is left out then, so it cannot hold
// up the exit.
void TBStore::reportInstallFailure(const QString& name, const QString& why)
{
    qWarning().noquote() << "Store: the installation of" << name << "failed:" << why;
    if (quitting)
        return;
    CustomMessageBox::showError(LanguageUtilities::instance(), nullptr,
                                translated(QStringLiteral("Store"), QStringLiteral("商店")),
                                translated(QStringLiteral("StoreInstallFailure"), QStringLiteral("安装失败。")),
                                QMessageBox::Ok);
}
