// FFmpeg is mapped on its first call, not at start: the calls go through the
// trampolines of tb_ffmpeg, which must hand every kind of argument on intact
// and resolve safely when several threads call first at once.
#include "FFmpegMediaPlayer/ffmpegowners_p.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

bool mapped(const char* library)
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A 16-bit mono WAV of `frames` silent samples at 8 kHz.
QByteArray wav(quint32 frames)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 data = frames * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    bytes.append(QByteArray(int(data), '\0'));
    return bytes;
}

} // namespace

class TestFFmpegLoading : public QObject
{
    Q_OBJECT

private slots:
    void loadedOnFirstCall()
    {
#ifdef TB_FFMPEG_LAZY
        QVERIFY(!mapped("libavcodec"));
        QVERIFY(!mapped("libavformat"));
#endif
        QTemporaryDir dir;
        QFile file(dir.filePath("tone.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(wav(800)) > 0);
        file.close();

        FFmpegOwners::InputContext input = FFmpegOwners::openInput(QFile::encodeName(file.fileName()).constData());
        QVERIFY(input);
        QCOMPARE(input->nb_streams, 1u);
        QCOMPARE(input->streams[0]->codecpar->sample_rate, 8000);
        QVERIFY(mapped("libavformat"));
        QVERIFY(!FFmpegOwners::openInput(QFile::encodeName(dir.filePath("missing.wav")).constData()));
    }

    // Integers, doubles in vector registers, 64-bit values, pointers and
    // structures returned in registers.
    void argumentsPassThrough()
    {
        const AVRational half = av_d2q(0.5, 100);
        QCOMPARE(half.num, 1);
        QCOMPARE(half.den, 2);
        QCOMPARE(av_rescale(1000000007LL, 3, 7), 428571432LL);
        QCOMPARE(av_q2d(AVRational{3, 4}), 0.75);
        char text[128] = {};
        QCOMPARE(av_strerror(AVERROR(ENOENT), text, sizeof text), 0);
        QVERIFY(QByteArray(text).contains("No such file"));
    }

    void firstCallsFromSeveralThreads()
    {
        // Functions not called before in this process, first called at once.
        std::vector<qint64> out(32);
        std::vector<std::thread> threads;
        for (int i = 0; i < int(out.size()); ++i)
            threads.emplace_back([&out, i] {
                out[i] = av_gcd(qint64(i + 1) * 6, 4) + av_compare_ts(i, AVRational{1, 2}, i, AVRational{1, 3});
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < int(out.size()); ++i)
            QCOMPARE(out[i], qint64(((i + 1) * 6) % 4 == 0 ? 4 : 2) + (i > 0 ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TestFFmpegLoading)
#include "tst_ffmpegloading.moc"
