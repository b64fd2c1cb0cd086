#include "tbchildprocess.h"

#include "childprocesshelper.h"
#include "crashsignalhandler.h"

TBChildProcess::TBChildProcess(QObject* parent)
    : QProcess(parent)
{
}

void TBChildProcess::start(const QString& program, const QStringList& arguments, OpenMode mode)
{
    const CrashSignalHandler::ChildStart held;
    QProcess::start(program, arguments, mode);
}

void TBChildProcess::start(OpenMode mode)
{
    const CrashSignalHandler::ChildStart held;
    QProcess::start(mode);
}

void TBChildProcess::setupChildProcess()
{
    CrashSignalHandler::ChildStart::releaseInChild();
    ChildProcessHelper::closeInheritedOnExec();
}
