#pragma once

#include "applicationtomonitor.h"
#include "pollingworker.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>

#include <atomic>

// Watches the launch state of the applications plugins asked for, by polling
// the process table once a second on a worker thread; while no application is
// watched the worker sleeps until one is. (The kernel's process-event channel
// would spare the polling, but it needs privileges a user lacks.) Changes are announced on
// the GUI thread, per registering UUID, only when the state differs from the
// last one known (at first: the state the caller gave).
class MonitorApplicationsTool : public QObject
{
    Q_OBJECT

public:
    static MonitorApplicationsTool* instance(QObject* parent = nullptr);
    static void release();

    void startThread();

    void addMonitorApplication(QString uuid, QList<ApplicationToMonitor> applications);
    void removeMonitorApplication(QString uuid);

    // Process-table reads so far, and whether the worker sleeps with nothing to watch.
    int pollCount() const { return polls.load(); }
    bool isSleeping() const { return worker.isSleeping(); }

signals:
    void applicationLaunchedStateChanged(QString uuid, QString application, bool launched);

private:
    struct Change
    {
        QString uuid;
        QString application;
        bool launched;
    };

    explicit MonitorApplicationsTool(QObject* parent);
    ~MonitorApplicationsTool() override;

    PollingWorker::Wait poll();
    QList<Change> collectChanges(const QSet<QString>& running);
    void announce(const QList<Change>& changes);

    static MonitorApplicationsTool* self;

    QMutex mutex; // guards watched, which the worker reads
    QMap<QString, QList<ApplicationToMonitor>> watched;
    std::atomic<int> polls {0};
    PollingWorker worker;
};
