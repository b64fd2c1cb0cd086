/*
 * Decides by a lock file which process of a user is the primary one, and carries messages from
 * later instances to it over a local socket. The constructor takes the lock and only then listens;
 * a secondary's sendMessage connects, writes one framed message and hangs up. On the primary,
 * every connection has a Peer whose buffer collects bytes until onReadyRead can cut out a whole
 * frame and emit it. Both sides compute their paths with baseName, so they meet only if they
 * arrive at the same name.
 */
#include "SingleApplication/singleapplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

#include "core/tblog.h"
#include "utilitieswindows.h"

namespace {

// Must stay four bytes long: kHeaderSize counts on four for this and four for the length.
const QByteArray kMagic = QByteArrayLiteral("TBSA");
constexpr int kHeaderSize = 8;                 // magic, payload length (big endian)
constexpr quint32 kMaxPayload = 64 * 1024;     // a command line, never more
constexpr int kRestartWaitMs = 10000;

// Computed anew on each call, so the organization and application names must be set before the
// constructor runs and stay unchanged. Only 16 hex digits of the hash are used, which keeps the
// path short: a Unix socket path has room for only about 100 bytes.
QString baseName()
{
    // Per user: the runtime folder is the user's own; the id also keeps two
    // programs (or two editions of names) apart.
    const QByteArray key = QCoreApplication::organizationName().toUtf8() + '/'
                           + QCoreApplication::applicationName().toUtf8() + '/'
                           + QByteArray::number(qulonglong(UtilitiesWindows::currentUserId()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The temporary folder may be shared between users; the user id in the hash still gives each
    // of them a different name.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + QCoreApplication::applicationName().toLower()
           + QLatin1Char('-') + QString::fromLatin1(hash.left(16));
}

// A payload of 3 bytes becomes 11: the magic, 00 00 00 03, then the payload.
QByteArray frame(const QByteArray& payload)
{
    QByteArray bytes = kMagic;
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(payload.size());
    // Appended directly, because streaming a QByteArray through QDataStream would add a second
    // length in front of it.
    bytes.append(payload);
    return bytes;
}

}  // namespace

SingleApplication::SingleApplication(int& argc, char** argv, bool allowSecondary, Mode mode,
                                     int timeoutMs)
    : QApplication(argc, argv), m_timeoutMs(timeoutMs)
{
    Q_UNUSED(mode)
    m_lock = new QLockFile(lockFilePath());
    // Only a dead owner makes the lock stale, never its age: the program runs
    // for days.
    m_lock->setStaleLockTime(0);
    // Without a pid to wait for, the first call returns at once and a single attempt decides.
    // After a wait that failed, the same attempt is one last chance.
    const bool locked = waitForRestartedOwner() || m_lock->tryLock(0);
    if (locked)
        becomePrimary();
    else if (m_lock->error() != QLockFile::LockFailedError)
        qWarning().noquote() << "SingleApplication: cannot use the lock file" << lockFilePath();
    if (m_primary) {
        // On the application object the filter sees the events of all objects in the main thread.
        // Only the primary installs it, so a secondary never emits pressedWindow.
        installEventFilter(this);
        m_lastPress.invalidate();
        return;
    }
    if (!allowSecondary) {
        // Ends the process at once, without destructors or exit handlers, so nothing of the
        // half-started program is run or torn down.
        std::_Exit(EXIT_SUCCESS);
    }
}

SingleApplication::~SingleApplication()
{
    // The server closes before the lock is released. The other way round, a new primary could
    // already be listening on the same path when this close removes the socket file.
    if (m_server) {
        m_server->close();
        delete m_server;
    }
    if (m_lock) {
        m_lock->unlock();
        delete m_lock;
    }
}

QString SingleApplication::socketPath()
{
    return baseName() + QStringLiteral(".sock");
}

QString SingleApplication::lockFilePath()
{
    return baseName() + QStringLiteral(".lock");
}

// Tries the lock about every 50 ms. True means the lock is now held; false means no usable pid was
// given, another process owns the lock, or the time ran out.
bool SingleApplication::waitForRestartedOwner()
{
    bool ok = false;
    const qint64 waitPid = qEnvironmentVariable("TB_SINGLEAPP_WAIT_PID").toLongLong(&ok);
    // Not handed on to anything this program starts.
    qunsetenv("TB_SINGLEAPP_WAIT_PID");
    if (!ok || waitPid <= 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kRestartWaitMs) {
        if (m_lock->tryLock(0))
            return true;
        qint64 owner = 0;
        QString host, app;
        // If the lock's details cannot be read, for instance because the file is just being
        // removed, the loop simply goes on.
        if (m_lock->getLockInfo(&owner, &host, &app) && owner != waitPid)
            return false;  // someone else runs now: this one is a second instance
        QThread::msleep(50);
    }
    return false;
}

void SingleApplication::becomePrimary()
{
    // Holding the lock is what makes an instance primary, so this stays true even if listening
    // fails below; it then just receives no messages.
    m_primary = true;
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        qWarning().noquote() << "SingleApplication: cannot listen on" << socketPath() << ":"
                             << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(); });
}

bool SingleApplication::sendMessage(const QByteArray& message, int timeoutMs)
{
    // The receiver drops anything above the same limit, so a larger message is refused before
    // connecting.
    if (m_primary || message.size() > int(kMaxPayload))
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    if (!m_client) {
        m_client = new QLocalSocket(this);
        // The primary may hold the lock a moment before it listens.
        const int budget = qMax(timeoutMs, m_timeoutMs);
        // A connection attempt can fail at once while the socket file does not exist yet, hence
        // the retries. With the default values the budget for connecting is 1000 ms, the larger of
        // 100 and 1000.
        forever {
            m_client->connectToServer(socketPath());
            if (m_client->waitForConnected(qMax(1, budget - int(elapsed.elapsed()))))
                break;
            if (elapsed.elapsed() >= budget) {
                qWarning().noquote() << "SingleApplication: the running instance does not answer:"
                                     << m_client->errorString();
                return false;
            }
            QThread::msleep(20);
        }
        // Writing gets its own full timeout, whatever connecting took.
        elapsed.restart();
    }
    const QByteArray bytes = frame(message);
    if (m_client->write(bytes) != bytes.size())
        return false;
    // write() only fills a buffer; this loop pushes the bytes out. The wait is kept at 1 ms or
    // more because -1 would mean waiting without limit: a timeout of 100 with 101 ms elapsed would
    // give just that.
    while (m_client->bytesToWrite() > 0) {
        if (!m_client->waitForBytesWritten(qMax(1, timeoutMs - int(elapsed.elapsed()))))
            break;
    }
    // Taken before disconnecting, so it tells what was written in time. True means handed to the
    // system, not yet handled by the primary.
    const bool sent = m_client->bytesToWrite() == 0;
    m_client->disconnectFromServer();
    if (!sent)
        qWarning() << "SingleApplication: the message was not delivered in time";
    return sent;
}

void SingleApplication::onNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Must come before the first read, because onReadyRead ignores sockets that are not in the
        // table.
        m_peers.insert(socket, Peer{m_nextInstanceId++, QByteArray()});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // The sender hangs up right after writing, so the last bytes are read before its entry
            // goes.
            onReadyRead(socket);
            m_peers.remove(socket);
            socket->deleteLater();
        });
        // Data that arrived before readyRead was connected would otherwise get no signal.
        onReadyRead(socket);
    }
}

// Bytes may come in any portions. An 11-byte frame arriving as 6 and 5 waits after the first part,
// being shorter than the header, and is emitted after the second; several frames in one read are
// emitted in turn.
void SingleApplication::onReadyRead(QLocalSocket* socket)
{
    auto peer = m_peers.find(socket);
    if (peer == m_peers.end())
        return;
    peer->buffer.append(socket->readAll());
    while (peer->buffer.size() >= kHeaderSize) {
        if (!peer->buffer.startsWith(kMagic)) {
            qWarning() << "SingleApplication: dropped a connection that is not ours";
            // Emptied before abort(), which can run the disconnected handler and so this method
            // again. That handler also removes the entry, so peer must not be used afterwards.
            peer->buffer.clear();
            socket->abort();
            return;
        }
        QDataStream in(peer->buffer.mid(kMagic.size(), 4));
        in.setByteOrder(QDataStream::BigEndian);
        quint32 length = 0;
        in >> length;
        // Checked before the conversion to int below, where a huge length could turn negative.
        if (length > kMaxPayload) {
            qWarning() << "SingleApplication: dropped an oversized message of" << length << "bytes";
            peer->buffer.clear();
            socket->abort();
            return;
        }
        if (peer->buffer.size() < kHeaderSize + int(length))
            return;
        const QByteArray payload = peer->buffer.mid(kHeaderSize, int(length));
        // Removed before the signal, so a receiver that lets events run cannot cause the same
        // message to be delivered twice.
        peer->buffer.remove(0, kHeaderSize + int(length));
        const quint32 id = peer->instanceId;
        qInfo().noquote() << "Second instance message:"
                          << redactedMessage(QString::fromUtf8(payload));
        emit receivedMessage(id, payload);
        peer = m_peers.find(socket);  // a receiver may have touched the table
        if (peer == m_peers.end())
            return;
    }
}

QString SingleApplication::redactedMessage(const QString& message)
{
    // Messages may carry URL callbacks with tokens; they are shown outside the
    // log too (the debug window), so they are masked as the log masks them. A
    // message is the second instance's arguments joined with ';', so "--token;X"
    // is an option and its value.
    return TBLog::redacted(message.split(QLatin1Char(';'))).join(QLatin1Char(';'));
}

bool SingleApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // The clock restarts only on an emitted press: of presses at 0, 600 and 1200 ms, the first
        // and the last are reported.
        if (!m_lastPress.isValid() || m_lastPress.elapsed() >= 1000) {
            m_lastPress.start();
            emit pressedWindow();
        }
    }
    // The press is only observed and still reaches its widget.
    return QApplication::eventFilter(watched, event);
}
