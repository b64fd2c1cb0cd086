#include "mainwindow/tbdebugger.h"

#include "core/tbcoreconfiguration.h"
#include "utilities.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QIcon>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

TBDebugger::TBDebugger(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Debugger"));
    setWindowIcon(QIcon(QDir::toNativeSeparators(Utilities::getProgramPath() + QLatin1Char('/')
                                                 + TBCoreConfiguration::getSoftwareIcon())));
    setMinimumSize(800, 400);
    setStyleSheet(QStringLiteral(
        "QMainWindow { background-color: rgb(255, 255, 255); }QTextEdit { color: rgb(0, 0, 0); }"));

    logView = new QTextEdit(this);
    logView->setReadOnly(true);
    logView->setContextMenuPolicy(Qt::NoContextMenu);
    logView->document()->setMaximumBlockCount(maximumLines);
    setCentralWidget(logView);
}

void TBDebugger::onPrintLog(QString text)
{
    if (outputSuspended)
        return;
    // The offset of the local time is looked up once a second rather than for
    // every line: a page switch prints a line per key.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now / 1000 != offsetSecond) {
        offsetSecond = now / 1000;
        utcOffsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
    }
    const QString stamp = QDateTime::fromMSecsSinceEpoch(now + utcOffsetMs, Qt::UTC)
                              .toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
    // Inserted as plain text, so a plugin's message never turns into markup; its
    // line breaks become paragraphs of their own.
    QTextCursor cursor(logView->document());
    cursor.movePosition(QTextCursor::End);
    if (!logView->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(stamp + QLatin1Char(' ') + text);
}

void TBDebugger::showEvent(QShowEvent* event)
{
    outputSuspended = false;
    QMainWindow::showEvent(event);
}

void TBDebugger::hideEvent(QHideEvent* event)
{
    outputSuspended = true;
    QMainWindow::hideEvent(event);
}

void TBDebugger::closeEvent(QCloseEvent* event)
{
    outputSuspended = true;
    QMainWindow::closeEvent(event);
}
