/*
 * Makes small media files with ffmpeg, measures them with ffprobe, and builds a tone directly as
 * audio frames. A test passes input and codec arguments to make(), for instance from tone(), and
 * gives the returned path to a player or to probedSamples(). toneFrames() needs neither a file nor
 * a tool. The files lie under the directory named by TB_TEST_TMP, which must be set before
 * folder() is used.
 */
#pragma once

// Media files made at test time by the ffmpeg command line, and the
// measures of them that ffprobe gives.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include "qavaudioframe.h"

#include <cmath>

namespace SoundFixtures {

inline QString folder()
{
    const QString path = qEnvironmentVariable("TB_TEST_TMP") + "/media";
    QDir().mkpath(path);
    return path;
}

// Runs ffmpeg with arguments and names the output file last; empty on failure.
inline QString make(const QString& name, const QStringList& arguments)
{
    const QString path = folder() + "/" + name;
    // An existing file is returned whatever the arguments, so each name must stand for one set of
    // arguments.
    if (QFile::exists(path))
        return path;
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QString();
    return path;
}

inline QStringList tone(int rate = 44100, int seconds = 1)
{
    return {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds)};
}

// The audio stream's length in samples, from ffprobe's duration.
inline qint64 probedSamples(const QString& path)
{
    QProcess tool;
    tool.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration,sample_rate",
                           "-of", "default=noprint_wrappers=1", path});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return -1;
    double duration = -1;
    double rate = -1;
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("duration="))
            duration = line.mid(9).toDouble();
        else if (line.startsWith("sample_rate="))
            rate = line.mid(12).toDouble();
    }
    // A length of 1.000000 seconds at 44100 Hz gives 44100; rounding absorbs the decimals that the
    // text cuts off. A missing line leaves its -1 and fails the whole measure.
    return duration < 0 || rate < 0 ? -1 : qRound64(duration * rate);
}

// Frames of a 440 Hz tone, 16-bit, 1024 samples each.
inline QVector<QAVAudioFrame> toneFrames(int rate, int channels, double seconds, double amplitude)
{
    QVector<QAVAudioFrame> frames;
    const QAVAudioFormat format(QAVAudioFormat::Int16, rate, channels);
    const int total = int(seconds * rate);
    for (int start = 0; start < total; start += 1024) {
        // The last frame takes the rest: one second at 44100 Hz makes 43 full frames and one of 68
        // samples.
        const int count = qMin(1024, total - start);
        QByteArray bytes(count * channels * 2, Qt::Uninitialized);
        auto* samples = reinterpret_cast<qint16*>(bytes.data());
        for (int i = 0; i < count; ++i) {
            // Counting from the start of the tone keeps the wave unbroken from frame to frame.
            // Amplitude 0.5 peaks at about 16384.
            const auto value = qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * (start + i) / rate)));
            for (int c = 0; c < channels; ++c)
                samples[i * channels + c] = value;
        }
        frames.append(QAVAudioFrame(format, bytes, double(start) / rate));
    }
    return frames;
}

} // namespace SoundFixtures
