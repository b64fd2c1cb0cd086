// Which rows the list shows: every change of the search text, the controller or
// the editing mode rebuilds the whole tree for the model shown. The rebuild
// never adds, removes or reorders rows.
#include "actionlist/tbactiontreewidget.h"

#include <QLabel>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbsearchwidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "mainwindow/tbmainwindowservices.h"
#include "tbtypes.h"
#include "utilities.h"

namespace {

// Shows and hides existing tree items from shared state: the search text, the current controller
// and two mode flags. An entry point stores its change in these members first and then runs
// rebuildActionList, which reads them. An action must pass the model and controller test, then the
// mode test or, during a search, the name test. A category follows from its rows unless its own
// name matches the search. The same pass collects the plugin folders of the rows it shows, which
// setCurrentController returns and rebuild drops.
QString customCategoryName()
{
    return LanguageUtilities::instance()->translate(QStringLiteral("Custom"), QStringLiteral("自定义"));
}

// An empty controller list stands for Keypad alone. Once a list has entries, Keypad must be named
// in it like any other controller, with exact case.
bool offersController(const ActionData& action, const QString& controller)
{
    if (controller == QLatin1String("Keypad") && action.Controllers.isEmpty())
        return true;
    for (const QJsonValue& entry : action.Controllers) {
        if (entry.toString() == controller)
            return true;
    }
    return false;
}

bool multiActionStep(const ActionData& action)
{
    return action.SupportedInMultiActions || action.OnlySupportedInMultiActions;
}

} // namespace

QJsonArray TBActionTreeWidget::setCurrentController(QString controller)
{
    currentController = controller;
    QJsonArray result;
    rebuildActionList(result, Utilities::getCurrentDevice());
    return result;
}

void TBActionTreeWidget::onSearchContentChanged(QString searchContent)
{
    searchText = searchContent;
    rebuild();
}

// With the text empty, the rebuild judges rows by fitsMode again instead of by their names.
void TBActionTreeWidget::onCancelSearch()
{
    searchText.clear();
    rebuild();
}

void TBActionTreeWidget::enterMultiActionMode()
{
    multiActionMode = true;
    rebuild();
    setToggleHidden(true);
}

void TBActionTreeWidget::enterKnobOperatingGroupMode()
{
    // fitsMode looks at knobGroupMode only when multiActionMode is set, so the knob group needs
    // both flags.
    multiActionMode = true;
    knobGroupMode = true;
    rebuild();
    setToggleHidden(true);
}

TBMainWindowServices* TBActionTreeWidget::parentMainWindow() const
{
    // A list moved out of the window (or never in it) leaves the window's
    // state alone.
    if (mainWindowServices && parentWidget() && mainWindowServices->mainWindowWidget() == parentWidget())
        return mainWindowServices;
    return nullptr;
}

void TBActionTreeWidget::leaveMultiActionMode()
{
    // Both flags fall before the rebuild, so that it applies the normal test, which drops actions
    // meant for multi-actions only.
    multiActionMode = false;
    knobGroupMode = false;
    rebuild();
    if (TBMainWindowServices* window = parentMainWindow()) {
        window->loadActionStatesForCurrentDevice(this, searchWidget);
    }
    setToggleHidden(false);
}

void TBActionTreeWidget::setToggleHidden(bool hidden)
{
    if (searchWidget && searchWidget->imagebtnBox)
        searchWidget->imagebtnBox->setHidden(hidden);
}

void TBActionTreeWidget::rebuild()
{
    QJsonArray result;
    rebuildActionList(result, Utilities::getCurrentDevice());
}

void TBActionTreeWidget::rebuildActionList(QJsonArray& result, const QString& deviceModel)
{
    const QString userPluginsFolder = Utilities::getPluginsPath();
    const QString custom = customCategoryName();
    QStringList shownPlugins;
    QHash<QString, QString> pluginPaths;

    // A plugin with three visible actions is appended three times here; the duplicates go after
    // the loop.
    auto show = [&](QTreeWidgetItem* row) {
        row->setHidden(false);
        const QString folder = row->data(0, PluginFolderRole).toString();
        shownPlugins.append(folder);
        pluginPaths.insert(folder, row->data(0, PluginsFolderRole).toString());
    };
    // An empty model list depends on where the plugin lives: in the user's plugins folder it means
    // every model, elsewhere none. This test holds during a search too.
    auto offered = [&](QTreeWidgetItem* row, const ActionData& action) {
        const QStringList models = row->data(0, DeviceModelsRole).toStringList();
        const bool device = models.contains(deviceModel)
                            || (models.isEmpty() && row->data(0, PluginsFolderRole).toString() == userPluginsFolder);
        return action.VisibleInActionsList && device && offersController(action, currentController);
    };
    // The editing-mode test outside a search; true means the row is shown.
    auto fitsMode = [&](const ActionData& action, bool inCustom) {
        if (!multiActionMode)
            return !action.OnlySupportedInMultiActions;
        // These two are refused in both editing modes, in the custom category too, whatever their
        // flags say.
        if (action.UUID == TBBuiltInActions::HotkeySwitch || action.UUID == TBBuiltInActions::KnobGroup)
            return false;
        // The custom category is exempt: in knob group mode it still shows any action usable as a
        // step, while other categories keep Hotkey alone.
        if (!inCustom) {
            if (knobGroupMode && action.UUID != TBBuiltInActions::Hotkey)
                return false;
            if (action.UUID == TBBuiltInActions::PageChange)
                return false;
        }
        return multiActionStep(action);
    };

    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = topLevelItem(i);
        const QString categoryName = category->data(0, DisplayNameRole).toString();
        // Every string contains the empty string, so without the first test each category would
        // count as found when no search is on.
        if (!searchText.isEmpty() && categoryName.contains(searchText)) {
            // A category found by its name keeps the rows it had.
            category->setHidden(false);
            continue;
        }
        const bool inCustom = categoryName == custom;
        bool anyShown = false;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem* row = category->child(j);
            const ActionData action = ActionData::fromJson(row->data(0, ActionJsonRole).toJsonObject());
            bool visible = offered(row, action);
            // A search swaps fitsMode for a name match and the multi-action flags alone; the
            // exclusions by UUID do not apply then.
            if (visible && searchText.isEmpty())
                visible = fitsMode(action, inCustom);
            else if (visible)
                visible = row->data(0, DisplayNameRole).toString().contains(searchText)
                          && (multiActionMode ? multiActionStep(action) : !action.OnlySupportedInMultiActions);
            if (visible) {
                show(row);
                anyShown = true;
            } else {
                row->setHidden(true);
            }
        }
        // Hits in a closed category would stay out of sight. Outside a search, categories stay as
        // the user left them.
        if (anyShown && !searchText.isEmpty() && !category->isExpanded()) {
            category->setExpanded(true);
            category->setData(0, ExpandedRole, true);
            viewport()->update();
        }
        category->setHidden(!anyShown);
    }

    // Created once and owned by the list; the width is set at each rebuild because the list may
    // have been resized.
    if (!searchFailureBanner)
        searchFailureBanner = new QLabel(this);
    searchFailureBanner->setFixedWidth(width());
    searchFailureBanner->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(165, 45, 45); font-size: 16px; }"));
    searchFailureBanner->setAlignment(Qt::AlignCenter);
    searchFailureBanner->hide();
    // Counted from the categories, not from the rows, so a category found by its name alone keeps
    // the notice away.
    int visibleCategories = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        visibleCategories += topLevelItem(i)->isHidden() ? 0 : 1;
    if (TBCoreConfiguration::isSearchFailureNoticeShown() && visibleCategories == 0 && !searchText.isEmpty()) {
        searchFailureBanner->setText(LanguageUtilities::instance()->translate(
            QStringLiteral("SearchFailureWarning"), QStringLiteral("您正在使用搜索\n没有找到匹配的应用")));
        searchFailureBanner->show();
    }

    shownPlugins.removeDuplicates();
    for (const QString& folder : shownPlugins)
        result.append(QJsonObject{{QStringLiteral("pluginName"), folder},
                                  {QStringLiteral("pluginPath"), pluginPaths.value(folder)}});
}
