#pragma once

#include <QIcon>
#include <QMap>
#include <QPushButton>
#include <QStringList>

class QMenu;

// The hotkey menu button beside a capture button: every key name a hotkey can
// hold, in groups, and a panel of modifier boxes whose ticked names lead the
// list a chosen key is reported with.
class HotkeySelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HotkeySelectButton(QWidget* parent = nullptr);
    ~HotkeySelectButton() override;

    // The standard menu adds the keys only ordinary hotkeys can send; it is
    // read when the menu is next opened.
    void setStandardHotkeyMode(bool standard) { m_standard = standard; }
    bool isStandardHotkeyMode() const { return m_standard; }

    // The key names of one opening of the menu, top to bottom, in either mode.
    static QStringList keyNames(bool standard);

signals:
    // Never emitted by the button: every choice goes out as a list.
    void selectHotKey(QString key);
    void selectHotKeyList(QStringList list);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildMenu();
    void onModifierStateChanged(int state);

    QMenu* m_menu = nullptr;
    QList<QMenu*> m_olderSubmenus;
    QIcon m_dropDownIcon;
    QIcon m_blankIcon;
    QIcon m_checkIcon;
    bool m_standard = false;
    // Meaningful for one opening only: every rebuild unticks them all.
    QMap<QString, bool> m_modifierStates;
    // No entry offers it (every modifier name carries its side); kept false.
    bool m_distinguishLeftRight = false;
};
