/*
 * Shows a drop-down list under a button and handles the mouse itself. A left press fits the menu's
 * minimum width to the button; the release rebuilds the menu from the stored items, runs it and
 * waits for a choice. Only a choice that differs from the button's text is signalled, and the text
 * is updated after that.
 */
#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

OBSDropDownSelectButton::OBSDropDownSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu(nullptr)), m_selectedMark(QStringLiteral(":/images/selected.png"))
{
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }QMenu::spearator { height: 2px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 3px 3px 3px 3px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"));
    setStyleSheet(QStringLiteral(
        "QPushButton {    background-color: rgb(61, 61, 61);   background-image: url(:/images/arrow_down_icon.png);"
        "   background-origin: content;   background-position: right;   background-repeat: no-repeat;"
        "   border: 1px solid rgb(122, 122, 122);   padding-right: 4px;   padding-left: 2px;   text-align: left;"
        "   font-size: 12px;   color: rgb(255, 255, 255);}QPushButton:hover { background-color: rgb(71, 71, 71); }"));
}

OBSDropDownSelectButton::~OBSDropDownSelectButton()
{
    // The menu was made without a parent, so no parent widget deletes it.
    delete m_menu;
}

void OBSDropDownSelectButton::clearItems()
{
    m_items.clear();
}

void OBSDropDownSelectButton::addItem(const QString& text)
{
    m_items.append(text);
}

void OBSDropDownSelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void OBSDropDownSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_items.isEmpty()) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    m_currentText = text();
    m_menu->clear();
    QAction* shown = nullptr;
    for (const QString& item : qAsConst(m_items)) {
        QAction* action = m_menu->addAction(item);
        // With duplicate items only the first match gets the mark.
        if (!shown && !m_currentText.isEmpty() && item == m_currentText) {
            action->setIcon(m_selectedMark);
            shown = action;
        }
    }
    const QList<QAction*> actions = m_menu->actions();
    // When the text matches no item, shown is null and the menu has no default; an empty text
    // takes the first item.
    m_menu->setDefaultAction(m_currentText.isEmpty() ? actions.value(0) : shown);
    m_menu->adjustSize();
    // exec blocks in its own event loop and returns null when the menu is dismissed.
    QAction* chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
    if (chosen && chosen->text() != m_currentText) {
        m_currentText = chosen->text();
        // Sent before setText, so a handler must take the new choice from the argument: text()
        // still gives the old one.
        emit selectChange(m_currentText);
    }
    setText(m_currentText);
}
