/*
 * Runs the service as a child process and talks to it through two files in a temporary folder:
 * switches are written for it, and its request log is read afresh on each query. start must
 * succeed before endpoint gives a usable address.
 */
#pragma once

// Starts tests/ai/fake_image_service.py on a free loopback port with the
// test's key pair, sets its answer and reads its request log.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fakeprocess.h"

class FakeImageService
{
public:
    FakeImageService()
        : logFile(dir.filePath(QStringLiteral("log.jsonl"))), switchesFile(dir.filePath(QStringLiteral("switches.json")))
    {
    }
    ~FakeImageService()
    {
        // Ends the process before the members go, as the temporary folder holds the files it works
        // with.
        server.kill();
        server.waitForFinished(10000);
    }

    bool start(const QString& accessKey, const QString& secretKey)
    {
        port = FakeProcess::startPrintingPort(server, QStringLiteral("tests/ai/fake_image_service.py"),
                                              {logFile, switchesFile, accessKey, secretKey});
        return port > 0;
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // The answer switches, as fake_image_service.py documents them.
    void setSwitches(const QJsonObject& switches) const
    {
        QFile f(switchesFile);
        // A failed check returns from this method alone; the test is marked failed, but the caller
        // runs on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(switches).toJson());
    }

    QList<QJsonObject> requests() const { return FakeProcess::jsonLines(logFile); }
    int count(const QString& method) const
    {
        int n = 0;
        for (const QJsonObject& r : requests())
            n += r.value(QLatin1String("method")).toString() == method;
        return n;
    }

    int port = 0;

private:
    // Must stay ahead of the two paths, which are built from it in declaration order.
    QTemporaryDir dir;
    QString logFile;
    QString switchesFile;
    QProcess server;
};
