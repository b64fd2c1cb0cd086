#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal on the GUI thread (a
// self-pipe written by the handler, read through a socket notifier), so that a
// request to end the program takes the program's normal way out.
class TBUnixSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers on first use; needs the application object.
    static TBUnixSignals* instance();
    static void release();

signals:
    void sigUnixSignal(int signalNumber);

private:
    TBUnixSignals();
    ~TBUnixSignals() override;
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};
