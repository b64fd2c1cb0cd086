#pragma once

// A private sound server for one test program: null sinks "tbspeaker" (the
// default) and "tbphones", a null source "tbmic", its socket under
// $TB_TEST_TMP. PULSE_SERVER is set before anything of Qt Multimedia is
// touched. A sink's monitor is recorded with parec into a file and measured
// from its samples.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <cmath>

class SoundServer
{
public:
    ~SoundServer() { stop(); }

    // False (with the reason) when the server's tools are not installed.
    static bool installed(QString* why)
    {
        for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                *why = QStringLiteral("%1 is not installed").arg(tool);
                return false;
            }
        }
        return true;
    }

    // False (with the reason) when the server does not start or answer.
    bool start(QString* why)
    {
        const QString socket = qEnvironmentVariable("TB_TEST_TMP") + "/pulse.sock";
        m_address = "unix:" + socket;
        qputenv("PULSE_SERVER", m_address.toUtf8());
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Should the test die early, the server ends once its clients are gone.
        m_server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=20", "--disable-shm=yes",
                                      "--use-pid-file=no", "--log-level=error",
                                      "-L", "module-null-sink sink_name=tbspeaker",
                                      "-L", "module-null-sink sink_name=tbphones",
                                      "-L", "module-null-source source_name=tbmic",
                                      "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        if (!m_server.waitForStarted(10000)) {
            *why = QStringLiteral("pulseaudio does not start");
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (!ok(pactl({"info"}))) {
            if (deadline.hasExpired()) {
                *why = QStringLiteral("pulseaudio does not answer");
                return false;
            }
            QThread::msleep(50);
        }
        if (!ok(pactl({"set-default-sink", "tbspeaker"})) || !ok(pactl({"set-default-source", "tbmic"}))) {
            *why = QStringLiteral("the default devices cannot be set");
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
    }

    QString address() const { return m_address; }

    // The tool's output, or "failed: " and its error output.
    QString pactl(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", m_address);
        tool.setProcessEnvironment(environment);
        tool.start("pactl", arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromUtf8(tool.readAllStandardError());
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    static bool ok(const QString& answer) { return !answer.startsWith("failed"); }

private:
    QProcess m_server;
    QString m_address;
};

// What a sink played, recorded from its monitor as 16-bit stereo at 44100 Hz.
class MonitorRecording
{
public:
    static constexpr int kRate = 44100;

    ~MonitorRecording() { stop(); }

    // Returns once the file holds samples: parec needs a while to deliver,
    // and a sound played before would lose its start.
    bool start(const QString& sink, const QString& file)
    {
        m_file = file;
        QFile::remove(file);
        m_parec.setStandardOutputFile(file);
        m_parec.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_parec.start("parec", {"--device=" + sink + ".monitor", "--format=s16le", "--rate=44100", "--channels=2",
                                "--latency-msec=20"});
        if (!m_parec.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(10000);
        while (QFileInfo(file).size() < 4) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        m_startBytes = QFileInfo(file).size();
        return true;
    }

    void stop()
    {
        if (m_parec.state() != QProcess::NotRunning) {
            m_parec.terminate();
            if (!m_parec.waitForFinished(10000))
                m_parec.kill();
        }
    }

    // Left channel samples recorded so far, scaled to -1..1.
    QVector<double> samples() const
    {
        QFile file(m_file);
        QVector<double> out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const qint16*>(bytes.constData());
        const int frames = bytes.size() / 4;
        out.reserve(frames);
        for (int i = 0; i < frames; ++i)
            out.append(data[2 * i] / 32768.0);
        return out;
    }

    double peak() const
    {
        double p = 0;
        for (double v : samples())
            p = qMax(p, std::fabs(v));
        return p;
    }

    // Milliseconds held by a tone: 5 ms windows whose RMS passes a quarter of
    // the loudest window's. A gap the server inserts adds nothing.
    int toneMs() const
    {
        const QVector<double> s = samples();
        const int window = kRate / 200;
        QVector<double> levels;
        for (int i = 0; i + window <= s.size(); i += window) {
            double sum = 0;
            for (int j = i; j < i + window; ++j)
                sum += s[j] * s[j];
            levels.append(std::sqrt(sum / window));
        }
        double loudest = 0;
        for (double l : levels)
            loudest = qMax(loudest, l);
        if (loudest < 1e-4)
            return 0;
        int count = 0;
        for (double l : levels)
            count += l > loudest / 4 ? 1 : 0;
        return count * 5;
    }

    // Waits (for hangs only) until the recording holds toneMs of tone.
    bool waitForTone(int milliseconds, int timeout = 10000) const
    {
        const QDeadlineTimer deadline(timeout);
        while (toneMs() < milliseconds) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return true;
    }

private:
    QProcess m_parec;
    QString m_file;
    qint64 m_startBytes = 0;
};
