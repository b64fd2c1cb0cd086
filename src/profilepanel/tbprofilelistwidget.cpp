/*
 * Builds a dark list whose rows carry an icon path, a name and up to three application identifiers
 * as item data, which the delegate reads to paint and edit them. A left press stores the position
 * and row that a later drop takes as its starting point. The event filter catches the viewport's
 * drop ahead of Qt's own handling, so handleDrop decides the new row. A right release opens the
 * menu, and renames, moves, deletions and exports leave the widget as signals.
 */
#include "profilepanel/tbprofilelistwidget.h"

#include "languageutilities.h"
#include "profilepanel/tbprofilelistwidgetitemdelegate.h"

#include <QAction>
#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

namespace {

QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

} // namespace

TBProfileListWidget::TBProfileListWidget(QWidget* parent) : QListWidget(parent)
{
    // The menu is created without a parent, so no other object deletes it; the destructor has to.
    contextMenu = new QMenu();
    contextMenu->clear();
    contextMenu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
        "QMenu::separator { height: 2px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 6px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
        "QMenu QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 3px; }"));

    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setIconSize(QSize(40, 40));

    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, QColor(38, 38, 38));
        colours.setColor(group, QPalette::AlternateBase, QColor(38, 38, 38));
        colours.setColor(group, QPalette::Text, QColor(230, 230, 230));
    }
    setPalette(colours);
    setAlternatingRowColors(true);

    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral(
        "QListWidget { color: rgb(230, 230, 230); background-color: rgb(45, 45, 45); border: none; padding: 0px; }"
        "QListWidget::item { color: rgb(230, 230, 230); border: none; }"
        "QScrollBar:vertical { max-width: 10px; min-height: 30px; background: rgb(41, 41, 41); }"
        "QScrollBar::handle:vertical { background: rgb(80, 80, 80); border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background: rgb(80, 80, 80); }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: rgb(41, 41, 41); }"));

    installEventFilter(this);
    viewport()->installEventFilter(this);
    setItemDelegate(new TBProfileListWidgetItemDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

TBProfileListWidget::~TBProfileListWidget()
{
    contextMenu->clear();
    contextMenu->deleteLater();
}

QListWidgetItem* TBProfileListWidget::addProfileItem(QString iconPath, QString name, QStringList appIdentifiers)
{
    auto* item = new QListWidgetItem();
    // List items are not editable by default, and editItem opens no editor without this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setSizeHint(QSize(width(), itemHeight));
    item->setData(IconRole, iconPath);
    item->setData(NameRole, name);
    const QString none = translated("None", "无");
    // Blank entries and the translated word for none go before the slots are filled, so the rest
    // close up: {"", "a", "b"} puts "a" under FirstAppRole and "b" under the next role.
    // Identifiers past the third are ignored.
    appIdentifiers.removeAll(QString());
    appIdentifiers.removeAll(none);
    for (int i = 0; i < appIdentifiers.size() && i < 3; ++i)
        item->setData(FirstAppRole + i, appIdentifiers.at(i));
    addItem(item);
    return item;
}

void TBProfileListWidget::setItemAppIdentifiers(QListWidgetItem* item, QStringList appIdentifiers)
{
    if (!item)
        return;
    // Clearing all three slots first keeps old marks from outliving a shorter list. Unlike
    // addProfileItem, nothing is filtered here, so an empty entry keeps its slot and is painted as
    // a gap.
    for (int i = 0; i < 3; ++i)
        item->setData(FirstAppRole + i, QVariant());
    for (int i = 0; i < appIdentifiers.size() && i < 3; ++i)
        item->setData(FirstAppRole + i, appIdentifiers.at(i));
    viewport()->update();
}

void TBProfileListWidget::emitProfileNameChanged(QListWidgetItem* item, QString newProfileName)
{
    if (item)
        emit sigProfileNameChanged(item, newProfileName);
}

void TBProfileListWidget::onTriggeredRenameProfile()
{
    // A right press on a row has already made it current through the base class, so the menu acts
    // on the row under the pointer.
    if (QListWidgetItem* item = currentItem())
        editItem(item);
}

void TBProfileListWidget::onTriggeredDeleteProfile()
{
    // The signal names no row; the receiver has to work out which profile is meant.
    emit sigRemoveProfile();
}

void TBProfileListWidget::onTriggeredExportProfile()
{
    emit sigExportProfile();
}

void TBProfileListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressPosition = event->pos();
        // A press on empty space stores -1, which handleDrop later rejects. Other buttons leave
        // the stored start of a drag alone.
        pressedRow = row(itemAt(pressPosition));
    }
    QListWidget::mousePressEvent(event);
}

void TBProfileListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The menu runs its own event loop, so the base class sees this release only after the menu
    // has closed.
    if (event->button() == Qt::RightButton)
        showContextMenu(QCursor::pos());
    QListView::mouseReleaseEvent(event);
}

void TBProfileListWidget::showContextMenu(const QPoint& globalPosition)
{
    // Filling the menu anew on each showing fetches the texts again, so they can follow a language
    // change.
    contextMenu->clear();
    connect(contextMenu->addAction(translated("Rename", "重命名")), &QAction::triggered, this,
            &TBProfileListWidget::onTriggeredRenameProfile);
    connect(contextMenu->addAction(translated("Delete", "删除")), &QAction::triggered, this,
            &TBProfileListWidget::onTriggeredDeleteProfile);
    contextMenu->addSeparator();
    connect(contextMenu->addAction(translated("Export", "导出")), &QAction::triggered, this,
            &TBProfileListWidget::onTriggeredExportProfile);
    contextMenu->exec(globalPosition);
}

bool TBProfileListWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the drop here; otherwise the base class would also apply the dragged
    // data to the model, on top of the move made by handleDrop.
    if (watched == viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        handleDrop(drop);
        drop->accept();
        return true;
    }
    return QListWidget::eventFilter(watched, event);
}

void TBProfileListWidget::handleDrop(QDropEvent* dropEvent)
{
    if (count() < 2) {
        setCurrentItem(nullptr);
        return;
    }
    const int height = itemHeight;
    const int half = height / 2;
    const int from = pressedRow;
    const QPoint at = dropEvent->pos();
    QListWidgetItem* pressed = itemAt(pressPosition);
    QListWidgetItem* target = itemAt(at);
    int to = -1;
    if (!target) {
        // This is one more than the last place once the item is taken out; insertItem clamps it to
        // the end, while the signal passes it on unclamped.
        to = count();
    } else if (target == pressed) {
        return;
    } else {
        const int row = this->row(target);
        // Measured from the row as shown, so a scrolled list moves the row
        // under the pointer.
        const int below = at.y() - visualItemRect(target).top();
        const int above = height - below;
        // Moving down, the target slips up by one when the dragged row is taken out. From row 1
        // onto row 3, a drop 30 pixels into the target gives 3, just after it, and one 10 pixels
        // in gives 2, just before it.
        if (from <= row) {
            if (below > half)
                to = row;
            else if (row - 1 == from)
                return;
            else
                to = row - 1 < 0 ? row : row - 1;
        } else if (row == 0) {
            to = above > half ? 0 : 1;
        } else if (from == row + 1) {
            // The dragged row already lies directly under the target, so only the target's upper
            // half means a move.
            if (above > half)
                to = row;
            else
                return;
        } else if (above < half) {
            // Moving up leaves the target's own number unchanged: from row 4 onto the lower half
            // of row 1 gives 2, right after it.
            to = row + 1;
        } else {
            to = above >= height ? row - 1 : row;
        }
    }
    if (from < 0 || from >= count())
        return;
    // takeItem passes ownership to the caller, so the item must go back into the list; its role
    // data travels with it.
    QListWidgetItem* moved = takeItem(from);
    insertItem(to, moved);
    // Emitted after the move, so receivers that read the list find the new order.
    emit sigProfileItemPositionChanged(from, to);
    setCurrentItem(nullptr);
}
