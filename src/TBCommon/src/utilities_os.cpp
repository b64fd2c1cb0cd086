// Hand-overs to the desktop: web pages, files, applications, processes, and the
// installed applications with their icons. Nothing here runs a shell: a path or
// an argument is only ever one argv element or one URL, so names holding quotes,
// blanks or "$(...)" stay names.
#include "utilities.h"

#include "childprocesshelper.h"
#include "utilitieswindows.h"

#include <QApplication>
#include <QCollator>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>
#include <QtDebug>

#include <numeric>

namespace {

// Hand-overs run on a pool of their own, so a slow request never holds up the
// program's other workers, and callers without an event loop (the multi-action
// runner) need none.
//
// No hand-over starts once the application quits: from aboutToQuit, or at the
// latest as the application object is destroyed, new work is dropped and work
// still queued is discarded, and what runs is waited for. A thread started
// later would run on into Qt's globals (the locale's codec of every file name)
// as they are destroyed.
QMutex poolMutex;
bool poolClosed = false;

QThreadPool& handOverPool();

void closeHandOverPool()
{
    {
        QMutexLocker lock(&poolMutex);
        poolClosed = true;
    }
    handOverPool().clear();
    handOverPool().waitForDone();
}

QThreadPool& handOverPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        // Enough that every hand-over starts at once, short of a burst of them.
        created->setMaxThreadCount(64);
        qAddPostRoutine(closeHandOverPool);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, closeHandOverPool);
        return created;
    }();
    return *pool;
}

void runOnWorker(std::function<void()> work)
{
    QThreadPool& pool = handOverPool();
    QMutexLocker lock(&poolMutex);
    if (poolClosed || !QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    pool.start(std::move(work));
}

bool isProgramFile(const QFileInfo& info)
{
    const QString name = info.fileName();
    if (name.endsWith(QLatin1String(".exe")) || name.endsWith(QLatin1String(".lnk")))
        return true;
    return info.isFile() && info.isExecutable();
}

bool isDesktopEntry(const QString& path)
{
    return path.endsWith(QLatin1String(".desktop"));
}

// A desktop entry given by its file or by its id ("org.example.App.desktop").
QString desktopEntryFile(const QString& pathOrId)
{
    if (QFileInfo(pathOrId).isAbsolute())
        return QFileInfo(pathOrId).isFile() ? pathOrId : QString();
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, pathOrId);
}

bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QIcon themeOrFileIcon(const QString& icon)
{
    if (icon.isEmpty() || !hasGuiApplication())
        return QIcon();
    if (QFileInfo(icon).isAbsolute())
        return QIcon(icon);
    return QIcon::fromTheme(icon);
}

// An icon file read without QIcon, so that it can be decoded off the GUI thread:
// scaled down to fit size × size as QIcon::pixmap would, never up.
QImage iconFileImage(const QString& file, int size)
{
    QImageReader reader(file);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > size || full.height() > size)
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QMutex applicationsMutex;
Utilities::InstalledApplications applications;

} // namespace

QString Utilities::getApplicationFontFamily()
{
    if (!hasGuiApplication())
        return QFont().family();
    return QGuiApplication::font().family();
}

QString Utilities::fontStyleName(bool bold, bool italic, const QString& plainName)
{
    if (bold && italic)
        return QStringLiteral("Bold Italic");
    if (bold)
        return QStringLiteral("Bold");
    if (italic)
        return QStringLiteral("Italic");
    return plainName;
}

void Utilities::openWebUrl(const QString& url)
{
    const QString trimmed = url.trimmed();
    runOnWorker([trimmed] {
        const QUrl target = QUrl::fromUserInput(trimmed);
        if (!target.isValid() || !hasGuiApplication() || !QDesktopServices::openUrl(target))
            qCritical().noquote() << QStringLiteral("无法打开网页Url：") + trimmed;
    });
}

void Utilities::openFileUrl(const QString& path)
{
    const QString trimmed = path.trimmed();
    runOnWorker([trimmed] {
        const QUrl target = trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                ? QUrl(trimmed)
                                : QUrl::fromLocalFile(QDir::cleanPath(QDir::fromNativeSeparators(trimmed)));
        if (!target.isValid() || !hasGuiApplication() || !QDesktopServices::openUrl(target))
            qWarning().noquote() << "cannot open" << trimmed;
    });
}

void Utilities::sendHttpReqult(const QString& url, int method)
{
    const QUrl target(url.trimmed());
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCritical().noquote() << "request refused, not an http or https address:" << target.toDisplayString();
        return;
    }
    runOnWorker([target, method] {
        // Made on this thread, so it lives and dies with the request.
        QNetworkAccessManager manager;
        manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(30000);
        request.setMaximumRedirectsAllowed(5);
        QNetworkReply* reply = nullptr;
        switch (method) {
        case 1: reply = manager.post(request, QByteArray()); break;
        case 3: reply = manager.put(request, QByteArray()); break;
        case 4: reply = manager.deleteResource(request); break;
        default: reply = manager.get(request); break;
        }
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            qCritical().noquote() << QString::asprintf("request protobufHttp found error ... code: %d %d\n%s",
                                                       status, int(reply->error()),
                                                       qPrintable(reply->errorString()));
        }
        delete reply;
    });
}

void Utilities::OpenApp(const QString& path)
{
    runOnWorker([path] {
        bool started = false;
        if (isDesktopEntry(path)) {
            const QString file = desktopEntryFile(path);
            started = !file.isEmpty() && UtilitiesWindows::startDesktopEntry(file);
        } else {
            const QFileInfo info(path);
            started = info.isFile()
                      && ChildProcessHelper::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
        }
        if (!started)
            qCritical().noquote() << QStringLiteral("文件失败 ") + path;
    });
}

void Utilities::openFile(const QString& path, bool useShellStart, const QStringList& arguments,
                         bool activateRunning)
{
    const QFileInfo info(path);
    if (useShellStart) {
        // Whatever the path names, opened the way the desktop opens it.
        if (!info.exists()) {
            if (QUrl(path).scheme().size() > 1)
                openWebUrl(path);
            else
                qWarning().noquote() << "cannot open a path that does not exist:" << path;
        } else if (isDesktopEntry(path)) {
            OpenApp(info.absoluteFilePath());
        } else if (info.isFile() && info.isExecutable()) {
            openExecutableFile(info.absoluteFilePath(), {});
        } else {
            openFileUrl(info.absoluteFilePath());
        }
        return;
    }
    if (!info.exists())
        return;
    if (isDesktopEntry(path)) {
        OpenApp(info.absoluteFilePath());
    } else if (isProgramFile(info)) {
        const QString program = info.canonicalFilePath();
        if (activateRunning)
            showApplicationWindow(program);
        else
            openExecutableFile(program, arguments);
    } else {
        openFileUrl(path);
    }
}

void Utilities::showApplicationWindow(const QString& path)
{
    const QString program = QFileInfo(path).canonicalFilePath();
    if (!program.isEmpty() && UtilitiesWindows::getAllProgressInfo().contains(QDir::toNativeSeparators(program))) {
        // Raising another program's window is the window manager's to allow; the
        // program runs already, so nothing is started twice.
        qInfo().noquote() << "already running:" << program;
        return;
    }
    openExecutableFile(path, {});
}

void Utilities::openExecutableFile(const QString& path, const QStringList& arguments)
{
    const QFileInfo info(path);
    if (!ChildProcessHelper::startDetached(info.absoluteFilePath(), arguments, info.absolutePath()))
        qWarning().noquote() << "cannot start" << path;
}

void Utilities::killProcessByPath(const QString& exePath, bool force)
{
    const QString program = QFileInfo(exePath).canonicalFilePath();
    if (program.isEmpty())
        return;
    const QList<qint64> targets = UtilitiesWindows::processIdsRunning(program);
    for (qint64 pid : targets)
        UtilitiesWindows::terminateProcess(pid);
    if (!force || targets.isEmpty())
        return;
    runOnWorker([targets, program] {
        // A moment to end cleanly; whatever of them still runs that program then is killed.
        const auto stillRunning = [&] {
            const QList<qint64> running = UtilitiesWindows::processIdsRunning(program);
            QList<qint64> left;
            for (qint64 pid : targets) {
                if (running.contains(pid))
                    left << pid;
            }
            return left;
        };
        for (int wait = 0; wait < 20; ++wait) {
            if (stillRunning().isEmpty())
                return;
            QThread::msleep(50);
        }
        const QList<qint64> left = stillRunning();
        for (qint64 pid : left)
            UtilitiesWindows::terminateProcess(pid, true);
    });
}

int Utilities::loadInstalledApplications()
{
    InstalledApplications found;
    QStringList iconNames;
    QSet<QString> seenIds;
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The desktop file id: the path below the folder with "/" as "-";
            // the first folder that has an id hides the others' entry of it.
            const QString id = QDir(folder).relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            const UtilitiesWindows::DesktopEntry entry = UtilitiesWindows::readDesktopEntry(file);
            if (entry.type != QLatin1String("Application") || entry.noDisplay || entry.hidden
                || entry.name.isEmpty() || entry.exec.isEmpty())
                continue;
            const QString lower = file.toLower();
            if (lower.endsWith(QLatin1String(".txt")) || lower.endsWith(QLatin1String(".html"))
                || lower.endsWith(QLatin1String(".url")) || lower.endsWith(QLatin1String(".chm"))
                || lower.startsWith(QLatin1String("http")))
                continue;
            found.names << entry.name;
            found.paths << file;
            iconNames << entry.icon;
        }
    }

    // Decoding the icons is most of the cost: icon files are decoded on the pool;
    // theme icons go through QIcon, whose pixmaps belong to the GUI thread.
    constexpr int iconSize = 128;
    QVector<int> fileIcons;
    for (int i = 0; i < iconNames.size(); ++i) {
        const bool isFile = hasGuiApplication() && QFileInfo(iconNames.at(i)).isAbsolute();
        found.icons << (isFile ? QImage() : themeOrFileIcon(iconNames.at(i)).pixmap(iconSize, iconSize).toImage());
        if (isFile)
            fileIcons << i;
    }
    QtConcurrent::blockingMap(fileIcons, [&](int i) { found.icons[i] = iconFileImage(iconNames.at(i), iconSize); });

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QVector<int> order(found.names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(found.names.at(a), found.names.at(b)) < 0;
    });
    InstalledApplications sorted;
    for (int i : qAsConst(order)) {
        sorted.names << found.names.at(i);
        sorted.paths << found.paths.at(i);
        sorted.icons << found.icons.at(i);
    }
    QMutexLocker lock(&applicationsMutex);
    applications = sorted;
    return applications.names.size();
}

Utilities::InstalledApplications Utilities::installedApplications()
{
    QMutexLocker lock(&applicationsMutex);
    return applications;
}

QString Utilities::installedApplicationImagePath(const QString& applicationPath)
{
    return QDir::toNativeSeparators(getImagesPath() + QStringLiteral("/appsImage/")
                                    + QString::fromLatin1(QCryptographicHash::hash(applicationPath.toUtf8(),
                                                                                   QCryptographicHash::Md5)
                                                              .toHex())
                                    + QStringLiteral(".jpg"));
}

QJsonArray Utilities::installedApplicationEntries(bool reload)
{
    const QString folder = QDir::toNativeSeparators(getImagesPath() + QStringLiteral("/appsImage"));
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        qWarning() << "cannot make the application icon folder" << folder;
    if (reload || installedApplications().names.isEmpty())
        loadInstalledApplications();
    const InstalledApplications installed = installedApplications();
    QStringList images;
    for (const QString& path : installed.paths)
        images << installedApplicationImagePath(path);
    // Each icon is its own file: they are encoded side by side while the user waits.
    QVector<int> order(images.size());
    std::iota(order.begin(), order.end(), 0);
    QtConcurrent::blockingMap(order, [&](int i) {
        if (!installed.icons.value(i).save(images.at(i)))
            qWarning() << "cannot write the application icon" << images.at(i);
    });
    QJsonArray entries;
    for (int i = 0; i < images.size(); ++i)
        entries.append(QJsonObject{{QStringLiteral("name"), installed.names.value(i)},
                                   {QStringLiteral("path"), installed.paths.at(i)},
                                   {QStringLiteral("image"), images.at(i)}});
    return entries;
}

QPixmap Utilities::getApplicationIcon(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QPixmap();
    const QString native = QDir::toNativeSeparators(path);
    const QPixmap jumbo = getWinApplicationIcon(native, 4);
    const QImage image = jumbo.toImage();
    for (int y = 129; y < image.height(); ++y) {
        for (int x = 129; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return info.isSymLink() ? getWinApplicationIcon(native, 2) : jumbo;
        }
    }
    return getWinApplicationIcon(native, 2);
}

QPixmap getWinApplicationIcon(const QString& path, int sizeIndex)
{
    static const int sizes[] = {16, 32, 48, 256, 256};
    const int size = sizes[qBound(0, sizeIndex, 4)];
    const QFileInfo info(path);
    if ((!info.exists() && !info.isSymLink()) || !hasGuiApplication())
        return QPixmap();
    QIcon icon;
    if (isDesktopEntry(path))
        icon = themeOrFileIcon(UtilitiesWindows::readDesktopEntry(path).icon);
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QFileIconProvider().icon(info);
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}
