#pragma once

// Runs tests/obs/fake_obs.py, the stand-in OBS Studio server, and reads what
// it logs: one JSON object per line after the port it listens on.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>

class FakeObs
{
public:
    ~FakeObs()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            process.kill();
            process.waitForFinished(10000);
        }
    }

    bool start(const QStringList& arguments)
    {
        const QString script = qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/tests/obs/fake_obs.py");
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        if (!process.waitForStarted(10000))
            return false;
        return waitFor([this] { return port != 0; });
    }

    // Spins the event loop (the client lives in it) until the condition holds;
    // 10 s is a guard against hangs, not a time that is measured.
    bool waitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (true) {
            pump();
            if (condition())
                return true;
            if (timer.elapsed() > 10000)
                return false;
            QTest::qWait(10);
        }
    }

    // Sends a command and waits until the server has carried it out.
    bool command(const QJsonObject& order)
    {
        const int before = doneCount;
        process.write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
        return waitFor([this, before] { return doneCount > before; });
    }

    // The frames the server received, in order (parsed), with the connection.
    QList<QJsonObject> received(int conn = 0) const
    {
        pump();
        QList<QJsonObject> out;
        for (const QJsonObject& e : log) {
            if (e.contains(QStringLiteral("recv")) && (conn == 0 || e.value(QStringLiteral("conn")).toInt() == conn))
                out << e.value(QStringLiteral("recv")).toObject();
        }
        return out;
    }
    QStringList requestTypes(int conn = 0) const
    {
        QStringList out;
        for (const QJsonObject& r : received(conn)) {
            if (r.value(QStringLiteral("op")).toInt() == 6)
                out << r.value(QStringLiteral("d")).toObject().value(QStringLiteral("requestType")).toString();
        }
        return out;
    }
    int opens() const { return count(QStringLiteral("open")); }
    // The close codes the server sent.
    QList<int> closes() const
    {
        pump();
        QList<int> out;
        for (const QJsonObject& e : log) {
            if (e.contains(QStringLiteral("close")))
                out << e.value(QStringLiteral("close")).toInt();
        }
        return out;
    }
    int closedCount() const { return count(QStringLiteral("closed")); }

    mutable QProcess process;
    mutable int port = 0;
    mutable QList<QJsonObject> log;
    mutable int doneCount = 0;

private:
    int count(const QString& key) const
    {
        pump();
        int n = 0;
        for (const QJsonObject& e : log)
            n += e.contains(key) ? 1 : 0;
        return n;
    }

    void pump() const
    {
        buffer += process.readAllStandardOutput();
        int nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl).trimmed();
            buffer.remove(0, nl + 1);
            if (port == 0) {
                port = line.toInt();
                continue;
            }
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.contains(QStringLiteral("done")))
                ++doneCount;
            log << entry;
        }
    }

    mutable QByteArray buffer;
};

// Every message the program logs while a test runs, so a test can read its
// info lines and check that no secret reached them.
namespace LogCapture {

inline QStringList& lines()
{
    static QStringList all;
    return all;
}

inline void install()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        lines() << text;
        if (previous)
            previous(type, context, text);
    });
}

inline int countContaining(const QString& part)
{
    int n = 0;
    for (const QString& l : lines())
        n += l.contains(part) ? 1 : 0;
    return n;
}

}  // namespace LogCapture
