/*
 * Turns the active window into a profile choice for each device. The worker thread resolves
 * window, process id and executable path, and queues each new path to the thread this object lives
 * in. There onForegroundChanged() stores it and evaluate() compares it with the registered
 * profiles, unless the main window is visible or the path was already evaluated since it was last
 * shown. Each device with a registered profile gets one signal: its first matching profile, or the
 * switch to its default scene.
 */
#include "monitordisplayfrontapplicationtool.h"

#include "processtable.h"
#include "x11desktop.h"

#include <QDebug>
#include <QDir>
#include <memory>

MonitorDisplayFrontApplicationTool* MonitorDisplayFrontApplicationTool::self = nullptr;

namespace {

// An empty identifier or "*" names no particular executable, so neither counts as a binding.
bool isApplicationPath(const QString& identifier)
{
    return !identifier.isEmpty() && identifier != QLatin1String("*");
}

} // namespace

MonitorDisplayFrontApplicationTool* MonitorDisplayFrontApplicationTool::instance()
{
    if (!self)
        self = new MonitorDisplayFrontApplicationTool();
    return self;
}

bool MonitorDisplayFrontApplicationTool::hasInstance()
{
    return self != nullptr;
}

void MonitorDisplayFrontApplicationTool::release()
{
    delete self;
    self = nullptr;
}

MonitorDisplayFrontApplicationTool::MonitorDisplayFrontApplicationTool()
{
    qRegisterMetaType<ProfileInformation>("ProfileInformation");
}

MonitorDisplayFrontApplicationTool::~MonitorDisplayFrontApplicationTool()
{
    worker.stop();
    if (self == this)
        self = nullptr;
}

void MonitorDisplayFrontApplicationTool::startThread()
{
    // The X connection is opened on the worker, which alone uses it; without
    // one the worker sleeps (logged once). The worker waits on the connection
    // for changes of the active window; only where the window manager does not
    // publish it does it read it again every half second.
    constexpr int PollIntervalMs = 500;
    struct Follow
    {
        std::unique_ptr<X11Desktop> desktop;
        QString last;
        bool published = false;
    };
    // Shared because std::function needs a copyable callable and Follow, with its unique_ptr,
    // cannot be copied. The step keeps it alive from one run to the next.
    auto follow = std::make_shared<Follow>();
    worker.start(QStringLiteral("MonitorDisplayFront"), [this, follow]() -> PollingWorker::Wait {
        // Without published changes each timed run must read the window again; with them a run
        // reads only when events have arrived.
        bool changed = !follow->published;
        if (!follow->desktop) {
            follow->desktop = std::make_unique<X11Desktop>();
            // The watch starts before the first read, so that a window change between the two is
            // not missed. The first read itself is forced, as no event announces the window
            // already in front.
            follow->desktop->watchActiveWindow();
            changed = true;
        }
        X11Desktop& desktop = *follow->desktop;
        if (!desktop.isOpen())
            return {};
        // The call stands left of the || so that it runs even when changed is already true;
        // otherwise the short circuit would leave the events untaken.
        changed = desktop.takeActiveWindowEvents() || changed;
        while (changed) {
            follow->published = desktop.publishesActiveWindow();
            const quint64 window = desktop.activeWindow();
            const qint64 pid = desktop.windowPid(window);
            // A process id set between its read and the watch's start sends
            // no event: a window watched anew is read once more.
            const bool watchedAnew = desktop.watchWindow(pid > 0 ? 0 : window);
            const QString path = pid > 0 ? ProcessTable::executablePath(pid) : QString();
            // An empty path is remembered but not queued, so foreground keeps the last application
            // that could be resolved. For A, unreadable, A, the second A is queued again and
            // onForegroundChanged() drops it as unchanged.
            if (path != follow->last) {
                follow->last = path;
                if (!path.isEmpty())
                    QMetaObject::invokeMethod(this, [this, path] { onForegroundChanged(path); },
                                              Qt::QueuedConnection);
            }
            // What arrived during these reads.
            changed = desktop.takeActiveWindowEvents() || watchedAnew;
        }
        return {desktop.connectionFd(), follow->published ? -1 : PollIntervalMs};
    });
}

void MonitorDisplayFrontApplicationTool::injectForegroundApplication(const QString& executablePath)
{
    // Takes the same queued route as a report from the worker. The worker's own last path stays as
    // it was, so the injected application holds until the worker sees a path that differs from
    // that one.
    QMetaObject::invokeMethod(this, [this, executablePath] { onForegroundChanged(executablePath); },
                              Qt::QueuedConnection);
}

void MonitorDisplayFrontApplicationTool::updateAppVisibleState(bool visible)
{
    const bool wasVisible = appVisible;
    appVisible = visible;
    // Forgotten on showing, so that the next hide evaluates the application in front even if it is
    // still the same one.
    if (visible)
        evaluatedForeground.clear();
    // Only the step from visible to hidden counts. Hide, show, hide before the event loop runs
    // queues a single evaluation, and evaluate() tests the visibility again when it runs, so a
    // window shown meanwhile keeps it silent.
    if (wasVisible && !visible && !evaluationPending) {
        // Reported later, never from inside the caller's call.
        evaluationPending = true;
        QMetaObject::invokeMethod(this, [this] {
            evaluationPending = false;
            evaluate();
        }, Qt::QueuedConnection);
    }
}

void MonitorDisplayFrontApplicationTool::addMonitorApplication(const ProfileInformation& profile)
{
    QMutexLocker lock(&registryMutex);
    for (ProfileInformation& known : profiles) {
        // Replaced in place: a profile registered again keeps its position, and the position
        // decides which of several matches wins.
        if (known == profile) {
            known = profile;
            return;
        }
    }
    profiles.append(profile);
}

void MonitorDisplayFrontApplicationTool::removeMonitorApplication(const ProfileInformation& profile)
{
    QMutexLocker lock(&registryMutex);
    profiles.removeAll(profile);
}

void MonitorDisplayFrontApplicationTool::onForegroundChanged(const QString& executablePath)
{
    const QString path = QDir::cleanPath(executablePath);
    if (path == foreground)
        return;
    // Stored even while the main window is visible, so that the evaluation after a hide knows what
    // is in front.
    foreground = path;
    evaluate();
}

void MonitorDisplayFrontApplicationTool::evaluate()
{
    if (appVisible || foreground.isEmpty() || foreground == evaluatedForeground)
        return;
    evaluatedForeground = foreground;
    QList<ProfileInformation> registered;
    {
        QMutexLocker lock(&registryMutex);
        registered = profiles;
    }
    QStringList devices;
    QList<ProfileInformation> matches;
    // Suppose P1 and P2 of device D1 are both bound to the application in front, and P3 of D2 is
    // not. P1 is signalled for D1, P2 is passed over because D1 already has a match, and D2 is
    // sent to its default scene.
    for (const ProfileInformation& profile : qAsConst(registered)) {
        if (!devices.contains(profile.deviceUUID))
            devices.append(profile.deviceUUID);
        // Whole cleaned paths are compared, with case, unlike the launch monitor's names:
        // "/opt/x/../app" matches "/opt/app", but "app" alone does not.
        const bool bound = std::any_of(profile.appIdentifiers.begin(), profile.appIdentifiers.end(),
                                       [this](const QString& identifier) {
                                           return isApplicationPath(identifier)
                                                  && QDir::cleanPath(identifier) == foreground;
                                       });
        const bool deviceMatched = std::any_of(matches.begin(), matches.end(), [&](const ProfileInformation& m) {
            return m.deviceUUID == profile.deviceUUID;
        });
        if (bound && !deviceMatched)
            matches.append(profile);
    }
    // From copies: a receiver may register or remove profiles while we emit.
    for (const ProfileInformation& match : qAsConst(matches))
        emit sigTargetApplicationDisplayFront(match);
    for (const QString& device : qAsConst(devices)) {
        const bool matched = std::any_of(matches.begin(), matches.end(),
                                         [&](const ProfileInformation& m) { return m.deviceUUID == device; });
        if (!matched)
            emit sigSwitchToDefaultScene(device);
    }
}
