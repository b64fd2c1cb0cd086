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

    // QProcess's starts, held against a crash between the fork and the
    // hand-over to the child (CrashSignalHandler::ChildStart).
    void start(const QString& program, const QStringList& arguments, OpenMode mode = ReadWrite);
    void start(OpenMode mode = ReadWrite);

    // The child is ended when this process ends, however it ends: for
    // children that must not outlive it (the start-up splash never ends by
    // itself). Set before start.
    void setEndsWithParent(bool ends) { endsWithParent = ends; }

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    bool endsWithParent = false;
    qint64 parentPid = 0;
};
