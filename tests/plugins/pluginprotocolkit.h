#pragma once

// Helpers for the protocol tests: telling an echo plugin what to send (through
// its command FIFO), an in-process WebSocket client that plays a property
// inspector (or an unregistered page), and a recorder of the server's command
// signals as plain lines.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugins/tbpluginserver.h"

namespace PluginProtocolKit {

inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The FIFO an echo plugin reads its commands from ($TB_ECHO_CMD at its start).
// It stays open for writing from the first line on: a writer that closed and
// opened again between two lines could lose the second one while the plugin
// reopens its end.
class EchoCommands
{
public:
    EchoCommands() = default;
    explicit EchoCommands(const QString& name)
        : path(qEnvironmentVariable("TB_TEST_TMP", QDir::tempPath()) + QLatin1Char('/') + name)
    {
        ::unlink(QFile::encodeName(path).constData());
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    }

    // Makes the plugins started from now on read this FIFO.
    void select() const { qputenv("TB_ECHO_CMD", path.toUtf8()); }

    // One line for the plugin to send; false when no plugin reads the FIFO
    // within 10 s (never blocks for good on a plugin that is gone).
    bool send(const QString& line)
    {
        if (!writer && !openWriter())
            return false;
        const QByteArray bytes = line.toUtf8() + '\n';
        return ::write(*writer, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    QString path;

private:
    bool openWriter()
    {
        int fd = -1;
        (void)QTest::qWaitFor(
            [&]() {
                fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0 || errno != ENXIO;
            },
            10000);
        if (fd < 0)
            return false;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        writer = std::shared_ptr<int>(new int(fd), [](int* descriptor) {
            ::close(*descriptor);
            delete descriptor;
        });
        return true;
    }

    std::shared_ptr<int> writer;
};

// A page connected to the server: it can register as a property inspector
// under an identifier the plugin manager issued, send frames and keep what it
// receives.
class PageClient : public QObject
{
public:
    PageClient()
    {
        connect(&socket, &QWebSocket::textMessageReceived, this,
                [this](const QString& frame) { frames.append(frame); });
    }

    bool open(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        return QTest::qWaitFor([this]() { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }

    void send(const QString& text) { socket.sendTextMessage(text); }
    void send(const QJsonObject& object) { send(compact(object)); }
    void sendBinary(const QJsonObject& object) { socket.sendBinaryMessage(compact(object).toUtf8()); }

    // Registers and waits for the server's signal.
    bool registerAsInspector(TBPluginServer* server, const QString& uuid)
    {
        bool registered = false;
        const QMetaObject::Connection connection = connect(
            server, &TBPluginServer::sigRegisterPropertyInspector, this,
            [&](const QString& context) { registered = registered || context == uuid; });
        send(QJsonObject{{QStringLiteral("event"), QStringLiteral("registerPropertyInspector")},
                         {QStringLiteral("uuid"), uuid}});
        const bool done = QTest::qWaitFor([&]() { return registered; }, 10000);
        disconnect(connection);
        if (done)
            id = uuid;
        return done;
    }

    // The frames received since `from`, once one of them satisfies `last`.
    template <typename Predicate>
    QStringList waitFor(int from, Predicate last)
    {
        const bool seen = QTest::qWaitFor(
            [&]() {
                for (int i = from; i < frames.size(); ++i) {
                    if (last(frames.at(i)))
                        return true;
                }
                return false;
            },
            10000);
        return seen ? frames.mid(from) : QStringList();
    }

    QWebSocket socket;
    QStringList frames;
    QString id;
};

// The server's command signals, one line each: the signal's short name and its
// arguments, JSON objects written compactly.
class CommandRecorder : public QObject
{
public:
    explicit CommandRecorder(TBPluginServer* server)
    {
        auto note = [this](const QStringList& parts) { lines.append(parts.join(QLatin1Char(' '))); };
        connect(server, &TBPluginServer::sigSetTitle, this, [=](QString c, QString t, int target, int state) {
            note({QStringLiteral("setTitle"), c, t, QString::number(target), QString::number(state)});
        });
        connect(server, &TBPluginServer::sigSetImage, this, [=](QString c, QString i, int target, int state) {
            note({QStringLiteral("setImage"), c, i, QString::number(target), QString::number(state)});
        });
        connect(server, &TBPluginServer::sigShowAlert, this,
                [=](QString c) { note({QStringLiteral("showAlert"), c}); });
        connect(server, &TBPluginServer::sigShowOk, this, [=](QString c) { note({QStringLiteral("showOk"), c}); });
        connect(server, &TBPluginServer::sigGetSettings, this,
                [=](QString c) { note({QStringLiteral("getSettings"), c}); });
        connect(server, &TBPluginServer::sigSetSettings, this,
                [=](QString c, QJsonObject p) { note({QStringLiteral("setSettings"), c, compact(p)}); });
        connect(server, &TBPluginServer::sigGetGlobalSettings, this,
                [=](QString c) { note({QStringLiteral("getGlobalSettings"), c}); });
        connect(server, &TBPluginServer::sigSetGlobalSettings, this,
                [=](QString c, QJsonObject p) { note({QStringLiteral("setGlobalSettings"), c, compact(p)}); });
        connect(server, &TBPluginServer::sigSetState, this,
                [=](QString c, int s) { note({QStringLiteral("setState"), c, QString::number(s)}); });
        connect(server, &TBPluginServer::sigSwitchToProfile, this,
                [=](QString c, QString a, QString d, QString p) { note({QStringLiteral("switchToProfile"), c, a, d, p}); });
        connect(server, &TBPluginServer::sigSendToPropertyInspector, this,
                [=](QString c, QString m, QString a) { note({QStringLiteral("sendToPropertyInspector"), c, m, a}); });
        connect(server, &TBPluginServer::sigSendToPlugin, this, [=](QString c, QString m, QString a, QJsonObject p) {
            note({QStringLiteral("sendToPlugin"), c, m, a, compact(p)});
        });
        connect(server, &TBPluginServer::sigSendToDevice, this,
                [=](QString c, QString a, QJsonObject p) { note({QStringLiteral("sendToDevice"), c, a, compact(p)}); });
        connect(server, &TBPluginServer::sigPrintLog, this, [=](QString m) { note({QStringLiteral("printLog"), m}); });
        connect(server, &TBPluginServer::sigGetDetectedSensorsData, this,
                [=](QString m) { note({QStringLiteral("sensors"), m}); });
    }

    // The lines recorded after `from`, once `last` has been recorded (which
    // is not returned); an error line when it never comes.
    QStringList until(int from, const QString& last)
    {
        if (!QTest::qWaitFor([&]() { return lines.indexOf(last, from) >= 0; }, 10000))
            return {QStringLiteral("(never saw: %1)").arg(last)};
        return lines.mid(from, lines.indexOf(last, from) - from);
    }

    QStringList lines;
};

}  // namespace PluginProtocolKit
