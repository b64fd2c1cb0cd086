#pragma once

#include <QMainWindow>

class QTextEdit;

// The debug log window: shows the diagnostic lines of the devices, the plugins
// and the canvas while it is shown. Lines that arrive while it is hidden,
// minimised or never shown are dropped; it is not the log file.
class TBDebugger : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 1000;

    explicit TBDebugger(QWidget* parent = nullptr);

    // The text view, for tests.
    QTextEdit* view() const { return logView; }
    bool isSuspended() const { return outputSuspended; }

public slots:
    void onPrintLog(QString text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTextEdit* logView = nullptr;
    bool outputSuspended = true;
    qint64 offsetSecond = -1;  // the second utcOffsetMs was looked up in
    qint64 utcOffsetMs = 0;
};
