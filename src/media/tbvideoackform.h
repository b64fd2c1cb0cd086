#pragma once

#include <QWidget>

class QEventLoop;
class QLineEdit;
class QPushButton;

// The small form that asks, before a video goes to the picture panel's deck,
// how many packets the deck confirms at a time and how long to wait for each
// confirmation. ask() waits until the numbers are accepted or the form is
// closed.
class TBVideoAckForm : public QWidget
{
    Q_OBJECT

public:
    TBVideoAckForm();

    // True with both numbers (0 .. 2147483647) once "提交" accepted them;
    // false when the form was closed first.
    bool ask(int* packetNumber, int* waitTime);

    QLineEdit* packetField() const { return packetEdit; }
    QLineEdit* timeField() const { return timeEdit; }
    QPushButton* submitButton() const { return submit; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onSubmit();

    QLineEdit* packetEdit = nullptr;
    QLineEdit* timeEdit = nullptr;
    QPushButton* submit = nullptr;
    QEventLoop* loop = nullptr;
    bool accepted = false;
    int packets = 0;
    int time = 0;
};
