#pragma once

#include <QPushButton>
#include <QStringList>

// A button that shows one of a list of items and offers the others in a menu on
// a left click; choosing a different item shows it and reports its index.
class CustomSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CustomSelectButton(QWidget* parent = nullptr);

    // Later duplicates are dropped; the first item is shown.
    void setItems(const QStringList& items);
    QStringList items() const { return m_items; }
    // Shows the item without reporting it; an index outside the list is ignored.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }

signals:
    void sigIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void choose(int index);

    QStringList m_items;
    int m_currentIndex = -1;
};
