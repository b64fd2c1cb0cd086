#pragma once

// Starts tests/ai/fake_image_service.py on a free loopback port with the
// test's key pair, sets its answer and reads its request log.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class FakeImageService
{
public:
    FakeImageService()
        : logFile(dir.filePath(QStringLiteral("log.jsonl"))), switchesFile(dir.filePath(QStringLiteral("switches.json")))
    {
    }
    ~FakeImageService()
    {
        server.kill();
        server.waitForFinished(10000);
    }

    bool start(const QString& accessKey, const QString& secretKey)
    {
        const QString script = qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/tests/ai/fake_image_service.py");
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"), {script, logFile, switchesFile, accessKey, secretKey});
        if (!server.waitForStarted(10000))
            return false;
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(10000))
                return false;
        }
        const QByteArray line = server.readLine().trimmed();
        port = line.startsWith("PORT ") ? line.mid(5).toInt() : 0;
        return port > 0;
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // The answer switches, as fake_image_service.py documents them.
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
    int count(const QString& method) const
    {
        int n = 0;
        for (const QJsonObject& r : requests())
            n += r.value(QLatin1String("method")).toString() == method;
        return n;
    }

    int port = 0;

private:
    QTemporaryDir dir;
    QString logFile;
    QString switchesFile;
    QProcess server;
};
