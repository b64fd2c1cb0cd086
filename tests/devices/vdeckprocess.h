#pragma once

// Starts a real VirtualDeck process for a test and talks to it over its
// standard input; every control line is acknowledged on its standard output.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "../common/fakeprocess.h"

class VDeckProcess
{
public:
    explicit VDeckProcess(const QString& serial) : m_serial(serial)
    {
        const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
        m_logPath = QDir(tmp).filePath(serial + QStringLiteral(".log"));
        m_imageDir = QDir(tmp).filePath(serial + QStringLiteral("-images"));
        QFile::remove(m_logPath);
    }
    ~VDeckProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Extra environment (TB_VDECK_FAIL ...) for the deck process.
    void setEnv(const QString& name, const QString& value) { m_env.insert(name, value); }

    bool start(const QStringList& extraArgs = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = m_env.begin(); it != m_env.end(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{"--headless", "--serial", m_serial, "--log", m_logPath, "--images", m_imageDir};
        // A model the catalogue does not know, with ids of the test's own.
        if (!extraArgs.contains("--model") && !extraArgs.contains("--lamp"))
            args << "--model" << "TestDeck" << "--vid" << "0x1234" << "--pid" << "0x5678";
        args += extraArgs;
        m_process.start(QDir(qEnvironmentVariable("TB_BIN_DIR")).filePath("VirtualDeck"), args);
        return waitLine(QStringLiteral("ready ") + m_serial);
    }

    bool control(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        return waitLine(QStringLiteral("ok ") + line);
    }

    void terminate()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The log so far, one object per line.
    QList<QJsonObject> log() const { return FakeProcess::jsonLines(m_logPath); }
    QList<QJsonObject> log(const QString& cmd) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& o : log())
            if (o.value("cmd").toString() == cmd)
                out.append(o);
        return out;
    }
    // Waits (10 s at most) until a line with that cmd is in the log.
    bool waitFor(const QString& cmd, int count = 1) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (log(cmd).size() >= count)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    // The lines from index from up to the last "lamp" line of that text, which
    // marks their end (waits 10 s at most); one line {"cmd": "marker never
    // seen"} when it does not come.
    QList<QJsonObject> linesUntilLamp(int from, const QString& text) const
    {
        int end = -1;
        QList<QJsonObject> all;
        (void)QTest::qWaitFor(
            [&]() {
                all = log();
                for (int i = from; i < all.size(); ++i) {
                    if (all.at(i).value("cmd") == "lamp" && all.at(i).value("text") == text)
                        end = i;
                }
                return end >= 0;
            },
            10000);
        return end < 0 ? QList<QJsonObject>{QJsonObject{{"cmd", "marker never seen"}}} : all.mid(from, end - from);
    }

    QString imagePath(int type, int key, const QString& ext) const
    {
        return QDir(m_imageDir).filePath(QStringLiteral("%1-%2-%3.%4").arg(m_serial).arg(type).arg(key).arg(ext));
    }
    QString serial() const { return m_serial; }
    QProcess& process() { return m_process; }

private:
    bool waitLine(const QString& wanted)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line == wanted)
                    return true;
                if (line.startsWith(QLatin1String("error ")))
                    return false;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    QString m_serial;
    QString m_logPath;
    QString m_imageDir;
    QHash<QString, QString> m_env;
    QProcess m_process;
};
