#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QMenu;

// A button that opens a menu of its items under itself and reports a choice
// that differs from the item it shows. The owner sets the shown text.
class OBSDropDownSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OBSDropDownSelectButton(QWidget* parent = nullptr);
    ~OBSDropDownSelectButton() override;

    void clearItems();
    void addItem(const QString& text);
    QStringList items() const { return m_items; }
    // The menu, for those that drive it while it is open.
    QMenu* menu() const { return m_menu; }

signals:
    void selectChange(QString text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QIcon m_selectedMark;
    QString m_currentText;
    QStringList m_items;
};
