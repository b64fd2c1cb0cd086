/*
 * Extends QProcess so that a child sheds the descriptors it inherited and, on request, ends with
 * its parent. Both starts note the parent's pid before the fork, for setupChildProcess to use in
 * the child.
 */
#include "tbchildprocess.h"

#include "childprocesshelper.h"
#include "crashsignalhandler.h"

#include <QCoreApplication>

TBChildProcess::TBChildProcess(QObject* parent)
    : QProcess(parent)
{
}

void TBChildProcess::start(const QString& program, const QStringList& arguments, OpenMode mode)
{
    // Holds until this function returns, so it must be declared before the process is started.
    const CrashSignalHandler::ChildStart held;
    parentPid = QCoreApplication::applicationPid();
    QProcess::start(program, arguments, mode);
}

void TBChildProcess::start(OpenMode mode)
{
    const CrashSignalHandler::ChildStart held;
    parentPid = QCoreApplication::applicationPid();
    QProcess::start(mode);
}

void TBChildProcess::setupChildProcess()
{
    CrashSignalHandler::ChildStart::releaseInChild();
    ChildProcessHelper::closeInheritedOnExec();
    if (endsWithParent)
        ChildProcessHelper::endWithParent(parentPid);
}
