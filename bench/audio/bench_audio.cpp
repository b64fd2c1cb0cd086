// Plays a 60 s 44.1 kHz stereo MP3 on the sink "tbspeaker" of a private sound
// server, in alternating rounds: through FFmpegMediaPlayer (CPU time of all
// threads of this process) and through `ffmpeg -re -i <file> -f pulse` (CPU
// time of that child). Prints medians, spreads and the resident memory of
// this process before the first and after the last round.
//
// Usage: bench_audio [rounds] [seconds]    (defaults 3 and 60)
#include "FFmpegMediaPlayer/ffmpegmediaplayer.h"
#include "soundserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "../benchstats.h"

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of one play of file to its end; negative on a hang.
double playOurs(const QString& file, int seconds)
{
    FFmpegMediaPlayer player;
    player.setMediaFile(file);
    player.setPlayOnce(1);
    player.setVideoOutputEnabled(false);
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&player, &FFmpegMediaPlayer::sigStopPlaying, &loop, [&](QString) {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot((seconds + 30) * 1000, &loop, &QEventLoop::quit);
    const double start = cpuSeconds(RUSAGE_SELF);
    player.play();
    loop.exec();
    return ended ? cpuSeconds(RUSAGE_SELF) - start : -1;
}

double playReference(const QString& file, int seconds)
{
    const double start = cpuSeconds(RUSAGE_CHILDREN);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start("ffmpeg", {"-v", "error", "-nostdin", "-re", "-i", file, "-f", "pulse", "-device", "tbspeaker", "x"});
    if (!tool.waitForFinished((seconds + 30) * 1000) || tool.exitCode() != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - start;
}

QString makeMp3(const QString& path, int seconds)
{
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                          QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac", "2",
                          "-c:a", "libmp3lame", "-b:a", "192k", path});
    return make.waitForFinished(120000) && make.exitCode() == 0 ? path : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 3;
    const int seconds = argc > 2 ? atoi(argv[2]) : 60;
    QTemporaryDir tmp;
    qputenv("TB_TEST_TMP", tmp.path().toUtf8());

    SoundServer sound;
    QString why;
    if (!SoundServer::installed(&why) || !sound.start(&why)) {
        fprintf(stderr, "no sound server: %s\n", qPrintable(why));
        return 1;
    }
    const QString file = makeMp3(tmp.path() + "/long.mp3", seconds);
    const QString warm = makeMp3(tmp.path() + "/warm.mp3", 2);
    if (file.isEmpty() || warm.isEmpty()) {
        fprintf(stderr, "ffmpeg cannot make the files\n");
        return 1;
    }

    // One short play first, so that Qt Multimedia's plugin and the server
    // connection are loaded before the memory is measured.
    playOurs(warm, 2);
    const long before = residentKb();
    QList<double> ours;
    QList<double> reference;
    for (int round = 0; round < rounds; ++round) {
        const double a = playOurs(file, seconds);
        const double b = playReference(file, seconds);
        if (a < 0 || b < 0) {
            fprintf(stderr, "round %d did not end (ours %.3f, reference %.3f)\n", round, a, b);
            return 1;
        }
        ours << a;
        reference << b;
        printf("round %d: ours %.3f s CPU, ffmpeg %.3f s CPU\n", round, a, b);
        fflush(stdout);
    }
    const long after = residentKb();
    const double ratio = median(reference) > 0 ? median(ours) / median(reference) : 0;
    printf("CPU time for %d s of MP3, median of %d: ours %.3f s (%s), ffmpeg -re %.3f s (%s), ratio %.2f (target at most 1.5)\n",
           seconds, rounds, median(ours), qPrintable(spread(ours)), median(reference), qPrintable(spread(reference)), ratio);
    printf("resident memory: before %ld kB, after %ld kB, growth %ld kB (target below 8192 kB)\n", before, after,
           after - before);
    return 0;
}
