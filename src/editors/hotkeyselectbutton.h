#pragma once

#include <QPushButton>
#include <QStringList>

// The hotkey menu button beside a capture button. For now it declares what it
// reports; its key menu comes with the hotkey editors.
class HotkeySelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HotkeySelectButton(QWidget* parent = nullptr);
    // The standard menu offers the usual keys; the other one every key.
    void setStandardHotkeyMode(bool standard) { m_standard = standard; }
    bool isStandardHotkeyMode() const { return m_standard; }

signals:
    void selectHotKey(QString key);
    void selectHotKeyList(QStringList list);

private:
    bool m_standard = true;
};
