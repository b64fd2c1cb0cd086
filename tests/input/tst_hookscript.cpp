/*
 * Feeds the Hook singleton text lines through a named pipe and checks which of them come out as
 * signals, so the switching and press rules can be tested without an X server. write() sends the
 * lines, the connected handlers append one text per signal to a shared list, and the tests poll
 * that list. Dropped lines are proved by a marker line that follows them. Unlike the reports, the
 * hook's on/off state carries over from test to test, so their order matters.
 */
#include "hook.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

// The hook's test seam: TB_HOOK_BACKEND=script:<fifo> turns lines into the
// hook's reports on the GUI thread, with the same switching and the same
// one-report-per-press rule as the X recorder.
class TestHookScript : public QObject
{
    Q_OBJECT

    QString fifo;
    Hook* hook = nullptr;
    QStringList reports;
    bool offGuiThread = false;

    // Opening a pipe for writing blocks until someone has it open for reading, so the hook must
    // exist first. Each call opens and closes the pipe, and the hook has to go on reading across
    // these gaps. A failed check in here leaves only this helper, not the calling test.
    void write(const QByteArray& lines)
    {
        QFile f(fifo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(lines), qint64(lines.size()));
    }

    void note(const QString& report)
    {
        offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
        reports << report;
    }

private slots:
    void initTestCase()
    {
        // With no display set, no X server can stand in for the script.
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        fifo = qEnvironmentVariable("TB_TEST_TMP") + "/hook.fifo";
        // mkfifo() fails if the name already exists, so the temporary folder must not hold a pipe
        // from an earlier run.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The pipe and this variable must both be in place before the first Hook::instance() call,
        // which picks the backend.
        qputenv("TB_HOOK_BACKEND", "script:" + fifo.toUtf8());
        hook = Hook::instance();
        QVERIFY(hook);
        QCOMPARE(Hook::instance(), hook);
        connect(hook, &Hook::sendKeyDownValue, this, [this](uint vk) { note(QString("down %1").arg(vk)); });
        connect(hook, &Hook::sendKeyUpValue, this, [this](uint vk) { note(QString("up %1").arg(vk)); });
        connect(hook, &Hook::sendFlagsValue, this, [this](int f) { note(QString("flags %1").arg(f)); });
        connect(hook, &Hook::sendMousePressValue, this, [this](uint vk) { note(QString("mouse %1").arg(vk)); });
        connect(hook, &Hook::sendCurrentMouseCoordinate, this,
                [this](int x, int y) { note(QString("move %1 %2").arg(x).arg(y)); });
    }

    void init() { reports.clear(); }

    void keysOnlyWhileEnabledOncePerPress()
    {
        // Holds only while this is the first test, as the later ones inherit an enabled keyboard
        // hook.
        QVERIFY(!hook->isKeyboardHookEnabled());
        // Keys are not reported with only the mouse hook on; the move is the marker.
        hook->enableMouseHook();
        write("down 65\nup 65\nmove 9 9\n");
        QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{"move 9 9"}, 10000);
        hook->disableMouseHook();
        reports.clear();
        hook->enableKeyboardHook();
        QVERIFY(hook->isKeyboardHookEnabled());
        // A held Ctrl repeats; only its first key-down counts.
        write("down 162\ndown 162\ndown 162\ndown 65\nup 65\nup 162\ndown 162\nup 162\nflags 7\n");
        // Nine lines go in and seven reports come out: the second and third "down 162" are dropped
        // as repeats, while the one after "up 162" is a new press.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 7, 10000);
        QCOMPARE(reports, (QStringList{"down 162", "down 65", "up 65", "up 162", "down 162",
                                       "up 162", "flags 7"}));
        QVERIFY(!offGuiThread);
    }

    void mouseOnlyWithTheMouseHook()
    {
        hook->enableKeyboardHook();
        write("mouse 2\nmove 1 2\ndown 70\n"); // the key is the marker
        QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{"down 70"}, 10000);
        hook->enableMouseHook();
        write("up 70\nmouse 2\nmove 300 400\n");
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 4, 10000);
        QCOMPARE(reports, (QStringList{"down 70", "up 70", "mouse 2", "move 300 400"}));
        // Switching the mouse hook off must leave the keyboard hook on; "down 71" gets through and
        // "mouse 1" does not.
        hook->disableMouseHook();
        QVERIFY(hook->isKeyboardHookEnabled());
        write("mouse 1\ndown 71\n");
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 5, 10000);
        QCOMPARE(reports.last(), QString("down 71"));
    }

    void pointerReportsEndAtTheLastPosition()
    {
        hook->enableMouseHook();
        QByteArray lines;
        for (int i = 0; i <= 500; ++i)
            lines += QByteArray("move ") + QByteArray::number(i) + " " + QByteArray::number(2 * i) + "\n";
        write(lines);
        // Only the final position is required, so positions in between may be merged. The empty
        // check protects last() while nothing has arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(reports.isEmpty() ? QString() : reports.last(),
                                  QString("move 500 1000"), 10000);
        hook->disableHook();
    }

    void disableHookStopsEverything()
    {
        hook->enableKeyboardHook();
        hook->enableMouseHook();
        hook->disableHook();
        QVERIFY(!hook->isKeyboardHookEnabled());
        QVERIFY(!hook->isMouseHookEnabled());
        hook->enableKeyboardHook();
        write("down 67\n");
        QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{"down 67"}, 10000);
        // A key held across a disable counts again after it.
        hook->disableHook();
        hook->enableKeyboardHook();
        // Key 67 was never released. If the hook remembered it across the disable, this line would
        // be dropped as a repeat and the count would stay at 1.
        write("down 67\n");
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 10000);
    }

    void cleanupTestCase()
    {
        // Ends the hook while the application object still exists, because cleanupTestCase() runs
        // before main() returns.
        Hook::release(true);
    }
};

QTEST_MAIN(TestHookScript)
#include "tst_hookscript.moc"
