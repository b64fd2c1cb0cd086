// The list handles the mouse on its viewport itself: a press on a category
// opens or closes it, a right press on an action asks for its context menu, and
// a press on an action followed by a move drags it out of the list.
#include "actionlist/tbactiontreewidget.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include "actionlist/imagebtnbox.h"
#include "actionlist/tbsearchwidget.h"

QMimeData* TBActionTreeWidget::createActionDragData(const QTreeWidgetItem* row)
{
    // Source and targets live in one process: the values travel as variants,
    // nothing is serialised.
    auto* data = new QMimeData;
    data->setObjectName(QStringLiteral("tbAction"));
    data->setProperty("tbActionData", row->data(0, ActionJsonRole).toJsonObject());
    data->setProperty("tbPluginData", row->data(0, PluginManifestRole).toJsonObject());
    data->setProperty("tbPluginDirPath", row->data(0, PluginsFolderRole).toString());
    data->setProperty("tbPluginName", row->data(0, PluginFolderRole).toString());
    return data;
}

bool TBActionTreeWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            handlePress(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            handleMove(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            clearDragState();
            break;
        default:
            break;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void TBActionTreeWidget::handlePress(QMouseEvent* event)
{
    QTreeWidgetItem* row = itemAt(event->pos());
    if (!row)
        return;
    const bool isCategory = row->data(0, IsCategoryRole).toBool();
    if (event->button() == Qt::LeftButton && isCategory) {
        pressedRowName = row->data(0, DisplayNameRole).toString();
        pressPoint = event->pos();
        // While the hiding toggle is on, the row's left strip is its check mark.
        const ImagebtnBox* toggle = searchWidget ? searchWidget->imagebtnBox : nullptr;
        const bool onCheckMark = toggle && toggle->isChecked()
                                 && event->pos().x() - visualItemRect(row).left() < toggle->indent;
        if (!onCheckMark)
            row->setExpanded(!row->isExpanded());
        row->setData(0, ExpandedRole, row->isExpanded());
        viewport()->update();
    } else if (event->button() == Qt::LeftButton) {
        dragArmed = true;
        dragStartPos = event->pos();
        dragItem = row;
        dragItemRect = visualItemRect(row);
        pressedRowName = row->data(0, DisplayNameRole).toString();
        pressPoint = event->pos();
        update();
    } else if (event->button() == Qt::RightButton && !isCategory) {
        QTimer::singleShot(0, this, [this, row] { showPluginContextMenu(row, QCursor::pos()); });
    }
}

void TBActionTreeWidget::handleMove(QMouseEvent* event)
{
    if (!dragArmed || !dragItem || dragItem->data(0, IsCategoryRole).toBool()
        || (event->pos() - dragStartPos).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(createActionDragData(dragItem));
    const QPixmap picture = viewport()->grab(dragItemRect);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
    // Accepted or not: a later move without a pressed button must not start
    // another drag of the same row.
    clearDragState();
}

void TBActionTreeWidget::clearDragState()
{
    dragArmed = false;
    dragStartPos = QPoint(0, 0);
    dragItem = nullptr;
    dragItemRect = QRect();
}
