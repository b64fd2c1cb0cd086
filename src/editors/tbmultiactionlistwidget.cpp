/*
 * Shows the steps of a multi-action cell as list rows and turns drops, row drags, keys and menu
 * entries into changes of the cell's step array. setActionCanvasLabel fills the rows; after that
 * each edit changes the row and the step array side by side, because row i has to stay step i.
 * Steps are read with subActions(), altered as a copy and written back with setSubActions().
 * Selection goes out as sigMultiActionCurrentItemChanged, with -1 and the cell's own action when
 * no row is current. For cells that index their steps, drops and deletions also adjust the Index
 * in the cell's settings.
 */
#include "editors/tbmultiactionlistwidget.h"

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbkeyimagemodels.h"
#include "editors/tbmultiactionlistwidgetitemdelegate.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "utilities.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidgetAction>

namespace {

// Object names on the QMimeData tell an action dragged from the action list, and a step copied
// here, from other drags and clipboard contents.
const QString ActionListDrag = QStringLiteral("tbAction");
const QString CopyName = QStringLiteral("tbCopyAction");
// The copied step travels as a dynamic property of the QMimeData, not as a MIME format, so the
// data does not reach other processes.
const char* const ActionProperty = "tbActionData";
const QString HandleIcon = QStringLiteral(":/images/menu_icon_24.png");
const QString UnavailableIcon = QStringLiteral(":/images/question_icon.png");
const QString Colon = QStringLiteral("：");

QString translate(const char* key, const char* chinese)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(chinese));
}

QJsonArray threeEmptyHotkeys()
{
    const QJsonObject entry = QJsonDocument::fromJson(TBBuiltInActions::EmptyHotkey).object();
    return QJsonArray{entry, entry, entry};
}

// The Settings an action dropped into the list starts with.
QJsonObject stepDefaults(const QString& actionUUID)
{
    using namespace TBBuiltInActions;
    // An action without a row in the defaults table starts with empty Settings.
    const StepDefaults* row = stepDropDefaultsOf(actionUUID);
    if (!row)
        return {};
    switch (row->kind) {
    case StepSettings::Json:
        return QJsonDocument::fromJson(row->json).object();
    case StepSettings::Hotkeys:
        return {{"Coalesce", true}, {"hotkeyRadioButtonIndex", 0}, {"Hotkeys", threeEmptyHotkeys()}};
    case StepSettings::HotkeySwitch:
        return {{"Coalesce", true}, {"Index", 0}, {"Hotkeys", threeEmptyHotkeys()}};
    case StepSettings::InstalledApps:
        return {{"appId", 0}, {"applications", Utilities::installedApplicationEntries(false)}};
    }
    // Reached only if kind holds a value that has no case above.
    return {};
}

QString joined(const QString& folder, const QString& name)
{
    return QDir::toNativeSeparators(folder + QDir::separator() + name);
}

}  // namespace

TBMultiActionListWidget::TBMultiActionListWidget(QWidget* parent) : QListWidget(parent)
{
    // The menu has no parent, so the destructor has to dispose of it.
    menu = new QMenu;
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setIconSize(QSize(40, 40));
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, QColor(38, 38, 38));
        colours.setColor(group, QPalette::Text, QColor(230, 230, 230));
        colours.setColor(group, QPalette::AlternateBase, QColor(38, 38, 38));
    }
    setPalette(colours);
    setAlternatingRowColors(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setStyleSheet(QStringLiteral(
        "QListWidget { color: rgb(230, 230, 230); background-color: rgb(41, 41, 41); border: none; padding: 0px; }"
        "QScrollBar:vertical { max-width: 10px; min-height: 30px; color: rgb(230, 230, 230);"
        " background-color: rgb(41, 41, 41); }"
        "QScrollBar::handle:vertical { background-color: rgb(80, 80, 80); border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background-color: rgb(80, 80, 80); }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background-color: rgb(41, 41, 41); }"));
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 6px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
        "QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71);"
        " padding-top: 6px; padding-right: 6px; padding-bottom: 6px; padding-left: 3px; }"));
    // Both the list and its viewport are watched, because a drag can be delivered to either. A
    // filter installed later runs earlier, so eventFilter sees viewport events before the scroll
    // area's own handling.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    setItemDelegate(new TBMultiActionListWidgetItemDelegate(this));
    // The two signals share the work: currentItemChanged reports only that no row is current any
    // more, itemPressed reports the row that was pressed, even if it was current already.
    connect(this, &QListWidget::currentItemChanged, this, &TBMultiActionListWidget::onCurrentItemChanged);
    connect(this, &QListWidget::itemPressed, this, &TBMultiActionListWidget::onItemPressed);
}

TBMultiActionListWidget::~TBMultiActionListWidget()
{
    menu->clear();
    menu->deleteLater();
}

// ---- Loading ------------------------------------------------------------------------------

void TBMultiActionListWidget::setActionCanvasLabel(TBActionCanvasLabel* cell)
{
    // Without this the destruction of an earlier cell would clear the rows of the one shown now.
    disconnect(cellGone);
    // m_cell is set before clear(), because losing the current row runs onCurrentItemChanged,
    // which then reports the new cell's own action.
    m_cell = cell;
    clear();
    if (!cell)
        return;
    // The rows mirror a cell that is no more: they go with it.
    cellGone = connect(cell, &QObject::destroyed, this, &QListWidget::clear);
    TBPluginManager* plugins = TBPluginManager::instance();
    const QJsonArray steps = cell->subActions();
    for (const QJsonValue& value : steps) {
        const QJsonObject step = value.toObject();
        const QString uuid = step.value(QStringLiteral("UUID")).toString();
        // Without a plugin manager the folder and manifest stay empty and the row is built from
        // the step's own data.
        const QString folder = plugins ? plugins->pluginPathForAction(uuid) : QString();
        const QJsonObject manifest = plugins ? plugins->actionManifest(uuid) : QJsonObject();
        const QJsonArray states = step.value(QStringLiteral("States")).toArray();
        const int stateIndex = step.value(QStringLiteral("State")).toInt();
        QString image;
        QString name;
        QString title;
        // A State index outside the States array leaves all three strings empty. Image and name
        // then fall back to the manifest's Icon and the step's Name; the title stays empty.
        if (stateIndex >= 0 && stateIndex < states.size()) {
            const QJsonObject state = states.at(stateIndex).toObject();
            image = state.value(QStringLiteral("MultiActionImage")).toString();
            name = state.value(QStringLiteral("Name")).toString();
            title = state.value(QStringLiteral("Title")).toString();
        }
        if (image.isEmpty())
            image = manifest.value(QStringLiteral("Icon")).toString();
        if (name.isEmpty())
            name = step.value(QStringLiteral("Name")).toString();
        QString icon = joined(folder, image);
        QString caption = categoryOf(uuid, folder) + Colon + name;
        // A step whose action is unavailable on this device keeps its row, so that row and step
        // numbers still match, but gets the question icon and the custom category.
        if (TBPluginManager::isActionUnavailable(cell->deviceUUID(), uuid)) {
            icon = UnavailableIcon;
            caption = QStringLiteral("%1：%2").arg(translate("Custom", "自定义"), name);
        }
        addItem(newItem(icon, caption, title));
    }
    setCurrentItem(nullptr);
}

// Makes a row that belongs to no list yet; the caller has to insert it, which passes ownership to
// the list. The width in the size hint is the list's width at this moment.
QListWidgetItem* TBMultiActionListWidget::newItem(const QString& icon, const QString& caption,
                                                  const QString& title) const
{
    auto* item = new QListWidgetItem;
    item->setSizeHint(QSize(width(), m_itemHeight));
    item->setData(IconRole, icon);
    item->setData(CaptionRole, caption);
    item->setData(TitleRole, title);
    item->setData(HandleRole, HandleIcon);
    return item;
}

QString TBMultiActionListWidget::categoryOf(const QString& actionUUID, const QString& pluginFolder) const
{
    return Utilities::getActionCategory(actionUUID, pluginFolder, TBCoreConfiguration::getCategory(),
                                        TBCoreConfiguration::getSoftwareUUID());
}

void TBMultiActionListWidget::setMultiActionTitle(QString title, int itemIndex)
{
    // item() returns null for an index outside the list, so such a call changes nothing. Only the
    // row's text is updated here; the step stored in the cell is left alone.
    if (QListWidgetItem* row = item(itemIndex)) {
        row->setData(TitleRole, title);
        viewport()->update();
    }
}

// ---- Selection ----------------------------------------------------------------------------

void TBMultiActionListWidget::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(previous)
    viewport()->update();
    // A row that becomes current emits nothing here: onItemPressed and the methods that add a row
    // and select it report it themselves where needed, which avoids a second signal for one press.
    if (!current && m_cell)
        emit sigMultiActionCurrentItemChanged(-1, m_cell->uuidOfOwnAction());
}

void TBMultiActionListWidget::onItemPressed(QListWidgetItem* pressedItem)
{
    if (pressedItem) {
        const int at = row(pressedItem);
        const QJsonArray steps = m_cell ? m_cell->subActions() : QJsonArray();
        // The row number doubles as the step number. A row beyond the step array is reported with
        // the cell's own action.
        const QString uuid = at < steps.size() ? steps.at(at).toObject().value(QStringLiteral("UUID")).toString()
                                               : (m_cell ? m_cell->uuidOfOwnAction() : QString());
        emit sigMultiActionCurrentItemChanged(at, uuid);
    } else if (m_cell) {
        emit sigMultiActionCurrentItemChanged(-1, m_cell->uuidOfOwnAction());
    }
}

// ---- Drops ----------------------------------------------------------------------------------

bool TBMultiActionListWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool dragEvent = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    // dragEvent has to be tested before the cast: enter and move events derive from QDropEvent,
    // other events do not.
    if ((watched == viewport() || watched == this) && dragEvent
        && static_cast<QDropEvent*>(event)->mimeData()->objectName() == ActionListDrag) {
        // An action from the action list, over the rows or beside them; the
        // viewport takes it itself rather than trusting it to travel on.
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        const ActionData action(data->property("tbActionData").toJsonObject());
        // An action not meant for multi actions is refused from the enter event on. Returning true
        // still ends the event here, so the list's own drag handling does not take it up.
        if (!action.SupportedInMultiActions) {
            drop->ignore();
            return true;
        }
        if (type == QEvent::Drop) {
            PluginData plugin(data->property("tbPluginData").toJsonObject());
            plugin.pluginsPath = data->property("tbPluginDirPath").toString();
            plugin.pluginFolderName = data->property("tbPluginName").toString();
            // itemAt works in viewport coordinates, so a drop delivered to the list itself is
            // mapped first.
            const QPoint at = watched == viewport() ? drop->pos() : viewport()->mapFrom(this, drop->pos());
            addDroppedActionItem(plugin, action, at);
        }
        drop->accept();
        return true;
    }
    if (watched == viewport()) {
        if (type == QEvent::MouseButtonPress) {
            // A press beside the rows, with any button, clears the current row and goes no
            // further; mousePressEvent does not see it, and pressPosition keeps its old value.
            if (!itemAt(static_cast<QMouseEvent*>(event)->pos())) {
                setCurrentItem(nullptr);
                return true;
            }
        } else if (type == QEvent::Drop) {
            // Anything else the viewport takes is a row of the list moved inside it.
            auto* drop = static_cast<QDropEvent*>(event);
            moveItemOnDrop(drop);
            // Not a move for the drag's source: it would remove the selected row
            // from the view, which has already been put in its place.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
    } else if (watched == this && type == QEvent::DragEnter) {
        // Other drags are turned away from the list itself; moving rows is left to the viewport.
        static_cast<QDragEnterEvent*>(event)->ignore();
        return true;
    }
    return QListWidget::eventFilter(watched, event);
}

void TBMultiActionListWidget::addDroppedActionItem(const PluginData& plugin, ActionData action,
                                                   const QPoint& viewportPos)
{
    using namespace TBBuiltInActions;
    if (!m_cell)
        return;
    // The step gets an ID of its own instead of the one that came with the drag.
    action.ActionID = TBProfileManager::instance()->getNewActionID();
    const QString folder = joined(plugin.pluginsPath, plugin.pluginFolderName);
    const QString category = plugin.Category.isEmpty() ? categoryOf(action.UUID, folder) : plugin.Category;
    // Settings that came with the drag are replaced, so a dropped step starts from the table's
    // defaults or from nothing.
    action.Settings = stepDefaults(action.UUID);
    if (takesKnobGroupHotkeyFace(action.UUID) && m_cell->uuidOfOwnAction() == KnobGroup
        && TBKeyImageModels::isW6(m_cell->deviceUUID())) {
        // The face replaces the whole first state, not just its image. It has no MultiActionImage
        // and no Name, so the row below shows action.Icon and action.Name.
        const QJsonObject face{{QStringLiteral("Image"), QString(KnobGroupHotkeyImage)}};
        if (action.States.isEmpty())
            action.States.append(face);
        else
            action.States.replace(0, face);
    }
    const QJsonObject first = action.States.isEmpty() ? QJsonObject() : action.States.at(0).toObject();
    QString image = first.value(QStringLiteral("MultiActionImage")).toString();
    if (image.isEmpty())
        image = action.Icon;
    QString name = first.value(QStringLiteral("Name")).toString();
    if (name.isEmpty())
        name = action.Name;
    QListWidgetItem* added = newItem(joined(folder, image), category + Colon + name, QString());
    const QJsonObject stored = Utilities::actionDataToJson(action);

    QListWidgetItem* under = itemAt(viewportPos);
    // The new step goes in front of the row under the pointer, or to the end when there is none.
    // With three rows, a drop on row 1 makes the new step 1 and moves the old 1 and 2 to 2 and 3;
    // a drop below them gives 3. Row and step are inserted at the same number.
    int at = count();
    if (under) {
        at = row(under);
        insertItem(at, added);
        insertSubAction(at, stored);
    } else {
        addItem(added);
        appendSubAction(stored);
    }
    setCurrentItem(added);
    // The cell is pointed at the new step before the appear and title calls are made.
    m_cell->subActionIndex = at;
    m_cell->sendWillAppear();
    m_cell->sendTitleParametersDidChange();
    // setCurrentItem does not announce a row that becomes current, so the drop reports it here.
    emit sigMultiActionCurrentItemChanged(at, action.UUID);
    raiseStepIndex();
}

// Appends a step whatever the drop position, and unlike addDroppedActionItem keeps the Settings it
// arrives with and emits no selection signal.
void TBMultiActionListWidget::addMultiActionItem(PluginData& inPluginData, ActionData& inActionData, QPoint eventPos)
{
    Q_UNUSED(eventPos)
    if (!m_cell)
        return;
    // The new ActionID goes into a local copy, not into the caller's action.
    ActionData action = inActionData;
    action.ActionID = TBProfileManager::instance()->getNewActionID();
    const QString folder = joined(inPluginData.pluginsPath, inPluginData.pluginFolderName);
    const QString category =
        inPluginData.Category.isEmpty() ? categoryOf(action.UUID, folder) : inPluginData.Category;
    const QJsonObject first = action.States.isEmpty() ? QJsonObject() : action.States.at(0).toObject();
    QString image = first.value(QStringLiteral("MultiActionImage")).toString();
    if (image.isEmpty())
        image = action.Icon;
    QString name = first.value(QStringLiteral("Name")).toString();
    if (name.isEmpty())
        name = action.Name;
    QListWidgetItem* added = newItem(joined(folder, image), category + Colon + name, QString());
    addItem(added);
    appendSubAction(Utilities::actionDataToJson(action));
    setCurrentItem(added);
    m_cell->sendWillAppear();
    m_cell->sendTitleParametersDidChange();
    raiseStepIndex();
}

void TBMultiActionListWidget::raiseStepIndex()
{
    if (!m_cell || !TBBuiltInActions::indexesSteps(m_cell->uuidOfOwnAction()))
        return;
    QJsonObject settings = m_cell->settingsObject();
    // Only a missing or negative Index changes, to 0. Deleting the sole step of such a cell leaves
    // -1, and the next drop brings it back to 0; an Index of 2 stays 2.
    settings.insert(QStringLiteral("Index"), qMax(0, settings.value(QStringLiteral("Index")).toInt(0)));
    m_cell->setOwnSettings(settings);
    m_cell->stopAnimation();
    m_cell->refreshKeyOnDevice();
}

void TBMultiActionListWidget::insertSubAction(int row, const QJsonObject& subAction)
{
    if (!m_cell)
        return;
    QJsonArray steps = m_cell->subActions();
    // The array is a copy, so the change takes effect only through setSubActions. The bound keeps
    // the position within 0 to size, where size means append.
    steps.insert(qBound(0, row, steps.size()), subAction);
    m_cell->setSubActions(steps);
}

void TBMultiActionListWidget::appendSubAction(const QJsonObject& subAction)
{
    if (!m_cell)
        return;
    QJsonArray steps = m_cell->subActions();
    steps.append(subAction);
    m_cell->setSubActions(steps);
}

// ---- Reordering ---------------------------------------------------------------------------

void TBMultiActionListWidget::moveSubAction(int from, int to)
{
    // The target is a gap in the array as it stands before the move, so it may equal the size,
    // while from must name an existing step. Anything else is ignored.
    if (!m_cell || from == to)
        return;
    QJsonArray steps = m_cell->subActions();
    if (from < 0 || from >= steps.size() || to < 0 || to > steps.size())
        return;
    const QJsonValue moved = steps.at(from);
    // Inserting first shifts the original by one if the gap lies before it. With A B C D, from 3
    // to 1 gives A D B C D, and index 4 is removed; from 0 to 3 gives A B C A D, and index 0 is
    // removed, leaving B C A D.
    steps.insert(to, moved);
    steps.removeAt(to < from ? from + 1 : from);
    m_cell->setSubActions(steps);
}

// Works out the dragged row's final index from the pointer's place within the target row, then
// moves row and step alike. A single row has nowhere to go and only loses its selection.
void TBMultiActionListWidget::moveItemOnDrop(QDropEvent* event)
{
    if (!m_cell)
        return;
    const int n = count();
    if (n <= 1) {
        setCurrentItem(nullptr);
        return;
    }
    // The dragged row is taken to be the one at the last left-press position, which
    // mousePressEvent records.
    QListWidgetItem* pressed = itemAt(pressPosition);
    if (!pressed)
        return;
    const int s = row(pressed);
    const int h = m_itemHeight;
    const int half = h / 2;
    const int y = event->pos().y();
    QListWidgetItem* target = itemAt(event->pos());
    // The final index of the dragged row; s when nothing moves.
    int f = s;
    if (!target) {
        // A drop below the last row moves the row to the end.
        f = n - 1;
    } else {
        const int t = row(target);
        // Rows are where they are drawn: a scrolled list's rows do not start at t * h.
        const int top = visualItemRect(target).top();
        if (t < s) {
            // Dragging up, g is the distance from the pointer to the target's bottom edge, so a
            // small g means its lower half. With 40 px rows, s = 4 and t = 1 at top 40, y = 70
            // gives g = 10 and f = 2, just after the target; y = 50 gives g = 30 and f = 1, in its
            // place.
            const int g = top + h - y;
            if (t == 0)
                f = g <= half ? 1 : 0;
            else if (s == t + 1)
                f = g > half ? t : s;
            else
                f = g < half ? t + 1 : (g >= h ? t - 1 : t);
        } else if (t > s) {
            // Dragging down, o is measured from the target's top edge. The rows after s move up
            // once it is taken out, so the upper half means t - 1 and the lower half t: from 0
            // onto row 3 that is 2 or 3. If the target is the next row, its upper half changes
            // nothing.
            const int o = y - top;
            if (o > half)
                f = t;
            else
                f = t - 1 == s ? s : t - 1;
        }
    }
    if (f == s)
        return;
    // insertItem takes f as counted without the dragged row, while moveSubAction wants a gap
    // counted with it, hence the extra one when moving down. For s = 0 and f = 2 the gap is 3, and
    // both row and step end at 2.
    QListWidgetItem* moved = takeItem(s);
    insertItem(f, moved);
    moveSubAction(s, f > s ? f + 1 : f);
    setCurrentItem(nullptr);
}

// ---- Copy, paste, delete --------------------------------------------------------------------

void TBMultiActionListWidget::onTriggeredCopyItemAction()
{
    QListWidgetItem* current = currentItem();
    if (!current || !m_cell)
        return;
    const QJsonArray steps = m_cell->subActions();
    const int at = row(current);
    if (at >= steps.size())
        return;
    QJsonObject copied = steps.at(at).toObject();
    // canPasteCopiedAction compares controllers, so a step that does not name one is given its
    // cell's.
    if (copied.value(QStringLiteral("Controller")).toString().isEmpty())
        copied.insert(QStringLiteral("Controller"), m_cell->controller());
    auto* copy = new QMimeData;
    copy->setObjectName(CopyName);
    copy->setProperty(ActionProperty, QVariant(copied));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The clipboard owns the copy from here.
    clipboard->setMimeData(copy);
}

bool TBMultiActionListWidget::canPasteCopiedAction() const
{
    const QMimeData* copy = QGuiApplication::clipboard()->mimeData();
    // Clipboard contents from elsewhere lack the object name and are refused. A step also fits
    // only a cell with the same controller.
    if (!copy || copy->objectName() != CopyName || !m_cell)
        return false;
    const QJsonObject copied = copy->property(ActionProperty).toJsonObject();
    if (m_cell->controller() != copied.value(QStringLiteral("Controller")).toString())
        return false;
    TBPluginManager* plugins = TBPluginManager::instance();
    if (!plugins)
        return false;
    const ActionData manifest(plugins->actionManifest(copied.value(QStringLiteral("UUID")).toString()));
    // Actions that exist only for multi actions count as well as those that merely allow them.
    return manifest.SupportedInMultiActions || manifest.OnlySupportedInMultiActions;
}

void TBMultiActionListWidget::onTriggeredPasteItemAction()
{
    if (!canPasteCopiedAction())
        return;
    QJsonObject pasted = QGuiApplication::clipboard()->mimeData()->property(ActionProperty).toJsonObject();
    // The copy can be pasted repeatedly, so each paste asks for a fresh ActionID.
    pasted.insert(QStringLiteral("ActionID"), TBProfileManager::instance()->getNewActionID());
    const QString uuid = pasted.value(QStringLiteral("UUID")).toString();
    TBPluginManager* plugins = TBPluginManager::instance();
    const ActionData manifest(plugins->actionManifest(uuid));
    // Icon and name come from the manifest's first state, falling back to its Icon and Name; only
    // the title is taken from the copied step. A State index outside its States gives an empty
    // title.
    const QJsonObject first = manifest.States.isEmpty() ? QJsonObject() : manifest.States.at(0).toObject();
    QString image = first.value(QStringLiteral("MultiActionImage")).toString();
    if (image.isEmpty())
        image = manifest.Icon;
    QString name = first.value(QStringLiteral("Name")).toString();
    if (name.isEmpty())
        name = manifest.Name;
    const QString folder = plugins->pluginPathForAction(uuid);
    const QString title = pasted.value(QStringLiteral("States"))
                              .toArray()
                              .at(pasted.value(QStringLiteral("State")).toInt())
                              .toObject()
                              .value(QStringLiteral("Title"))
                              .toString();
    QListWidgetItem* added = newItem(joined(folder, image), categoryOf(uuid, folder) + Colon + name, title);

    if (QListWidgetItem* current = currentItem()) {
        // With a current row the paste goes in front of it and the selection stays where it was.
        // With row 2 current and subActionIndex 2, the new step becomes 2 and subActionIndex 3.
        const int at = row(current);
        insertItem(at, added);
        insertSubAction(at, pasted);
        // The edited step moved one down with its row.
        if (m_cell->subActionIndex >= at)
            ++m_cell->subActionIndex;
        return;
    }
    // Without a current row the step goes to the end, becomes the edited one and is reported like
    // a dropped action.
    addItem(added);
    appendSubAction(pasted);
    setCurrentItem(added);
    const int at = row(added);
    m_cell->subActionIndex = at;
    m_cell->sendWillAppear();
    m_cell->sendTitleParametersDidChange();
    emit sigMultiActionCurrentItemChanged(at, uuid);
}

void TBMultiActionListWidget::onTriggeredDeleteItemAction()
{
    QListWidgetItem* current = currentItem();
    if (!current || !m_cell)
        return;
    // Both notices go out while the step is still in the cell's array.
    emit m_cell->sigWillDisappearForPrivatePluginAction(m_cell->actionUUID(), m_cell->context());
    m_cell->sendWillDisappear();
    const int at = row(current);
    QJsonArray steps = m_cell->subActions();
    if (at < steps.size())
        steps.removeAt(at);
    m_cell->setSubActions(steps);
    // takeItem hands the row to the caller, so it has to be deleted here.
    delete takeItem(at);
    // Qt makes a neighbouring row current when the current one is removed. Clearing it leaves
    // nothing selected, which onCurrentItemChanged reports as -1.
    setCurrentItem(nullptr);
    // The selection signal may run slots outside this class, so m_cell is tested again.
    if (!m_cell || !TBBuiltInActions::indexesSteps(m_cell->uuidOfOwnAction()))
        return;
    QJsonObject settings = m_cell->settingsObject();
    const int index = settings.value(QStringLiteral("Index")).toInt(0);
    // Only an Index at or after the deleted row moves. With Index 2, deleting row 1 gives 1 and
    // deleting row 3 leaves 2; with Index 0, deleting row 0 gives -1, the value raiseStepIndex
    // lifts again.
    if (index < at)
        return;
    settings.insert(QStringLiteral("Index"), index - 1);
    m_cell->setOwnSettings(settings);
    m_cell->loadActionImage();
    m_cell->refreshKeyOnDevice();
}

// ---- Menus ------------------------------------------------------------------------------------

void TBMultiActionListWidget::addEntry(const QString& text, bool enabled, void (TBMultiActionListWidget::*run)())
{
    // An enabled entry is a plain action. A disabled one is a label in a QWidgetAction, so that
    // the menu style's grey QLabel rule applies to it; it is connected to nothing.
    if (enabled) {
        QAction* entry = menu->addAction(text);
        connect(entry, &QAction::triggered, this, run);
        return;
    }
    auto* entry = new QWidgetAction(menu);
    auto* label = new QLabel(text);
    // The action takes ownership of the label and the menu owns the action, so clearing the menu
    // frees both.
    entry->setDefaultWidget(label);
    entry->setText(text);
    entry->setEnabled(false);
    menu->addAction(entry);
}

// The row's menu and the empty area's differ only in whether Copy and Delete
// have a row to work on; Paste depends on the copied action alone.
void TBMultiActionListWidget::showEditMenu(QPoint pos, bool onRow)
{
    // The one menu is refilled each time, because what is enabled depends on the row and the
    // clipboard at that moment. exec returns only when the menu has closed.
    menu->clear();
    using L = TBMultiActionListWidget;
    addEntry(translate("Copy", "拷贝        Ctrl+C"), onRow, &L::onTriggeredCopyItemAction);
    addEntry(translate("Paste", "粘贴        Ctrl+V"), canPasteCopiedAction(), &L::onTriggeredPasteItemAction);
    menu->addSeparator();
    addEntry(translate("Delete", "删除"), onRow, &L::onTriggeredDeleteItemAction);
    menu->exec(pos);
}

void TBMultiActionListWidget::showItemRightClickMenu(QPoint pos)
{
    showEditMenu(pos, true);
}

void TBMultiActionListWidget::showItemRightClickMenu()
{
    showItemRightClickMenu(QCursor::pos());
}

void TBMultiActionListWidget::showMenu(QPoint pos)
{
    showEditMenu(pos, false);
}

void TBMultiActionListWidget::showMenu()
{
    showMenu(QCursor::pos());
}

// ---- Mouse and keys -------------------------------------------------------------------------

void TBMultiActionListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // moveItemOnDrop later looks up the dragged row from this position, so it has to be
        // recorded before the base class can start a drag.
        pressPosition = event->pos();
        setCurrentItem(itemAt(event->pos()));
    }
    // The base class emits itemPressed, which leads to onItemPressed and the selection signal.
    QListWidget::mousePressEvent(event);
}

void TBMultiActionListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The menu opens on release. Its entries act on the current row, which the base class has
    // already set during the right press.
    if (event->button() == Qt::RightButton) {
        if (itemAt(event->pos()))
            showItemRightClickMenu(event->globalPos());
        else
            showMenu(event->globalPos());
    }
    QListWidget::mouseReleaseEvent(event);
}

void TBMultiActionListWidget::keyPressEvent(QKeyEvent* event)
{
    // Handled keys return without the base class, which has its own handling of Ctrl+C. The
    // modifier must be exactly Ctrl: Ctrl+Shift+C goes on to the base class.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        onTriggeredDeleteItemAction();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_C) {
        onTriggeredCopyItemAction();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_V) {
        onTriggeredPasteItemAction();
        return;
    }
    QListWidget::keyPressEvent(event);
}

TBActionCanvasLabel* TBMultiActionListWidget::actionCanvasLabel() const
{
    return m_cell;
}
