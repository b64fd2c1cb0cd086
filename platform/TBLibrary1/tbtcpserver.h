#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Decks that connect over the network. The server parses what a deck sends,
// one JSON object per line, into signals; the program writes its own lines to
// the sockets (sendLine). Sockets belong to the server, live on the GUI thread
// and are deleted after their one sigClientDisconnected.
class TBTcpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxLineBytes = 64 * 1024;
    static constexpr int MaxWaitingClients = 8;
    static constexpr qint64 MaxUnwrittenBytes = qint64(32) << 20;
    static constexpr int HelloTimeoutMs = 5000;

    static TBTcpServer* instance();
    static void release();

    // False (and a critical line) when the address and port cannot be bound.
    bool startListening(QHostAddress address, quint16 port);
    quint16 serverPort() const { return server.serverPort(); }

    // Writes one line and flushes; a socket whose deck does not read (more
    // than MaxUnwrittenBytes waiting) is closed.
    static void sendLine(QTcpSocket* socket, const QByteArray& line);

signals:
    void sigClientConnected(QTcpSocket* socket, const QString& vid, const QString& pid, const QString& deviceId);
    void sigClientDisconnected(QTcpSocket* socket);
    void sigClientKeyDown(QTcpSocket* socket, int actionLocation, int keyEvent);
    void sigClientKeyUp(QTcpSocket* socket, int actionLocation, int keyEvent);
    void sigClientDialPressed(QTcpSocket* socket, int actionLocation, int value);
    void sigClientDialRotate(QTcpSocket* socket, int actionLocation, int direction, bool pressed);
    void sigPrintLog(const QString& text);

private:
    TBTcpServer();
    ~TBTcpServer() override;

    struct Client
    {
        QByteArray buffer;
        bool greeted = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    // False when the connection must end.
    bool handleLine(QTcpSocket* socket, const QByteArray& line);
    void refuse(QTcpSocket* socket, const QString& why);
    int waitingClients() const;

    QTcpServer server;
    QHash<QTcpSocket*, Client> clients;
    static TBTcpServer* self;
};
