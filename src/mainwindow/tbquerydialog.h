#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;

// The small modal question with a "Don't Ask Again" box: a text, the box, and
// a confirm and a cancel button. While a message-box answer source is active
// (see CustomMessageBox) the dialog is not shown and that source answers it;
// either way one "question" line goes to the message-box log.
class TBQueryDialog : public QDialog
{
    Q_OBJECT

public:
    struct Texts
    {
        QString title;
        QString text;
        QString checkBoxText;
        QString confirmText;
        QString cancelText;
        // Object names of the check box and the two buttons.
        QString checkBoxName;
        QString confirmName;
        QString cancelName;
    };

    explicit TBQueryDialog(const Texts& texts);

    // True when confirmed; then *dontAskAgain tells whether the box was ticked
    // (an answer source never ticks it). Closing the window counts as cancel.
    static bool ask(const Texts& texts, bool* dontAskAgain);

private:
    QCheckBox* checkBox = nullptr;
};
