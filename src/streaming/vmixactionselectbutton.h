#pragma once

#include <QIcon>
#include <QPushButton>

class QMenu;

// The drop-down of the vMix shortcut action's page: thirteen vMix functions in
// a fixed order, whose position the key cell turns into a key of vMix's own
// shortcut table. The button reports the position of the entry the user picks.
class vMixActionSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit vMixActionSelectButton(QWidget* parent = nullptr);
    ~vMixActionSelectButton() override;

    // A position within the menu becomes current and shows its text; any
    // other number changes nothing. Never emits.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_index; }

signals:
    void vMixShortcutIndexChanged(int vMixShortcutIndex);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QIcon m_markIcon;
    int m_index = 0;
};
