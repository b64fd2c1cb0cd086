/*
 * Handles the messages a second instance sends to the running one: it brings the window forward
 * and, if the message names a package file, offers to install it. restoreWindow queues messages
 * and works them off one by one through installFromMessage. That takes the path out of the
 * message, has its kind and location checked, asks the user, and only then passes the file to the
 * profile, plugin or icon importer. A message that fails a check still shows the window.
 */
#include "mainwindow/tessaboard.h"

#include "actionlist/tbactiontreewidget.h"
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "mainwindow/tbdebugger.h"
#include "profiles/tbprofilemanager.h"
#include "SingleApplication/singleapplication.h"
#include "utilities.h"
#include "utilitieswindows.h"
#include "zipmanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

enum class PackageKind { None, Profile, Plugin, IconPack };

// Goes by the file suffix alone and minds upper and lower case: "a.TBICON" is an icon pack,
// "a.tbicon" is None.
PackageKind packageKind(const QString& path)
{
    if (path.endsWith(QLatin1String(".tessaBoardProfile")) || path.endsWith(QLatin1String(".TBProfile")))
        return PackageKind::Profile;
    if (path.endsWith(QLatin1String(".sdPlugin")) || path.endsWith(QLatin1String(".TBPlugin")))
        return PackageKind::Plugin;
    if (path.endsWith(QLatin1String(".TBICON")))
        return PackageKind::IconPack;
    return PackageKind::None;
}

// A package is installed only from a regular file on a local disk: a message
// may come from any local process, and a network share is no place the user
// vouched for.
bool isLocalPackageFile(const QString& path)
{
    // Tested on the text before the file system is asked, so a path beginning like a network share
    // causes no access to it.
    if (path.startsWith(QLatin1String("//")) || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // Resolves symbolic links, so a link in a local folder is judged by where it leads. The result
    // is empty if the file cannot be resolved.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || canonical.startsWith(QLatin1String("//")))
        return false;
    // GVfs shows remote shares as ordinary folders below these paths, which the test for a leading
    // double slash would not catch. The closing slash keeps a folder whose name merely begins the
    // same from matching.
    const QStringList networkMounts = {
        QStringLiteral("/run/user/%1/gvfs/").arg(UtilitiesWindows::currentUserId()),
        QDir::homePath() + QStringLiteral("/.gvfs/"),
    };
    for (const QString& mount : networkMounts) {
        if (canonical.startsWith(mount))
            return false;
    }
    return true;
}

QString kindText(LanguageUtilities* language, PackageKind kind)
{
    switch (kind) {
    case PackageKind::Profile:
        return language->translate(QStringLiteral("ProfilePackage"), QStringLiteral("配置文件包"));
    case PackageKind::Plugin:
        return language->translate(QStringLiteral("PluginPackage"), QStringLiteral("插件包"));
    case PackageKind::IconPack:
        return language->translate(QStringLiteral("IconPackPackage"), QStringLiteral("图标包"));
    case PackageKind::None:
        break;
    }
    return QString();
}

} // namespace

void TessaBoard::restoreWindow(QString arguments)
{
    // Second-instance messages may carry URL callbacks with tokens: only the
    // redacted form is logged or shown.
    const QString shown = SingleApplication::redactedMessage(arguments);
    qInfo().noquote() << "--------- restoreWindow  " + shown;
    if (debugger)
        debugger->onPrintLog(QStringLiteral("--------- restoreWindow  ") + shown);
    // One question at a time: a message that comes while a box is open waits
    // for its answer.
    pendingMessages.append(arguments);
    // The message box runs an event loop, so this function can be entered again while a question
    // is open. The inner call only leaves its message in the list and returns.
    if (confirmingPackage)
        return;
    confirmingPackage = true;
    // The list is looked at afresh on every round, which picks up messages added during the last
    // question, in order of arrival.
    while (!pendingMessages.isEmpty())
        installFromMessage(pendingMessages.takeFirst());
    confirmingPackage = false;
}

void TessaBoard::installFromMessage(const QString& message)
{
    const QStringList parts = message.split(QLatin1Char(';'));
    // The path is the second field. A message without one, or with the background switch in its
    // place, only shows the window.
    if (parts.size() < 2 || parts.at(1) == QLatin1String("--RunInBackground")) {
        showTessaBoard();
        return;
    }
    QString path = parts.at(1);
    const int scheme = path.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const int from = scheme + 3;
        const int next = path.indexOf(QLatin1String("://"), from);
        path = path.mid(from, next < 0 ? -1 : next - from);
    }
    const PackageKind kind = packageKind(path);
    if (kind == PackageKind::None) {
        showTessaBoard();
        return;
    }
    if (!isLocalPackageFile(path)) {
        qWarning().noquote() << "restoreWindow: not a package file on a local disk, refused:"
                             << SingleApplication::redactedMessage(path);
        showTessaBoard();
        return;
    }
    // The window first, so that the question is seen over it.
    showTessaBoard();
    const QFileInfo package(path);
    LanguageUtilities* language = LanguageUtilities::instance();
    // The three values go into one arg call, which replaces them in a single pass. With chained
    // calls, a file name containing "%2" would itself be filled in.
    const QString text = language
                             ->translate(QStringLiteral("ConfirmPackageImport"),
                                         QStringLiteral("是否安装或导入以下文件？\n文件：%1\n类型：%2\n文件夹：%3"))
                             .arg(package.fileName(), kindText(language, kind),
                                  QDir::toNativeSeparators(package.absolutePath()));
    if (CustomMessageBox::showQuestion(language, this, TBCoreConfiguration::getSoftwareName(), text, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;

    switch (kind) {
    case PackageKind::Profile:
        TBProfileManager::instance()->importProfile(path);
        break;
    case PackageKind::Plugin: {
        const QString line = SingleApplication::redactedMessage(path);
        qInfo().noquote() << line;
        if (debugger)
            debugger->onPrintLog(line);
        if (actionTree)
            actionTree->importThirdPartyPlugins(path);
        break;
    }
    case PackageKind::IconPack:
        installIconPack(path);
        break;
    case PackageKind::None:
        break;
    }
}

void TessaBoard::installIconPack(const QString& path)
{
    const QString icons = Utilities::getIconsPath();
    // Only the last suffix is dropped: "a.b.TBICON" becomes "a.b.sdIconPack.zip" in the icons
    // folder.
    const QString target = icons + QDir::separator() + QFileInfo(path).completeBaseName()
                           + QStringLiteral(".sdIconPack.zip");
    if (!QDir().mkpath(icons) || !Utilities::copyFile(path, target, true)) {
        qWarning().noquote() << "The icon pack cannot be copied to" << target;
        return;
    }
    // Has no parent and deletes itself on either the finish or the error signal, so it may outlive
    // this function. Limits and connections are set before unpacking starts, so that they already
    // apply to it.
    auto* zip = new ZipManager;
    zip->setLimits(ZipManager::DefaultMaxEntries, ZipManager::MaxIconPackBytes);
    connect(zip, &ZipManager::unPackageFinish, zip, &QObject::deleteLater);
    connect(zip, &ZipManager::unPackageError, zip, [zip](QString error) {
        qWarning().noquote() << "The icon pack cannot be unpacked:" << error;
        zip->deleteLater();
    });
    zip->unPackage(target, icons, QStringLiteral("utf-8"), QString(), true);
}
