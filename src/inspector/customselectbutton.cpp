#include "inspector/customselectbutton.h"

#include "editors/tbselectorstyle.h"

#include <QMenu>
#include <QMouseEvent>

CustomSelectButton::CustomSelectButton(QWidget* parent)
    : QPushButton(parent), m_menu(new QMenu(this)), m_selectedIcon(QString::fromLatin1(TBSelectorStyle::SelectedIcon))
{
    m_menu->setMinimumSize(160, height());
    m_menu->setStyleSheet(TBSelectorStyle::menuStyleSheet(TBSelectorStyle::LabelRule::With));
    setStyleSheet(TBSelectorStyle::buttonStyleSheet());
}

CustomSelectButton::~CustomSelectButton()
{
    // The menu may still be closing its nested loop when the button goes.
    m_menu->clear();
    m_menu->setParent(nullptr);
    m_menu->deleteLater();
}

void CustomSelectButton::setItems(const QStringList& items)
{
    m_items = items;
    m_items.removeDuplicates();
    m_menu->clear();
    for (const QString& item : qAsConst(m_items))
        m_menu->addAction(item);
}

void CustomSelectButton::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_currentIndex = index;
    setText(m_items.at(index));
}

// The press only widens the menu to the button: the button never looks
// pressed and never emits clicked, the menu opens on the release.
void CustomSelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void CustomSelectButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    TBSelectorStyle::markCurrent(m_menu, m_currentIndex, text(), m_selectedIcon);
    m_menu->resize(m_menu->sizeHint());
    QAction* chosen = TBSelectorStyle::runMenu(m_menu, mapToGlobal(QPoint(0, 0)) + QPoint(0, height()));
    if (!chosen || chosen->text() == text())
        return;
    const int index = m_menu->actions().indexOf(chosen);
    setText(chosen->text());
    m_currentIndex = index;
    emit sigIndexChanged(index);
}
