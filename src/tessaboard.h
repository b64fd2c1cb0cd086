#pragma once

#include <QMainWindow>
#include <QStringList>

class QCefContext;

// The main window. For now it carries only what the program start calls; the
// window itself is built by its own piece of work.
class TessaBoard : public QMainWindow
{
    Q_OBJECT

public:
    explicit TessaBoard(QWidget* parent = nullptr);

    void setCefContext(QCefContext* context);
    // "--RunInBackground" among the arguments: hide the window 500 ms after
    // it was shown (the start-with-system entry starts the program so).
    void runInBackground(const QStringList& arguments);

public slots:
    // A second instance's arguments, joined by ";".
    void restoreWindow(const QString& message);
    void wakeUpCurrentDevice();

private:
    QCefContext* m_cefContext = nullptr;
};
