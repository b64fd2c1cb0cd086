/*
 * Keeps a list of texts and a popup menu in step, so that one index means the same entry in both.
 * Filling goes through addItem and addSeparator, which append to both sides. A left press adjusts
 * the menu's width, and the release opens the menu and waits in it until it closes. Only a pick
 * made there emits sigIndexChanged; the setters change text and index silently.
 */
#include "inspector/tbbaseselectbutton.h"

#include <QMenu>
#include <QMouseEvent>

TBBaseSelectButton::TBBaseSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu(this)), m_checkIcon(QStringLiteral(":/images/selected.png"))
{
    m_menu->setMinimumSize(160, height());
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
        "QMenu::spearator { height: 2px; }"
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 3px 3px 3px 3px; "
        "text-align: center; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
        "QMenu::item QLabel { color: rgb(150, 150, 150); background-color: rgb(71, 71, 71); }"));
    setStyleSheet(QStringLiteral(
        "QPushButton {    background-color: rgb(61, 61, 61);   background-image: url(:/images/select_arrow_down_icon.png);   "
        "background-origin: content;   background-position: right;   background-repeat: no-repeat;   "
        "border: 1px solid rgb(122, 122, 122);   padding-right: 4px;   padding-left: 2px;   text-align: center;   "
        "font-size: 12px;   color: rgb(255, 255, 255);}"
        "QPushButton:hover { background-color: rgb(71, 71, 71); }"));
}

TBBaseSelectButton::~TBBaseSelectButton()
{
    m_menu->clear();
    m_menu->deleteLater();
}

void TBBaseSelectButton::addItem(const QString& text)
{
    m_items.append(text);
    m_menu->addAction(text);
}

void TBBaseSelectButton::addSeparator()
{
    m_items.append(QString());
    m_menu->addSeparator();
}

// Resets the selection too, whereas setItems leaves the shown text and the index as they were.
void TBBaseSelectButton::clear()
{
    m_menu->clear();
    m_items.clear();
    m_currentIndex = 0;
    setText(QString());
}

void TBBaseSelectButton::setItems(QStringList items)
{
    // Texts are looked up by first match, so a repeated text could not be told from the earlier
    // one.
    items.removeDuplicates();
    m_menu->clear();
    m_items.clear();
    for (const QString& item : items)
        addItem(item);
}

void TBBaseSelectButton::setCurrentIndex(int index)
{
    // With three items, 0 to 2 pass; an empty list accepts nothing.
    if (index < 0 || index >= m_items.size())
        return;
    setText(m_items.at(index));
    m_currentIndex = index;
}

void TBBaseSelectButton::setCurrentText(const QString& text)
{
    // A text that is not in the list gives -1 and keeps the current selection.
    const int index = m_items.indexOf(text);
    if (index >= 0)
        setCurrentIndex(index);
}

void TBBaseSelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_menu->actions().isEmpty() && m_menu->width() < width())
        m_menu->setMinimumWidth(width());
    // The event is not handed to QPushButton, so the button does not go into its pressed state.
    event->accept();
}

void TBBaseSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // showMenu takes the first action as a last resort, so it must not run on an empty menu.
    if (event->button() == Qt::LeftButton && !m_menu->actions().isEmpty())
        showMenu();
}

void TBBaseSelectButton::showMenu()
{
    const QList<QAction*> actions = m_menu->actions();
    // The mark of the last opening has to go first, or two entries would carry the icon.
    if (QAction* previous = m_menu->defaultAction())
        previous->setIcon(QIcon());
    QAction* marked = nullptr;
    // The index can lie past the end after setItems brought a shorter list: with index 4 and three
    // items left, the entry is searched by the shown text instead.
    if (m_currentIndex >= 0 && m_currentIndex < actions.size()) {
        marked = actions.at(m_currentIndex);
    } else if (!text().isEmpty()) {
        for (QAction* action : actions) {
            if (action->text() == text()) {
                marked = action;
                break;
            }
        }
    } else {
        marked = actions.first();
    }
    if (marked) {
        marked->setIcon(m_checkIcon);
        m_menu->setDefaultAction(marked);
    }
    int widest = 0;
    for (QAction* action : actions)
        widest = qMax(widest, m_menu->fontMetrics().horizontalAdvance(action->text()));
    // Leaves 64 pixels beside the widest text but never goes below the button's width. A text of
    // 120 with a button of 150 gives 184; a text of 60 gives 150.
    m_menu->setMinimumWidth(qMax(widest + 64, width()));
    // The menu's triggered signal also hears actions triggered while it is open.
    QAction* chosen = nullptr;
    const QMetaObject::Connection heard =
        connect(m_menu, &QMenu::triggered, this, [&chosen](QAction* action) { chosen = action; });
    // exec blocks until the menu closes. An action it returns takes precedence over one heard
    // through the signal.
    if (QAction* picked = m_menu->exec(mapToGlobal(rect().bottomLeft())))
        chosen = picked;
    // The lambda refers to a local variable, so the connection must not outlive this call.
    disconnect(heard);
    // Closing without a pick, or picking the text already shown, changes nothing and emits
    // nothing.
    if (!chosen || chosen->text() == text())
        return;
    setText(chosen->text());
    m_currentIndex = m_menu->actions().indexOf(chosen);
    emit sigIndexChanged(m_currentIndex);
}
