// Plugin packages: a package file handed to the program is unpacked next to the
// installed plugins and installed when it is newer; the store and the settings
// window show, hide and refresh a plugin's rows; the rows' context menu
// uninstalls a plugin after a confirmation.
//
// An update never leaves the user without a working plugin: the new version is
// copied beside the old one first, and only a complete copy takes the old
// one's place. Nor is it an uninstall: the plugin's saved settings and the
// store's record stay.
#include "actionlist/tbactiontreewidget.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <QtDebug>

#include "actionlist/tbsearchwidget.h"
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "languageutilities.h"
#include "mainwindow/tbmainwindowservices.h"
#include "plugins/tbpluginmanager.h"
#include "TBStore/tbstore.h"
#include "utilities.h"
#include "zipmanager.h"

namespace {

// Keeps a plugin's rows, its folder on disk and its running processes in step through import,
// show, hide, update and uninstall. An import is copied, queued, unpacked, checked and then added
// or swapped in; both outcomes of unpacking pass through finishImport, which starts the next one.
// The queue and the running import are members because all imports share one extraction folder.
// Rows are found by plugin folder name and plugins path together. Changes to rows are followed by
// a rebuild where the filter has to be applied to them.
const QString pluginSuffix = QStringLiteral(".sdPlugin");
// Archives packed on macOS can carry this metadata folder beside the real content, so it does not
// count as a top-level entry.
const QString macMetadata = QStringLiteral("__MACOSX");

const char* const menuStyle =
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } QMenu::spearator { height: 2px; } QMenu::item { "
    "color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 6px; }QMenu::item:selected "
    "{ background-color: rgb(0, 120, 255); }QMenu::item QLabel { color: rgb(120, 120, 120); background-color: "
    "rgb(71, 71, 71); padding: 6px 6px 6px 3px; }";

// One fixed folder for every import, which is why imports run one after another and the folder is
// emptied before each.
QString extractionFolder()
{
    return Utilities::getPluginsPath() + QDir::separator() + QStringLiteral("tmp") + QDir::separator();
}

// The whole result is converted, not just the joint: on Windows "C:/plugins" and "a.sdPlugin" give
// "C:\plugins\a.sdPlugin".
QString nativeJoin(const QString& folder, const QString& name)
{
    return QDir::toNativeSeparators(folder + QDir::separator() + name);
}

// Two plugins folders can hold a folder of the same name, so the path has to match too. Both sides
// get native separators first, as callers may write the same path with either slash.
bool belongsTo(const QTreeWidgetItem* row, const QString& pluginName, const QString& pluginsPath)
{
    return row->data(0, TBActionTreeWidget::PluginFolderRole).toString() == pluginName
           && QDir::toNativeSeparators(row->data(0, TBActionTreeWidget::PluginsFolderRole).toString())
                  == QDir::toNativeSeparators(pluginsPath);
}

// Why an unpacked package cannot be installed; empty when it holds exactly one
// plugin folder, the one the unpacker named. Anything else would let the copy
// write the package's content over the plugins folder itself or beside it.
QString unpackedProblem(const QString& filePath, const QString& dirName)
{
    // Tested before any path is built from the name: "." joined to the plugins folder is that
    // folder itself, ".." its parent, and a separator would lead to some other level.
    if (dirName.isEmpty() || dirName == QLatin1String(".") || dirName == QLatin1String("..")
        || dirName.contains(QLatin1Char('/')) || dirName.contains(QLatin1Char('\\')) || !dirName.endsWith(pluginSuffix))
        return QStringLiteral("the top-level entry is not a plugin folder: ") + dirName;
    // Hidden and system entries are listed as well, so a stray dot file beside the plugin counts
    // as a second entry.
    const QFileInfoList entries =
        QDir(filePath).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QFileInfoList kept;
    for (const QFileInfo& entry : entries) {
        // Just a real folder of that name is passed over; a file or a link called __MACOSX still
        // counts.
        if (!(entry.fileName() == macMetadata && entry.isDir() && !entry.isSymLink()))
            kept.append(entry);
    }
    // a.sdPlugin with __MACOSX leaves one entry and goes on; a.sdPlugin with readme.txt leaves two
    // and is refused, and so is an empty package with none.
    if (kept.size() != 1)
        return QStringLiteral("the package holds %1 top-level entries, not one plugin folder").arg(kept.size());
    // The later copy works with dirName, so the entry that was checked must be the very one it
    // names.
    if (kept.first().fileName() != dirName || !kept.first().isDir() || kept.first().isSymLink())
        return QStringLiteral("the top-level entry is not a plugin folder: ") + kept.first().fileName();
    // Such a plugin would never be started; refused here, nothing of it is
    // installed. A package holds no links, so the names alone tell, wherever
    // the folder is unpacked or installed.
    const QString unpacked = QDir::cleanPath(QDir::fromNativeSeparators(nativeJoin(filePath, dirName)));
    const QJsonObject manifest = Utilities::readPluginManifest(unpacked);
    for (const QString& field : {QStringLiteral("CodePath"), QStringLiteral("CodePathWin")}) {
        QString code = manifest.value(field).toString();
        // Outside Windows cleanPath takes a backslash for an ordinary character, so "..\x.exe"
        // would not be seen to climb out.
        code.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (code.isEmpty())
            continue;
        // cleanPath folds the dots without asking the disk: "bin/../x.exe" stays inside the plugin
        // folder, "bin/../../x.exe" ends up beside it and fails the prefix test.
        const QString resolved = QDir::cleanPath(unpacked + QLatin1Char('/') + code);
        // The slash belongs to the prefix: without it "../a.sdPlugin2/x.exe" would pass as lying
        // inside a.sdPlugin.
        if (!resolved.startsWith(unpacked + QLatin1Char('/')))
            return QStringLiteral("its %1 leads out of the plugin folder: %2").arg(field, code);
    }
    return QString();
}

// Looks for a runtime record whose code path lies below the folder. cleanPath gives both sides
// forward slashes, and the slash added to the prefix keeps a.sdPlugin from matching a.sdPlugin2.
// An open property inspector alone does not count as running.
bool isRunningFrom(const QString& folder)
{
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    const QHash<QString, PluginRuntimeRecord> records = TBPluginManager::instance()->pluginRecords();
    for (const PluginRuntimeRecord& record : records) {
        if (!record.isPropertyInspector && QDir::cleanPath(record.codePath).startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

// The manager loads the plugin first, because the rows are built from the folder name and manifest
// it returns. The rebuild then applies the current filter to the new rows before the signal goes
// out. A name without the suffix or a missing folder ends the call with no signal.
void TBActionTreeWidget::loadPlugin(QString tbPluginName, QString tbPluginPath)
{
    const QString folder = nativeJoin(tbPluginPath, tbPluginName);
    if (!tbPluginName.endsWith(pluginSuffix) || !QDir(folder).exists())
        return;
    const auto [folderName, manifest] = TBPluginManager::instance()->loadPlugin(folder);
    addPluginRows(manifest, tbPluginPath, folderName);
    rebuild();
    emit sigInstallPlugin(tbPluginName, tbPluginPath);
}

// Neither branch deletes the plugin's files or takes its rows out of the tree.
void TBActionTreeWidget::onUpdateActionList(QString pluginName, QString pluginPath, bool isEnable)
{
    if (isEnable)
        requestShowPlugin(pluginName, pluginPath);
    else
        requestHidePlugin(pluginName, pluginPath);
}

// ---- Import ------------------------------------------------------------------

bool TBActionTreeWidget::importThirdPartyPlugins(const QString packagePath)
{
    if (packagePath.isEmpty()) {
        qCritical() << "需要导入的插件文件路径为空";
        return false;
    }
    const QFileInfo package(packagePath);
    const QString suffix = package.suffix();
    // isFile turns away an unpacked plugin folder, whose name can end in the same suffix. The
    // suffix is the part after the last dot, compared with exact case.
    if (!package.isFile()
        || (suffix != QLatin1String("sdPlugin") && suffix != QLatin1String("TBPlugin")
            && suffix != QLatin1String("tromvaldeckPlugin")))
        return false;
    // From here on the import depends on this copy alone, so the user's own file may be moved
    // while the package waits in the queue.
    const QString copy = nativeJoin(Utilities::getPluginsPath(), package.fileName() + QStringLiteral(".zip"));
    if (!QDir().mkpath(Utilities::getPluginsPath()) || !Utilities::copyFile(package.absoluteFilePath(), copy, true))
        return false;
    pendingImports.append(copy);
    startNextImport();
    // True means the package was accepted into the queue. What goes wrong while unpacking or
    // checking it is logged and does not reach the caller.
    return true;
}

void TBActionTreeWidget::startNextImport()
{
    // A call during a running import does nothing; the package stays queued until finishImport
    // comes back here.
    if (runningImport || pendingImports.isEmpty())
        return;
    // Whatever an earlier import left there must not pass for this package's.
    Utilities::clearDirectory(extractionFolder());
    auto* zip = new ZipManager(this);
    zip->setLimits(ZipManager::DefaultMaxEntries, ZipManager::MaxPluginPackageBytes);
    // Set before unpacking starts, so that a package arriving meanwhile is queued and does not
    // clear the folder in use.
    runningImport = zip;
    // Leaves the queue before its outcome is known, so a broken package is not tried again. The
    // handlers capture the name by value because they may run after this method has returned.
    const QString copy = pendingImports.takeFirst();
    connect(zip, &ZipManager::unPackageError, this, [this, copy](QString error) {
        qWarning() << "cannot unpack the plugin package" << copy << error;
        Utilities::clearDirectory(extractionFolder());
        finishImport();
    });
    connect(zip, &ZipManager::unPackageFinish, this, [this, copy](QString filePath, QString dirName) {
        const QString problem = unpackedProblem(filePath, dirName);
        if (problem.isEmpty()) {
            installUnpackedPlugin(filePath, dirName);
        } else {
            qWarning() << "the plugin package" << copy << "is not installed:" << problem;
            Utilities::clearDirectory(filePath);
        }
        finishImport();
    });
    // Started after both signals are connected: a missed result would leave runningImport set and
    // the queue standing still.
    zip->unPackage(copy, extractionFolder(), "utf-8", QString(), true);
}

void TBActionTreeWidget::finishImport()
{
    // This runs inside a handler of the ZipManager's own signal, so the object may be deleted only
    // once control is back in the event loop.
    if (runningImport)
        runningImport->deleteLater();
    // Must be cleared before the next start, which returns at once while an import is set.
    runningImport = nullptr;
    startNextImport();
}

void TBActionTreeWidget::installUnpackedPlugin(QString filePath, QString dirName)
{
    const QString pluginsPath = Utilities::getPluginsPath();
    // Joined without a separator, so filePath has to end with one.
    const QString unpacked = filePath + dirName;
    const QString installedFolder = nativeJoin(pluginsPath, dirName);
    // An empty installed version makes the package count as newer, whatever its own version says.
    const QString installedVersion =
        Utilities::readPluginManifest(installedFolder).value(QStringLiteral("Version")).toString();
    const QString packageVersion =
        Utilities::readPluginManifest(unpacked).value(QStringLiteral("Version")).toString();
    // A package that is not newer is dropped without a word.
    const bool newer = installedVersion.isEmpty() || Utilities::compareVersion(installedVersion, packageVersion);
    if (newer) {
        // The folder's existence decides, not its version: a folder without a readable version is
        // still replaced through the staged swap and not copied over.
        if (QFileInfo::exists(installedFolder)) {
            replaceInstalledPlugin(unpacked, dirName);
        } else if (Utilities::copyDirectory(unpacked, installedFolder, true)) {
            addInstalledPlugin(dirName);
        } else {
            qCritical() << "cannot install the plugin" << dirName << "into" << pluginsPath;
            // The folder did not exist before, so what lies there now is left from the failed copy
            // and would pass for an installed plugin at the next import.
            Utilities::clearDirectory(installedFolder);
        }
        // The new rows follow the model and controller shown at once.
        rebuild();
    }
    // Comes last because the unpacked folder is the source of both copies above; a package that
    // was dropped is cleared here too.
    Utilities::clearDirectory(filePath);
    if (TBMainWindowServices* window = parentMainWindow())
        window->redrawShownDeck();
}

// Adds rows only when the manager returns the expected folder name and a manifest that is not
// empty. It does not rebuild, so the caller has to apply the filter to the new rows.
bool TBActionTreeWidget::addInstalledPlugin(const QString& dirName)
{
    const QString pluginsPath = Utilities::getPluginsPath();
    const auto [folderName, manifest] = TBPluginManager::instance()->loadPlugin(nativeJoin(pluginsPath, dirName));
    if (!folderName.contains(dirName) || manifest.isEmpty())
        return false;
    addPluginRows(manifest, pluginsPath, folderName);
    return true;
}

// The installed folder is not touched until the new version lies complete beside it; the swap
// itself is two renames within one parent folder. When the copy or the swap fails, the method
// returns false with the old rows still in the tree.
bool TBActionTreeWidget::replaceInstalledPlugin(const QString& unpackedFolder, const QString& dirName)
{
    const QString pluginsPath = Utilities::getPluginsPath();
    const QString installed = nativeJoin(pluginsPath, dirName);
    // For a.sdPlugin the two names are .a.sdPlugin.new and .a.sdPlugin.old. Neither ends with the
    // plugin suffix, so loadPlugin of this class would refuse them.
    const QString staged = nativeJoin(pluginsPath, QLatin1Char('.') + dirName + QStringLiteral(".new"));
    const QString retired = nativeJoin(pluginsPath, QLatin1Char('.') + dirName + QStringLiteral(".old"));
    // Remains of an interrupted update would otherwise mix with the new copy or stand in the way
    // of the renames.
    Utilities::clearDirectory(staged);
    Utilities::clearDirectory(retired);
    if (!Utilities::copyDirectory(unpackedFolder, staged, true)) {
        Utilities::clearDirectory(staged);
        qCritical() << "cannot copy the new version of the plugin" << dirName << "; the installed one stays";
        return false;
    }
    // Every running instance goes, also one whose version has no rows: it
    // would run on beside the new one.
    const bool wasRunning = isRunningFrom(installed);
    // Stopped after the copy has succeeded, so a failed copy costs no running plugin, and before
    // the renames, which Windows can refuse while files in the folder are in use.
    TBPluginManager::instance()->stopPluginsInFolder(dirName, pluginsPath);
    QDir plugins(pluginsPath);
    // The second rename runs only if the first one has freed the name.
    const bool swapped = plugins.rename(installed, retired) && plugins.rename(staged, installed);
    if (!swapped) {
        // The name is free only when the second rename failed, and then the old folder goes back.
        // If the first one failed, the old folder never moved.
        if (!QFileInfo::exists(installed))
            plugins.rename(retired, installed);
        Utilities::clearDirectory(staged);
        // The rows are still there, so loading through the manager is enough; going through
        // addInstalledPlugin would add them a second time.
        if (wasRunning)
            TBPluginManager::instance()->loadPlugin(installed);
        qCritical() << "cannot put the new version of the plugin" << dirName << "in place; the installed one stays";
        return false;
    }
    // Until the swap has succeeded this folder is the way back, so it goes no earlier.
    Utilities::clearDirectory(retired);
    // The new version's rows replace the old ones, a private plugin's too.
    takePluginRows(dirName, pluginsPath, false);
    // The new rows carry the same folder name and path as the old ones, so adding them before the
    // removal would take them out as well.
    return addInstalledPlugin(dirName);
}

// ---- Rows of a plugin ----------------------------------------------------------

QTreeWidgetItem* TBActionTreeWidget::pluginCategory(const QString& pluginName, const QString& pluginsPath) const
{
    // Searches the rows and not the category names, which are translated and can be changed by an
    // update.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            if (belongsTo(category->child(j), pluginName, pluginsPath))
                return category;
        }
    }
    return nullptr;
}

// Works on the first category that yields a row and then stops. True means at least one row was
// removed; with keepPrivate set, private plugins' rows are passed over and do not count.
bool TBActionTreeWidget::takePluginRows(const QString& pluginName, const QString& pluginsPath, bool keepPrivate)
{
    const QString custom = LanguageUtilities::instance()->translate(QStringLiteral("Custom"), QStringLiteral("自定义"));
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = topLevelItem(i);
        int taken = 0;
        // Runs backwards because taking a child shifts the ones behind it: after row 1 of 0, 1, 2
        // is taken, the old row 2 sits at 1 and a forward loop would step over it.
        for (int j = category->childCount() - 1; j >= 0; --j) {
            QTreeWidgetItem* row = category->child(j);
            if (belongsTo(row, pluginName, pluginsPath)
                && !(keepPrivate && PluginData(row->data(0, PluginManifestRole).toJsonObject()).PrivateAPI)) {
                // handleMove reads dragItem, so an armed drag must not be left pointing at a
                // deleted row.
                if (row == dragItem)
                    clearDragState();
                delete category->takeChild(j);
                ++taken;
            }
        }
        if (taken == 0)
            continue;
        // The custom category stays while it still has rows. Leaving the loop straight afterwards
        // also avoids going on with shifted indexes.
        if (category->data(0, DisplayNameRole).toString() != custom || category->childCount() == 0)
            delete takeTopLevelItem(i);
        return true;
    }
    return false;
}

void TBActionTreeWidget::requestUninstallPlugin(QString tbPluginName, QString tbPluginPath)
{
    // Private plugins are never uninstalled here.
    if (!tbPluginName.endsWith(pluginSuffix) || !takePluginRows(tbPluginName, tbPluginPath, true))
        return;
    // Stopped before the files are deleted, since Windows does not delete the file of a running
    // program.
    TBPluginManager::instance()->stopPluginsInFolder(tbPluginName, tbPluginPath);
    Utilities::deletePath(nativeJoin(tbPluginPath, tbPluginName));
    emit sigUpdateTessaBoardStoreDownloadedData(QStringLiteral("plugins"), tbPluginName);
    // The last argument is true for a real uninstall; requestHidePlugin emits the same signal with
    // false.
    emit sigUninstallPlugin(tbPluginName, tbPluginPath, true);
}

void TBActionTreeWidget::requestHidePlugin(QString tbPluginName, QString tbPluginPath)
{
    if (tbPluginName.endsWith(pluginSuffix)) {
        if (QTreeWidgetItem* category = pluginCategory(tbPluginName, tbPluginPath)) {
            // The rows stay in the tree and take over the device list cached by the store, from
            // which the rebuild decides what shows. For a plugin in the user's plugins folder an
            // empty list means every model.
            const QStringList devices = TBStore::cachedPluginDevices(tbPluginName);
            for (int j = 0; j < category->childCount(); ++j) {
                if (belongsTo(category->child(j), tbPluginName, tbPluginPath))
                    category->child(j)->setData(0, DeviceModelsRole, devices);
            }
        }
    }
    rebuild();
    emit sigUninstallPlugin(tbPluginName, tbPluginPath, false);
}

void TBActionTreeWidget::requestShowPlugin(QString tbPluginName, QString tbPluginPath)
{
    TBMainWindowServices* window = parentMainWindow();
    if (tbPluginName.endsWith(pluginSuffix)) {
        // Whether the plugin has rows decides, not whether the controller or
        // mode shown lets one pass: a plugin with rows is running already.
        const QStringList devices = TBStore::cachedPluginDevices(tbPluginName);
        // The scan does not stop at the first hit, because each row of the plugin needs the device
        // list.
        bool hasRows = false;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* category = topLevelItem(i);
            for (int j = 0; j < category->childCount(); ++j) {
                if (belongsTo(category->child(j), tbPluginName, tbPluginPath)) {
                    category->child(j)->setData(0, DeviceModelsRole, devices);
                    hasRows = true;
                }
            }
        }
        // loadPlugin adds the rows, rebuilds and emits sigInstallPlugin itself, so returning here
        // avoids doing both twice.
        if (!hasRows) {
            loadPlugin(tbPluginName, tbPluginPath);
            if (window)
                window->loadActionStatesForCurrentDevice(this, searchWidget);
            return;
        }
    }
    rebuild();
    emit sigInstallPlugin(tbPluginName, tbPluginPath);
    if (window)
        window->loadActionStatesForCurrentDevice(this, searchWidget);
}

void TBActionTreeWidget::requestUpdatePlugin(QString tbPluginName, QString tbPluginPath)
{
    if (tbPluginName.endsWith(pluginSuffix)) {
        QTreeWidgetItem* category = pluginCategory(tbPluginName, tbPluginPath);
        // Without rows there is nothing to refresh, and loading does the whole job including
        // rebuild and signal.
        if (!category) {
            loadPlugin(tbPluginName, tbPluginPath);
            return;
        }
        const QString edition = TBCoreConfiguration::getSoftwareUUID();
        const QJsonObject manifest = TBPluginManager::instance()->pluginManifest(tbPluginName);
        const QJsonObject language =
            Utilities::readJsonFile(Utilities::getPluginLanguageFilePath(edition, tbPluginPath, tbPluginName));
        // This text only decides whether the plugin names a category at all, translation first,
        // then manifest. If both are empty, the category keeps its icon and name; otherwise the
        // shown name comes from getPluginCategory.
        QString categoryText = language.value(QStringLiteral("Category")).toString();
        if (categoryText.isEmpty())
            categoryText = manifest.value(QStringLiteral("Category")).toString();
        if (!categoryText.isEmpty()) {
            category->setData(0, IconPathRole,
                              nativeJoin(nativeJoin(tbPluginPath, tbPluginName),
                                         manifest.value(QStringLiteral("CategoryIcon")).toString()));
            category->setData(0, DisplayNameRole,
                              Utilities::getPluginCategory(tbPluginName, tbPluginPath,
                                                           TBCoreConfiguration::getCategory(), edition));
        }
        // Backwards for the same index shift as in takePluginRows. The category itself is kept
        // even when it runs empty, because the new rows go into it.
        for (int j = category->childCount() - 1; j >= 0; --j) {
            if (belongsTo(category->child(j), tbPluginName, tbPluginPath)) {
                if (category->child(j) == dragItem)
                    clearDragState();
                delete category->takeChild(j);
            }
        }
        const QStringList devices = TBStore::cachedPluginDevices(tbPluginName);
        // Rows are made anew from the manifest, so actions the plugin gained or lost are followed.
        for (const QJsonValue& action : manifest.value(QStringLiteral("Actions")).toArray())
            addActionRow(category, action.toObject(), manifest, tbPluginPath, tbPluginName, language, devices);
    }
    rebuild();
    emit sigInstallPlugin(tbPluginName, tbPluginPath);
}

// ---- Context menu and confirmation ---------------------------------------------

void TBActionTreeWidget::showPluginContextMenu(QTreeWidgetItem* row, const QPoint& globalPos)
{
    if (!row || row->data(0, IsCategoryRole).toBool())
        return;
    PluginData plugin(row->data(0, PluginManifestRole).toJsonObject());
    // Folder and path are taken from the row because the uninstall signal sends these two to name
    // the plugin.
    plugin.pluginsPath = row->data(0, PluginsFolderRole).toString();
    plugin.pluginFolderName = row->data(0, PluginFolderRole).toString();
    if (plugin.PrivateAPI || TBCoreConfiguration::getPluginsWithoutMenu().contains(plugin.pluginFolderName))
        return;

    // Lives on the stack: exec returns only when the menu has closed, and the title and its label
    // belong to the menu and go with it.
    QMenu menu;
    menu.setStyleSheet(QString::fromLatin1(menuStyle));
    auto* title = new QWidgetAction(&menu);
    title->setDefaultWidget(new QLabel(plugin.Name + QLatin1Char(' ') + plugin.Version, &menu));
    // Disabled, so that the name and version serve as a heading and cannot be chosen.
    title->setEnabled(false);
    menu.addAction(title);
    QAction* uninstall = menu.addAction(
        LanguageUtilities::instance()->translate(QStringLiteral("Uninstall"), QStringLiteral("卸载...")));
    // The plugin data is captured by value, so the confirmation still has it if an import removes
    // the row while the menu is open.
    connect(uninstall, &QAction::triggered, this,
            [this, plugin] { displayConfirmationUninstallPluginWindow(plugin); });
    menu.exec(globalPos);
}

// Only Ok has an effect, and even then nothing is removed here: the signal passes folder name and
// path on, and the removal is left to its receiver.
void TBActionTreeWidget::displayConfirmationUninstallPluginWindow(PluginData pluginData)
{
    LanguageUtilities* language = LanguageUtilities::instance();
    const QString title = language->translate(QStringLiteral("UninstallTitle"), QStringLiteral("卸载插件"));
    const QString text =
        language->translate(QStringLiteral("UninstallInfo"), QStringLiteral("确定要卸载插件“%1”？")).arg(pluginData.Name);
    if (CustomMessageBox::showWarning(language, nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                      QMessageBox::NoButton)
        == QMessageBox::Ok)
        emit sigClickUninstallPlugin(pluginData.pluginFolderName, pluginData.pluginsPath);
}
