#pragma once

#include <QPushButton>

// The sound play-type menu button. For now it keeps the index and declares
// what it reports; its menu comes with the sound editors.
class AudioPlayTypeSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AudioPlayTypeSelectButton(QWidget* parent = nullptr);
    void setCurrentIndex(int index) { m_index = index; }
    int currentIndex() const { return m_index; }

signals:
    void audioPlayTypeChanged(int actionType);

private:
    int m_index = 0;
};
