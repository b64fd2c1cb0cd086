// The multi-action runner on its own: no widget, deck or profile store, only
// fakes of its services that write what they are asked into one log, and run
// state of the test's own.
//
// Timed behaviour is checked by order. A fake can hold every worker at its next
// log line until the test lets it pass ("gate"), and a negative check ("the
// next step has not come") waits for a marker: a run of a second runner, whose
// own state lets it go while the first waits.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>

#include "core/tbbuiltinactions.h"
#include "keycell/tbmultiactionrunner.h"

namespace B = TBBuiltInActions;
using Runner = TBMultiActionRunner;

namespace {

const QString pluginAction = QStringLiteral("com.example.plugin.act");
// One hour in milliseconds, far longer than any wait in these tests. A step with this delay can
// only be left by shutting the runner down, so no check depends on how fast the machine is.
constexpr int Hour = 3600000;

// The run state a key cell holds.
struct RunState
{
    // The workers and the test thread share these members. Most rows end with subActionIndex still
    // at its initial -1.
    QMutex runningFlagsMutex;
    QMap<QString, QList<Runner::RunFlags>> runningFlags;
    QMutex runnerMutex;
    QMutex runnerWaitMutex;
    QWaitCondition runnerWait;
    std::atomic<bool> repeatRunning{false};
    int subActionIndex = -1;

    // Mutexes cannot be copied, so the runner works on these very members. A RunState must
    // therefore outlive the runner that was given its refs().
    Runner::State refs()
    {
        return {runningFlagsMutex, runningFlags, runnerMutex, runnerWaitMutex, runnerWait, repeatRunning,
                subActionIndex};
    }
};

// Workers of two runners and the test thread use one log at the same time, so every access takes
// the mutex. The order of the lines is the order in which the calls got hold of it.
struct Log
{
    QMutex mutex;
    QStringList lines;

    void add(const QString& line)
    {
        QMutexLocker locker(&mutex);
        lines.append(line);
    }
    // Returns a copy made under the lock, so the caller can go through it while workers keep
    // writing.
    QStringList all()
    {
        QMutexLocker locker(&mutex);
        return lines;
    }
};

// One object plays all six services, so calls to different services land in one log in their true
// order. With a name set, each line is replaced by that name, whatever was asked.
class FakeServices : public Runner::Input,
                     public Runner::Deck,
                     public Runner::Plugins,
                     public Runner::Profile,
                     public Runner::Desktop,
                     public Runner::Cell
{
public:
    FakeServices(Log& log, const QJsonObject& action, QString name = QString())
        : log(log), action(action), name(std::move(name))
    {
    }
    // A worker still held at the gate could never end, so the gate is opened before the semaphore
    // goes away.
    ~FakeServices() override { openGate(); }

    Runner::Services services() { return {this, this, this, this, this, this}; }

    // From now on a worker waits at each line it writes until it is let pass.
    void closeGate() { gated = true; }
    // Permits add up, so a pass given before the worker reaches the gate is not lost: the worker
    // then goes through without stopping.
    void pass() { gate.release(); }
    void openGate()
    {
        // The flag is cleared first so that later lines do not wait at all. The permits then free
        // the workers that are already waiting or have just read the old flag.
        gated = false;
        gate.release(1000);
    }

    // The line leaves out whether the key goes down or up; the tests compare just the code and the
    // order.
    void sendKey(int code, bool) override { write(QStringLiteral("key %1").arg(code)); }
    void keyStroke(const QList<uchar>&) override { write(QStringLiteral("stroke")); }
    void request(Request) override { write(QStringLiteral("request")); }
    void toggleMicrophoneMute() override { write(QStringLiteral("microphone")); }
    void mouseEvent(const QJsonObject&) override { write(QStringLiteral("mouse")); }

    void increaseBrightness(int step) override { write(QStringLiteral("brightness +%1").arg(step)); }
    void decreaseBrightness(int step) override { write(QStringLiteral("brightness -%1").arg(step)); }
    void screenOff() override { write(QStringLiteral("screen off")); }
    bool isHidOpen() override { return true; }
    void keyReport(const QList<QPair<uchar, bool>>&) override { write(QStringLiteral("report")); }
    void keyboardUp(const QPair<uchar, bool>&) override { write(QStringLiteral("report up")); }

    int userDesiredState(const QString&) override { return 0; }
    Sender sender() override
    {
        // The returned function keeps a pointer to this object, so the fakes must outlive the
        // runner that calls it.
        return [this](const QJsonObject& event) {
            write(QStringLiteral("plugin %1 %2 %3")
                      .arg(event.value(QStringLiteral("event")).toString(),
                           event.value(QStringLiteral("action")).toString(),
                           event.value(QStringLiteral("context")).toString()));
        };
    }

    QString newActionId() override { return QStringLiteral("new-id"); }
    void storeSubActions(const QJsonArray& actions) override
    {
        // The steps are changed before the line is written, because write() can hold the worker.
        // Once the line is in the log, the new steps are in place.
        action.insert(QStringLiteral("Actions"), actions);
        write(QStringLiteral("store steps"));
    }
    void storeOwnSettings(const QJsonObject& settings) override
    {
        // The stored settings are what ownSettings() returns next. The toggle row relies on this:
        // its second start has to find the Index that the first one stored.
        action.insert(QStringLiteral("Settings"), settings);
        write(QStringLiteral("store Index=%1").arg(settings.value(QStringLiteral("Index")).toInt()));
    }

    void openWebUrl(const QString&) override { write(QStringLiteral("web")); }
    void sendHttpRequest(const QString&) override { write(QStringLiteral("http")); }
    void openFile(const QString&, bool, const QStringList&) override { write(QStringLiteral("open")); }
    void openApp(const QString&) override { write(QStringLiteral("app")); }
    void killProcess(const QString&, bool) override { write(QStringLiteral("kill")); }
    QString pluginDeviceId(const QString&) override { return QString(); }

    QString ownUUID() override { return action.value(QStringLiteral("UUID")).toString(); }
    QJsonObject ownSettings() override { return action.value(QStringLiteral("Settings")).toObject(); }
    QJsonArray subActions() override { return action.value(QStringLiteral("Actions")).toArray(); }
    int keyIndex() override { return 3; }
    QPoint position() override { return {3, 0}; }
    QString deviceModel() override { return QStringLiteral("TessaBoard[428V4]"); }
    void pressHeldKey(uchar code) override { write(QStringLiteral("hold %1").arg(code)); }
    void releaseHeldKey(uchar code) override { write(QStringLiteral("release %1").arg(code)); }
    void typeText(const QString&, bool) override { write(QStringLiteral("type")); }
    void pasteText(const QString&, bool, bool) override { write(QStringLiteral("paste")); }
    void rotateProfile(const QJsonObject&) override { write(QStringLiteral("rotate")); }
    void post(std::function<void()> call) override
    {
        // The call is queued even if it comes from the application's own thread, so it runs only
        // when that thread returns to its event loop. The QTRY waits in runs() provide for that.
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    }
    void emitStepShown(int next) override { write(QStringLiteral("step shown %1").arg(next)); }
    void showToggleStep() override { write(QStringLiteral("toggle image")); }
    void emitStartAudio(int position) override { write(QStringLiteral("audio %1").arg(position)); }
    void emitStopAudio() override { write(QStringLiteral("audio stop")); }
    void emitObsKeyDown(const QString&, const QJsonObject&) override { write(QStringLiteral("obs")); }
    void emitYouTubeChatMessage(const QString&) override { write(QStringLiteral("chat")); }
    void emitYouTubeViewersRequest() override { write(QStringLiteral("viewers")); }
    void emitProgressDisplay() override { write(QStringLiteral("progress")); }
    void emitKnobPressedDisplay() override { write(QStringLiteral("knob pressed")); }

private:
    void write(const QString& line)
    {
        // The line is logged before the worker stops, so a test that sees line N knows that its
        // worker has got exactly that far. The application's thread never waits here, as it is the
        // one that has to open the gate.
        log.add(name.isEmpty() ? line : name);
        if (gated && QThread::currentThread() != qApp->thread())
            gate.acquire();
    }

    Log& log;
    QJsonObject action;
    QString name;
    // Atomic because the test thread sets it while workers read it.
    std::atomic<bool> gated{false};
    QSemaphore gate;
};

// The short default delays let a run finish quickly; a row that tests a delay replaces one of them
// by Hour. In the logs below actionIdx 0 shows as key 177, 1 as key 179 and 2 as key 176.
QJsonObject mediaStep(int actionIdx, int delay1 = 1, int delay2 = 1)
{
    return {{QStringLiteral("UUID"), QString(B::Multimedia)},
            {QStringLiteral("ActionID"), QStringLiteral("step-%1").arg(actionIdx)},
            {QStringLiteral("Settings"), QJsonObject{{QStringLiteral("actionIdx"), actionIdx}}},
            {QStringLiteral("MultiActionDelays"),
             QJsonObject{{QStringLiteral("Delay1"), delay1}, {QStringLiteral("Delay2"), delay2}}}};
}

QJsonObject multiAction(QLatin1String uuid, const QJsonArray& steps, const QJsonObject& settings = {})
{
    return {{QStringLiteral("UUID"), QString(uuid)}, {QStringLiteral("Settings"), settings},
            {QStringLiteral("Actions"), steps}};
}

}  // namespace

class TestMultiActionRunner : public QObject
{
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
};

// Each row is an own action, a script and the log it must leave. Script words:
// "start N" (startPerformMultiAction), "press" (key-down of a routine or
// toggle), "brightness N" (the repeat loop of actionIdx N), "clear repeat",
// "gate" (hold the workers at their next line), "pass N" (wait for line N and
// let its worker go on), "lines N" (wait for N lines), "idle" (every worker
// ended), "marker" (a second runner's run has written "marker"), "stopped"
// (no run of the key is registered), "shut down".
void TestMultiActionRunner::runs_data()
{
    QTest::addColumn<QJsonObject>("action");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("subActionIndex");

    const QJsonArray three{mediaStep(0), mediaStep(1), mediaStep(2)};
    // Index counts from 1 here. With Index 2 the run stores 3 and sends key 179, the second step;
    // the next one sends key 176, the third, and wraps the Index to 1. The final subActionIndex of
    // 0 is that same step counted from 0.
    QTest::newRow("a toggle runs its next step and stores the one after")
        << multiAction(B::Toggle, three, {{QStringLiteral("Index"), 2}})
        << QStringList{"start -1", "idle", "start -1", "idle"}
        << QStringList{"store Index=3", "step shown 3", "toggle image", "key 179",
                       "store Index=1", "step shown 1", "toggle image", "key 176"}
        << 0;
    QTest::newRow("Delay1 is waited after a step")
        << multiAction(B::Routine, {mediaStep(0, Hour, 1), mediaStep(1)})
        << QStringList{"start -1", "lines 1", "marker", "shut down"} << QStringList{"key 177", "marker"} << -1;
    // The same check with the long wait moved to Delay2, while the short Delay1 passes.
    QTest::newRow("Delay2 is waited while steps remain")
        << multiAction(B::Routine, {mediaStep(0, 1, Hour), mediaStep(1)})
        << QStringList{"start -1", "lines 1", "marker", "shut down"} << QStringList{"key 177", "marker"} << -1;
    // If the last step did wait its Delay2, "idle" would time out after ten seconds.
    QTest::newRow("the last step waits no Delay2")
        << multiAction(B::Routine, {mediaStep(0), mediaStep(1, 1, Hour)})
        << QStringList{"start -1", "idle", "marker"} << QStringList{"key 177", "key 179", "marker"} << -1;
    // The worker is held in the first of 1000 rounds when the second press comes. The run must
    // count as stopped at once, though its worker has not ended yet; once let go, it must not send
    // the key again.
    QTest::newRow("a second press stops a cycling run")
        << multiAction(B::Routine, {mediaStep(0)},
                       {{QStringLiteral("enablingCycle"), 1}, {QStringLiteral("cycleNumber"), 1000},
                        {QStringLiteral("cycleDelay"), 1}})
        << QStringList{"gate", "press", "lines 1", "press", "stopped", "pass 1", "idle", "marker"}
        << QStringList{"key 177", "marker"} << -1;
    QTest::newRow("the brightness loop ends when repeatRunning is cleared")
        << multiAction(B::Brightness, {})
        << QStringList{"gate", "brightness 1", "pass 1", "pass 2", "lines 3", "clear repeat", "pass 3", "pass 4",
                       "idle", "marker"}
        << QStringList{"brightness -5", "progress", "brightness -5", "progress", "marker"} << -1;
    // The argument counts from 0, so 1 gives the second step, key 179. Position 7 lies past the
    // three steps and falls back to the first, key 177; it does not wrap, as 7 modulo 3 would give
    // the second step again.
    QTest::newRow("a carousel runs only the step on show")
        << multiAction(B::Carousel, three) << QStringList{"start 1", "idle", "start 7", "idle"}
        << QStringList{"key 179", "key 177"} << -1;
    QTest::newRow("two runs of one cell take turns")
        << multiAction(B::Routine, {mediaStep(0)})
        << QStringList{"gate", "start -1", "start -1", "lines 1", "marker", "pass 1", "pass 3", "idle"}
        << QStringList{"key 177", "marker", "key 177"} << -1;
    // The context is the ActionID without its dashes, so a-b-c is logged as abc. The step has no
    // settings or delays of its own.
    QTest::newRow("a plugin step hears keyDown, then keyUp")
        << multiAction(B::Routine, {QJsonObject{{QStringLiteral("UUID"), pluginAction},
                                                {QStringLiteral("ActionID"), QStringLiteral("a-b-c")}}})
        << QStringList{"start -1", "idle"}
        << QStringList{"plugin keyDown com.example.plugin.act abc", "plugin keyUp com.example.plugin.act abc"}
        << -1;
}

void TestMultiActionRunner::runs()
{
    QFETCH(QJsonObject, action);
    QFETCH(QStringList, script);
    QFETCH(QStringList, log);
    QFETCH(int, subActionIndex);

    // The order of these locals matters, as they are destroyed in reverse: the runner must go
    // before the state, the fakes and the log that it uses.
    Log lines;
    FakeServices fakes(lines, action);
    RunState state;
    Runner runner(fakes.services(), state.refs());
    // A check that fails lets held workers go before the runner waits for them.
    struct GateOpener
    {
        FakeServices& fakes;
        ~GateOpener() { fakes.openGate(); }
    } opener{fakes};
    // The second runner shares the log but has its own state and a gate that is never closed, so
    // nothing that holds the first runner can hold it. Its one step is logged as "marker" instead
    // of key 177.
    FakeServices markerFakes(lines, multiAction(B::Routine, {mediaStep(0)}), QStringLiteral("marker"));
    RunState markerState;
    Runner marker(markerFakes.services(), markerState.refs());

    const auto lineCount = [&lines]() { return int(lines.all().size()); };
    for (const QString& command : script) {
        const QStringList words = command.split(QLatin1Char(' '));
        // Words without a number give 0 here, and the branches they lead to do not use it.
        const int argument = words.last().toInt();
        if (words.first() == QLatin1String("start")) {
            runner.start(argument);
        } else if (command == QLatin1String("press")) {
            runner.startOrStop();
        } else if (words.first() == QLatin1String("brightness")) {
            runner.startBrightnessLoop(argument);
        } else if (command == QLatin1String("clear repeat")) {
            state.repeatRunning = false;
        } else if (command == QLatin1String("gate")) {
            fakes.closeGate();
        } else if (words.first() == QLatin1String("pass")) {
            // The wait keeps the event loop going, so calls queued through post() can run
            // meanwhile. A permit is given only when the line is there.
            QTRY_VERIFY_WITH_TIMEOUT(lineCount() >= argument, 10000);
            fakes.pass();
        } else if (words.first() == QLatin1String("lines")) {
            QTRY_VERIFY_WITH_TIMEOUT(lineCount() >= argument, 10000);
        } else if (command == QLatin1String("idle")) {
            QTRY_COMPARE_WITH_TIMEOUT(runner.runningWorkerCount(), 0, 10000);
        } else if (command == QLatin1String("marker")) {
            marker.start(-1);
            // This looks for the word anywhere in the log, so a script can use "marker" once; a
            // second one would be satisfied by the line of the first.
            QTRY_VERIFY_WITH_TIMEOUT(lines.all().contains(QStringLiteral("marker")), 10000);
        } else if (command == QLatin1String("stopped")) {
            // Checked at once and without a wait: the press before it must already have taken the
            // run off the list.
            QVERIFY(!runner.isRunning());
        } else if (command == QLatin1String("shut down")) {
            runner.shutDown();
        } else {
            // A misspelt word fails the row instead of being skipped, which could make a negative
            // check pass for nothing.
            QFAIL(qPrintable(QStringLiteral("unknown script word: ") + command));
        }
    }
    // The whole log is compared, so an extra line fails as surely as a missing one or a wrong
    // order.
    QCOMPARE(lines.all(), log);
    QCOMPARE(state.subActionIndex, subActionIndex);
    QVERIFY(!runner.isRunning());
}

// No widget is involved, so a core application is enough; it is still needed for the event loop
// that post() and the QTRY waits use.
QTEST_GUILESS_MAIN(TestMultiActionRunner)
#include "tst_multiactionrunner.moc"
