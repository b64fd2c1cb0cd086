#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// The single-instance guard. The first instance of a user holds a lock file and
// listens on a user-only local socket, both in the user's runtime folder; a later
// instance finds the lock held and hands its message to the first one. A lock
// left by a crashed instance is recognised as stale and taken over.
//
// A restarted program, started while the old one is still ending, carries
// TB_SINGLEAPP_WAIT_PID=<old pid> in its environment and waits (up to 10 s) for
// that process to let go instead of becoming its second instance.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    enum Mode { User };

    SingleApplication(int& argc, char** argv, bool allowSecondary = true, Mode mode = User,
                      int timeoutMs = 1000);
    ~SingleApplication() override;

    bool isPrimary() const { return m_primary; }
    bool isSecondary() const { return !m_primary; }

    // From a secondary instance: hands the message to the primary one. False
    // when it could not be delivered within the timeout.
    bool sendMessage(const QByteArray& message, int timeoutMs = 100);

    // The message with the values of secrets replaced by "***", as the log
    // writes it (TBLog::redacted).
    static QString redactedMessage(const QString& message);

    // Where the guard lives (runtime folder): for tests and diagnostics.
    static QString socketPath();
    static QString lockFilePath();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void receivedMessage(quint32 instanceId, QByteArray message);
    // At most once a second while the user presses a window of the program.
    void pressedWindow();

private:
    void becomePrimary();
    bool waitForRestartedOwner();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    bool m_primary = false;
    int m_timeoutMs = 1000;
    QLockFile* m_lock = nullptr;
    QLocalServer* m_server = nullptr;
    QLocalSocket* m_client = nullptr;
    quint32 m_nextInstanceId = 1;
    struct Peer
    {
        quint32 instanceId = 0;
        QByteArray buffer;
    };
    QHash<QLocalSocket*, Peer> m_peers;
    QElapsedTimer m_lastPress;
};
