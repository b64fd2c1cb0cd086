#pragma once

#include <QPushButton>

class QAbstractButton;

// The button shows the text elided at its right end to its width; the full
// text becomes its tooltip.
void setElidedButtonText(QAbstractButton* button, QString text);

// The hotkey capture button; it reports losing the keyboard focus. Keys pressed
// while it has the focus are what is being captured (through the global hook),
// so they neither click it nor reach the base class: capturing Space or Enter
// does not start the capture over.
class ListenHotKeyInputButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ListenHotKeyInputButton(QWidget* parent = nullptr);

signals:
    void listenHotKeyFocusOut();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
