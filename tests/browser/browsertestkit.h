#pragma once

// Shared by the browser tests: a main that starts the engine as the program does,
// and a small HTTP server on loopback that the pages download from.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "plugins/browserconfiguration.h"
#include "qcefcontext.h"

// Answers GET /<name> with the registered body as an attachment named as given
// (or as an HTML page when no name is given); a "stalled" file announces its size
// and then never sends the rest.
class DownloadServer : public QObject
{
    Q_OBJECT
public:
    struct File {
        QByteArray attachmentName;
        QByteArray body;
        bool stalled = false;
    };

    DownloadServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                held << socket;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
        server.listen(QHostAddress::LocalHost, 0);
    }

    void add(const QByteArray& path, const File& file) { files.insert(path, file); }
    QString url(const QByteArray& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(QString::fromLatin1(path));
    }
    int requests = 0;

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        if (!request.startsWith("GET "))
            return;
        ++requests;
        const QByteArray path = request.mid(5, request.indexOf(' ', 4) - 5);
        if (!files.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const File& f = files[path];
        const qint64 announced = f.stalled ? 64 * 1024 * 1024 : f.body.size();
        const QByteArray kind = f.attachmentName.isEmpty()
                                    ? QByteArray("Content-Type: text/html\r\n")
                                    : "Content-Type: application/octet-stream\r\n"
                                      "Content-Disposition: attachment; filename=\"" + f.attachmentName + "\"\r\n";
        socket->write("HTTP/1.1 200 OK\r\n" + kind + "Content-Length: " + QByteArray::number(announced)
                      + "\r\nConnection: close\r\n\r\n");
        socket->write(f.body);
        if (!f.stalled)
            socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QByteArray, File> files;
    QList<QTcpSocket*> held;
};

// Writes a page into dir; empty when that fails.
inline QString writePage(const QTemporaryDir& dir, const QString& name, const QByteArray& html)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(html) != html.size())
        return {};
    return path;
}

// Starts the engine with the program's own configuration, then runs the test.
#define TB_BROWSER_TEST_MAIN(TestClass)                                          \
    int main(int argc, char* argv[])                                             \
    {                                                                            \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);              \
        QApplication app(argc, argv);                                            \
        const QCefConfig config = BrowserConfiguration::config();                \
        QCefContext context(&app, &config);                                      \
        TestClass test;                                                          \
        return QTest::qExec(&test, argc, argv);                                  \
    }
