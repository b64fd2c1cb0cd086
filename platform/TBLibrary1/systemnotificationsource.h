#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class QDBusUnixFileDescriptor;
class QLocalServer;
class QLocalSocket;

// Tells the main window when the computer goes to sleep or wakes up, when the
// session is locked or unlocked, and when it ends. The events come from
// logind on the system bus (PrepareForSleep, PrepareForShutdown, the session's
// LockedHint) and from the screensaver's ActiveChanged on the session bus.
// Without logind none of these is reported. Before sleep a delay inhibitor
// holds the suspend back until the receivers of sigSystemSuspend have run.
// The screensaver's state itself goes out as sigScreenSaverActiveChanged, with
// or without logind: it is the one subscription to it in the process.
//
// With TB_SYSNOTIFY=inject the buses are left alone and the events come from
// the test control socket $XDG_RUNTIME_DIR/tessaboard-sysnotify.sock instead:
// one word per line, "suspend", "resume", "lock", "unlock" or "logoff", and
// "foreground <exe path>" for the foreground-application monitor.
class SystemNotificationSource : public QObject
{
    Q_OBJECT

public:
    static SystemNotificationSource* instance();
    static void release();

    static QString injectionSocketPath();
    // Sends one control line to a running program's socket; false when none listens.
    static bool postInjectedEvent(const QString& line);

    // Handles one control line as if it had come from the system; false for an
    // unknown word. The signal follows later, from the event loop.
    bool injectEvent(const QString& line);

signals:
    void sigSystemSuspend();
    void sigSystemResume();
    void sigSessionLocked();
    void sigSessionUnlocked();
    void sigSessionLogoff();
    // The screensaver started (true) or ended; at once, from the bus delivery.
    void sigScreenSaverActiveChanged(bool active);

private slots:
    void onPrepareForSleep(bool sleeping);
    void onPrepareForShutdown(bool shuttingDown);
    void onSessionPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                    const QStringList& invalidated);
    void onScreenSaverActiveChanged(bool active);

private:
    enum class Event { Suspend, Resume, Lock, Unlock, Logoff };

    SystemNotificationSource();
    ~SystemNotificationSource() override;

    void startInjection();
    void readInjection(QLocalSocket* socket);
    void connectToLogind();
    void connectToScreenSaver();
    void takeSleepDelay();
    void report(Event event);
    void setLocked(bool locked);

    static SystemNotificationSource* self;

    QLocalServer* injectionServer = nullptr;
    QString sessionPath;
    std::unique_ptr<QDBusUnixFileDescriptor> sleepDelay;
    bool logindRunning = false;
    bool locked = false;
};
