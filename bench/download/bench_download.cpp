// What a user waits for when an installer or a store package comes down: a
// large file through Downloader::readyToDownload from tests/common/fake_http.py
// on the loopback, as one stream of ranges (1 part) and in 4 and 8 parts, with
// each connection throttled (as a distant server is) and without a limit.
// Every download runs in a fresh child process, so its peak memory (VmHWM) is
// its own; the rows alternate round by round and the medians are compared.
//
//   bench_download [--size MB (200)] [--rounds n (3)] [--rate bytes/s (5000000)]
// Nothing is cached between rounds: the target and the parts go after each.
#include "download/downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#include "../benchstats.h"

namespace {

// The child: one download, then "<ms> <peak KiB> <outcome>" on its output.
int downloadOnce(const QString& url, const QString& target, int parts)
{
    Downloader downloader;
    QElapsedTimer timer;
    timer.start();
    const qulonglong length = downloader.readyToDownload(url, target, parts);
    const qint64 ms = timer.elapsed();
    const bool whole = length > 0 && QFileInfo(target).size() == qint64(length)
                       && (downloader.lastOutcome() == Downloader::Outcome::Completed
                           || downloader.lastOutcome() == Downloader::Outcome::CompletedSingleStream);
    printf("%lld %lld %s\n", (long long)ms, (long long)statusKb("VmHWM:"), whole ? "ok" : "failed");
    QFile::remove(target);
    return whole ? 0 : 1;
}

struct Row
{
    QString name;
    QString path;
    int parts;
    QList<double> ms;
    QList<double> peakMiB;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return downloadOnce(args.value(2), args.value(3), args.value(4).toInt());

    auto option = [&](const char* name, qint64 fallback) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i > 0 ? args.value(i + 1).toLongLong() : fallback;
    };
    const qint64 sizeMiB = option("--size", 200);
    const int rounds = int(option("--rounds", 3));
    const qint64 rate = option("--rate", 5000000);

    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("root"));
    QDir().mkpath(root);
    {
        QFile big(root + QStringLiteral("/big.bin"));
        if (!big.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        for (qint64 i = 0; i < sizeMiB; ++i)
            big.write(block);
    }
    QFile::link(root + QStringLiteral("/big.bin"), root + QStringLiteral("/slow.bin"));
    QFile switches(work.filePath(QStringLiteral("switches.json")));
    if (!switches.open(QIODevice::WriteOnly))
        return 1;
    switches.write(QStringLiteral("{\"/slow.bin\": {\"throttle\": %1}}").arg(rate).toUtf8());
    switches.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TB_FAKE_HTTP), root,
                                                      work.filePath(QStringLiteral("log.jsonl")), switches.fileName()});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QByteArray line = server.readLine().trimmed();
    const int port = line.mid(5).toInt();
    auto url = [port](const QString& path) { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path); };

    QList<Row> rows{{QStringLiteral("throttled, 1 part"), QStringLiteral("slow.bin"), 1, {}, {}},
                    {QStringLiteral("throttled, 4 parts"), QStringLiteral("slow.bin"), 4, {}, {}},
                    {QStringLiteral("throttled, 8 parts"), QStringLiteral("slow.bin"), 8, {}, {}},
                    {QStringLiteral("unthrottled, 1 part"), QStringLiteral("big.bin"), 1, {}, {}},
                    {QStringLiteral("unthrottled, 4 parts"), QStringLiteral("big.bin"), 4, {}, {}},
                    {QStringLiteral("unthrottled, 8 parts"), QStringLiteral("big.bin"), 8, {}, {}}};
    const QString target = work.filePath(QStringLiteral("out/target.bin"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < rows.size(); ++k) {
            // Each round starts at another row, so no row always runs first.
            Row& row = rows[(k + round) % rows.size()];
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(app.applicationFilePath(),
                        {QStringLiteral("--child"), url(row.path), target, QString::number(row.parts)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                fprintf(stderr, "%s: the download failed\n", qPrintable(row.name));
                return 1;
            }
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            row.ms.append(fields.value(0).toDouble());
            row.peakMiB.append(fields.value(1).toDouble() / 1024.0);
        }
    }
    server.kill();
    server.waitForFinished();

    printf("%lld MiB, %d rounds, throttle %lld bytes/s per connection\n", (long long)sizeMiB, rounds,
           (long long)rate);
    printf("%-22s %12s %12s %12s %14s\n", "row", "median ms", "min ms", "max ms", "peak MiB (max)");
    for (const Row& row : rows) {
        printf("%-22s %12.0f %12.0f %12.0f %14.1f\n", qPrintable(row.name), median(row.ms),
               *std::min_element(row.ms.begin(), row.ms.end()), *std::max_element(row.ms.begin(), row.ms.end()),
               *std::max_element(row.peakMiB.begin(), row.peakMiB.end()));
    }
    printf("throttled: 1 part / 4 parts = %.2fx, 1 part / 8 parts = %.2fx (target: 4 parts at least 3x)\n",
           median(rows[0].ms) / median(rows[1].ms), median(rows[0].ms) / median(rows[2].ms));
    return 0;
}
