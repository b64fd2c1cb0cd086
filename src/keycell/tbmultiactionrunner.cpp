#include "keycell/tbmultiactionrunner.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#include "keycell/tbactioncanvaslabel_p.h"
#include "keycell/tbkeycommands.h"

using namespace KeyPressSteps;

struct TBMultiActionRunner::Plan
{
    QString key;             // the cell's key index in decimal
    // A routine's list, a toggle's every entry, or the one entry of an index.
    QList<Step> steps;
    bool single = false;     // a toggle or one index: one step per pass
    bool toggle = false;
    int toggleFirst = 0;     // the entry of a toggle's first pass
    int notTaken = 0;        // of a single run, the entries it leaves queued
    bool cyclingEnabled = false;
    int passes = 1;
    int pause = 100;
};

TBMultiActionRunner::TBMultiActionRunner(const Services& services, const State& state, QObject* parent)
    : QObject(parent), m_services(services), m_state(state)
{
}

TBMultiActionRunner::~TBMultiActionRunner()
{
    shutDown();
}

QString TBMultiActionRunner::key() const
{
    return QString::number(m_services.cell->keyIndex());
}

TBMultiActionRunner::Step TBMultiActionRunner::stepOf(const QJsonArray& actions, int position,
                                                      const QString& deviceId, const Plugins::Sender& send) const
{
    const QJsonObject sub = actions.at(position).toObject();
    const QJsonObject delays = sub.value(QStringLiteral("MultiActionDelays")).toObject();
    Step step;
    step.uuid = sub.value(QStringLiteral("UUID")).toString();
    step.settings = sub.value(QStringLiteral("Settings")).toObject();
    step.position = position;
    step.delay1 = delays.value(QStringLiteral("Delay1")).toInt(1);
    step.delay2 = delays.value(QStringLiteral("Delay2")).toInt(30);
    step.send = send;
    const QPoint at = m_services.cell->position();
    const QJsonObject payload{
        {QStringLiteral("settings"), step.settings},
        {QStringLiteral("coordinates"), QJsonObject{{QStringLiteral("column"), at.x()}, {QStringLiteral("row"), at.y()}}},
        {QStringLiteral("state"), sub.value(QStringLiteral("State")).toInt(0)},
        {QStringLiteral("userDesiredState"), m_services.plugins->userDesiredState(step.uuid)},
        {QStringLiteral("isInMultiAction"), true}};
    step.event = QJsonObject{{QStringLiteral("action"), step.uuid},
                             {QStringLiteral("event"), QStringLiteral("keyDown")},
                             {QStringLiteral("context"), withoutDashes(sub.value(QStringLiteral("ActionID")).toString())},
                             {QStringLiteral("device"), deviceId},
                             {QStringLiteral("payload"), payload}};
    return step;
}

void TBMultiActionRunner::start(int index)
{
    Cell* cell = m_services.cell;
    QJsonArray actions = cell->subActions();
    bool madeIds = false;
    for (int i = 0; i < actions.size(); ++i) {
        QJsonObject sub = actions.at(i).toObject();
        if (!sub.value(QStringLiteral("ActionID")).toString().isEmpty())
            continue;
        sub.insert(QStringLiteral("ActionID"), m_services.profile->newActionId());
        actions.replace(i, sub);
        madeIds = true;
    }
    if (madeIds)
        m_services.profile->storeSubActions(actions);

    QJsonObject own = cell->ownSettings();
    auto plan = std::make_shared<Plan>();
    plan->key = key();
    plan->cyclingEnabled = intOf(own, QStringLiteral("enablingCycle"), 0) == 1;
    plan->passes = std::max(intOf(own, QStringLiteral("cycleNumber"), 0), 1);
    const int pause = intOf(own, QStringLiteral("cycleDelay"), 0);
    plan->pause = pause > 0 ? pause : 100;
    const Plugins::Sender send = m_services.plugins->sender();

    const QString model = cell->deviceModel();
    const QString infoId = m_services.desktop->pluginDeviceId(model);
    const QString deviceId = infoId.isEmpty() ? model : infoId;

    const int count = actions.size();
    if (TBKeyCommands::traits(cell->ownUUID()).togglesOneStep) {
        // Each pass of a cycling toggle runs the entry after the last one's;
        // the worker posts each later pass's Index to the GUI thread, and the
        // first pass's is stored here, before the run.
        plan->single = true;
        plan->toggle = true;
        plan->toggleFirst = std::max(intOf(own, QStringLiteral("Index"), 0), 1) - 1;
        for (int i = 0; i < count; ++i)
            plan->steps.append(stepOf(actions, i, deviceId, send));
        if (count > 0)
            advanceToggle(plan->toggleFirst, count, plan->toggleFirst < count && !isDelayAt(*plan, plan->toggleFirst));
    } else if (index >= 0) {
        plan->single = true;
        if (count > 0)
            plan->steps.append(stepOf(actions, index < count ? index : 0, deviceId, send));
    } else {
        for (int i = 0; i < count; ++i)
            plan->steps.append(stepOf(actions, i, deviceId, send));
    }
    if (plan->single)
        plan->notTaken = std::max(count - 1, 0);

    // Registered before the worker takes the runner lock, so that a run still
    // waiting for its turn can already be stopped.
    RunFlags flags{std::make_shared<std::atomic<bool>>(true), std::make_shared<std::atomic<bool>>(true)};
    {
        QMutexLocker locker(&m_state.runningFlagsMutex);
        m_state.runningFlags[plan->key].append(flags);
    }
    startWorker([this, plan, flags]() { run(plan, flags); });
}

bool TBMultiActionRunner::isRunning() const
{
    QMutexLocker locker(&m_state.runningFlagsMutex);
    return m_state.runningFlags.contains(key());
}

void TBMultiActionRunner::startOrStop()
{
    if (intOf(m_services.cell->ownSettings(), QStringLiteral("enablingCycle"), 0) == 1 && isRunning())
        stop();
    else
        start(-1);
}

void TBMultiActionRunner::stop()
{
    QMutexLocker locker(&m_state.runningFlagsMutex);
    const QString runKey = key();
    // The flags are shared with the workers: a run still going, or still
    // waiting for its turn, sees them fall, and the entry can go at once
    // because the worker holds its own reference. Both fall, so that a cycling
    // routine does not go on with its next pass.
    for (const RunFlags& run : m_state.runningFlags.value(runKey)) {
        *run.running = false;
        *run.cycling = false;
    }
    m_state.runningFlags.remove(runKey);
}

// On the worker. Runs of one cell take turns on runnerMutex.
void TBMultiActionRunner::run(const std::shared_ptr<const Plan>& plan, RunFlags flags)
{
    {
        QMutexLocker locker(&m_state.runnerMutex);
        int passes = 0;
        while (*flags.cycling && !closing) {
            *flags.running = true;
            if (plan->toggle)
                runTogglePass(*plan, passes);
            for (int i = 0; !plan->toggle && i < plan->steps.size() && !closing; ++i) {
                const bool moreQueued = plan->single ? plan->notTaken > 0 : i + 1 < plan->steps.size();
                runStep(plan->steps.at(i), moreQueued);
                if (plan->single || !*flags.running)
                    break;
            }
            if (!plan->cyclingEnabled || closing)
                break;
            sleep(plan->pause);
            if (++passes >= plan->passes)
                break;
        }
    }
    QMutexLocker locker(&m_state.runningFlagsMutex);
    auto it = m_state.runningFlags.find(plan->key);
    if (it == m_state.runningFlags.end())
        return;
    it->erase(std::remove_if(it->begin(), it->end(),
                             [&flags](const RunFlags& run) { return run.running == flags.running; }),
              it->end());
    if (it->isEmpty())
        m_state.runningFlags.erase(it);
}

// A delay step of a toggle runs nothing and waits nothing.
bool TBMultiActionRunner::isDelayAt(const Plan& plan, int position)
{
    return TBKeyCommands::traits(plan.steps.at(position).uuid).isDelay;
}

// Each pass runs the entry its stored Index names. An Index past the end runs
// nothing and the next pass starts again at the first entry.
void TBMultiActionRunner::runTogglePass(const Plan& plan, int pass)
{
    const int count = plan.steps.size();
    if (count == 0)
        return;
    const int first = plan.toggleFirst;
    const int position = pass == 0 ? first : first < count ? (first + pass) % count : (pass - 1) % count;
    if (position >= count)
        return;
    const bool runs = !isDelayAt(plan, position);
    if (pass > 0)
        m_services.cell->post([this, position, count, runs]() { advanceToggle(position, count, runs); });
    if (runs)
        runStep(plan.steps.at(position), plan.notTaken > 0);
}

void TBMultiActionRunner::advanceToggle(int position, int count, bool showStep)
{
    const int next = position + 2 > count ? 1 : position + 2;
    QJsonObject own = m_services.cell->ownSettings();
    own.insert(QStringLiteral("Index"), next);
    m_services.profile->storeOwnSettings(own);
    m_services.cell->emitStepShown(next);
    m_state.subActionIndex = (next - 1) % count;
    if (showStep)
        m_services.cell->showToggleStep();
}

void TBMultiActionRunner::runStep(const Step& step, bool moreQueued)
{
    const StepWaits waits = TBKeyCommands::stepHandler(step.uuid)(*this, step);
    if (waits == StepWaits::None)
        return;
    if (waits == StepWaits::Both)
        sleep(step.delay1);
    if (moreQueued)
        sleep(step.delay2);
}

void TBMultiActionRunner::sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const QDeadlineTimer deadline(milliseconds);
    QMutexLocker locker(&m_state.runnerWaitMutex);
    while (!closing && !deadline.hasExpired())
        m_state.runnerWait.wait(&m_state.runnerWaitMutex, deadline);
}

// ---- Long-press repeat loops -------------------------------------------------------

void TBMultiActionRunner::startBrightnessLoop(int actionIdx)
{
    startRepeatLoop([this, actionIdx]() {
        const auto step = [this, actionIdx]() {
            if (actionIdx != 0 && actionIdx != 1)
                return;
            if (actionIdx == 0)
                m_services.deck->increaseBrightness(5);
            else
                m_services.deck->decreaseBrightness(5);
            m_services.cell->emitProgressDisplay();
        };
        step();
        QThread::msleep(250);
        while (m_state.repeatRunning) {
            step();
            QThread::msleep(50);
        }
    });
}

void TBMultiActionRunner::startVolumeLoop(int code)
{
    startRepeatLoop([this, code]() {
        QThread::msleep(250);
        while (m_state.repeatRunning) {
            m_services.input->sendKey(code, false);
            m_services.cell->emitProgressDisplay();
            m_services.cell->emitKnobPressedDisplay();
            QThread::msleep(10);
        }
    });
}

// Raised here, before the thread starts: a key-up that comes first still ends
// the loop at its first test.
void TBMultiActionRunner::startRepeatLoop(std::function<void()> body)
{
    m_state.repeatRunning = true;
    startWorker(std::move(body));
}

// ---- Worker threads --------------------------------------------------------------------

void TBMultiActionRunner::startWorker(std::function<void()> body)
{
    workers.erase(std::remove_if(workers.begin(), workers.end(),
                                 [](const QPointer<QThread>& thread) { return thread.isNull(); }),
                  workers.end());
    QThread* thread = QThread::create(std::move(body));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    workers.append(thread);
    thread->start(QThread::InheritPriority);
}

int TBMultiActionRunner::runningWorkerCount() const
{
    return int(std::count_if(workers.begin(), workers.end(),
                             [](const QPointer<QThread>& thread) { return thread && !thread->isFinished(); }));
}

// Workers see their flags fall, the runs wake from their timed waits, and every
// worker thread is waited for, so no worker touches state that goes next.
void TBMultiActionRunner::shutDown()
{
    closing = true;
    m_state.repeatRunning = false;
    {
        QMutexLocker locker(&m_state.runningFlagsMutex);
        for (const QList<RunFlags>& runs : qAsConst(m_state.runningFlags)) {
            for (const RunFlags& run : runs) {
                *run.running = false;
                *run.cycling = false;
            }
        }
    }
    m_state.runnerWaitMutex.lock();
    m_state.runnerWait.wakeAll();
    m_state.runnerWaitMutex.unlock();
    for (const QPointer<QThread>& worker : qAsConst(workers)) {
        if (worker)
            worker->wait();
    }
}
