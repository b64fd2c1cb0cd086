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

#include "fakeprocess.h"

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
        port = FakeProcess::startPrintingPort(server, QStringLiteral("tests/common/fake_http.py"),
                                              {root, logFile, switchesFile});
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

    QList<QJsonObject> requests() const { return FakeProcess::jsonLines(logFile); }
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
