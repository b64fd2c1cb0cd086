/*
 * Checks how DataFormatConversion turns pictures into encoded files, bare pixel rows and binaries
 * of several frames. Small pictures with known pixels go in, and the results are decoded again or
 * compared byte by byte, so that size, rotation, mirroring and padding become visible. A function
 * ending in _data supplies the rows for the test of the same name, which runs once per row.
 * Failing input has to give an empty array and a warning; the warning is announced with
 * ignoreMessage() before the call, and the test fails if it does not come.
 */
#include "dataformatconversion.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A 3 x 2 picture whose pixels are all different:
//   red   green blue
//   white black yellow
QImage sample()
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),
                            qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 0)};
    // The remainder is the column and the quotient the row: i = 4 lands at (1, 1), the black
    // pixel.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

// The pixels of `image` as rows of colours, for readable comparisons.
QList<QList<QRgb>> rows(const QImage& image)
{
    QList<QList<QRgb>> out;
    // Alpha is forced to opaque, so a decoded image compares equal whether or not its format
    // carries an alpha channel.
    for (int y = 0; y < image.height(); ++y) {
        QList<QRgb> row;
        for (int x = 0; x < image.width(); ++x)
            row << (image.pixel(x, y) | 0xff000000u);
        out << row;
    }
    return out;
}

// The same colours as in sample(), so the expected tables read like the picture. qRgb() sets full
// alpha, which matches what rows() returns.
const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), W = qRgb(255, 255, 255),
           K = qRgb(0, 0, 0), Y = qRgb(255, 255, 0);

} // namespace

class TestDataFormatConversion : public QObject
{
    Q_OBJECT

private slots:
    void jpegStartsWithSoiAndKeepsTheSize_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QSize>("size");
        // A quality of -1 asks for the encoder's default, while 0 is a real setting, the strongest
        // compression. The format name works in either case.
        QTest::newRow("JPG default quality") << "JPG" << -1 << false << 0.0 << QSize(72, 40);
        QTest::newRow("jpg quality 0") << "jpg" << 0 << false << 0.0 << QSize(72, 40);
        // A quarter turn exchanges the sides, 72 x 40 becoming 40 x 72, and -270 degrees ends in
        // the same position as 90.
        QTest::newRow("rotate 90 swaps") << "JPG" << 100 << true << 90.0 << QSize(40, 72);
        QTest::newRow("rotate -270 swaps") << "JPG" << 100 << true << -270.0 << QSize(40, 72);
        QTest::newRow("rotate 180 keeps") << "JPG" << 100 << true << 180.0 << QSize(72, 40);
        // The angle counts only when rotate is set, so the size stays as it was.
        QTest::newRow("angle without rotate") << "JPG" << 100 << false << 90.0 << QSize(72, 40);
    }
    void jpegStartsWithSoiAndKeepsTheSize()
    {
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(bool, rotate);
        QFETCH(double, angle);
        QFETCH(QSize, size);
        QImage image(72, 40, QImage::Format_ARGB32);
        image.fill(qRgba(10, 200, 30, 255));
        const QByteArray jpeg =
            DataFormatConversion::QImageToQByteArray(image, format, quality, rotate, angle, false, false);
        // These two bytes open a JPEG stream. Decoding the rest then shows whether the turned size
        // really reached the file.
        QVERIFY(jpeg.startsWith("\xff\xd8"));
        const QImage decoded = QImage::fromData(jpeg, "JPEG");
        QCOMPARE(decoded.size(), size);
    }

    void qualityChangesTheSize()
    {
        QImage noise(64, 64, QImage::Format_RGB32);
        // Each channel jumps from pixel to pixel, red going 0, 37, 74 and wrapping at 256. Such
        // noise compresses badly, which makes the effect of the quality on the byte count plain; a
        // flat colour might hardly show it.
        for (int i = 0; i < 64 * 64; ++i)
            noise.setPixel(i % 64, i / 64, qRgb((i * 37) % 256, (i * 91) % 256, (i * 13) % 256));
        QVERIFY(DataFormatConversion::QImageToQByteArray(noise, "JPG", 10).size()
                < DataFormatConversion::QImageToQByteArray(noise, "JPG", 100).size());
    }

    void pixmapJpeg()
    {
        QPixmap pixmap(30, 20);
        pixmap.fill(Qt::red);
        const QByteArray jpeg = DataFormatConversion::QPixmapToQByteArrayUseQBuffer(pixmap, "JPG", 100, true, 90);
        QVERIFY(jpeg.startsWith("\xff\xd8"));
        QCOMPARE(QImage::fromData(jpeg).size(), QSize(20, 30));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no pixmap"));
        QVERIFY(DataFormatConversion::QPixmapToQByteArrayUseQBuffer(QPixmap(), "JPG", -1, false, 0).isEmpty());
    }

    // PNG is lossless, so the pixels show where every step moved them.
    void rotationAndMirrors_data()
    {
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("flagA");
        QTest::addColumn<bool>("flagB");
        QTest::addColumn<QList<QList<QRgb>>>("expected");
        QTest::newRow("as is") << false << 0.0 << false << false << QList<QList<QRgb>>{{R, G, B}, {W, K, Y}};
        QTest::newRow("A mirrors left-right") << false << 0.0 << true << false
                                              << QList<QList<QRgb>>{{B, G, R}, {Y, K, W}};
        QTest::newRow("B mirrors top-bottom") << false << 0.0 << false << true
                                              << QList<QList<QRgb>>{{W, K, Y}, {R, G, B}};
        // Both mirrors together move the pixels exactly as the half turn in the "180" row does.
        QTest::newRow("A and B") << false << 0.0 << true << true << QList<QList<QRgb>>{{Y, K, W}, {B, G, R}};
        // The left column read from bottom to top becomes the first row: R over W turns into W, R.
        QTest::newRow("90 is clockwise") << true << 90.0 << false << false
                                         << QList<QList<QRgb>>{{W, R}, {K, G}, {Y, B}};
        QTest::newRow("-90") << true << -90.0 << false << false << QList<QList<QRgb>>{{B, Y}, {G, K}, {R, W}};
        QTest::newRow("270 is -90") << true << 270.0 << false << false
                                    << QList<QList<QRgb>>{{B, Y}, {G, K}, {R, W}};
        QTest::newRow("180") << true << 180.0 << false << false << QList<QList<QRgb>>{{Y, K, W}, {B, G, R}};
        // The order matters. Turning first gives {W, R}, {K, G}, {Y, B}, and the mirror then swaps
        // each row to {R, W}, {G, K}, {B, Y}. Mirroring first would give {Y, B}, {K, G}, {W, R}
        // instead.
        QTest::newRow("rotate, then mirror") << true << 90.0 << true << false
                                             << QList<QList<QRgb>>{{R, W}, {G, K}, {B, Y}};
    }
    void rotationAndMirrors()
    {
        QFETCH(bool, rotate);
        QFETCH(double, angle);
        QFETCH(bool, flagA);
        QFETCH(bool, flagB);
        QFETCH(QList<QList<QRgb>>, expected);
        const QByteArray png = DataFormatConversion::QImageToQByteArray(sample(), "png", 100, rotate, angle, flagA, flagB);
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(rows(QImage::fromData(png, "PNG")), expected);
    }

    void rawFormsHaveNoPadding_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("firstRow");
        // Width 3 makes a padded row visible: 9 and 6 bytes, not 12 and 8.
        QTest::newRow("BGR888") << int(QImage::Format_BGR888) << QByteArray::fromHex("0000ff00ff00ff0000");
        // Each pixel is a 16-bit value with its low byte first: red 0xf800 is stored as 00 f8,
        // green 0x07e0 as e0 07 and blue 0x001f as 1f 00.
        QTest::newRow("RGB16") << int(QImage::Format_RGB16) << QByteArray::fromHex("00f8e0071f00");
    }
    void rawFormsHaveNoPadding()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, firstRow);
        QTemporaryDir dir;
        const QString path = dir.filePath("sample.png");
        QVERIFY(sample().save(path));
        const auto fmt = QImage::Format(format);

        const QByteArray raw = DataFormatConversion::imageToBin(path, fmt, false, 0.0, false, false);
        // Two rows without padding make 18 bytes for BGR888 and 12 for RGB16.
        QCOMPARE(raw.size(), 2 * firstRow.size());
        QCOMPARE(raw.left(firstRow.size()), firstRow);

        // Rotated by a quarter: 2 x 3, rows of two pixels; the first row is white, red.
        const QByteArray turned = DataFormatConversion::imageToBin(path, fmt, true, 90.0, false, false);
        // The turned picture has three rows of two pixels, so the total is unchanged: 3 * 6 = 18
        // bytes for BGR888. Rows padded to 8 bytes would make 24.
        QCOMPARE(turned.size(), raw.size());
        QCOMPARE(turned, DataFormatConversion::rawScanlines(
                             DataFormatConversion::transformed(sample(), true, 90.0, false, false), fmt));
        // A third of the first row is one pixel, 3 or 2 bytes. The second pixel of the turned
        // picture must be the red one that came first before the turn.
        QCOMPARE(turned.mid(firstRow.size() / 3, firstRow.size() / 3), firstRow.left(firstRow.size() / 3));
        QCOMPARE(DataFormatConversion::imageToBin(path, fmt, true, -270.0, false, false), turned);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read"));
        QVERIFY(DataFormatConversion::imageToBin(dir.filePath("missing.png"), fmt, false, 0, false, false).isEmpty());
    }

    void gifToBinHeaderAndFrames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("perFrameHeader");
        QTest::addColumn<int>("bytesPerPixel");
        QTest::newRow("BGR888 plain") << int(QImage::Format_BGR888) << false << 3;
        QTest::newRow("RGB16 with frame headers") << int(QImage::Format_RGB16) << true << 2;
    }
    void gifToBinHeaderAndFrames()
    {
        QFETCH(int, format);
        QFETCH(bool, perFrameHeader);
        QFETCH(int, bytesPerPixel);
        QList<QImage> frames;
        // Every frame has one colour of its own, so a frame that is lost or out of order shows up
        // in the bytes.
        for (QRgb c : {R, G, B, W}) {
            QImage f(5, 4, QImage::Format_RGB32);
            f.fill(c);
            frames << f;
        }
        frames[2] = frames[2].scaled(10, 8); // scaled back to the first frame's size

        int count = 3; // limits the frames used
        const QByteArray bin = DataFormatConversion::gifToBin(frames, count, QImage::Format(format),
                                                              perFrameHeader, true, 90.0, false, false);
        QCOMPARE(count, 3);
        // The file header is little-endian: 16-bit frame count, width, height and bits per pixel
        // at offsets 0, 2, 4 and 6, then the 32-bit byte count of one frame at offset 8.
        const auto* h = reinterpret_cast<const uchar*>(bin.constData());
        QCOMPARE(int(qFromLittleEndian<quint16>(h)), 3);
        QCOMPARE(int(qFromLittleEndian<quint16>(h + 2)), 4); // width after the quarter turn
        QCOMPARE(int(qFromLittleEndian<quint16>(h + 4)), 5);
        QCOMPARE(int(qFromLittleEndian<quint16>(h + 6)), bytesPerPixel * 8);
        // 20 pixels make 60 bytes in BGR888 and 40 in RGB16. This counts the pixels alone; a frame
        // header, where there is one, is added to the step below.
        const int frameBytes = 4 * 5 * bytesPerPixel;
        QCOMPARE(int(qFromLittleEndian<quint32>(h + 8)), frameBytes);
        const int step = frameBytes + (perFrameHeader ? DataFormatConversion::GifFrameHeaderSize : 0);
        QCOMPARE(bin.size(), DataFormatConversion::GifHeaderSize + 3 * step);
        for (int i = 0; i < 3; ++i) {
            int at = DataFormatConversion::GifHeaderSize + i * step;
            // A frame header holds the 16-bit frame index, counted from 0, and then the 32-bit
            // size of the pixels. It must be skipped to reach them.
            if (perFrameHeader) {
                QCOMPARE(int(qFromLittleEndian<quint16>(h + at)), i);
                QCOMPARE(int(qFromLittleEndian<quint32>(h + at + 2)), frameBytes);
                at += DataFormatConversion::GifFrameHeaderSize;
            }
            // The turn changes only the size of a one-coloured frame, so a filled 4 x 5 image is
            // the full expectation. It holds for the frame enlarged to 10 x 8 as well.
            QImage expected(4, 5, QImage::Format_RGB32);
            expected.fill(QList<QRgb>{R, G, B}.at(i));
            QCOMPARE(bin.mid(at, frameBytes), DataFormatConversion::rawScanlines(expected, QImage::Format(format)));
        }

        count = 99; // more than there are
        DataFormatConversion::gifToBin(frames, count, QImage::Format(format), perFrameHeader, false, 0, false, false);
        // The count goes in as a limit and comes back as the number of frames used: 99 is lowered
        // to the 4 there are, whereas 3 above stayed 3.
        QCOMPARE(count, 4);
        // A limit of 0 leaves nothing to write, which counts as a failure even though the list has
        // frames.
        count = 0;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no frames"));
        QVERIFY(DataFormatConversion::gifToBin(frames, count, QImage::Format(format), false, false, 0, false, false).isEmpty());
    }

    void failuresAreEmpty()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no image"));
        QVERIFY(DataFormatConversion::QImageToQByteArray(QImage(), "JPG", 100, false, 0, false, false).isEmpty());
        // Here the picture is valid and the format is not, so the failure comes from the encoding
        // step and has a different warning from that of the null image.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot encode"));
        QVERIFY(DataFormatConversion::QImageToQByteArray(sample(), "no-such-format", 100, false, 0, false, false).isEmpty());
    }
};

// QPixmap needs a GUI application object, which QTEST_MAIN creates before the tests run.
QTEST_MAIN(TestDataFormatConversion)
#include "tst_dataformatconversion.moc"
