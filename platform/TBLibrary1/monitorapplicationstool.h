#pragma once

#include "applicationtomonitor.h"
#include "pollingworker.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>

// Watches the launch state of the applications plugins asked for, by polling
// the process table once a second on a worker thread. Changes are announced on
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

    void poll();
    QList<Change> collectChanges(const QSet<QString>& running);
    void announce(const QList<Change>& changes);

    static MonitorApplicationsTool* self;

    QMutex mutex; // guards watched, which the worker reads
    QMap<QString, QList<ApplicationToMonitor>> watched;
    PollingWorker worker;
};
