#pragma once

#include <QPushButton>
#include <QStringList>

class QMenu;

// The drop-down button that picks the program a scene is bound to: "None"
// first, the running programs, then "Other..." for any program on disk. The
// value is a program path, "*" (the default scene) or the translated "None".
class AppIdentifierSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AppIdentifierSelectButton(QWidget* parent = nullptr);
    ~AppIdentifierSelectButton() override;

    // Selects a value without emitting anything; an empty one changes nothing.
    void setCurrentItem(QString item);
    // Opens the menu and applies the user's choice.
    void showMenu();

    // The menu's entries as the configurator builds them, once.
    void appendBaseItem(const QString& item);
    void setSeparatorIndex(int index) { separatorIndex = index; }

    QString currentItem() const { return current; }
    QStringList menuItems() const { return items; }
    // The menu while it is open (tests answer it through its actions).
    QMenu* popupMenu() const { return menu; }

signals:
    void sigOptionsChanged(QString item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The program "Other..." names: an executable, or the program a desktop
    // entry starts; empty (after one error box) for anything else.
    QString chooseOtherProgram();
    QString shownText(const QString& item) const;

    int separatorIndex = 0;
    QString current;
    QStringList items;
    QStringList baseItems;
    QMenu* menu = nullptr;
};
