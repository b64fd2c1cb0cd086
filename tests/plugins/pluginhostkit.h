#pragma once

// Helpers shared by the plugin host tests: installing the echo test plugin into
// the test's data root, reading what it logged, and reading the program log.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include "core/tblog.h"
#include "utilities.h"

namespace PluginHostKit {

inline QString echoFixture()
{
    return QStringLiteral(TB_TEST_FIXTURES "/plugins/com.test.echo.sdPlugin");
}

inline bool writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(object).toJson()) > 0;
}

inline QJsonObject echoManifest()
{
    QFile file(echoFixture() + QStringLiteral("/manifest.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Copies a fixture plugin folder as it is (file modes included) into
// <data root>/plugins/<folderName>. Returns the folder.
inline QString installFixture(const QString& fixtureName, const QString& folderName)
{
    const QString source = QStringLiteral(TB_TEST_FIXTURES "/plugins/") + fixtureName;
    const QString folder = Utilities::getPluginsPath() + QLatin1Char('/') + folderName;
    QDir(folder).removeRecursively();
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = folder + QLatin1Char('/') + QDir(source).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
    return folder;
}

// Copies the echo plugin into <data root>/plugins/<folderName> with the
// manifest's keys replaced by `changes`; the script is placed at `script`
// (relative to the folder). Returns the folder.
inline QString installEcho(const QString& folderName = QStringLiteral("com.test.echo.sdPlugin"),
                           const QJsonObject& changes = {},
                           const QString& script = QStringLiteral("plugin.js"),
                           const QString& pluginsFolder = Utilities::getPluginsPath())
{
    const QString folder = pluginsFolder + QLatin1Char('/') + folderName;
    QDir(folder).removeRecursively();
    const QString scriptPath = folder + QLatin1Char('/') + script;
    QDir().mkpath(QFileInfo(scriptPath).absolutePath());
    QFile::copy(echoFixture() + QStringLiteral("/plugin.js"), scriptPath);
    QJsonObject manifest = echoManifest();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        manifest.insert(it.key(), it.value());
    writeJson(folder + QStringLiteral("/manifest.json"), manifest);
    return folder;
}

// What the echo plugins appended to their log, one object per line.
class EchoLog
{
public:
    EchoLog() = default;
    explicit EchoLog(const QString& name)
        : path(qEnvironmentVariable("TB_TEST_TMP", QDir::tempPath()) + QLatin1Char('/') + name)
    {
        QFile::remove(path);
        qputenv("TB_ECHO_LOG", path.toUtf8());
    }

    QList<QJsonObject> entries(const QString& key = QString(), const QString& uuid = QString()) const
    {
        QList<QJsonObject> found;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.isEmpty() || (!key.isEmpty() && !entry.contains(key)))
                continue;
            if (!uuid.isEmpty() && entry.value(QStringLiteral("uuid")).toString() != uuid)
                continue;
            found.append(entry);
        }
        return found;
    }

    int count(const QString& key, const QString& uuid = QString()) const { return entries(key, uuid).size(); }

    QString path;
};

inline void installProgramLog()
{
    TBLog::install(Utilities::getLogsPath(),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
}

// True once connected, false when the connection ended or failed first.
inline bool connectClient(QWebSocket& client, const QUrl& url)
{
    bool ended = false;
    QObject whileWaiting;  // ends the connection below with this call
    QObject::connect(&client, &QWebSocket::disconnected, &whileWaiting, [&ended]() { ended = true; });
    client.open(url);
    (void)QTest::qWaitFor([&]() { return ended || client.state() == QAbstractSocket::ConnectedState; }, 10000);
    return client.state() == QAbstractSocket::ConnectedState;
}

// Opens a WebSocket handshake by hand on the socket (connecting it first
// unless it is connected already), sending the Origin header
// when origin is not null; the status code of the server's answer (101 for an
// upgrade), 0 when there was none. The server runs on this thread, so every
// wait keeps the event loop going.
inline int handshake(QTcpSocket& socket, quint16 port, const QString& origin = QString())
{
    if (socket.state() == QAbstractSocket::UnconnectedState)
        socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&]() { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
        return 0;
    QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                         + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!origin.isNull())
        request += "Origin: " + origin.toUtf8() + "\r\n";
    socket.write(request + "\r\n");
    QByteArray response;
    (void)QTest::qWaitFor(
        [&]() {
            // Only up to the end of the headers: what follows is the first frame.
            while (socket.canReadLine() && !response.endsWith("\r\n\r\n"))
                response += socket.readLine();
            return response.endsWith("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
        },
        10000);
    return response.split(' ').value(1).toInt();
}

inline QString programLog()
{
    QFile file(TBLog::logFilePath());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace PluginHostKit
