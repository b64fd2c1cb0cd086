// The video transcoder against the ffmpeg command line, job by job, in
// alternating rounds. Each job runs in a child process of its own (this
// program with --job, or ffmpeg), so that its wall time and its peak resident
// memory are its own. Prints medians, spreads, ratios and the targets.
//
// Usage: bench_transcoder [rounds]    (default 5)
// (the program runs itself as bench_transcoder --job KIND IN OUT REPORT)
#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

#include "../benchstats.h"

namespace {

struct Run {
    double seconds = -1;
    long peakKb = -1;
};

long statusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Runs program with arguments; wall time and the child's peak resident size.
Run spawnAndMeasure(const QStringList& command)
{
    std::vector<QByteArray> bytes;
    for (const QString& part : command)
        bytes.push_back(part.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& part : bytes)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {timer.nsecsElapsed() / 1e9, usage.ru_maxrss};
}

bool make(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    return tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The child's side: one job, exit status 0 when the transcoder says so. The
// resident size before the job and the peak after it go into the report file:
// the libraries of the program alone are most of the process's peak.
int runJob(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString input = QString::fromLocal8Bit(argv[3]);
    const QString output = QString::fromLocal8Bit(argv[4]);
    QAVTranscoder transcoder;
    const long before = statusKb("VmRSS:");
    bool ok = false;
    // Across threads, as the upload window asks.
    if (kind == "gif")
        QMetaObject::invokeMethod(&transcoder, "gifToMp4", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                  Q_ARG(QString, input), Q_ARG(QString, output), Q_ARG(int, 30), Q_ARG(int, 37000));
    else if (kind == "compress")
        QMetaObject::invokeMethod(&transcoder, "mp4Compressed", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(bool, ok), Q_ARG(double, 0.5), Q_ARG(QString, input),
                                  Q_ARG(QString, output), Q_ARG(int, 30), Q_ARG(int, 10000));
    QFile report(QString::fromLocal8Bit(argv[5]));
    if (!report.open(QIODevice::WriteOnly))
        return 2;
    report.write(QByteArray::number(qlonglong(before)) + ' ' + QByteArray::number(qlonglong(statusKb("VmHWM:"))));
    return ok ? 0 : 1;
}

// The job's growth above the resident size it started from, from the report.
long jobGrowthKb(const QString& reportFile)
{
    QFile report(reportFile);
    if (!report.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> numbers = report.readAll().split(' ');
    return numbers.size() == 2 ? numbers.at(1).toLong() - numbers.at(0).toLong() : -1;
}

struct Row {
    QString name;
    QString kind;
    QString input;
    QStringList reference; // ffmpeg's arguments after the input
    double target;         // at most this many times the command line's wall time
    long memoryTargetKb;   // for the job's own growth; 0: none
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--job") == 0)
        return runJob(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString self = QCoreApplication::applicationFilePath();

    const QStringList gifReference{"-vf", "setpts=N/(30*TB)", "-r", "30", "-c:v", "mpeg4", "-b:v", "37000",
                                   "-g", "10", "-bf", "0"};
    QList<Row> rows;
    for (int frames : {30, 120, 300})
        rows << Row{QStringLiteral("gifToMp4 %1 frames 320x240").arg(frames), "gif",
                    tmp.filePath(QStringLiteral("g%1.gif").arg(frames)), gifReference, 3.0,
                    frames == 300 ? 64 * 1024 : 0};
    rows << Row{"gifToMp4 60 frames 1920x1080", "gif", tmp.filePath("hd.gif"), gifReference, 4.0, 0};
    rows << Row{"mp4Compressed 10 s 1280x720 at 0.5", "compress", tmp.filePath("hd.mp4"),
                {"-vf", "scale=iw/2:ih/2", "-r", "30", "-c:v", "mjpeg", "-b:v", "10000"}, 4.0, 0};

    fprintf(stderr, "making the inputs...\n");
    for (int frames : {30, 120, 300}) {
        if (!make("/usr/bin/python3", {TB_MAKE_GIF, tmp.filePath(QStringLiteral("g%1.gif").arg(frames)), "320", "240",
                                       QString::number(frames)}))
            return 1;
    }
    if (!make("/usr/bin/python3", {TB_MAKE_GIF, tmp.filePath("hd.gif"), "1920", "1080", "60"})
        || !make("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30",
                            "-t", "10", "-c:v", "libx264", "-pix_fmt", "yuv420p", tmp.filePath("hd.mp4")}))
        return 1;

    // ffmpeg's own start, to set its peaks against.
    const long ffmpegBare = spawnAndMeasure({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                             "nullsrc=size=16x16", "-frames:v", "1", "-f", "null", "-"})
                                .peakKb;
    int failed = 0;
    for (const Row& row : rows) {
        const QString extension = row.kind == "gif" ? ".mp4" : ".mov";
        const QString ours = tmp.filePath("ours" + extension);
        const QString theirs = tmp.filePath("ffmpeg" + extension);
        QList<double> ourTimes;
        QList<double> theirTimes;
        long ourPeak = 0;
        long ourGrowth = 0;
        long theirPeak = 0;
        const QString report = tmp.filePath("report.txt");
        for (int round = 0; round < rounds; ++round) {
            const Run a = spawnAndMeasure({self, "--job", row.kind, row.input, ours, report});
            const Run b = spawnAndMeasure(QStringList{"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", row.input}
                                          + row.reference + QStringList{theirs});
            if (a.seconds < 0 || b.seconds < 0) {
                fprintf(stderr, "%s: round %d failed (ours %.3f, ffmpeg %.3f)\n", qPrintable(row.name), round,
                        a.seconds, b.seconds);
                return 1;
            }
            ourTimes << a.seconds;
            theirTimes << b.seconds;
            ourPeak = qMax(ourPeak, a.peakKb);
            ourGrowth = qMax(ourGrowth, jobGrowthKb(report));
            theirPeak = qMax(theirPeak, b.peakKb);
        }
        const double ratio = median(theirTimes) > 0 ? median(ourTimes) / median(theirTimes) : 0;
        const bool timeOk = ratio <= row.target;
        const bool memoryOk = row.memoryTargetKb == 0 || (ourGrowth >= 0 && ourGrowth < row.memoryTargetKb);
        failed += !timeOk + !memoryOk;
        printf("%-36s wall median of %d: ours %.3f s (%s), ffmpeg %.3f s (%s), ratio %.2f (target at most %.0fx)%s\n",
               qPrintable(row.name), rounds, median(ourTimes), qPrintable(spread(ourTimes)), median(theirTimes),
               qPrintable(spread(theirTimes)), ratio, row.target, timeOk ? "" : "  MISSED");
        printf("%-36s peak resident: ours %ld kB (the job %ld kB above its start), ffmpeg %ld kB (%ld kB above "
               "its bare start)%s%s\n",
               "", ourPeak, ourGrowth, theirPeak, theirPeak - ffmpegBare,
               row.memoryTargetKb ? qPrintable(QStringLiteral("; target for the job below %1 kB").arg(row.memoryTargetKb))
                                  : "",
               memoryOk ? "" : "  MISSED");
        fflush(stdout);
    }
    return failed ? 3 : 0;
}
