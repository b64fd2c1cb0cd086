/*
 * Edits the three steps of one key through three slots, each wrapping a key cell of its own.
 * Opening a key copies its stored steps into the slot cells; when a slot cell reports a new
 * action, the signal runs through the slot to the editor, which writes all slots back into the
 * key's step array. Clicks run the same way and end in sigMultiActionCurrentItemChanged with the
 * location and UUID. The key is shared through weak pointers, so code tests it for null before
 * storing.
 */
#include "editors/tbmultiactiontriggerwidget.h"

#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int SlotCount = 3;

}  // namespace

// ---- A slot ---------------------------------------------------------------------------------

TBMultiActionTriggerQLabel::TBMultiActionTriggerQLabel(TBMultiActionTriggerWidget* parent)
    : QLabel(parent), editor(parent)
{
    // Of the 100 pixels the cell takes 80 and the gap 8, which leaves 12 for the name.
    setFixedSize(80, 100);
    device = new TBDevice(LanguageUtilities::instance(), this);
    cell = new TBActionCanvasLabel(device, this);
    cell->setFixedSize(80, 80);
    nameLabel = new QLabel(QStringLiteral("left"), this);
    nameLabel->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(cell, 4);
    column->addSpacing(8);
    column->addWidget(nameLabel, 1);
    cell->installEventFilter(this);

    connect(cell, &TBActionCanvasLabel::sigActionTrigger, this,
            [this](ActionData actionData) { emit sigUpdateTriggerLabelListData(actionData); });
    connect(cell, &TBActionCanvasLabel::sigActionTriggerImage, this, &TBMultiActionTriggerQLabel::onCellImageChanged);
    connect(cell, &TBActionCanvasLabel::sigShowActionPropertyInspectorWidget, this,
            [this](TBActionCanvasLabel*) { emit sigClecked(this); });
}

TBMultiActionTriggerQLabel::~TBMultiActionTriggerQLabel()
{
    // The cell goes before its device object, which, made first, would
    // otherwise be deleted first among the slot's children.
    cell->removeEventFilter(this);
    delete cell;
    cell = nullptr;
}

// A location past the end of the stored steps reads as an undefined JSON value and so as an empty
// object. Without a key the cell keeps what it shows.
void TBMultiActionTriggerQLabel::loadFromKey()
{
    if (!actionCanvasLabel)
        return;
    cell->setProfilePath(actionCanvasLabel->profilePath());
    cell->setProfileKey(actionCanvasLabel->profileKey());
    // The full record: a slot stored again keeps its state and controller.
    cell->setActionData(
        Utilities::actionDataFromJson(actionCanvasLabel->actionData().Actions.at(location).toObject()));
}

// Takes the key from the editor again first, so the slot reloads from the one being edited now.
void TBMultiActionTriggerQLabel::onCellImageChanged()
{
    actionCanvasLabel = editor->actionCanvasLabel();
    loadFromKey();
}

// Gives the action a new ActionID, also in the caller's copy, then swaps a single entry in the
// key's array and sets the whole array again. With the key gone nothing is stored or reported.
void TBMultiActionTriggerQLabel::storeSubAction(PluginData& plugin, ActionData& action)
{
    Q_UNUSED(plugin)
    action.ActionID = TBProfileManager::instance()->getNewActionID();
    const QJsonObject stored = Utilities::actionDataToJson(action);
    TBActionCanvasLabel* key = editor->actionCanvasLabel();
    if (!key)
        return;
    // replace needs an existing index: with one stored step and location 2 the list is first
    // padded to three.
    QJsonArray steps = TBMultiActionTriggerWidget::paddedSubActions(key);
    steps.replace(location, stored);
    key->setSubActions(steps);
    emit sigMultiActionCurrentItemChanged(location, action.UUID);
}

bool TBMultiActionTriggerQLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cell) {
        // Without a key (never given, or deleted with its deck or page) the cell
        // would store what it takes into a page that no longer shows it.
        if (!editor->actionCanvasLabel()
            && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop
                || event->type() == QEvent::KeyPress)) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Drop) {
            // The filter runs before the cell handles the event, so the report waits 5 ms; sent at
            // once, it would carry the UUID from before the drop. The slot as context cancels the
            // timer when the slot is deleted.
            QTimer::singleShot(5, this, [this] { emit sigClecked(this); });
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A slot holding a multi-action must not open an editor of its own.
            return true;
        }
    }
    return QLabel::eventFilter(watched, event);
}

void TBMultiActionTriggerQLabel::mousePressEvent(QMouseEvent* event)
{
    emit sigClecked(this);
    if (event->button() == Qt::LeftButton) {
        if (!cell->actionData().UUID.isEmpty())
            emit sigShowActionPropertyInspectorWidget(this);
        else
            emit sigShowAddActionTipsWidget();
    }
    // Kept here: a press passed on to the editor would reach its filter, which deselects every
    // slot and reports -1.
    event->accept();
}

void TBMultiActionTriggerQLabel::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return;
    TBActionCanvasLabel* key = actionCanvasLabel;
    if (!key)
        return;
    emit key->sigWillDisappearForPrivatePluginAction(key->actionUUID(), key->context());
    key->sendWillDisappear();
    QJsonArray steps = TBMultiActionTriggerWidget::paddedSubActions(key);
    steps.replace(location, QJsonObject());
    key->setSubActions(steps);
    // Reloading comes first, so the click reported next carries the UUID of the emptied slot and
    // not the removed one.
    editor->setActionCanvasLabel(key);
    emit sigClecked(this);
}

// ---- The editor -----------------------------------------------------------------------------

TBMultiActionTriggerWidget::TBMultiActionTriggerWidget(QWidget* parent) : QWidget(parent)
{
    // Ties a member pointer to its index in the step array and its place on screen. The two orders
    // differ: from left to right the locations are 1, 0, 2, which is also the order of
    // triggerLabels.
    struct Place
    {
        TBMultiActionTriggerQLabel** slot;
        int location;
        QPoint position;
    };
    for (const Place& place : {Place{&leftSlot, 1, QPoint(20, 40)}, Place{&middleSlot, 0, QPoint(200, 20)},
                               Place{&rightSlot, 2, QPoint(340, 40)}}) {
        auto* slot = new TBMultiActionTriggerQLabel(this);
        slot->location = place.location;
        slot->cell->triggerSlotIndex = place.location;
        slot->move(place.position);
        triggerLabels.append(slot);
        connect(slot, &TBMultiActionTriggerQLabel::sigClecked, this,
                &TBMultiActionTriggerWidget::onTriggerLabelClicked);
        connect(slot, &TBMultiActionTriggerQLabel::sigUpdateTriggerLabelListData, this,
                &TBMultiActionTriggerWidget::updateTriggerLabelListData);
        *place.slot = slot;
    }
    middleSlot->nameLabel->setText(QStringLiteral("meider"));
    rightSlot->nameLabel->setText(QStringLiteral("right"));
    installEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    setStyleSheet(QStringLiteral("TBMultiActionTriggerWidget { color: rgb(230, 230, 230); background-color: rgb(41, "
                                 "41, 41); border: none; padding: 0px; }"));
}

TBMultiActionTriggerWidget::~TBMultiActionTriggerWidget() = default;

QJsonArray TBMultiActionTriggerWidget::paddedSubActions(const TBActionCanvasLabel* cell)
{
    // Slots are written by index: a shorter stored list is filled up with empty slots.
    QJsonArray steps = cell->subActions();
    while (steps.size() < SlotCount)
        steps.append(QJsonObject());
    return steps;
}

void TBMultiActionTriggerWidget::setActionCanvasLabel(TBActionCanvasLabel* cell)
{
    // Set even when null, which stops storing and makes the slots' filters refuse drags and keys.
    m_cell = cell;
    if (!cell)
        return;
    // Each slot cell is linked once, however often the editor opens.
    cell->linkedTriggerCells.removeAll(QPointer<TBActionCanvasLabel>());
    for (TBMultiActionTriggerQLabel* slot : qAsConst(triggerLabels)) {
        slot->actionCanvasLabel = cell;
        slot->loadFromKey();
        if (!cell->linkedTriggerCells.contains(slot->cell))
            cell->linkedTriggerCells.append(slot->cell);
    }
}

// With the middle slot clicked, left is deselected, middle is reported and right is deselected
// after that; the UUID is whatever the clicked slot's cell holds at this moment.
void TBMultiActionTriggerWidget::onTriggerLabelClicked(TBMultiActionTriggerQLabel* triggerLabel)
{
    for (TBMultiActionTriggerQLabel* slot : qAsConst(triggerLabels)) {
        if (slot == triggerLabel)
            emit sigMultiActionCurrentItemChanged(slot->location, slot->cell->actionData().UUID);
        else
            slot->cell->deselect();
    }
}

void TBMultiActionTriggerWidget::updateTriggerLabelListData(ActionData inActionData)
{
    Q_UNUSED(inActionData)
    // All three entries are written from the cells, so the untouched two keep
    // what the cells hold of them.
    for (TBMultiActionTriggerQLabel* slot : qAsConst(triggerLabels)) {
        PluginData plugin;
        ActionData action = slot->cell->actionData();
        // Each call reads the key's array afresh and so keeps the entries written by the calls
        // before. The two unchanged steps get new ActionIDs as well.
        slot->storeSubAction(plugin, action);
    }
}

bool TBMultiActionTriggerWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            for (TBMultiActionTriggerQLabel* slot : qAsConst(triggerLabels))
                slot->cell->deselect();
            setFocus(Qt::OtherFocusReason);
            // Location -1 means no slot: the UUID is the key's own, so editing goes back to the
            // key.
            if (m_cell)
                emit sigMultiActionCurrentItemChanged(-1, m_cell->actionData().UUID);
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TBMultiActionTriggerWidget::keyPressEvent(QKeyEvent* event)
{
    // No key travels on to the panel or the main window.
    event->accept();
}

// Turns null by itself when the key is deleted, so the result must be tested on every use.
TBActionCanvasLabel* TBMultiActionTriggerWidget::actionCanvasLabel() const
{
    return m_cell;
}
