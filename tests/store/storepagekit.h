#pragma once

// The store page played by tests/store/storepage.py (Debian's python3): opens
// connections to the store server, sends frames and reports what comes back.
// The server runs in the test's own process, so every wait spins the event loop.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <functional>

class StorePage
{
public:
    // The client's connections end with it: a closing handshake would wait
    // for a server that this thread does not serve while it waits here.
    ~StorePage()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    static QString script()
    {
        return qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/tests/store/storepage.py");
    }

    bool start()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), {script()});
        return process.waitForStarted(10000);
    }

    // Writes a zip: entries as name, content pairs ("dir/" is a folder).
    static bool writeZip(const QString& path, const QStringList& entries)
    {
        QProcess zip;
        zip.setProcessChannelMode(QProcess::ForwardedChannels);
        zip.start(QStringLiteral("/usr/bin/python3"), QStringList{script(), QStringLiteral("--zip"), path} + entries);
        return zip.waitForFinished(10000) && zip.exitCode() == 0 && QFile::exists(path);
    }

    void command(const QJsonObject& command)
    {
        process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        process.waitForBytesWritten(1000);
    }

    // Opens a connection; true once it is open ("refused" lines tell otherwise).
    bool open(const QString& id, quint16 port, const QJsonValue& origin = QJsonValue())
    {
        const int from = lines.size();
        command({{"op", "open"}, {"id", id}, {"port", int(port)}, {"origin", origin}});
        const int at = waitFor([&](const QJsonObject& line) { return line.value("id").toString() == id && line.contains("event"); }, from);
        return at >= 0 && lines.at(at).value("event").toString() == QLatin1String("open");
    }

    void send(const QString& id, const QJsonObject& frame)
    {
        sendText(id, QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    void sendText(const QString& id, const QString& text) { command({{"op", "send"}, {"id", id}, {"text", text}}); }
    void request(const QString& id, const QString& module, const QString& event, const QJsonObject& payload)
    {
        send(id, {{"tessaboardStoreModule", module}, {"tessaboardStoreEvent", event}, {"payload", payload}});
    }

    // The index of the first line from `from` on that matches, waiting up to
    // 10 s for it (a hang guard); -1 when none came.
    int waitFor(const std::function<bool(const QJsonObject&)>& match, int from = 0)
    {
        for (int round = 0; round < 1000; ++round) {
            read();
            for (int i = from; i < lines.size(); ++i) {
                if (match(lines.at(i)))
                    return i;
            }
            QTest::qWait(10);
        }
        return -1;
    }
    // The first frame from `from` on with that event (and module when given).
    int waitForFrame(const QString& event, int from = 0, const QString& module = QString())
    {
        return waitFor([&](const QJsonObject& line) {
            const QJsonObject frame = line.value("frame").toObject();
            return frame.value("tessaboardStoreEvent").toString() == event
                   && (module.isEmpty() || frame.value("tessaboardStoreModule").toString() == module);
        }, from);
    }
    QJsonObject frameAt(int index) const { return lines.value(index).value("frame").toObject(); }
    QJsonObject payloadAt(int index) const { return frameAt(index).value("payload").toObject(); }
    // The events of the frames in [from, to).
    QStringList eventsBetween(int from, int to) const
    {
        QStringList events;
        for (int i = from; i < to && i < lines.size(); ++i) {
            if (lines.at(i).contains("frame"))
                events << frameAt(i).value("tessaboardStoreEvent").toString();
            else if (lines.at(i).contains("raw"))
                events << QStringLiteral("<raw>");
        }
        return events;
    }
    // A "registerIndex" with module `marker` and its "hello": every frame the
    // server sent before it has arrived by then.
    int fence(const QString& id, const QString& marker)
    {
        const int from = lines.size();
        request(id, marker, QStringLiteral("registerIndex"), {});
        return waitForFrame(QStringLiteral("hello"), from, marker);
    }

    QList<QJsonObject> lines;

private:
    void read()
    {
        buffer += process.readAllStandardOutput();
        int end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            if (!line.trimmed().isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
    }

    QProcess process;
    QByteArray buffer;
};
