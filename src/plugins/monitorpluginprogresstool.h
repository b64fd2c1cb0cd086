#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class QTimerEvent;

// The plugin watchdog: a worker thread that looks, once when it starts and then
// at every tick of its timer, for plugins whose program should run but does not,
// and asks for their restart by a signal (the restart itself runs on the GUI
// thread). It covers what a lost connection cannot: a plugin started without a
// process object, and a plugin that crashed before it connected again.
//
// The check only reads a copy of the plugin manager's records, taken in one
// step with the manager's quitting test, so it never reaches a manager that is
// being destroyed. `stop` cannot hang: the stop flag is set and the thread woken
// under the same mutex the thread tests the flag under before it waits.
class MonitorPluginProgressTool : public QThread
{
    Q_OBJECT

public:
    static constexpr int defaultCheckInterval = 60000;

    // Created on the first call (not started).
    static MonitorPluginProgressTool* instance(QObject* parent = nullptr);
    // Ends the thread, waits for it and deletes the object; nothing without one.
    static void stop();

    // Starts the check timer and the thread (the first check runs at once).
    // Call on the object's own thread.
    void start();
    // Milliseconds between two checks; takes effect at the next start.
    void setCheckInterval(int milliseconds);
    int checkInterval() const;

signals:
    void sigPluginProgressNeedToRestart(QString pluginUUID);

protected:
    void timerEvent(QTimerEvent* event) override;
    void run() override;

private:
    explicit MonitorPluginProgressTool(QObject* parent);
    ~MonitorPluginProgressTool() override;

    // One pass over the records.
    void check();
    // Waits for the next tick; false when the thread is to end.
    bool waitForNextCheck();

    bool stopFlag = false;  // guarded by waitMutex
    int timerId = -1;
    int interval = defaultCheckInterval;
    QMutex runMutex;
    QMutex waitMutex;
    QWaitCondition wakeCondition;
    // A tick that came while a check ran: the next wait returns at once.
    bool wakePending = false;  // guarded by waitMutex
};
