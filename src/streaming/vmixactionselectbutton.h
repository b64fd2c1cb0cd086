#pragma once

#include <QPushButton>

// The vMix shortcut menu button. For now it keeps the index and declares what
// it reports; its menu comes with the vMix panel.
class vMixActionSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit vMixActionSelectButton(QWidget* parent = nullptr);
    void setCurrentIndex(int index) { m_index = index; }
    int currentIndex() const { return m_index; }

signals:
    void vMixShortcutIndexChanged(int vMixShortcutIndex);

private:
    int m_index = 0;
};
