#pragma once

// Starts tests/common/fake_http.py on a free loopback port and reads its request
// log and switches (tests/common is on every test's include path).
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class FakeHttp
{
public:
    FakeHttp() : root(dir.filePath(QStringLiteral("root"))), logFile(dir.filePath(QStringLiteral("log.jsonl")))
    {
        QDir().mkpath(root);
        switchesFile = dir.filePath(QStringLiteral("switches.json"));
    }
    ~FakeHttp()
    {
        server.kill();
        server.waitForFinished(10000);
    }

    bool start()
    {
        const QString script = qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/tests/common/fake_http.py");
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"), {script, root, logFile, switchesFile});
        if (!server.waitForStarted(10000))
            return false;
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(10000))
                return false;
        }
        const QByteArray line = server.readLine().trimmed();
        if (!line.startsWith("PORT "))
            return false;
        port = line.mid(5).toInt();
        return port > 0;
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path); }
    QString filePath(const QString& name) const { return root + QLatin1Char('/') + name; }

    void putFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    // The switches, by path ("/f.bin"), as fake_http.py documents them.
    void setSwitches(const QJsonObject& switches) const
    {
        QFile f(switchesFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(switches).toJson());
    }

    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    // The Range headers of the requests whose path holds pathPart.
    QStringList ranges(const QString& method = QStringLiteral("GET"), const QString& pathPart = QString()) const
    {
        QStringList out;
        for (const QJsonObject& r : requests()) {
            if (r.value(QLatin1String("method")).toString() == method
                && r.value(QLatin1String("path")).toString().contains(pathPart))
                out.append(r.value(QLatin1String("range")).toString());
        }
        return out;
    }
    void clearLog() const { QFile::remove(logFile); }
    // Lets `count` requests held by "holdUntilLine" through, now or when they come.
    void releaseHeld(int count = 1)
    {
        server.write(QByteArray(count, '\n'));
        server.waitForBytesWritten(10000);
    }

    int port = 0;

private:
    QTemporaryDir dir;
    QString root;
    QString logFile;
    QString switchesFile;
    QProcess server;
};
