/*
 * Asks for two numbers and makes the caller wait for them without freezing the interface. ask()
 * shows the form and runs a local event loop; onSubmit() or closeEvent() ends that loop, and the
 * accepted flag tells ask() which of the two it was. The numbers pass through members, and the
 * caller's variables are written only on acceptance.
 */
#include "media/tbvideoackform.h"

#include "custommessagebox.h"
#include "languageutilities.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <climits>

namespace {

// An unsigned decimal number the deck's parameters can hold.
bool parseNumber(const QString& text, int* value)
{
    // Empty text fails the conversion. 2147483647 passes, while 2147483648 converts but is
    // refused, as it would not fit an int.
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 10);
    if (!ok || number > qulonglong(INT_MAX))
        return false;
    *value = int(number);
    return true;
}

} // namespace

TBVideoAckForm::TBVideoAckForm() : QWidget(nullptr)
{
    packetEdit = new QLineEdit;
    timeEdit = new QLineEdit;
    submit = new QPushButton(QStringLiteral("提交"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("waitForVideoACKPacket"), packetEdit);
    form->addRow(QStringLiteral("waitForVideoACKTime"), timeEdit);
    form->addRow(submit);
    connect(submit, &QPushButton::clicked, this, &TBVideoAckForm::onSubmit);
}

bool TBVideoAckForm::ask(int* packetNumber, int* waitTime)
{
    accepted = false;
    show();
    QEventLoop wait;
    loop = &wait;
    wait.exec();
    // The loop lives on this function's stack, so the pointer must be cleared before returning;
    // the handlers test it before calling quit().
    loop = nullptr;
    if (accepted) {
        *packetNumber = packets;
        *waitTime = time;
    }
    return accepted;
}

void TBVideoAckForm::onSubmit()
{
    int packetValue = 0;
    int timeValue = 0;
    // One bad field refuses both numbers. The form stays open and the loop keeps running, so the
    // input can be corrected.
    if (!parseNumber(packetEdit->text(), &packetValue) || !parseNumber(timeEdit->text(), &timeValue)) {
        CustomMessageBox::showWarning(LanguageUtilities::instance(), nullptr, QStringLiteral("输入错误"),
                                      QStringLiteral("请输入有效的数字！"), QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    CustomMessageBox::showInformation(LanguageUtilities::instance(), nullptr, QStringLiteral("提交成功"),
                                      QStringLiteral("waitForVideoACKPacket: %1\nwaitForVideoACKTime: %2")
                                          .arg(packetValue)
                                          .arg(timeValue),
                                      QMessageBox::Ok, QMessageBox::NoButton);
    packets = packetValue;
    time = timeValue;
    // Has to be set before the loop ends, because ask() reads it as soon as exec() returns.
    accepted = true;
    hide();
    if (loop)
        loop->quit();
}

void TBVideoAckForm::closeEvent(QCloseEvent* event)
{
    // Leaving the form ends the wait: the upload does not go on.
    if (loop && !accepted)
        loop->quit();
    QWidget::closeEvent(event);
}
