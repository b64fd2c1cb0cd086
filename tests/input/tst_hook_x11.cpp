/*
 * Sends keys and mouse input through the simulated event classes and checks what the Hook
 * singleton reports back through its signals. initTestCase() connects the signals once, the
 * handlers turn them into text lines in one shared list, and init() empties the lists and switches
 * both hooks off before each test. Since the absence of a report cannot be waited for, the tests
 * send a marker event last and then compare the whole list. releaseAndAgain() leaves the hook
 * pointer null, so it has to remain the last test.
 */
#include "hook.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"

#include <QThread>
#include <QtTest>

// Real XRecord hooks watching real XTest input on the test's own X server.
class TestHookX11 : public QObject
{
    Q_OBJECT

    Hook* hook = nullptr;
    QStringList reports;
    // Kept apart from the reports because the number of pointer positions is not predictable and
    // would upset the exact list compares.
    QList<QPoint> moves;
    // Once true it stays true, since init() does not reset it; a later test therefore also fails
    // for a report seen earlier on another thread.
    bool offGuiThread = false;
    SimulatedKeyboardEvent keys;
    SimulatedMouseEvent mouse;

    void note(const QString& r)
    {
        offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
        reports << r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        hook = Hook::instance();
        QVERIFY(hook);
        connect(hook, &Hook::sendKeyDownValue, this, [this](uint vk) { note(QString("down %1").arg(vk)); });
        connect(hook, &Hook::sendKeyUpValue, this, [this](uint vk) { note(QString("up %1").arg(vk)); });
        connect(hook, &Hook::sendMousePressValue, this, [this](uint vk) { note(QString("mouse %1").arg(vk)); });
        connect(hook, &Hook::sendCurrentMouseCoordinate, this, [this](int x, int y) {
            offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
            moves << QPoint(x, y);
        });
    }

    void init()
    {
        reports.clear();
        moves.clear();
        // Needs a live hook; after releaseAndAgain() the pointer is null and this call would
        // crash.
        hook->disableHook();
    }

    void heldKeyIsReportedOnce()
    {
        hook->enableKeyboardHook();
        keys.sendKeyDown(65);
        // Long enough for the server's autorepeat to start.
        QTest::qWait(1500);
        keys.sendKeyUp(65);
        // When key 66 has come through, any repeats of 65 must already be in the list, so four
        // entries prove that there were none.
        keys.sendKey(66, true); // marker
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains("up 66"), 10000);
        QCOMPARE(reports, (QStringList{"down 65", "up 65", "down 66", "up 66"}));
        QVERIFY(!offGuiThread);
    }

    void keysComeAsTheirStoredCodes_data()
    {
        QTest::addColumn<int>("vk");
        for (int vk : {160, 161, 162, 163, 164, 165, 91, 92, 20, 13, 48, 90, 112, 103, 111, 186,
                       222, 173, 179, 14})
            QTest::newRow(qPrintable(QString::number(vk))) << vk;
    }
    void keysComeAsTheirStoredCodes()
    {
        QFETCH(int, vk);
        hook->enableKeyboardHook();
        keys.sendKey(vk, true);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 10000);
        QCOMPARE(reports, (QStringList{QString("down %1").arg(vk), QString("up %1").arg(vk)}));
        // Caps Lock toggles, so a second press restores the state for the rows that follow.
        // Waiting for its two reports keeps them from spilling into the next row.
        if (vk == 20) {
            keys.sendKey(20, true); // Caps Lock back off
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 4, 10000);
        }
    }

    // Code 17 is Ctrl without a side. It is sent as the same key as 162, so the hook can only
    // report the left key.
    void sideLessModifiersReportAsTheLeftKey()
    {
        hook->enableKeyboardHook();
        keys.sendKey(17, true);
        QTRY_COMPARE_WITH_TIMEOUT(reports, (QStringList{"down 162", "up 162"}), 10000);
    }

    void nothingWhileOff()
    {
        // Sent with both hooks off. Had it been recorded, it would stand ahead of the click that
        // serves as the marker.
        keys.sendKey(67, true);
        hook->enableMouseHook();
        mouse.simulateMouseClick(MouseLeftButton, 50, 60, true, true, true, SimulateBySendInput);
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains("mouse 1"), 10000);
        QCOMPARE(reports, QStringList{"mouse 1"});
        QVERIFY(!hook->isKeyboardHookEnabled());
    }

    void mouseButtonsAndPosition()
    {
        hook->enableMouseHook();
        QVERIFY(!hook->isKeyboardHookEnabled());
        mouse.simulateMouseClick(MouseRightButton, 321, 123, true, true, true, SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{"mouse 2"}, 10000);
        // The empty check is needed because the expression is evaluated again on each poll, and
        // last() must not be called on an empty list.
        QTRY_COMPARE_WITH_TIMEOUT(moves.isEmpty() ? QPoint() : moves.last(), QPoint(321, 123), 10000);
        // The wheel is no key; the left click behind it is the marker.
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, 240, SimulateBySendInput);
        // The buttons are reported by their Windows virtual-key codes: middle 4, side buttons 5
        // and 6, left 1. A report for the wheel turn would come before the 4 and break the list.
        for (MouseButton b : {MouseVerticalWheel, MouseSideButton1, MouseSideButton2, MouseLeftButton})
            mouse.simulateMouseClick(b, -1, -1, true, true, true, SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 5, 10000);
        QCOMPARE(reports, (QStringList{"mouse 2", "mouse 4", "mouse 5", "mouse 6", "mouse 1"}));
        // Keys stay off with only the mouse hook on.
        keys.sendKey(68, true);
        mouse.simulateMouseClick(MouseLeftButton, -1, -1, true, true, true, SimulateBySendInput);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 6, 10000);
        QCOMPARE(reports.last(), QString("mouse 1"));
        QVERIFY(!offGuiThread);
    }

    void releaseAndAgain()
    {
        Hook::release(true);
        hook = Hook::instance();
        QVERIFY(hook);
        QVERIFY(!hook->isKeyboardHookEnabled());
        QStringList seen;
        // The new instance has none of the connections made in initTestCase(), so the test makes
        // its own.
        connect(hook, &Hook::sendKeyDownValue, this, [&seen](uint vk) { seen << QString::number(vk); });
        hook->enableKeyboardHook();
        keys.sendKey(69, true);
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"69"}, 10000);
        // The handler writes to the local list by reference, so the hook has to be gone before
        // this function returns.
        Hook::release(true);
        hook = nullptr;
    }
};

QTEST_MAIN(TestHookX11)
#include "tst_hook_x11.moc"
