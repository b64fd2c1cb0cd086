/*
 * Fits a button's text to its width and gives hotkey capture a button that swallows key presses.
 */
#include "inspector/listenhotkeyinputbutton.h"

#include <QFocusEvent>
#include <QStyle>

void setElidedButtonText(QAbstractButton* button, QString text)
{
    // Measured at the current width, so after a resize the full text must be passed again.
    const int room = button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, qMax(room, 0)));
    button->setToolTip(text);
}

ListenHotKeyInputButton::ListenHotKeyInputButton(QWidget* parent) : QPushButton(parent)
{
}

void ListenHotKeyInputButton::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}

void ListenHotKeyInputButton::focusOutEvent(QFocusEvent* event)
{
    Q_UNUSED(event)
    emit listenHotKeyFocusOut();
}
