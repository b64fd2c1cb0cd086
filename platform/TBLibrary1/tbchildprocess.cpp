#include "tbchildprocess.h"

#include "childprocesshelper.h"

TBChildProcess::TBChildProcess(QObject* parent)
    : QProcess(parent)
{
}

void TBChildProcess::setupChildProcess()
{
    ChildProcessHelper::closeInheritedOnExec();
}
