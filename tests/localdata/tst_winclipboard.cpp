/*
 * Checks that text given to WinClipboard reaches the application's clipboard from the main thread
 * or a worker, and that clearing empties it.
 */
#include "winclipboard.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent>
#include <QtTest>

class TestWinClipboard : public QObject
{
    Q_OBJECT

private slots:
    void copyStaysAndClearEmpties()
    {
        WinClipboard::copy("粘贴 me");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("粘贴 me"));
        WinClipboard::clearClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void copyFromAWorkerThread()
    {
        QFutureWatcher<void> watcher;
        watcher.setFuture(QtConcurrent::run([] { WinClipboard::copy("from a worker"); }));
        // Keeps the main event loop running while the worker copies; a blocking wait would stall a
        // copy that needs this thread.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 10000);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("from a worker"));
    }

    void pasteCombination()
    {
        QCOMPARE(WinClipboard::getPasteCommand(), (QStringList{"L-Ctrl", "V"}));
    }
};

QTEST_MAIN(TestWinClipboard)
#include "tst_winclipboard.moc"
