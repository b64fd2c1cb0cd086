/*
 * Runs a check loop on a worker thread, paced by a timer that fires on the thread owning the
 * object. A tick sets a flag and wakes the worker, which copies the plugin records, picks those
 * worth examining and compares their code paths with the programs now running. Each one not found
 * is reported by a signal. The timer side and the worker share only the two flags under waitMutex,
 * while instanceLock guards the single instance.
 */
#include "plugins/monitorpluginprogresstool.h"

#include <QDir>
#include <QHash>
#include <QMutexLocker>
#include <QTimerEvent>

#include "plugins/pluginruntimerecord.h"
#include "plugins/tbpluginmanager.h"
#include "utilitieswindows.h"

namespace {

QMutex instanceLock;
MonitorPluginProgressTool* toolInstance = nullptr;

// A plugin started without a process object that has connected, or one whose
// process crashed and that has not connected again. Web-page plugins have no
// program of their own to look for.
bool isExamined(const PluginRuntimeRecord& record)
{
    // A record with processId 4711 that has not registered and has not crashed is skipped, as it
    // may still be starting; once registered it is examined. A crashed record is examined until it
    // registers again.
    const bool detached = record.processId != -1 && record.registered;
    const bool crashed = record.crashed && !record.registered;
    return (detached || crashed) && !record.codePath.endsWith(QLatin1String(".html"));
}

}  // namespace

MonitorPluginProgressTool* MonitorPluginProgressTool::instance(QObject* parent)
{
    QMutexLocker locker(&instanceLock);
    if (!toolInstance)
        toolInstance = new MonitorPluginProgressTool(parent);
    return toolInstance;
}

MonitorPluginProgressTool::MonitorPluginProgressTool(QObject* parent) : QThread(parent)
{
    setObjectName(QStringLiteral("MonitorPluginProgressTool"));
}

MonitorPluginProgressTool::~MonitorPluginProgressTool() = default;

void MonitorPluginProgressTool::setCheckInterval(int milliseconds)
{
    // An interval of 0 would fire on every pass of the event loop and a negative one is refused by
    // Qt, so both become 1.
    interval = qMax(1, milliseconds);
}

int MonitorPluginProgressTool::checkInterval() const
{
    return interval;
}

// Hides QThread::start, which is not virtual: a call through a QThread pointer would start the
// thread without its timer.
void MonitorPluginProgressTool::start()
{
    {
        QMutexLocker locker(&waitMutex);
        // Cleared before the thread starts, or its loop would end after the first check.
        stopFlag = false;
    }
    // A repeated call keeps the running timer along with its old interval.
    if (timerId == -1)
        timerId = startTimer(interval, Qt::PreciseTimer);
    if (!isRunning())
        QThread::start(QThread::InheritPriority);
}

void MonitorPluginProgressTool::stop()
{
    MonitorPluginProgressTool* tool = nullptr;
    {
        QMutexLocker locker(&instanceLock);
        tool = toolInstance;
        // Cleared under the lock, so a second stop finds nothing to delete and a later instance
        // call builds a new object.
        toolInstance = nullptr;
    }
    if (!tool)
        return;
    if (tool->timerId != -1) {
        // Qt timers can only be killed from the thread that owns the object, so stop belongs on
        // that thread too.
        tool->killTimer(tool->timerId);
        tool->timerId = -1;
    }
    {
        // Under the mutex the thread tests the flag under before it waits: the
        // wake-up cannot fall between its test and its wait.
        QMutexLocker locker(&tool->waitMutex);
        tool->stopFlag = true;
        tool->wakeCondition.wakeAll();
    }
    // A check in progress is finished first; deleting a QThread that still runs would abort the
    // program.
    tool->wait();
    delete tool;
}

void MonitorPluginProgressTool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) {
        QThread::timerEvent(event);
        return;
    }
    QMutexLocker locker(&waitMutex);
    // A flag, not a counter: three ticks during one long check lead to a single further check.
    wakePending = true;
    wakeCondition.wakeAll();
}

void MonitorPluginProgressTool::run()
{
    do {
        check();
    } while (waitForNextCheck());
}

bool MonitorPluginProgressTool::waitForNextCheck()
{
    QMutexLocker locker(&waitMutex);
    // The loop tests again after each wake-up, since a condition may wake without a tick or a
    // stop.
    while (!stopFlag && !wakePending)
        wakeCondition.wait(&waitMutex);
    wakePending = false;
    return !stopFlag;
}

void MonitorPluginProgressTool::check()
{
    QMutexLocker locker(&runMutex);
    QHash<QString, PluginRuntimeRecord> records;
    if (!TBPluginManager::copyRecordsUnlessQuitting(records))
        return;

    bool listed = false;
    QStringList running;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const PluginRuntimeRecord& record = it.value();
        if (!isExamined(record))
            continue;
        // Fetched once per check, and only when a record needs it.
        if (!listed) {
            for (const QString& path : UtilitiesWindows::getAllProgressInfo())
                running.append(QDir::toNativeSeparators(path));
            listed = true;
        }
        // The match is exact and case-sensitive, with both sides brought to native separators
        // first.
        if (!running.contains(QDir::toNativeSeparators(record.codePath)))
            emit sigPluginProgressNeedToRestart(record.pluginUUID);
    }
}
