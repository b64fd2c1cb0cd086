/*
 * Compares the process table with a stored launch state for each registered application and emits
 * a signal for every difference. Registrations and polls share one map under a mutex. The worker's
 * poll() updates the stored states and queues the differences to the thread this object lives in,
 * where announce() emits them. Nothing is polled until startThread() is called; registrations made
 * earlier wait in the map.
 */
#include "monitorapplicationstool.h"

#include "processtable.h"

#include <QDebug>

MonitorApplicationsTool* MonitorApplicationsTool::self = nullptr;

MonitorApplicationsTool* MonitorApplicationsTool::instance(QObject* parent)
{
    if (!self)
        self = new MonitorApplicationsTool(parent);
    return self;
}

void MonitorApplicationsTool::release()
{
    delete self;
    self = nullptr;
}

MonitorApplicationsTool::MonitorApplicationsTool(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<ApplicationToMonitor>();
}

MonitorApplicationsTool::~MonitorApplicationsTool()
{
    // The worker's step uses this object's map and mutex, so the thread is joined before they are
    // destroyed.
    worker.stop();
    if (self == this)
        self = nullptr;
}

void MonitorApplicationsTool::startThread()
{
    worker.start(QStringLiteral("MonitorApplications"), [this] { return poll(); });
}

void MonitorApplicationsTool::addMonitorApplication(QString uuid, QList<ApplicationToMonitor> applications)
{
    QMutexLocker lock(&mutex);
    // Read before watched[uuid], which inserts an empty list for a new UUID and would hide that
    // the map was empty.
    const bool wasIdle = watched.isEmpty();
    QList<ApplicationToMonitor>& list = watched[uuid];
    for (const ApplicationToMonitor& application : applications) {
        const QString name = ProcessTable::normalizedName(application.application);
        if (name.isEmpty())
            continue;
        auto known = std::find_if(list.begin(), list.end(), [&](const ApplicationToMonitor& entry) {
            return ProcessTable::normalizedName(entry.application) == name;
        });
        // A repeated registration restates the baseline the caller has reported.
        if (known != list.end())
            known->isLaunched = application.isLaunched;
        else
            list.append(application);
    }
    // Happens when no name was usable. An empty entry left behind would keep the worker polling
    // for nothing.
    if (list.isEmpty())
        watched.remove(uuid);
    const bool wakeWorker = wasIdle && !watched.isEmpty();
    lock.unlock();
    if (wakeWorker)
        worker.wake();
}

void MonitorApplicationsTool::removeMonitorApplication(QString uuid)
{
    QMutexLocker lock(&mutex);
    watched.remove(uuid);
}

PollingWorker::Wait MonitorApplicationsTool::poll()
{
    constexpr int IntervalMs = 1000;
    {
        QMutexLocker lock(&mutex);
        // Nothing watched: sleep until a registration wakes the worker.
        if (watched.isEmpty())
            return {};
    }
    // The process table is read without the lock; registrations go on meanwhile.
    const QSet<QString> running = ProcessTable::launchedNames();
    ++polls;
    QMutexLocker lock(&mutex);
    const QList<Change> changes = collectChanges(running);
    if (!changes.isEmpty())
        QMetaObject::invokeMethod(this, [this, changes] { announce(changes); }, Qt::QueuedConnection);
    // The map may have been emptied during the table read; the worker then sleeps until
    // addMonitorApplication() wakes it.
    return {-1, watched.isEmpty() ? -1 : IntervalMs};
}

// Called with the mutex held. The new state is stored at once, so a start is reported by one poll
// only: stored false and found running gives one change, and the next poll finds true on both
// sides.
QList<MonitorApplicationsTool::Change> MonitorApplicationsTool::collectChanges(const QSet<QString>& running)
{
    QList<Change> changes;
    for (auto it = watched.begin(); it != watched.end(); ++it) {
        for (ApplicationToMonitor& application : it.value()) {
            const bool launched = running.contains(ProcessTable::normalizedName(application.application));
            if (launched != application.isLaunched) {
                application.isLaunched = launched;
                changes.append({it.key(), application.application, launched});
            }
        }
    }
    return changes;
}

void MonitorApplicationsTool::announce(const QList<Change>& changes)
{
    for (const Change& change : changes) {
        {
            // A UUID removed since the poll no longer hears about its applications.
            QMutexLocker lock(&mutex);
            if (!watched.contains(change.uuid))
                continue;
        }
        // Emitted with the mutex released, so a slot may add or remove registrations without a
        // deadlock.
        emit applicationLaunchedStateChanged(change.uuid, change.application, change.launched);
    }
}
