// Selecting a cell with the mouse, opening what its action holds with a double
// click, and dragging the cell away.
#include "keycell/tbactioncanvaslabel.h"

#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "tbdevice.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

void TBActionCanvasLabel::mousePressEvent(QMouseEvent* event)
{
    leftPressed = false;
    rightPressed = false;
    doubleClicked = false;
    if (event->button() == Qt::LeftButton) {
        leftPressed = true;
        // A selected cell stays selected: a second click does not toggle it.
        if (!selected)
            select();
        if (!m_actionData.UUID.isEmpty())
            emit sigShowActionPropertyInspectorWidget(this);
        else
            emit sigShowAddActionTipsWidget();
        emit sigControllerChanged(m_controller);
        pressPos = event->pos();
    } else if (event->button() == Qt::RightButton) {
        // The selection changes on the release.
        rightPressed = true;
    }
    event->accept();
}

void TBActionCanvasLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        doubleClicked = true;
    event->accept();
}

void TBActionCanvasLabel::mouseReleaseEvent(QMouseEvent* event)
{
    using namespace TBBuiltInActions;
    if (doubleClicked) {
        doubleClicked = false;
        const QString& uuid = m_actionData.UUID;
        if (isGreyedState(m_actionData)) {
            // A placeholder opens nothing: the deck goes to the page that owns
            // the action, and the cell is selected as by a click.
            emit sigGotoFirstPage(currentProfileName);
            QMouseEvent press(QEvent::MouseButtonPress, event->pos(), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            mousePressEvent(&press);
        } else if (uuid == BackToParent) {
            emit doubleClickedReturnAction(m_actionData);
            emit sigShowSelectActionTipsWidget();
        } else if (uuid == OpenChild) {
            emit doubleClickedFolderAction(m_actionData);
            emit sigShowSelectActionTipsWidget();
        } else if (uuid == Routine || uuid == Random) {
            emit doubleClickedMultiAction(this);
        } else if (uuid == KnobGroup) {
            emit doubleClickedKnobOperatingGroupAction(this);
        } else if (uuid == Carousel) {
            emit sigDoubleClickedMultiActionLunBo(this);
        } else if (uuid == Toggle) {
            emit sigDoubleClickedMultiActionToggle(this);
        } else if (uuid == ActionWheel) {
            emit sigDoubleClickedMultiActionWheel(this);
        } else if (uuid == ActionTrigger) {
            emit sigDoubleClickedMultiActionTrigger(this);
        } else if (uuid == PagePrevious) {
            emit sigPreviousPage();
        } else if (uuid == PageNext) {
            emit sigNextPage();
        }
    } else if (leftPressed) {
        leftPressed = false;
    } else if (rightPressed) {
        rightPressed = false;
        if (m_actionData.UUID != BackToParent && !greyedNoMenu) {
            if (auto* display = device ? qobject_cast<TBDeviceDisplayWidget*>(device->parent()) : nullptr) {
                display->clearSelection();
                select();
            }
            showMenu();
        }
    }
    event->accept();
}

bool TBActionCanvasLabel::mayStartDrag(const QPoint& position) const
{
    return !m_actionData.UUID.isEmpty() && m_actionData.UUID != TBBuiltInActions::BackToParent && !greyedNoDrag
           && leftPressed && (position - pressPos).manhattanLength() >= QApplication::startDragDistance();
}

QMimeData* TBActionCanvasLabel::createDragData()
{
    auto* data = new QMimeData;
    data->setParent(this);
    data->setText(applicationData.targetPath.isEmpty() ? QStringLiteral("tbActionCanvasLabel")
                                                      : applicationData.targetPath);
    return data;
}

void TBActionCanvasLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (mayStartDrag(event->pos())) {
        auto* drag = new QDrag(this);
        drag->setMimeData(createDragData());
        drag->setHotSpot(pressPos);
        drag->setPixmap(pixmap(Qt::ReturnByValue).scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        drag->exec(Qt::MoveAction);
        // The drag's own loop took the release: without this the next move
        // over the cell, with no button pressed, would start another drag.
        leftPressed = false;
        // The drag owns its data and deletes it with itself.
        drag->deleteLater();
    }
    event->accept();
}

void TBActionCanvasLabel::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
}

void TBActionCanvasLabel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
}
