#pragma once

#include <QIcon>
#include <QPushButton>
#include <QVector>

class QMenu;

// The sound play-type menu button. Its value is the stored play-type code,
// which the soundboard player acts on: an edition without the overlap mode
// leaves that entry out and keeps the other entries' codes.
class AudioPlayTypeSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AudioPlayTypeSelectButton(QWidget* parent = nullptr);
    ~AudioPlayTypeSelectButton() override;

    // Shows the entry of that code; a code the menu lacks is ignored.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }

signals:
    void audioPlayTypeChanged(int actionType);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QIcon m_checkIcon;
    int m_currentIndex = 0;  // the current entry's position in the menu
    QVector<int> m_codes;    // each entry's code, in menu order
};
