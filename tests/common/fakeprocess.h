#pragma once

// What the tests' fake servers and helper processes have in common: a Python
// fake that prints "PORT <n>" once it listens on a free loopback port, and the
// JSON-lines logs they write (tests/common is on every test's include path).
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace FakeProcess {

// Starts the source tree's Python script (its path below the tree) with the
// arguments; the port named by its first line, 0 when none came.
inline int startPrintingPort(QProcess& server, const QString& script, const QStringList& arguments)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{qEnvironmentVariable("TB_SOURCE_DIR") + QLatin1Char('/') + script} + arguments);
    if (!server.waitForStarted(10000))
        return 0;
    while (!server.canReadLine()) {
        if (!server.waitForReadyRead(10000))
            return 0;
    }
    const QByteArray line = server.readLine().trimmed();
    return line.startsWith("PORT ") ? line.mid(5).toInt() : 0;
}

// One object per line that is not blank; empty while the file is missing.
inline QList<QJsonObject> jsonLines(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

}  // namespace FakeProcess
