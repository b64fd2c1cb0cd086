/*
 * Feeds small GIFs made by makeGif to the decoder through temporary files and checks the frames,
 * the interval and the limits. decodeGifInRealTime hands back its result directly, and failure
 * shows as an empty frame list. decodeGif returns first and reports later through a signal, so its
 * test has to keep the event loop running.
 */
#include "tbgiftool.h"
#include "testgif.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using TestGif::makeGif;
using TestGif::palette;

namespace {

// The file is flushed and closed when f goes out of scope, so the caller can decode the returned
// path at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

class TestTBGIFTool : public QObject
{
    Q_OBJECT

private slots:
    void decodesEveryFrameWithTheInterval()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "three.gif", makeGif(4, 3, 3, 20));
        const GifInfo info = TBGIFTool::decodeGifInRealTime(path, false);
        QCOMPARE(info.frames.size(), 3);
        // GIF delays count hundredths of a second: the 20 given to makeGif becomes 200 ms.
        QCOMPARE(info.interval, 200);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(info.frames.at(i).size(), QSize(4, 3));
            // Pixel (3, 2) is the last one of the 4 by 3 canvas, so the frame was filled to its
            // corner. Forcing the alpha bits on leaves just the colours to compare.
            QCOMPARE(info.frames.at(i).pixel(3, 2) | 0xff000000u, palette[i]);
        }
    }

    void limitsAndFailures()
    {
        QTemporaryDir dir;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("only the first 1000 frames"));
        const GifInfo many = TBGIFTool::decodeGifInRealTime(
            writeFile(dir, "many.gif", makeGif(1, 1, TBGIFTool::MaxFrames + 5, 0)), false);
        QCOMPARE(many.frames.size(), TBGIFTool::MaxFrames);
        QCOMPARE(many.interval, TBGIFTool::DefaultInterval); // the file gives no delay

        // A canvas over the pixel limit is refused before anything is decoded.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("frames too large"));
        // The frame is 1 by 1 but the canvas is 8000 by 8000, 64 million pixels, so the refusal
        // has to come from the canvas size.
        const GifInfo huge = TBGIFTool::decodeGifInRealTime(
            writeFile(dir, "huge.gif", makeGif(1, 1, 1, 10, 8000, 8000)), false);
        QVERIFY(huge.frames.isEmpty());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read"));
        QVERIFY(TBGIFTool::decodeGifInRealTime(writeFile(dir, "junk.gif", "not a picture"), false).frames.isEmpty());
    }

    void frameLimit_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("decoded");
        QTest::newRow("stops at the limit") << 80 << 51 << 51;
        // The limit is an upper bound: a shorter file gives the 3 frames it has.
        QTest::newRow("fewer frames than the limit") << 3 << 51 << 3;
        QTest::newRow("one") << 5 << 1 << 1;
    }

    // A caller that needs only the first frames stops the decode there,
    // without the warning of the decoder's own limit.
    void frameLimit()
    {
        QFETCH(int, frames);
        QFETCH(int, limit);
        QFETCH(int, decoded);
        QTemporaryDir dir;
        const GifInfo info = TBGIFTool::decodeGifInRealTime(writeFile(dir, "f.gif", makeGif(2, 2, frames, 10)), false,
                                                            limit);
        // Frame colours repeat after three, so with 51 frames the last one, index 50, must show
        // palette[2].
        QCOMPARE(info.frames.size(), decoded);
        for (int i = 0; i < decoded; ++i)
            QCOMPARE(info.frames.at(i).pixel(0, 0) | 0xff000000u, palette[i % 3]);
    }

    void asyncDecodeReportsOnceThroughAQueuedSignal()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "two.gif", makeGif(2, 2, 2, 5));
        TBGIFTool tool;
        GifInfo received;
        int reports = 0;
        // Queued on purpose: GifInfo travels through the event queue.
        connect(&tool, &TBGIFTool::sigGifDecodeFinished, this,
                [&](GifInfo info) { received = info; ++reports; }, Qt::QueuedConnection);
        // The spy records the signal as it is emitted, while the lambda above runs later from the
        // event queue.
        QSignalSpy spy(&tool, &TBGIFTool::sigGifDecodeFinished);
        tool.decodeGif(path);
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(10000));
        // The wait can end before the queued lambda has run, so the event loop is kept going until
        // the report arrives.
        QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 10000);
        QCOMPARE(received.frames.size(), 2);
        QCOMPARE(received.interval, 50);
    }
};

QTEST_MAIN(TestTBGIFTool)
#include "tst_tbgiftool.moc"
