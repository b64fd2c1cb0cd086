/*
 * Builds the rows of the action list and answers questions about the actions of plugins. The
 * constructor sets up the view and the built-in categories, then sends each listed plugin through
 * addPluginRows, which picks or creates a category and adds one row per action. What other code
 * needs to know about a row is kept in the data roles of column 0. collectPluginActions reads
 * those roles back together with the plugin manager's manifests, so the rows must exist before it
 * is called. Where the plugin manager is missing, the plugin steps are skipped.
 */
#include "actionlist/tbactiontreewidget.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtDebug>

#include "actionlist/tbactiontreewidgetitemdelegate.h"
#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "TBStore/tbstore.h"
#include "utilities.h"

namespace {

const QString pluginSuffix = QStringLiteral(".sdPlugin");

// Gives an empty string when the file cannot be opened; the constructor then leaves the style as
// it is.
QString readStyleSheet(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read style sheet" << resource;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The language file's text for an action (language is the file's object),
// else the manifest's own.
QString localised(const QJsonObject& language, const QJsonObject& action, const QString& key)
{
    // A missing file, action or key gives an empty string at the end of this chain, so each of
    // them falls back to the manifest, as does a translation left empty.
    const QString text =
        language.value(action.value(QStringLiteral("UUID")).toString()).toObject().value(key).toString();
    return text.isEmpty() ? action.value(key).toString() : text;
}

// The suffix is compared with case, and a folder without a readable manifest arrives with an empty
// one and is left out.
bool isListedPlugin(const QString& folderName, const QJsonObject& manifest)
{
    return folderName.endsWith(pluginSuffix) && !manifest.isEmpty();
}

// Maps the UUID of each action to 0, which means shown. Actions with the same UUID share one
// entry.
QMap<QString, int> actionsShown(const QJsonObject& manifest)
{
    QMap<QString, int> actions;
    for (const QJsonValue& action : manifest.value(QStringLiteral("Actions")).toArray())
        actions.insert(action.toObject().value(QStringLiteral("UUID")).toString(), 0);
    return actions;
}

// Appends in manifest order, one name per action, so an action without a name still adds an empty
// string.
void appendActionNames(QStringList& names, const QJsonObject& manifest, const QString& languageFile)
{
    const QJsonObject language = Utilities::readJsonFile(languageFile);
    for (const QJsonValue& action : manifest.value(QStringLiteral("Actions")).toArray())
        names.append(localised(language, action.toObject(), QStringLiteral("Name")));
}

} // namespace

TBActionTreeWidget::TBActionTreeWidget(QWidget* parent, TBSearchWidget* searchWidget)
    : QTreeWidget(parent), searchWidget(searchWidget)
{
    connect(this, &TBActionTreeWidget::sigUpdateMyself, this, &TBActionTreeWidget::onUpdateMyself);

    const QString sheet = readStyleSheet(TBCoreConfiguration::getActionListStyleSheet());
    if (!sheet.isEmpty())
        setStyleSheet(sheet);

    // Fixed before any row is made, because the rows take their size hint from width().
    setFixedWidth(260);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIndentation(0);

    itemDelegate = new TBActionTreeWidgetItemDelegate(TBCoreConfiguration::getActionListCategoryColor(),
                                                      TBCoreConfiguration::getActionListRowColor(), this,
                                                      searchWidget);
    setItemDelegate(itemDelegate);

    // The event filter is the list's only drag source.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Lets move events arrive without a pressed button. The filter sits on the viewport because
    // that is where an item view gets its mouse events.
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);

    fillModelLists();
    // Runs before the plugins are added: top-level rows are appended, so the categories made here
    // stand above theirs, and addPluginRows can find a Custom category among them.
    buildBuiltInCategories();

    if (TBPluginManager* plugins = TBPluginManager::instance()) {
        const QString userPlugins = Utilities::getPluginsPath();
        for (const auto& [folder, manifest] : plugins->pluginManifests()) {
            if (isListedPlugin(folder, manifest))
                addPluginRows(manifest, userPlugins, folder);
        }
    }
}

QString TBActionTreeWidget::builtInPluginsFolder()
{
    return QDir::toNativeSeparators(Utilities::getProgramPath() + QDir::separator() + QStringLiteral("plugins"));
}

// Only repaints, without rebuilding rows. The viewport is updated because the rows are painted
// there, not on the tree widget itself.
void TBActionTreeWidget::onUpdateMyself()
{
    viewport()->update();
}

// Appends a collapsed category and returns it so that the caller can add children; the tree owns
// the row.
QTreeWidgetItem* TBActionTreeWidget::addCategoryRow(const QString& iconPath, const QString& name)
{
    auto* row = new QTreeWidgetItem(0);
    row->setSizeHint(0, QSize(width(), 50));
    row->setData(0, IsCategoryRole, true);
    row->setData(0, IconPathRole, iconPath);
    row->setData(0, DisplayNameRole, name);
    row->setData(0, ExpandedRole, false);
    addTopLevelItem(row);
    return row;
}

// Adds one action to a category that is already in the tree. The row carries copies of the action
// and the whole manifest, so a later drag or filter needs no lookup in the plugin manager.
void TBActionTreeWidget::addActionRow(QTreeWidgetItem* category, const QJsonObject& action,
                                      const QJsonObject& manifest, const QString& pluginsFolder,
                                      const QString& folderName, const QJsonObject& language,
                                      const QStringList& deviceModels)
{
    auto* row = new QTreeWidgetItem(0);
    row->setSizeHint(0, QSize(width(), 40));
    row->setData(0, IsCategoryRole, false);
    // The manifest's Icon text is joined on unchanged: "images/a" in folder x.sdPlugin gives the
    // plugins folder followed by x.sdPlugin/images/a, in native separators and with no extension
    // added.
    row->setData(0, IconPathRole,
                 QDir::toNativeSeparators(pluginsFolder + QDir::separator() + folderName + QDir::separator()
                                          + action.value(QStringLiteral("Icon")).toString()));
    row->setData(0, DisplayNameRole, localised(language, action, QStringLiteral("Name")));
    // This role has the same number as ExpandedRole, so IsCategoryRole has to be checked before
    // the value is read.
    row->setData(0, ActionJsonRole, action);
    row->setData(0, PluginManifestRole, manifest);
    row->setData(0, PluginsFolderRole, pluginsFolder);
    row->setData(0, PluginFolderRole, folderName);
    row->setData(0, DeviceModelsRole, deviceModels);
    row->setToolTip(0, localised(language, action, QStringLiteral("Tooltip")));
    category->addChild(row);
    // Hiding works only on an item that is already in a tree, so this must follow addChild. A
    // manifest without the key counts as visible.
    if (!action.value(QStringLiteral("VisibleInActionsList")).toBool(true))
        row->setHidden(true);
}

// Adds an installed plugin's actions, under a category of its own when the language file or the
// manifest names one, else under the shared Custom category.
void TBActionTreeWidget::addPluginRows(const QJsonObject& manifest, const QString& pluginsFolder,
                                       const QString& folderName)
{
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    const QJsonObject language =
        Utilities::readJsonFile(Utilities::getPluginLanguageFilePath(edition, pluginsFolder, folderName));
    // This text only decides whether the plugin gets its own row; the label shown comes from
    // getPluginCategory.
    QString category = language.value(QStringLiteral("Category")).toString();
    if (category.isEmpty())
        category = manifest.value(QStringLiteral("Category")).toString();

    const QString shownName =
        Utilities::getPluginCategory(folderName, pluginsFolder, TBCoreConfiguration::getCategory(), edition);
    QTreeWidgetItem* row = nullptr;
    if (!category.isEmpty()) {
        // Every plugin with a category of its own gets its own row, even when
        // another plugin uses the same text.
        row = addCategoryRow(QDir::toNativeSeparators(pluginsFolder + QDir::separator() + folderName
                                                      + QDir::separator()
                                                      + manifest.value(QStringLiteral("CategoryIcon")).toString()),
                             shownName);
    } else {
        const QString custom = LanguageUtilities::instance()->translate(QStringLiteral("Custom"),
                                                                        QStringLiteral("自定义"));
        // The Custom category is recognised by its translated label, and the search stops at the
        // first match.
        for (int i = 0; i < topLevelItemCount() && !row; ++i) {
            if (topLevelItem(i)->data(0, DisplayNameRole).toString() == custom)
                row = topLevelItem(i);
        }
        if (!row) {
            row = addCategoryRow(QStringLiteral(":/images/CategoryIcon/customplugin.png"), shownName);
            // Set only when the row is created, so it keeps naming the first plugin when others
            // join the category.
            row->setData(0, PluginFolderRole, folderName);
        }
    }

    // Looked up once per plugin and given to each of its rows; the editing view hides a row whose
    // list lacks the current model.
    const QStringList devices = TBStore::cachedPluginDevices(folderName);
    for (const QJsonValue& action : manifest.value(QStringLiteral("Actions")).toArray())
        addActionRow(row, action.toObject(), manifest, pluginsFolder, folderName, language, devices);
}

// A folder known to neither source gives an empty list. Each source reads its language file from
// its own plugins folder, so the same plugin name can yield differently translated texts.
QStringList TBActionTreeWidget::pluginActionNames(const QString& pluginFolderName) const
{
    QStringList names;
    TBPluginManager* plugins = TBPluginManager::instance();
    if (!plugins)
        return names;
    const QString edition = TBCoreConfiguration::getSoftwareUUID();
    const QHash<QString, QJsonObject> builtIn = plugins->privatePluginManifests();
    const auto own = builtIn.constFind(pluginFolderName);
    if (own != builtIn.cend())
        appendActionNames(names, own.value(),
                          Utilities::getPluginLanguageFilePath(edition, builtInPluginsFolder(), pluginFolderName));
    const QString userPlugins = Utilities::getPluginsPath();
    for (const auto& [folder, manifest] : plugins->pluginManifests()) {
        if (folder == pluginFolderName && isListedPlugin(folder, manifest))
            appendActionNames(names, manifest, Utilities::getPluginLanguageFilePath(edition, userPlugins, folder));
    }
    return names;
}

// Builds the map from scratch, so earlier choices are not carried over. insert replaces an
// existing entry: an installed plugin overrides a built-in one with the same folder name, and
// categories come last.
QMap<QString, QMap<QString, int>> collectPluginActions(TBActionTreeWidget* tree)
{
    QMap<QString, QMap<QString, int>> map;
    TBPluginManager* plugins = TBPluginManager::instance();
    if (!plugins)
        return map;
    const QHash<QString, QJsonObject> builtIn = plugins->privatePluginManifests();
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it)
        map.insert(it.key(), actionsShown(it.value()));
    for (const auto& [folder, manifest] : plugins->pluginManifests()) {
        if (isListedPlugin(folder, manifest))
            map.insert(folder, actionsShown(manifest));
    }
    // A category's entry lists the plugin folders of its rows; the apply and
    // editing steps pass over categories without one.
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree->topLevelItem(i);
        // A hidden category adds no entry of its own here.
        if (category->isHidden())
            continue;
        // Rows of the same plugin collapse into one key: a category "Tools" with two actions from
        // x.sdPlugin gives "Tools" -> {x.sdPlugin: 0}.
        QMap<QString, int> folders;
        for (int j = 0; j < category->childCount(); ++j)
            folders.insert(category->child(j)->data(0, TBActionTreeWidget::PluginFolderRole).toString(), 0);
        map.insert(category->data(0, TBActionTreeWidget::DisplayNameRole).toString(), folders);
    }
    return map;
}
