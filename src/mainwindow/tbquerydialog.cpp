/*
 * Puts one question to the user and hands back both the decision and the tick. The static ask is
 * the way in: it first offers the question to the message-box answer source, and only when that
 * gives no answer does it build a dialog, on the stack and without a parent. The constructor ties
 * the two buttons to accept and reject, which is the result ask reads from exec.
 */
#include "mainwindow/tbquerydialog.h"

#include "custommessagebox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBQueryDialog::TBQueryDialog(const Texts& texts) : QDialog(nullptr)
{
    setWindowTitle(texts.title);
    // CustomizeWindowHint turns off the default title-bar hints, so the close button has to be
    // requested explicitly.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setMinimumSize(200, 120);
    auto* label = new QLabel(texts.text, this);
    label->setWordWrap(true);
    checkBox = new QCheckBox(texts.checkBoxText, this);
    checkBox->setObjectName(texts.checkBoxName);
    checkBox->setStyleSheet(QStringLiteral("QCheckBox:focus { outline: none; }"));
    auto* confirmButton = new QPushButton(texts.confirmText, this);
    confirmButton->setObjectName(texts.confirmName);
    auto* cancelButton = new QPushButton(texts.cancelText, this);
    cancelButton->setObjectName(texts.cancelName);
    connect(confirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->addWidget(label, 1);
    layout->addWidget(checkBox, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(confirmButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
}

// dontAskAgain is written before anything else, so it must not be null.
bool TBQueryDialog::ask(const Texts& texts, bool* dontAskAgain)
{
    *dontAskAgain = false;
    CustomMessageBox::Button answer = QMessageBox::NoButton;
    if (CustomMessageBox::logAndTakeSeamAnswer("question", texts.title, texts.text,
                                               QMessageBox::Ok | QMessageBox::Cancel, &answer))
        return answer == QMessageBox::Ok;

    TBQueryDialog dialog(texts);
    // A tick followed by cancel is dropped: the early return leaves *dontAskAgain false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *dontAskAgain = dialog.checkBox->isChecked();
    return true;
}
