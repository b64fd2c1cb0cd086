#pragma once

#include <QProcess>

// A process the program starts and watches, which inherits nothing of the
// program but the standard streams QProcess gives it. Qt gives a child every
// descriptor not marked close-on-exec (the browser's files and channels
// among them), and a child holding the browser's channel keeps a renderer
// running after the program is gone.
class TBChildProcess : public QProcess
{
public:
    explicit TBChildProcess(QObject* parent = nullptr);

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;
};
