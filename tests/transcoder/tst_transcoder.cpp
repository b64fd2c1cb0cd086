// The video transcoder on its own thread: GIFs and picture lists become
// videos, videos are made smaller and their streams copied. Inputs are made
// by Pillow and the ffmpeg command line, outputs are read back with ffprobe
// and ffmpeg; the operations are invoked across threads as a window does.
#include "FFmpegMediaPlayer/QtAVPlayer/qavtranscoder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each test makes its input with an outside tool, hands it to a QAVTranscoder living on another
// thread, and judges the returned bool, the signals noted by a Recorder where one is attached, and
// the output file. Jobs are mostly invoked with a blocking queued call, so once it returns the
// recorded lists can be read without a lock. The destruction test instead queues its job and
// deletes the transcoder meanwhile. All files share one temporary directory, so names must differ
// between tests and rows unless reuse is wanted. The tools run through this function, which is
// false on a failed start, timeout, crash or non-zero exit code.
bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess tool;
    // When the output is wanted, standard error is kept apart so that it cannot corrupt JSON or
    // raw pixels. Otherwise both channels go to the test's own output, where a tool's complaint
    // can be read.
    tool.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (out)
        *out = tool.readAllStandardOutput();
    return true;
}

bool makeGif(const QString& path, int width, int height, int frames)
{
    return run("/usr/bin/python3", {QStringLiteral(TB_TRANSCODER_TESTS "/make_gif.py"), path, QString::number(width),
                                    QString::number(height), QString::number(frames)});
}

// -y lets a run replace an existing file and -nostdin keeps ffmpeg from reading the terminal,
// since either prompt would stall the test until the timeout.
bool ffmpeg(const QStringList& arguments)
{
    return run("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
}

// Gives the input part of a command line and the frame limit; callers append the codec and the
// file name. For 640, 480 and 10 it yields testsrc=size=640x480:rate=30 with ten frames, a third
// of a second of video.
QStringList testPattern(int width, int height, int frames)
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1x%2:rate=30").arg(width).arg(height), "-frames:v",
            QString::number(frames)};
}

// ffprobe's view of a file: streams with their read frame counts, frames,
// the format; an empty object when ffprobe cannot open it.
const QJsonObject probe(const QString& path)
{
    QByteArray out;
    // -count_frames makes ffprobe decode the streams, so nb_read_frames tells how many pictures
    // really come out and not what the container claims.
    if (!run("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-show_frames", "-show_format", "-of", "json",
                         path},
             &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

QList<double> frameTimes(const QJsonObject& probed)
{
    QList<double> times;
    for (const QJsonValue& frame : probed["frames"].toArray())
        times << frame["pts_time"].toString().toDouble();
    return times;
}

// The high quality setting keeps JPEG losses small, which matters to the test that compares
// colours after a second lossy step.
QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

QByteArray solidJpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return jpeg(image);
}

// Everything the transcoder emits, with the thread it was emitted on.
struct Recorder {
    // The connections are direct, so the lambdas run on the thread that emits and currentThread()
    // names that thread. The lists have no lock: read them after a blocking call has returned, not
    // while a job runs.
    explicit Recorder(QAVTranscoder* transcoder)
    {
        auto note = [this](const QString& what) {
            events << what;
            threads << QThread::currentThread();
        };
        // arg() turns the bool into a number, so success is recorded as "decodeFinished 1" and
        // failure as "decodeFinished 0".
        QObject::connect(transcoder, &QAVTranscoder::decodeFinished, transcoder,
                         [=](bool ok) { note(QStringLiteral("decodeFinished %1").arg(ok)); }, Qt::DirectConnection);
        QObject::connect(transcoder, &QAVTranscoder::compressionFinished, transcoder,
                         [=](bool ok) { note(QStringLiteral("compressionFinished %1").arg(ok)); },
                         Qt::DirectConnection);
        // Progress goes to its own list and not to events, so tests can compare the exact order of
        // the closing signals without the numbers in between.
        QObject::connect(transcoder, &QAVTranscoder::uploadDecodeProcess, transcoder,
                         [=](int value) {
                             decodeProgress << value;
                             threads << QThread::currentThread();
                         },
                         Qt::DirectConnection);
        QObject::connect(transcoder, &QAVTranscoder::uploadEncodeProcess, transcoder,
                         [=](int value) {
                             encodeProgress << value;
                             threads << QThread::currentThread();
                         },
                         Qt::DirectConnection);
        // Recorded as the file name followed by the code, for example "complete /tmp/x/o.mp4 0";
        // the tests expect 0 together with a true result.
        QObject::connect(transcoder, &QAVTranscoder::sigImagesToMp4Complete, transcoder,
                         [=](const QString& file, int code) { note(QStringLiteral("complete %1 %2").arg(file).arg(code)); },
                         Qt::DirectConnection);
    }
    bool nothing() const { return events.isEmpty() && decodeProgress.isEmpty() && encodeProgress.isEmpty(); }
    // True for an empty list as well, so callers first check that some event was recorded.
    bool allOn(QThread* thread) const
    {
        return std::all_of(threads.begin(), threads.end(), [thread](QThread* t) { return t == thread; });
    }

    QStringList events;
    QList<int> decodeProgress;
    QList<int> encodeProgress;
    QList<QThread*> threads;
};

// What the process writes to its standard error stream while it lives.
class StderrCapture
{
public:
    // Redirects file descriptor 2 itself, which also catches what the worker thread and C
    // libraries write. The flush comes first so that text buffered earlier still goes to the old
    // destination.
    explicit StderrCapture(const QString& path)
    {
        fflush(stderr);
        saved = dup(2);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 now refers to the file and keeps it open, so the extra descriptor can be
        // closed.
        dup2(fd, 2);
        ::close(fd);
        file = path;
    }
    // Flushes while descriptor 2 still points at the file, then puts the old stream back and
    // returns what was caught. Call it once: it closes the saved descriptor, and there is no
    // destructor that would restore the stream in its place.
    QByteArray finish()
    {
        fflush(stderr);
        dup2(saved, 2);
        ::close(saved);
        QFile read(file);
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    // A duplicate of the original standard error, held so that finish() can restore it.
    int saved = -1;
    QString file;
};

// The six-argument entry through the meta-object, on the transcoder's thread.
bool imagesQueued(QAVTranscoder* t, const QByteArrayList& list, const QString& out, int w, int h, int fps, int rate)
{
    // Starts as false, so an invocation that finds no matching method reads as a failed
    // conversion.
    bool result = false;
    // Blocks until the method has returned on the transcoder's thread. Calling this from that same
    // thread would deadlock. The method is looked up by name and argument types at run time, so a
    // changed signature shows up here as a failed call and not as a build error.
    QMetaObject::invokeMethod(t, "imagesToMp4", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                              Q_ARG(QByteArrayList, list), Q_ARG(QString, out), Q_ARG(int, w), Q_ARG(int, h),
                              Q_ARG(int, fps), Q_ARG(int, rate));
    return result;
}

bool imagesQueued(QAVTranscoder* t, const QByteArrayList& list, const QString& out, int w, int h, int fps, int rate,
                  int id)
{
    // As above, with the id as a seventh argument that selects the longer signature.
    bool result = false;
    QMetaObject::invokeMethod(t, "imagesToMp4", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                              Q_ARG(QByteArrayList, list), Q_ARG(QString, out), Q_ARG(int, w), Q_ARG(int, h),
                              Q_ARG(int, fps), Q_ARG(int, rate), Q_ARG(int, id));
    return result;
}

} // namespace

class TestTranscoder : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions and rows, and removed with its contents when the test object is
    // destroyed.
    QTemporaryDir tmp;
    QString path(const QString& name) const { return tmp.filePath(name); }

private slots:
    void gifBecomesMpeg4OnTheWorker();
    void unreadableGifs_data();
    void unreadableGifs();
    void imageLists_data();
    void imageLists();
    void picturesOfAnotherSize_data();
    void picturesOfAnotherSize();
    void compression_data();
    void compression();
    void compressionRejects_data();
    void compressionRejects();
    void streamCopyKeepsTheVideoStream();
    void streamCopyStampsARawStream();
    void streamCopyNeedsAKnownContainer();
    void destructionDuringAJob_data();
    void destructionDuringAJob();
};

void TestTranscoder::gifBecomesMpeg4OnTheWorker()
{
    const QString gif = path("ten.gif");
    QVERIFY(makeGif(gif, 320, 240, 10));
    QAVTranscoder transcoder(this);
    // A QObject with a parent cannot be moved to another thread, so the parent given to the
    // constructor must not have been kept.
    QVERIFY(!transcoder.parent());
    QVERIFY(transcoder.thread() != QThread::currentThread());
    Recorder recorder(&transcoder);

    bool ok = false;
    QVERIFY(QMetaObject::invokeMethod(&transcoder, "gifToMp4", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                      Q_ARG(QString, gif), Q_ARG(QString, path("o.mp4")), Q_ARG(int, 30),
                                      Q_ARG(int, 37000)));
    QVERIFY(ok);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("complete %1 0").arg(path("o.mp4"))});
    // One value per frame, taken before that frame counts as done: frame i of 10 gives i * 100 /
    // 10, so the last is 90 and 100 is not reported.
    QCOMPARE(recorder.encodeProgress, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    QVERIFY(recorder.allOn(transcoder.thread()));

    const QJsonObject probed = probe(path("o.mp4"));
    const QJsonArray streams = probed["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    const QJsonObject stream = streams.at(0).toObject();
    QCOMPARE(stream["codec_name"].toString(), QStringLiteral("mpeg4"));
    QCOMPARE(stream["width"].toInt(), 320);
    QCOMPARE(stream["height"].toInt(), 240);
    QCOMPARE(stream["nb_read_frames"].toString(), QStringLiteral("10"));
    // The 30 passed to gifToMp4 comes back as the stream's frame rate.
    QCOMPARE(stream["r_frame_rate"].toString(), QStringLiteral("30/1"));
}

// The names select the branch that prepares the file in the test. "missing.gif" has no branch, so
// that file is never made.
void TestTranscoder::unreadableGifs_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.gif";
    QTest::newRow("text named .gif") << "text.gif";
    QTest::newRow("canvas of 5000 x 5000") << "huge.gif";
    QTest::newRow("1001 frames") << "long.gif";
}

void TestTranscoder::unreadableGifs()
{
    QFETCH(QString, name);
    if (name == "text.gif") {
        QFile text(path(name));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
    } else if (name == "huge.gif") {
        QVERIFY(makeGif(path(name), 5000, 5000, 1));
    } else if (name == "long.gif") {
        QVERIFY(makeGif(path(name), 16, 16, 1001));
    }
    QAVTranscoder transcoder;
    Recorder recorder(&transcoder);
    // Starts as true, so the check for false below passes only if the method really returned
    // false.
    bool ok = true;
    QVERIFY(QMetaObject::invokeMethod(&transcoder, "gifToMp4", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                      Q_ARG(QString, path(name)), Q_ARG(QString, path("no.mp4")), Q_ARG(int, 30),
                                      Q_ARG(int, 37000)));
    QVERIFY(!ok);
    // A refused GIF emits no signal at all, not even a completion with an error code. Refused
    // picture lists differ: they do report completion.
    QVERIFY(recorder.nothing());
    QVERIFY(!QFile::exists(path("no.mp4")));
}

// One row per list, with the expected code, result and file. An empty codec means that no file may
// exist, and an empty frames list means that the streams are not looked at.
void TestTranscoder::imageLists_data()
{
    QTest::addColumn<QByteArrayList>("images");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("id"); // 0: the six-argument entry
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("codec"); // empty: no file at all
    QTest::addColumn<QString>("container");
    QTest::addColumn<QList<int>>("frames"); // presentation times, in frames
    QTest::addColumn<QList<int>>("progress");

    const QByteArray picture = solidJpeg(64, 48, Qt::darkCyan);
    // An empty list succeeds and leaves a container that opens. The codec named here only marks
    // that a file is expected; it is not compared, because frames is empty.
    QTest::newRow("empty list") << QByteArrayList{} << "empty.mp4" << 64 << 30 << 0 << 0 << true << "mpeg4"
                                << "mov,mp4,m4a,3gp,3g2,mj2" << QList<int>{} << QList<int>{};
    QTest::newRow("no extension") << QByteArrayList{picture} << "noext" << 64 << 30 << 0 << 1 << false << ""
                                  << "" << QList<int>{} << QList<int>{};
    // The only row with an id, so it goes through the seven-argument entry. Progress is i * 100 /
    // 3 in whole numbers: 0, 33, 66.
    QTest::newRow("motion JPEG in Matroska")
        << QByteArrayList{picture, picture, picture} << "mj.mkv" << 64 << 30 << 7 << 0 << true << "mjpeg"
        << "matroska,webm" << QList<int>{0, 1, 2} << QList<int>{0, 33, 66};
    // The bad entry is skipped but keeps its place in time: no frame at position 2, and the next
    // one still at 3. Progress is i * 100 / 6, so the 33 of entry 2 is missing between 16 and 50.
    QTest::newRow("third entry not JPEG")
        << QByteArrayList{picture, picture, "not a picture", picture, picture, picture} << "gaps.mp4" << 64 << 30
        << 0 << 0 << true << "mpeg4" << "mov,mp4,m4a,3gp,3g2,mj2" << QList<int>{0, 1, 3, 4, 5}
        << QList<int>{0, 16, 50, 66, 83};
    // A width or frame rate of zero is refused with code 5 before any file is created, yet
    // completion is still signalled.
    QTest::newRow("width 0") << QByteArrayList{picture} << "w0.mp4" << 0 << 30 << 0 << 5 << false << "" << ""
                             << QList<int>{} << QList<int>{};
    QTest::newRow("frame rate 0") << QByteArrayList{picture} << "r0.mp4" << 64 << 0 << 0 << 5 << false << "" << ""
                                  << QList<int>{} << QList<int>{};
}

void TestTranscoder::imageLists()
{
    QFETCH(QByteArrayList, images);
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, fps);
    QFETCH(int, id);
    QFETCH(int, code);
    QFETCH(bool, result);
    QFETCH(QString, codec);
    QFETCH(QString, container);
    QFETCH(QList<int>, frames);
    QFETCH(QList<int>, progress);

    QAVTranscoder transcoder;
    Recorder recorder(&transcoder);
    const QString out = path(name);
    // Height and bit rate are the same for all rows; an id of 0 stands for the entry that takes
    // none.
    const bool ok = id ? imagesQueued(&transcoder, images, out, width, 48, fps, 400000, id)
                       : imagesQueued(&transcoder, images, out, width, 48, fps, 400000);
    QCOMPARE(ok, result);
    QCOMPARE(recorder.events, QStringList{QStringLiteral("complete %1 %2").arg(out).arg(code)});
    QCOMPARE(recorder.encodeProgress, progress);
    QVERIFY(recorder.allOn(transcoder.thread()));
    if (codec.isEmpty()) {
        QVERIFY(!QFile::exists(out));
        return;
    }
    const QJsonObject probed = probe(out);
    QVERIFY2(!probed.isEmpty(), "ffprobe cannot open the file");
    QCOMPARE(probed["format"]["format_name"].toString(), container);
    // Returns before streams[0] is read, since the file made from an empty list has no frames to
    // compare.
    if (frames.isEmpty())
        return;
    QCOMPARE(probed["streams"][0]["codec_name"].toString(), codec);
    QList<int> times;
    // Rounding absorbs the container's time grid. In Matroska, frame 1 at 30 per second is stamped
    // 0.033 s, and 0.033 * 30 = 0.99 still counts as frame 1.
    for (double t : frameTimes(probed))
        times << qRound(t * fps);
    QCOMPARE(times, frames);
}

void TestTranscoder::picturesOfAnotherSize_data()
{
    QTest::addColumn<int>("delta");
    QTest::newRow("one pixel smaller") << -1;
    QTest::newRow("one pixel larger") << 1;
}

// Feeds 95 x 63 or 97 x 65 pictures into a 96 x 64 video, so each one must be scaled. The left
// half is red and the right half blue, which makes a picture that is shifted or sheared show up as
// the wrong colour at the sampled points.
void TestTranscoder::picturesOfAnotherSize()
{
    QFETCH(int, delta);
    const int width = 96;
    const int height = 64;
    QImage picture(width + delta, height + delta, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The painter is a temporary that ends with this statement, so the picture is free to be
    // encoded afterwards. The rectangle reaches past the right edge and is clipped there.
    QPainter(&picture).fillRect(picture.width() / 2, 0, picture.width(), picture.height(), Qt::blue);

    QAVTranscoder transcoder;
    Recorder recorder(&transcoder);
    const QString out = path(QStringLiteral("size%1.mp4").arg(delta));
    QVERIFY(imagesQueued(&transcoder, {jpeg(picture), jpeg(picture)}, out, width, height, 30, 2000000));
    QCOMPARE(recorder.events, QStringList{QStringLiteral("complete %1 0").arg(out)});

    const QJsonObject probed = probe(out);
    QCOMPARE(probed["streams"][0]["width"].toInt(), width);
    QCOMPARE(probed["streams"][0]["height"].toInt(), height);
    QCOMPARE(probed["streams"][0]["nb_read_frames"].toString(), QStringLiteral("2"));
    QByteArray rgb;
    // Decodes the first frame to bare rgb24 on standard output: three bytes per pixel, no header
    // and no row padding.
    QVERIFY(run("ffmpeg", {"-v", "error", "-nostdin", "-i", out, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                           "rgb24", "-"},
                &rgb));
    // 96 * 64 * 3 = 18432 bytes. This check also guards the unchecked pointer arithmetic in
    // pixel().
    QCOMPARE(rgb.size(), width * height * 3);
    auto pixel = [&](int x, int y) {
        // Rows follow each other without gaps: x = 24, y = 2 starts at byte (2 * 96 + 24) * 3 =
        // 648.
        const auto* p = reinterpret_cast<const uchar*>(rgb.constData()) + (y * width + x) * 3;
        return QColor(p[0], p[1], p[2]);
    };
    // Rows 2, 32 and 61 are sampled. If rows were read one pixel too long or too short, the error
    // would grow with each row and move the colour edge across the sample points further down,
    // even with the top row looking right.
    for (int y : {2, height / 2, height - 3}) {
        const QColor left = pixel(width / 4, y);
        const QColor right = pixel(width * 3 / 4, y);
        // The limits leave room for two lossy encodings, and x = 24 and x = 72 lie well away from
        // the colour edge at the middle, where the two blur together.
        QVERIFY2(left.red() > 180 && left.blue() < 80, qPrintable(left.name()));
        QVERIFY2(right.blue() > 180 && right.red() < 80, qPrintable(right.name()));
    }
}

void TestTranscoder::compression_data()
{
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // H.264 holds pictures back for reordering: all ten must still come out.
    QTest::newRow("640 x 480 H.264") << testPattern(640, 480, 10) + QStringList{"-c:v", "libx264", "-pix_fmt",
                                                                             "yuv420p"}
                                     << 320 << 240;
    QTest::newRow("1001 x 501 MPEG-4") << testPattern(1001, 501, 10) + QStringList{"-c:v", "mpeg4"} << 500 << 250;
}

void TestTranscoder::compression()
{
    QFETCH(QStringList, make);
    QFETCH(int, width);
    QFETCH(int, height);
    // The expected width is part of both file names, which keeps the two rows apart in the shared
    // directory.
    const QString input = path(QStringLiteral("in%1.mp4").arg(width));
    QVERIFY(ffmpeg(make + QStringList{input}));

    QAVTranscoder transcoder;
    Recorder recorder(&transcoder);
    bool ok = false;
    const QString out = path(QStringLiteral("c%1.mov").arg(width));
    QVERIFY(QMetaObject::invokeMethod(&transcoder, "mp4Compressed", Qt::BlockingQueuedConnection,
                                      Q_RETURN_ARG(bool, ok), Q_ARG(double, 0.5), Q_ARG(QString, input),
                                      Q_ARG(QString, out), Q_ARG(int, 30), Q_ARG(int, 10000)));
    QVERIFY(ok);
    // The order matters: decoding reports its end first, then the encoder its completion, and the
    // whole job its result last.
    QCOMPARE(recorder.events, (QStringList{"decodeFinished 1", QStringLiteral("complete %1 0").arg(out),
                                           "compressionFinished 1"}));
    QVERIFY(recorder.allOn(transcoder.thread()));
    // One report per decoded frame, so a picture left behind in the decoder would show here as
    // well as in the frame count of the output.
    QCOMPARE(recorder.decodeProgress.size(), 10);
    QVERIFY(std::is_sorted(recorder.decodeProgress.begin(), recorder.decodeProgress.end()));
    QVERIFY(recorder.decodeProgress.last() <= 100);

    const QJsonObject stream = probe(out)["streams"][0].toObject();
    QCOMPARE(stream["codec_name"].toString(), QStringLiteral("mjpeg"));
    QCOMPARE(stream["width"].toInt(), width);
    QCOMPARE(stream["height"].toInt(), height);
    QCOMPARE(stream["nb_read_frames"].toString(), QStringLiteral("10"));
}

// The line is the message expected on standard error, which tells a file that cannot be opened
// from one that is refused for its length.
void TestTranscoder::compressionRejects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("truncated MP4") << "truncated" << QByteArray("Could not open input file\n");
    QTest::newRow("text file") << "text" << QByteArray("Could not open input file\n");
    QTest::newRow("3001 frames") << "long" << QByteArray("Too many frames\n");
}

void TestTranscoder::compressionRejects()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, line);
    const QString input = path(kind + ".mp4");
    QByteArray bytes = "just some text\n";
    if (kind == "truncated") {
        QVERIFY(ffmpeg(testPattern(320, 240, 30) + QStringList{"-c:v", "mpeg4", path("whole.mp4")}));
        QFile whole(path("whole.mp4"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        bytes = whole.readAll();
        // ffmpeg by default writes an MP4's index at the end of the file, so the first half has
        // picture data but nothing that says how to read it.
        bytes.truncate(bytes.size() / 2);
    }
    if (kind == "long") {
        // One frame more than three thousand, in tiny pictures to keep the file quick to make.
        QVERIFY(ffmpeg(testPattern(32, 32, 3001) + QStringList{"-c:v", "mpeg4", input}));
    } else {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QAVTranscoder transcoder;
    Recorder recorder(&transcoder);
    bool ok = true;
    StderrCapture capture(path("stderr.txt"));
    QMetaObject::invokeMethod(&transcoder, "mp4Compressed", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                              Q_ARG(double, 0.5), Q_ARG(QString, input), Q_ARG(QString, path("never.mov")),
                              Q_ARG(int, 30), Q_ARG(int, 10000));
    // Standard error is restored before any check. A failing QVERIFY returns from the function at
    // once and would leave the stream redirected, which is also why the call above is not wrapped
    // in one.
    const QByteArray written = capture.finish();
    QVERIFY(!ok);
    // A long video has reported decode progress before it stops.
    QVERIFY(kind == "long" ? recorder.events.isEmpty() : recorder.nothing());
    QVERIFY2(written.contains(line), written.constData());
    QVERIFY(!QFile::exists(path("never.mov")));
}

void TestTranscoder::streamCopyKeepsTheVideoStream()
{
    const QString input = path("av.mp4");
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=1", "-frames:v", "20", "-c:v", "libx264", "-c:a", "aac", input}));
    // Makes sure the input really has sound; otherwise the single stream found in the output would
    // prove nothing.
    QCOMPARE(probe(input)["streams"].toArray().size(), 2);

    QAVTranscoder transcoder;
    bool ok = false;
    QVERIFY(QMetaObject::invokeMethod(&transcoder, "videoTranscoding", Qt::BlockingQueuedConnection,
                                      Q_RETURN_ARG(bool, ok), Q_ARG(QString, input), Q_ARG(QString, path("v.mkv"))));
    QVERIFY(ok);
    const QJsonObject probed = probe(path("v.mkv"));
    QCOMPARE(probed["format"]["format_name"].toString(), QStringLiteral("matroska,webm"));
    const QJsonArray streams = probed["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.at(0)["codec_name"].toString(), QStringLiteral("h264"));
    // Compared with the input's own count and not with a fixed number, as a copy must neither lose
    // nor add pictures.
    QCOMPARE(streams.at(0)["nb_read_frames"].toString(), probe(input)["streams"][0]["nb_read_frames"].toString());
}

void TestTranscoder::streamCopyStampsARawStream()
{
    const QString input = path("raw.h264");
    // A raw H.264 file stores no packet times, so the copy has to supply them. With -bf 0 there
    // are no B-frames, and packets are stored in the order in which they are shown.
    QVERIFY(ffmpeg(testPattern(160, 120, 6) + QStringList{"-r", "25", "-c:v", "libx264", "-bf", "0", "-f", "h264",
                                                          input}));
    QAVTranscoder transcoder;
    bool ok = false;
    QVERIFY(QMetaObject::invokeMethod(&transcoder, "videoTranscoding", Qt::BlockingQueuedConnection,
                                      Q_RETURN_ARG(bool, ok), Q_ARG(QString, input), Q_ARG(QString, path("raw.mkv"))));
    QVERIFY(ok);
    QByteArray out;
    QVERIFY(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv=p=0",
                            path("raw.mkv")},
                &out));
    // Matroska counts milliseconds: a frame of 25 per second lasts 40.
    QList<int> stamps;
    // With csv=p=0 ffprobe prints the bare number of each packet on its own line.
    for (const QByteArray& line : out.trimmed().split('\n'))
        stamps << line.trimmed().toInt();
    // The first packet is stamped one frame length and not 0, so packet n of 6 gets n * 40.
    QCOMPARE(stamps, (QList<int>{40, 80, 120, 160, 200, 240}));
}

// The input itself is readable, so the unknown ending of the output name is what makes the job
// fail, and it must do so before a file appears.
void TestTranscoder::streamCopyNeedsAKnownContainer()
{
    const QString input = path("short.mp4");
    QVERIFY(ffmpeg(testPattern(160, 120, 3) + QStringList{"-c:v", "mpeg4", input}));
    QAVTranscoder transcoder;
    bool ok = true;
    QVERIFY(QMetaObject::invokeMethod(&transcoder, "videoTranscoding", Qt::BlockingQueuedConnection,
                                      Q_RETURN_ARG(bool, ok), Q_ARG(QString, input),
                                      Q_ARG(QString, path("out.notacontainer"))));
    QVERIFY(!ok);
    QVERIFY(!QFile::exists(path("out.notacontainer")));
}

void TestTranscoder::destructionDuringAJob_data()
{
    QTest::addColumn<bool>("afterFirstFrame");
    QTest::newRow("while the GIF is read") << false;
    QTest::newRow("while frames are encoded") << true;
}

// Deletes the transcoder from this thread while its own thread is busy. The delete must return,
// and a file that exists afterwards must be complete enough to open.
void TestTranscoder::destructionDuringAJob()
{
    QFETCH(bool, afterFirstFrame);
    const QString gif = path("three-hundred.gif");
    // Made once and used by both rows. Its 300 frames keep the job running long enough to be
    // interrupted.
    if (!QFile::exists(gif))
        QVERIFY(makeGif(gif, 320, 240, 300));
    const QString out = path(QStringLiteral("long%1.mp4").arg(afterFirstFrame));

    auto* transcoder = new QAVTranscoder;
    // Set on the transcoder's thread through the direct connection and read on this one, hence
    // atomic. It outlives the delete below, so a late signal still finds it.
    std::atomic_bool encoding{false};
    connect(transcoder, &QAVTranscoder::uploadEncodeProcess, transcoder, [&encoding](int) { encoding = true; },
            Qt::DirectConnection);
    // Queued and not blocking: the call returns at once without a result, and the test can go on
    // to delete while the job runs.
    QVERIFY(QMetaObject::invokeMethod(transcoder, "gifToMp4", Qt::QueuedConnection, Q_ARG(QString, gif),
                                      Q_ARG(QString, out), Q_ARG(int, 30), Q_ARG(int, 37000)));
    if (afterFirstFrame)
        QTRY_VERIFY_WITH_TIMEOUT(encoding, 60000);
    // The checks below follow without a wait, so the file has to be closed by the time the
    // destructor returns.
    delete transcoder;

    // Once a frame has been encoded the output must exist. In the other row the job may be stopped
    // before or after the file is created, so its absence is accepted.
    if (afterFirstFrame)
        QVERIFY(QFile::exists(out));
    if (QFile::exists(out))
        QVERIFY2(!probe(out).isEmpty(), "the file left behind does not open");
}

QTEST_MAIN(TestTranscoder)
#include "tst_transcoder.moc"
