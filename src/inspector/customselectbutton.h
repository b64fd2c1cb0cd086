#pragma once

#include <QIcon>
#include <QPushButton>
#include <QStringList>

class QMenu;

// A button that shows one of a short list of texts and offers them all in a
// menu hanging below it; choosing another text shows it and reports its index.
// Only the user's choice reports: the setters are silent.
class CustomSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CustomSelectButton(QWidget* parent = nullptr);
    ~CustomSelectButton() override;

    // Later duplicates are dropped. The shown text and index stay until
    // setCurrentIndex or a choice replaces them, so callers set the index after.
    void setItems(const QStringList& items);
    QStringList items() const { return m_items; }
    // Shows the item without reporting it; an index outside the list is ignored.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }

signals:
    void sigIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList m_items;
    QMenu* m_menu = nullptr;
    QIcon m_selectedIcon;
    int m_currentIndex = -1;
};
