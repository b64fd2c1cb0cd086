#pragma once

#include <QPushButton>

class QAbstractButton;

// The button shows the text elided at its right end to its width; the full
// text becomes its tooltip.
void setElidedButtonText(QAbstractButton* button, QString text);

// The hotkey capture button; it reports losing the keyboard focus. Its key
// handling comes with the hotkey capture.
class ListenHotKeyInputButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ListenHotKeyInputButton(QWidget* parent = nullptr);

signals:
    void listenHotKeyFocusOut();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
