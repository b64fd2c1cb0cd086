/*
 * Swallows the mouse events it gets and, when editable, answers the release of the right button
 * with a one-entry menu at the pointer. Choosing the entry runs updateImage(), whose body is
 * empty, so the shown picture stays as it is.
 */
#include "media/tbscreensaverlabel.h"

#include "languageutilities.h"

#include <QMenu>
#include <QMouseEvent>

TBScreensaverLabel::TBScreensaverLabel(QWidget* parent, bool editable) : QLabel(parent), editable(editable)
{
    setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); border: 1px solid rgb(71, 71, 71); }"));
}

void TBScreensaverLabel::updateImage()
{
}

void TBScreensaverLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        lastCursor = cursor();
    event->accept();
}

void TBScreensaverLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::RightButton || !editable)
        return;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this handler. Deleting it on close keeps
    // repeated right clicks from piling up menus as children of the label.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
                                       "QMenu::item { color: rgb(255, 255, 255); padding: 6px; }"
                                       "QMenu::item:selected { background-color: rgb(0, 120, 255); }"));
    QAction* change = menu->addAction(
        LanguageUtilities::instance()->translate(QStringLiteral("ChangeImage"), QStringLiteral("更换图像")));
    connect(change, &QAction::triggered, this, &TBScreensaverLabel::updateImage);
    menu->popup(event->globalPos());
}

void TBScreensaverLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
