#include "tbgiftool.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QRgb palette[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};

void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// A small animated GIF: frame i is filled with palette colour i % 3. The image
// data is LZW without compression: a clear code after every two pixels keeps
// every code 3 bits wide.
QByteArray makeGif(int width, int height, int frames, int delayCs, int screenW = 0, int screenH = 0)
{
    QByteArray out("GIF89a");
    le16(out, screenW ? screenW : width);
    le16(out, screenH ? screenH : height);
    out.append(char(0xF1)).append('\0').append('\0'); // 4-colour global table
    for (QRgb c : palette)
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < frames; ++f) {
        out.append("\x21\xF9\x04\x04", 4); // graphic control: dispose to background
        le16(out, delayCs);
        out.append('\0').append('\0');
        out.append(char(0x2C));
        le16(out, 0);
        le16(out, 0);
        le16(out, width);
        le16(out, height);
        out.append('\0');
        out.append(char(2)); // minimum code size

        QByteArray data;
        quint32 acc = 0;
        int bits = 0;
        auto put = [&](int code) {
            acc |= quint32(code) << bits;
            bits += 3;
            while (bits >= 8) {
                data.append(char(acc & 0xff));
                acc >>= 8;
                bits -= 8;
            }
        };
        const int colour = f % 3;
        for (int i = 0; i < width * height; ++i) {
            if (i % 2 == 0)
                put(4); // clear
            put(colour);
        }
        put(5); // end
        if (bits > 0)
            data.append(char(acc & 0xff));
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out.append(char(block.size())).append(block);
        }
        out.append('\0');
    }
    out.append(char(0x3B));
    return out;
}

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
        QCOMPARE(info.interval, 200);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(info.frames.at(i).size(), QSize(4, 3));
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
        const GifInfo huge = TBGIFTool::decodeGifInRealTime(
            writeFile(dir, "huge.gif", makeGif(1, 1, 1, 10, 8000, 8000)), false);
        QVERIFY(huge.frames.isEmpty());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read"));
        QVERIFY(TBGIFTool::decodeGifInRealTime(writeFile(dir, "junk.gif", "not a picture"), false).frames.isEmpty());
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
        QSignalSpy spy(&tool, &TBGIFTool::sigGifDecodeFinished);
        tool.decodeGif(path);
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 10000);
        QCOMPARE(received.frames.size(), 2);
        QCOMPARE(received.interval, 50);
    }
};

QTEST_MAIN(TestTBGIFTool)
#include "tst_tbgiftool.moc"
