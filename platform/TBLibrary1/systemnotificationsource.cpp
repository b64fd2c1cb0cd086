/*
 * Turns D-Bus messages from logind and the screensaver, or lines from a local control socket, into
 * signals; the constructor picks one of the two inputs for the object's lifetime. Everything but
 * the raw screensaver state passes through report, which queues the signal for the event loop.
 * Lock changes from the buses first pass setLocked, which compares them with the last known state.
 * The sleep delay is taken on connecting, given up after the suspend signal and taken again on
 * waking.
 */
#include "systemnotificationsource.h"

#include "monitordisplayfrontapplicationtool.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString loginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Limit for each blocking logind call below. The calling thread waits in them, so an unresponsive
// service can hold it for two seconds per call.
constexpr int busTimeoutMs = 2000;

bool injectionSelected()
{
    return qEnvironmentVariable("TB_SYSNOTIFY") == QLatin1String("inject");
}

// The session's LockedHint as logind tells it now.
QDBusReply<QDBusVariant> readLockedHint(const QString& sessionPath)
{
    QDBusMessage get = QDBusMessage::createMethodCall(loginService, sessionPath, propertiesInterface,
                                                      QStringLiteral("Get"));
    get << loginSession << QStringLiteral("LockedHint");
    return QDBusConnection::systemBus().call(get, QDBus::Block, busTimeoutMs);
}

} // namespace

SystemNotificationSource* SystemNotificationSource::self = nullptr;

// The object belongs to the thread that calls this first, and queued signals are delivered by that
// thread's event loop, so the first call must come from a thread that runs one.
SystemNotificationSource* SystemNotificationSource::instance()
{
    if (!self)
        self = new SystemNotificationSource();
    return self;
}

// Harmless when nothing was created. A later instance() builds a new object, which reads
// TB_SYSNOTIFY again.
void SystemNotificationSource::release()
{
    delete self;
    self = nullptr;
}

SystemNotificationSource::SystemNotificationSource()
{
    if (injectionSelected()) {
        startInjection();
    } else {
        connectToLogind();
        connectToScreenSaver();
    }
}

SystemNotificationSource::~SystemNotificationSource()
{
    // The server exists only in injection mode. Being a child, it is freed by QObject; a sleep
    // delay still held ends with its member.
    if (injectionServer) {
        injectionServer->close();
        QLocalServer::removeServer(injectionSocketPath());
    }
    if (self == this)
        self = nullptr;
}

// Listener and sender both build the path here, so they meet only if their environments give the
// same runtime directory.
QString SystemNotificationSource::injectionSocketPath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/tessaboard-sysnotify.sock");
}

// Blocks for up to two seconds in each waiting step. True means the line was written, not that the
// receiver knew the word.
bool SystemNotificationSource::postInjectedEvent(const QString& line)
{
    QLocalSocket socket;
    socket.connectToServer(injectionSocketPath());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(line.trimmed().toUtf8() + '\n');
    // waitForBytesWritten also returns false when nothing is left to write, so an empty write
    // buffer counts as success.
    const bool written = socket.waitForBytesWritten(2000) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    // The disconnect may already be complete, and waiting on an unconnected socket is an error.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    return written;
}

void SystemNotificationSource::startInjection()
{
    injectionServer = new QLocalServer(this);
    // Limits the socket to the user running the program; it has to be set before listen to take
    // effect.
    injectionServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = injectionSocketPath();
    // A socket file left by a program that crashed would block the listen.
    QLocalServer::removeServer(path);
    if (!injectionServer->listen(path)) {
        qWarning() << "system notifications: cannot listen on" << path << injectionServer->errorString();
        return;
    }
    connect(injectionServer, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied
        // each time.
        while (QLocalSocket* socket = injectionServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readInjection(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
                // Complete lines are handled first, so that only an unterminated rest is left for
                // readAll. The socket is freed with deleteLater because this runs inside its own
                // signal.
                readInjection(socket);
                // A last line without its newline still counts.
                const QString rest = QString::fromUtf8(socket->readAll()).trimmed();
                if (!rest.isEmpty() && !injectEvent(rest))
                    qWarning() << "system notifications: unknown control line" << rest;
                socket->deleteLater();
            });
            // Data may have arrived before readyRead was connected, and no further signal would
            // announce it.
            readInjection(socket);
        }
    });
}

void SystemNotificationSource::readInjection(QLocalSocket* socket)
{
    // An incomplete line stays in the socket's buffer: "sus" followed later by "pend" and a
    // newline is read as one "suspend".
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        if (!line.isEmpty() && !injectEvent(line))
            qWarning() << "system notifications: unknown control line" << line;
    }
}

bool SystemNotificationSource::injectEvent(const QString& line)
{
    const QString word = line.trimmed();
    if (word.startsWith(QLatin1String("foreground "))) {
        // The prefix with its space is 11 characters long. The rest is taken whole, so a path
        // containing spaces survives: "foreground /opt/My App/run" gives "/opt/My App/run".
        const QString path = word.mid(11).trimmed();
        // Without a monitor a line with a path still counts as known; it just has no effect.
        if (path.isEmpty() || !MonitorDisplayFrontApplicationTool::hasInstance())
            return !path.isEmpty();
        MonitorDisplayFrontApplicationTool::instance()->injectForegroundApplication(path);
        return true;
    }
    static const QHash<QString, Event> words{{QStringLiteral("suspend"), Event::Suspend},
                                             {QStringLiteral("resume"), Event::Resume},
                                             {QStringLiteral("lock"), Event::Lock},
                                             {QStringLiteral("unlock"), Event::Unlock},
                                             {QStringLiteral("logoff"), Event::Logoff}};
    const auto found = words.constFind(word);
    if (found == words.constEnd())
        return false;
    // Bypasses setLocked, so two "lock" lines give two sigSessionLocked signals and the stored
    // lock state stays as it was.
    report(found.value());
    return true;
}

// The queued call is bound to this object, so events still waiting when it is deleted are dropped.
void SystemNotificationSource::report(Event event)
{
    // Always from the event loop, in the order the events came in.
    QMetaObject::invokeMethod(this, [this, event] {
        switch (event) {
        case Event::Suspend:
            // Receivers must be connected directly, in this thread, to have finished when emit
            // returns. A queued receiver would run after the delay is given up.
            emit sigSystemSuspend();
            // The receivers have darkened the decks: let the sleep go on.
            sleepDelay.reset();
            break;
        case Event::Resume:
            emit sigSystemResume();
            break;
        case Event::Lock:
            emit sigSessionLocked();
            break;
        case Event::Unlock:
            emit sigSessionUnlocked();
            break;
        case Event::Logoff:
            emit sigSessionLogoff();
            break;
        }
    }, Qt::QueuedConnection);
}

void SystemNotificationSource::connectToLogind()
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected() || !system.interface()
        || !system.interface()->isServiceRegistered(loginService).value()) {
        qInfo() << "system notifications: logind is not running; sleep and lock are not reported";
    } else {
        // Also lets onScreenSaverActiveChanged report lock changes, so without logind the
        // screensaver gives only its own signal.
        logindRunning = true;
        // The slot is matched by its text at run time: renaming it or changing its parameters
        // breaks the connection without a compile error.
        system.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));
        system.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForShutdown"), this,
                       SLOT(onPrepareForShutdown(bool)));
        // A delay only helps if it is held before the sleep is announced, so it is taken at once.
        takeSleepDelay();

        QDBusMessage bySession = QDBusMessage::createMethodCall(loginService, loginPath, loginManager,
                                                                QStringLiteral("GetSessionByPID"));
        // logind declares this argument as an unsigned 32-bit number, and D-Bus checks types
        // strictly, so the signed pid must be converted.
        bySession << quint32(::getpid());
        QDBusReply<QDBusObjectPath> session = system.call(bySession, QDBus::Block, busTimeoutMs);
        if (!session.isValid()) {
            // Not started inside a session (a user service): the user's display session.
            QDBusMessage automatic = QDBusMessage::createMethodCall(loginService, loginPath, loginManager,
                                                                    QStringLiteral("GetSession"));
            automatic << QStringLiteral("auto");
            session = system.call(automatic, QDBus::Block, busTimeoutMs);
        }
        if (session.isValid()) {
            sessionPath = session.value().path();
            system.connect(loginService, sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                           this, SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
            // Read after subscribing, so a change in between is not missed. The value is stored
            // without a report: a program started in a locked session sends no lock signal, but
            // does report the later unlock.
            const QDBusReply<QDBusVariant> hint = readLockedHint(sessionPath);
            if (hint.isValid())
                locked = hint.value().variant().toBool();
        } else {
            qWarning() << "system notifications: no login session:" << session.error().message();
        }
    }
}

// The empty service and path match any sender and object, so whichever screensaver emits this
// interface's signal is heard.
void SystemNotificationSource::connectToScreenSaver()
{
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    if (sessionBus.isConnected())
        sessionBus.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                           QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActiveChanged(bool)));
}

// logind keeps the inhibitor for as long as the returned descriptor is open, so holding sleepDelay
// holds back the suspend, up to logind's own time limit. On failure only a warning follows, and
// events are still reported.
void SystemNotificationSource::takeSleepDelay()
{
    QDBusMessage inhibit = QDBusMessage::createMethodCall(loginService, loginPath, loginManager,
                                                          QStringLiteral("Inhibit"));
    const QString who = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("TessaBoard")
                                                                      : QCoreApplication::applicationName();
    inhibit << QStringLiteral("sleep") << who << QStringLiteral("Turn the decks off before sleep")
            << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(inhibit, QDBus::Block, busTimeoutMs);
    if (reply.isValid())
        sleepDelay = std::make_unique<QDBusUnixFileDescriptor>(reply.value());
    else
        qWarning() << "system notifications: no sleep delay:" << reply.error().message();
}

// logind sends true before the sleep and false after waking.
void SystemNotificationSource::onPrepareForSleep(bool sleeping)
{
    if (sleeping) {
        report(Event::Suspend);
    } else {
        // The suspend report gave up the previous delay, so a new one is needed for the next
        // sleep.
        takeSleepDelay();
        report(Event::Resume);
    }
}

void SystemNotificationSource::onPrepareForShutdown(bool shuttingDown)
{
    // False tells of a shutdown that was called off; nothing is reported then.
    if (shuttingDown)
        report(Event::Logoff);
}

void SystemNotificationSource::onSessionPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                                          const QStringList& invalidated)
{
    // The signal covers every interface of the session object, so changes to others are skipped.
    if (interfaceName != loginSession)
        return;
    const auto hint = changed.constFind(QStringLiteral("LockedHint"));
    if (hint != changed.constEnd()) {
        setLocked(hint.value().toBool());
        return;
    }
    // A property listed as invalidated comes by name only, without its value, so it has to be read
    // from logind.
    if (!invalidated.contains(QStringLiteral("LockedHint")))
        return;
    const QDBusReply<QDBusVariant> reply = readLockedHint(sessionPath);
    if (reply.isValid())
        setLocked(reply.value().variant().toBool());
}

void SystemNotificationSource::onScreenSaverActiveChanged(bool active)
{
    // Sent directly, so receivers get it before the lock or unlock signal that setLocked may queue
    // below.
    emit sigScreenSaverActiveChanged(active);
    // Desktops that do not keep LockedHint up to date still announce their locker.
    if (logindRunning)
        setLocked(active);
}

void SystemNotificationSource::setLocked(bool nowLocked)
{
    // Both sources may tell of the same lock: report each change once.
    if (nowLocked == locked)
        return;
    // Stored before the queued signal goes out, so a repeat arriving meanwhile is already
    // recognised. If LockedHint turns true and ActiveChanged(true) follows, the first reports the
    // lock and the second returns above.
    locked = nowLocked;
    report(nowLocked ? Event::Lock : Event::Unlock);
}
