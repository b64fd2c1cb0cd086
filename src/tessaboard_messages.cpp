#include "tessaboard.h"

#include "singleapplication.h"
#include "tbdebugger.h"

#include <QDebug>

void TessaBoard::restoreWindow(QString arguments)
{
    // Second-instance messages may carry URL callbacks with tokens: only the
    // redacted form is logged or shown. What the message asks for (packages to
    // install) is handled by the second-instance work; every message brings the
    // window to the front.
    const QString shown = SingleApplication::redactedMessage(arguments);
    qInfo().noquote() << "--------- restoreWindow  " + shown;
    if (debugger)
        debugger->onPrintLog(QStringLiteral("--------- restoreWindow  ") + shown);
    showTessaBoard();
}
