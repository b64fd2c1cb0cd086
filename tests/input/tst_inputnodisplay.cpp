/*
 * Runs the hook and the simulated input classes with DISPLAY empty while the backend is set to
 * xtest. A message handler installed in initTestCase copies warnings into a shared list, and both
 * test cases clear that list first and count it at the end. The calls must return without effect
 * and leave one warning per case.
 */
#include "hook.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"

#include <QtTest>

namespace {
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
    // Passed on whatever its type, so the handler installed before still sees each message.
    previousHandler(type, context, text);
}
} // namespace

// Without an X display nothing blocks and nothing fails loudly: the hook is
// null and simulated input does nothing, with a single warning for the run.
class TestInputNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        QCOMPARE(qEnvironmentVariable("TB_INPUT_BACKEND"), QString("xtest"));
        previousHandler = qInstallMessageHandler(collect);
    }

    void hookIsNullAndStaysNull()
    {
        warnings.clear();
        QCOMPARE(Hook::instance(), nullptr);
        // Asking again must give null once more without adding a second warning.
        QCOMPARE(Hook::instance(), nullptr);
        QCOMPARE(warnings.size(), 1);
        Hook::release(true); // harmless without an instance
    }

    void simulatedInputDoesNothingAndLogsOnce()
    {
        // Drops the hook's warning, so the count below belongs to simulated input alone.
        warnings.clear();
        SimulatedKeyboardEvent keys;
        keys.sendKey(65, true);
        keys.sendKeyDown(162);
        keys.sendKeyUp(162);
        keys.sendString(QStringLiteral("héllo"));
        keys.implementSimulateKeyboardInput(QList<uchar>{162, 67}, false, SimulateBySendInput);
        keys.implementSimulateKeyboardInput(QStringList{"L-Ctrl", "V"}, true, SimulateBySendInput);
        // A warning per key would show up here as dozens.
        keys.sendChord({162, 67}, 30);
        SimulatedMouseEvent mouse;
        mouse.simulateMouseClick(MouseLeftButton, 10, 10, true, true, true, SimulateBySendInput);
        mouse.simulateMouseDoubleClick(MouseRightButton, 10, 10, true, SimulateBySendInput);
        mouse.simulateMouseMove(5, 5, true, SimulateBySendInput);
        mouse.simulateMouseWheelMovement(MouseVerticalWheel, 240, SimulateBySendInput);
        // The move to 5, 5 above leaves no trace: the position is still the default 0, 0.
        QCOMPARE(SimulatedMouseEvent::cursorPos(), QPoint());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("not available"), qPrintable(warnings.first()));
    }
};

QTEST_MAIN(TestInputNoDisplay)
#include "tst_inputnodisplay.moc"
