#include "inspector/customselectbutton.h"

#include <QMenu>
#include <QMouseEvent>

CustomSelectButton::CustomSelectButton(QWidget* parent) : QPushButton(parent)
{
}

void CustomSelectButton::setItems(const QStringList& items)
{
    m_items = items;
    m_items.removeDuplicates();
    m_currentIndex = -1;
    setText(QString());
    setCurrentIndex(0);
}

void CustomSelectButton::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_currentIndex = index;
    setText(m_items.at(index));
}

void CustomSelectButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_items.isEmpty()) {
        QPushButton::mousePressEvent(event);
        return;
    }
    QMenu menu(this);
    for (int i = 0; i < m_items.size(); ++i)
        menu.addAction(m_items.at(i), this, [this, i] { choose(i); });
    menu.exec(mapToGlobal(QPoint(0, height())));
    event->accept();
}

void CustomSelectButton::choose(int index)
{
    if (m_items.at(index) == text())
        return;
    setCurrentIndex(index);
    emit sigIndexChanged(index);
}
