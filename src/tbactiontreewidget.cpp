/*
 * Sets up the action list as a flat, fixed-width tree and collects the starting visibility of
 * plugin actions. Emitting sigUpdateMyself repaints the rows. collectPluginActions() reads
 * manifests from the plugin manager, built-in ones first, and returns a new map without touching
 * the tree's own.
 */
#include "tbactiontreewidget.h"

#include <QJsonArray>
#include <QJsonObject>

#include "tbpluginmanager.h"

TBActionTreeWidget::TBActionTreeWidget(QWidget* parent, TBSearchWidget* searchWidget)
    : QTreeWidget(parent), searchWidget(searchWidget)
{
    setFixedWidth(260);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIndentation(0);
    connect(this, &TBActionTreeWidget::sigUpdateMyself, this, &TBActionTreeWidget::onUpdateMyself);
}

void TBActionTreeWidget::onUpdateMyself()
{
    viewport()->update();
}

namespace {

// Actions sharing a UUID collapse into one entry, and a manifest without "Actions" gives an empty
// map.
QMap<QString, int> actionsShown(const QJsonObject& manifest)
{
    QMap<QString, int> actions;
    for (const QJsonValue& action : manifest.value(QStringLiteral("Actions")).toArray())
        actions.insert(action.toObject().value(QStringLiteral("UUID")).toString(), 0);
    return actions;
}

} // namespace

QMap<QString, QMap<QString, int>> collectPluginActions(TBActionTreeWidget* tree)
{
    Q_UNUSED(tree) // its category rows join the map once the list builds them
    QMap<QString, QMap<QString, int>> map;
    TBPluginManager* plugins = TBPluginManager::instance();
    if (!plugins)
        return map;
    const QHash<QString, QJsonObject> builtIn = plugins->privatePluginManifests();
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it)
        map.insert(it.key(), actionsShown(it.value()));
    // Runs second, so an installed plugin replaces a built-in entry with the same folder name.
    // Empty manifests are left out here.
    for (const auto& [folder, manifest] : plugins->pluginManifests()) {
        if (folder.endsWith(QLatin1String(".sdPlugin")) && !manifest.isEmpty())
            map.insert(folder, actionsShown(manifest));
    }
    return map;
}
