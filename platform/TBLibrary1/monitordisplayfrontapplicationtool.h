#pragma once

#include "pollingworker.h"
#include "profileinformation.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// Follows the application in front (the active X11 window's process, from the
// window manager's _NET_ACTIVE_WINDOW changes) and
// tells which registered profile is bound to it. While the main window is
// visible it stays silent; when the window goes away it re-evaluates the
// application in front. Profiles may be registered and removed from any
// thread; the signals come on the GUI thread.
class MonitorDisplayFrontApplicationTool : public QObject
{
    Q_OBJECT

public:
    static MonitorDisplayFrontApplicationTool* instance();
    static void release();

    void startThread();
    void updateAppVisibleState(bool visible);

    void addMonitorApplication(const ProfileInformation& profile);
    void removeMonitorApplication(const ProfileInformation& profile);

    // The test control's "foreground <exe path>": acts as if that
    // application had come to the front.
    void injectForegroundApplication(const QString& executablePath);
    // Whether the singleton exists, without creating it.
    static bool hasInstance();

signals:
    void sigTargetApplicationDisplayFront(const ProfileInformation& profile);
    void sigSwitchToDefaultScene(const QString& deviceUUID);

private:
    MonitorDisplayFrontApplicationTool();
    ~MonitorDisplayFrontApplicationTool() override;

    void onForegroundChanged(const QString& executablePath);
    void evaluate();

    static MonitorDisplayFrontApplicationTool* self;

    // The registry may be changed from any thread; the rest is GUI-thread state.
    QMutex registryMutex;
    QList<ProfileInformation> profiles; // registration order
    QString foreground;
    // The foreground last evaluated while the window is hidden: the hide and a
    // foreground change that arrives right after it would otherwise both
    // report the same application.
    QString evaluatedForeground;
    bool appVisible = false;
    bool evaluationPending = false;

    PollingWorker worker;
};
