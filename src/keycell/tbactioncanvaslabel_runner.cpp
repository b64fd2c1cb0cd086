// The multi-action runner: a routine's steps, a toggle's next step and a
// carousel's shown step, with their delays and passes, on a worker thread.
//
// A run never touches the cell's action or the profile store from its worker:
// everything it needs is taken on the GUI thread when it starts (missing step
// ids made and stored, a toggle's next Index chosen and stored, each plugin
// step's event built), and the worker reads only that plan. It sends input,
// emits signals, queues device packets and posts to the GUI thread.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#include "core/tbbuiltinactions.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "simulatedkeyboardevent.h"
#include "tbdevice.h"
#include "utilities.h"
#include "volumecontroller.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;

// One step as the worker sees it. Its values are copied from the sub-action on the GUI thread, so
// a later edit of the key does not reach a run already started. uuid picks the branch in runStep,
// and event is used just by the last branch, which sends it to a plugin.
struct TBActionCanvasLabel::RunStep
{
    QString uuid;
    QJsonObject settings;
    int position = 0;  // in the multi-action's "Actions"
    int delay1 = 1;    // after the step
    int delay2 = 30;   // further, while steps remain queued
    QJsonObject event; // the keyDown of a plugin step
};

// What one call of startPerformMultiAction hands to its worker. It is filled before the worker
// starts and shared as const from then on, so the worker reads it without a lock.
struct TBActionCanvasLabel::RunPlan
{
    QString key;             // the cell's key index in decimal
    QList<RunStep> steps;
    bool single = false;     // a toggle or one index: one step per pass
    int notTaken = 0;        // of a single run, the entries it leaves queued
    bool cyclingEnabled = false;
    // Counts only when cyclingEnabled is set; otherwise the run ends after its first pass.
    int passes = 1;
    int pause = 100;
    // Turns null when the server is destroyed, so runStep tests it before each send.
    QPointer<TBPluginServer> server;
};

// Builds the plan, registers the run's flags and starts the worker. A toggle ignores index and
// takes the step its stored Index names; for other actions an index of 0 or more runs that one
// step, and a negative one runs all steps in order.
void TBActionCanvasLabel::startPerformMultiAction(int index)
{
    QJsonArray actions = m_actionData.Actions;
    bool madeIds = false;
    for (int i = 0; i < actions.size(); ++i) {
        QJsonObject sub = actions.at(i).toObject();
        if (!sub.value(QStringLiteral("ActionID")).toString().isEmpty())
            continue;
        // The id becomes the context of a plugin step's events, so it must be in actions before
        // stepOf reads them below.
        sub.insert(QStringLiteral("ActionID"), TBProfileManager::instance()->getNewActionID());
        actions.replace(i, sub);
        madeIds = true;
    }
    if (madeIds)
        setSubActions(actions);

    QJsonObject own = settingsObject();
    auto plan = std::make_shared<RunPlan>();
    plan->key = QString::number(m_actionLocation);
    plan->cyclingEnabled = intOf(own, QStringLiteral("enablingCycle"), 0) == 1;
    // A cycleNumber of zero or less still gives one pass, and a cycleDelay that is not positive
    // gives a pause of 100 ms.
    plan->passes = std::max(intOf(own, QStringLiteral("cycleNumber"), 0), 1);
    const int pause = intOf(own, QStringLiteral("cycleDelay"), 0);
    plan->pause = pause > 0 ? pause : 100;
    plan->server = TBPluginServer::instance();

    const QString model = deviceModel();
    const QString infoId = Utilities::getDeviceInfo(model).value(QStringLiteral("id")).toString();
    const QString deviceId = infoId.isEmpty() ? model : infoId;
    TBPluginManager* manager = TBPluginManager::instance();
    // Captures by reference, so it can be called only while this function runs; the RunStep it
    // returns holds its own values.
    const auto stepOf = [&](int position) {
        const QJsonObject sub = actions.at(position).toObject();
        const QJsonObject delays = sub.value(QStringLiteral("MultiActionDelays")).toObject();
        RunStep step;
        step.uuid = sub.value(QStringLiteral("UUID")).toString();
        step.settings = sub.value(QStringLiteral("Settings")).toObject();
        step.position = position;
        step.delay1 = delays.value(QStringLiteral("Delay1")).toInt(1);
        step.delay2 = delays.value(QStringLiteral("Delay2")).toInt(30);
        const QJsonObject manifest = manager ? manager->actionManifest(step.uuid) : QJsonObject();
        const QString supported = QStringLiteral("SupportedInMultiActions");
        // 1 only when the manifest has the key and its value is not true. A manifest without the
        // key, or no manifest at all, gives 0.
        const int desired = manifest.contains(supported) && !manifest.value(supported).toBool() ? 1 : 0;
        const QJsonObject payload{
            {QStringLiteral("settings"), step.settings},
            {QStringLiteral("coordinates"), QJsonObject{{QStringLiteral("column"), m_column}, {QStringLiteral("row"), m_row}}},
            {QStringLiteral("state"), sub.value(QStringLiteral("State")).toInt(0)},
            {QStringLiteral("userDesiredState"), desired},
            {QStringLiteral("isInMultiAction"), true}};
        step.event = QJsonObject{{QStringLiteral("action"), step.uuid},
                                 {QStringLiteral("event"), QStringLiteral("keyDown")},
                                 {QStringLiteral("context"), withoutDashes(sub.value(QStringLiteral("ActionID")).toString())},
                                 {QStringLiteral("device"), deviceId},
                                 {QStringLiteral("payload"), payload}};
        return step;
    };

    const int count = actions.size();
    if (m_actionData.UUID == B::Toggle) {
        plan->single = true;
        if (count > 0) {
            // Index is the 1-based step this press runs, with 0 or nothing stored meaning the
            // first. With 3 steps, Index 1 runs position 0 and stores 2, while Index 3 runs
            // position 2 and wraps to 1. subActionIndex gets the coming step counted from 0.
            int next = intOf(own, QStringLiteral("Index"), 0);
            const int position = std::max(next, 1) - 1;
            next = position + 2 > count ? 1 : position + 2;
            own.insert(QStringLiteral("Index"), next);
            setOwnSettings(own);
            emit sigUpdatePropertyInspectorStep(next);
            subActionIndex = (next - 1) % count;
            // A delay step of a toggle runs nothing and waits nothing.
            if (position < count && subAction(position).value(QStringLiteral("UUID")).toString() != B::Delay) {
                // Index may lie past the end of the list. With Index 5 and 3 steps, position is 4,
                // so this press runs nothing, and the stored Index is already back at 1 for the
                // next.
                plan->steps.append(stepOf(position));
                // Made on each press that gets here, so the connection must be unique, or the slot
                // would run once more per signal after every press.
                connect(this, &TBActionCanvasLabel::sigUpdateMultiActionThisSendImage, this,
                        &TBActionCanvasLabel::onUpdateMultiActionThisSendImage, Qt::UniqueConnection);
                emit sigUpdateMultiActionThisSendImage();
            }
        }
    } else if (index >= 0) {
        plan->single = true;
        // An index past the end falls back to the first step. With no steps the plan stays empty
        // and the worker has nothing to run.
        if (count > 0)
            plan->steps.append(stepOf(index < count ? index : 0));
    } else {
        for (int i = 0; i < count; ++i)
            plan->steps.append(stepOf(i));
    }
    // Decides whether runStep waits Delay2 after the one step: a toggle of 3 steps leaves 2 and
    // waits, one with a single step leaves 0 and does not.
    if (plan->single)
        plan->notTaken = std::max(count - 1, 0);

    // Registered before the worker starts, so a run still waiting for its turn can already be
    // found under its key and stopped. The list and the worker share the same two atomics.
    RunFlags flags{std::make_shared<std::atomic<bool>>(true), std::make_shared<std::atomic<bool>>(true)};
    {
        QMutexLocker locker(&runningFlagsMutex);
        runningFlags[plan->key].append(flags);
    }
    startWorker([this, plan, flags]() { runMultiAction(plan, flags); });
}

// On the worker. Runs of one cell take turns on runnerMutex.
void TBActionCanvasLabel::runMultiAction(const std::shared_ptr<const RunPlan>& plan, RunFlags flags)
{
    {
        // Held through all passes and the pauses between them, so another run of this cell cannot
        // slip in halfway. The inner block ends before runningFlagsMutex is taken, so the two are
        // not held together.
        QMutexLocker locker(&runnerMutex);
        int passes = 0;
        // cycling is tested before the first pass too, so a run stopped while it waited for its
        // turn takes no step. running is set again for each pass: clearing it skips the steps left
        // in the current pass, and clearing cycling prevents the next pass.
        while (*flags.cycling && !closing) {
            *flags.running = true;
            for (int i = 0; i < plan->steps.size() && !closing; ++i) {
                const bool moreQueued = plan->single ? plan->notTaken > 0 : i + 1 < plan->steps.size();
                runStep(*plan, plan->steps.at(i), moreQueued);
                if (plan->single || !*flags.running)
                    break;
            }
            if (!plan->cyclingEnabled || closing)
                break;
            // The pause comes before the count, so it also follows the last pass: 3 passes take 3
            // pauses, and the next run waits for the last of them.
            runnerSleep(plan->pause);
            if (++passes >= plan->passes)
                break;
        }
    }
    QMutexLocker locker(&runningFlagsMutex);
    auto it = runningFlags.find(plan->key);
    if (it == runningFlags.end())
        return;
    // Several runs may be listed under one key, so this run removes just the entry that shares its
    // own running pointer.
    it->erase(std::remove_if(it->begin(), it->end(),
                             [&flags](const RunFlags& run) { return run.running == flags.running; }),
              it->end());
    if (it->isEmpty())
        runningFlags.erase(it);
}

// Waits on the worker until the time is up or the cell is closing. The run flags are not looked at
// here, so clearing them takes effect only after the wait.
void TBActionCanvasLabel::runnerSleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // A fixed end time, so a wake-up that comes early does not start the whole wait again.
    const QDeadlineTimer deadline(milliseconds);
    QMutexLocker locker(&runnerWaitMutex);
    while (!closing && !deadline.hasExpired())
        runnerWait.wait(&runnerWaitMutex, deadline);
}

// Runs one step and then its delays. The first matching branch wins, and an id that none of them
// knows goes to its plugin. A branch that does its own waiting clears waitDelay1.
void TBActionCanvasLabel::runStep(const RunPlan& plan, const RunStep& step, bool moreQueued)
{
    const QString& id = step.uuid;
    const QJsonObject& s = step.settings;
    bool waitDelay1 = true;
    // A step without an id does nothing but keeps its delays; without this branch it would be sent
    // to a plugin.
    if (id.isEmpty()) {
    } else if (id == B::Brightness) {
        const int idx = intOf(s, QStringLiteral("actionIdx"), 0);
        if (idx == 0)
            device->increaseBrightness(5);
        else if (idx == 1)
            device->decreaseBrightness(5);
    } else if (runSystemRequest(id)) {
    } else if (id == B::Microphone) {
        VolumeController().toggleMicrophoneMute();
    } else if (id == B::ProfileRotate) {
        // The profile store is the GUI thread's.
        QMetaObject::invokeMethod(
            this, [this, s]() { rotateProfile(s, intOf(s, QStringLiteral("PageIndex"), 1), true); },
            Qt::QueuedConnection);
    } else if (id == B::Website) {
        openWebsite(s);
    } else if (id == B::DeviceSleep) {
        device->addScreenOffPack();
    } else if (B::isHotkey(id) || id == B::HotkeySwitch) {
        const QList<uchar> codes = hotkeyKeyCodesFromSettings(s, 0);
        // Without a stored mode the keys are sent once, by the last branch. executionTimes counts
        // only in modes 0 and 1, where zero or less sends nothing.
        const int mode = intOf(s, QStringLiteral("hotkeyRadioButtonIndex"), -1);
        const int times = intOf(s, QStringLiteral("executionTimes"), 1);
        SimulatedKeyboardEvent keyboard;
        if (codes.isEmpty()) {
        } else if (mode == 0 || mode == 1) {
            for (int i = 0; i < times; ++i)
                keyboard.implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
        } else if (mode == 2) {
            // Held until a later step of mode 3 releases them.
            for (uchar code : codes) {
                pressHeldKey(code);
                runnerSleep(20);
            }
        } else if (mode == 3) {
            for (uchar code : codes)
                releaseHeldKey(code);
        } else {
            keyboard.implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
        }
    } else if (B::isSuperHotkey(id)) {
        const QList<uchar> codes = hotkeyKeyCodesFromSettings(s, 0);
        if (hasFunctionKey(codes)) {
            SimulatedKeyboardEvent().implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
        } else if (device->isHidDeviceOpen()) {
            const QList<QPair<uchar, bool>> pairs = hardwareKeys(codes, true);
            sendHardwareKeyReport(pairs);
            // Holds the keys for 50 ms before the key-up is queued. This takes the place of
            // Delay1, while Delay2 still applies.
            runnerSleep(50);
            if (!pairs.isEmpty())
                device->addKeyboardUpCommand({pairs.last()});
            waitDelay1 = false;
        }
    } else if (id == B::OpenProgram) {
        Utilities::openFile(stringOf(s, QStringLiteral("path")), boolOf(s, QStringLiteral("isCmd")),
                            splitArguments(stringOf(s, QStringLiteral("appArguments"))), false);
    } else if (id == B::OpenApps) {
        openListedApplication(s);
    } else if (id == B::CloseProgram) {
        Utilities::killProcessByPath(stringOf(s, QStringLiteral("path")), boolOf(s, QStringLiteral("forceOut")));
    } else if (B::isText(id)) {
        const QString text = stringOf(s, QStringLiteral("pastedText"));
        const bool enter = boolOf(s, QStringLiteral("isSendingEnter"));
        if (boolOf(s, QStringLiteral("useCopyAndPaste"))) {
            // The clipboard is the GUI thread's.
            const bool password = B::isPassword(id);
            // Queued, so the worker goes on without waiting for the paste; just the step's delays
            // separate it from the next step.
            QMetaObject::invokeMethod(
                this, [this, text, enter, password]() { pasteText(text, enter, password); }, Qt::QueuedConnection);
        } else {
            onSendString(text, enter);
        }
    } else if (id == B::Multimedia) {
        if (const int code = mediaKeyCode(intOf(s, QStringLiteral("actionIdx"), 0)))
            SimulatedKeyboardEvent().sendKey(code, false);
    } else if (id == B::MouseEvent) {
        mouseEvent(s);
    } else if (id == B::PlayAudio) {
        // The place in "Actions" is sent, not the place in the plan: a toggle at its third step
        // has one plan entry but sends 2.
        if (isPlayableAudio(stringOf(s, QStringLiteral("path"))))
            emit sigStartAudioPlay(this, step.position);
    } else if (id == B::StopAudio) {
        emit sigStopAudioPlay(QString());
    } else if (id == B::Delay) {
        // Returns at once, so neither Delay1 nor Delay2 is added to the step's own time.
        runnerSleep(intOf(s, QStringLiteral("delay"), 1000));
        return;
    } else if (B::isObsIntegration(id)) {
        emit sigKeyDownForPrivatePluginAction(id, s, false);
    } else if (id == B::VmixShortcut) {
        if (const int key = vmixKeyCode(intOf(s, QStringLiteral("shortcutIdx"), 0)))
            SimulatedKeyboardEvent().sendKey(key, true);
    } else if (id == B::YouTubeChatMessage) {
        emit sigSendYouTubeChatMessage(stringOf(s, QStringLiteral("chatmessage")));
    } else if (id == B::YouTubeViewers) {
        emit sigGetYouTubeViewersCounts();
    } else {
        // Through the server, which then lets the plugin address the step's context.
        QJsonObject event = step.event;
        if (plan.server)
            plan.server->sendActionEvent(event);
        // Delay1 is how long the plugin's key stays down, so it is not waited again below. It
        // passes even when there is no server.
        runnerSleep(step.delay1);
        // The same event with one field changed, so keyUp carries the context and payload of its
        // keyDown.
        event.insert(QStringLiteral("event"), QStringLiteral("keyUp"));
        if (plan.server)
            plan.server->sendActionEvent(event);
        waitDelay1 = false;
    }
    if (waitDelay1)
        runnerSleep(step.delay1);
    // With the default delays a routine of 3 ordinary steps waits 31, 31 and 1 ms, as nothing is
    // queued after the last.
    if (moreQueued)
        runnerSleep(step.delay2);
}
