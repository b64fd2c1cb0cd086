#pragma once

#include <QHash>
#include <QIcon>
#include <QPushButton>
#include <QStringList>

class QMenu;

// A drop-down select: the button shows one item, a left click opens a menu of
// all of them with the shown one marked, and picking another item shows it and
// reports its index. The button never emits clicked.
class TBBaseSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TBBaseSelectButton(QWidget* parent = nullptr);
    ~TBBaseSelectButton() override;

    void addItem(const QString& text);
    // An empty item keeps item and menu indexes aligned with the separator.
    void addSeparator();
    void clear();
    // Later duplicates are dropped.
    void setItems(QStringList items);
    // Shows item i without a signal; an index outside the items changes nothing.
    void setCurrentIndex(int index);
    void setCurrentText(const QString& text);
    int currentIndex() const { return m_currentIndex; }
    QString currentText() const { return text(); }
    QStringList items() const { return m_items; }
    QHash<int, QString> itemData() const { return m_itemData; }
    void setItemData(const QHash<int, QString>& data) { m_itemData = data; }

signals:
    void sigIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showMenu();

    QStringList m_items;
    QMenu* m_menu = nullptr;
    QIcon m_checkIcon;
    int m_currentIndex = 0;
    QHash<int, QString> m_itemData;
};
