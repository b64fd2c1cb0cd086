#include "keycell/tbactioncanvaslabel.h"
#include "dataformatconversion.h"
#include "utilities.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

// A title drawn afresh is laid together from the kept coverage of its glyphs;
// it must look as the title did when its whole path was stroked, filled and
// lined on every draw. That drawing is kept here as the reference.
class TestTitleLook : public QObject
{
    Q_OBJECT

    // Glyphs are placed to an eighth of a pixel, so an antialiased edge sits
    // up to a sixteenth of a pixel from the path's and its pixel moves by up to
    // about 16 of 255. Where the antialiased edges of two glyphs, or of a glyph
    // and its underline, share a pixel, their coverage is added or laid over
    // rather than taken as one shape, which moves such a pixel by up to about
    // twice that. No pixel may move by more than Tolerance in any channel, and
    // the title's pixels by no more than MeanTolerance on average.
    static constexpr int Tolerance = 40;
    static constexpr double MeanTolerance = 8;

    static QImage referenceLayer(const TBActionCanvasLabel::TitleLook& look)
    {
        const QFont font = look.font();
        const QColor& color = look.color;
        QImage layer(look.size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.setFont(font);
        const QPainterPath path = TBActionCanvasLabel::titlePathFor(QRect(QPoint(0, 0), look.size), font, look.text,
                                                                    look.alignment, look.largeKey);
        painter.strokePath(path, QPen(QColor(255 - color.red(), 255 - color.green(), 255 - color.blue(), 255), 2));
        painter.fillPath(path, QBrush(color));
        painter.setPen(QPen(color, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.end();
        return layer;
    }

    static TBActionCanvasLabel::TitleLook lookOf(const QString& text, int side, int pointSize, const QString& style,
                                                 const QColor& color, const QString& alignment)
    {
        TBActionCanvasLabel::TitleLook look;
        look.size = QSize(side, side);
        look.text = text;
        look.family = QFont().family();
        look.pointSize = pointSize;
        look.bold = style.contains(QLatin1Char('b'));
        look.italic = style.contains(QLatin1Char('i'));
        look.underline = style.contains(QLatin1Char('u'));
        look.largeKey = style.contains(QLatin1Char('L'));
        look.color = color;
        look.alignment = alignment;
        return look;
    }

    // A key picture of the size: a gradient under an opaque disc, transparent
    // corners, as a fitted icon is.
    static QImage keyPicture(int side)
    {
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, side, side);
        gradient.setColorAt(0, QColor(30, 60, 200));
        gradient.setColorAt(1, QColor(240, 120, 20));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(2, 2, side - 4, side - 4));
        return picture;
    }

    static QImage decoded(const QByteArray& jpeg) { return QImage::fromData(jpeg, "JPG"); }

    // The largest difference of any channel between a and b at any pixel, and
    // the mean over the pixels the title covers (of mask).
    static void compare(const QImage& a, const QImage& b, const QImage& mask, int& worst, double& mean, QPoint& at)
    {
        worst = 0;
        qint64 total = 0;
        int inked = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d = qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))), qAbs(qBlue(p) - qBlue(q)));
                if (qAlpha(mask.pixel(x, y)) != 0) {
                    total += d;
                    ++inked;
                }
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        }
        mean = inked ? double(total) / inked : 0;
    }

private slots:
    void looksAsTheWholePathDrawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("style"); // b: bold, i: italic, u: underline, L: large key
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("alignment");
        QTest::newRow("two lines at the bottom") << "Key\nTitle" << 72 << 10 << "" << QColor(Qt::white) << "bottom";
        QTest::newRow("bold at the top") << "Volume" << 96 << 12 << "b" << QColor(Qt::black) << "top";
        QTest::newRow("italic in the middle") << "Mute\nMic" << 112 << 11 << "i" << QColor(200, 30, 30) << "middle";
        QTest::newRow("underlined") << "Play list" << 120 << 10 << "u" << QColor(250, 220, 40) << "bottom";
        QTest::newRow("bold italic underlined") << "Scene 12" << 112 << 9 << "biu" << QColor(20, 200, 90)
                                                << "top";
        QTest::newRow("large key") << "Big\nKey" << 140 << 10 << "L" << QColor(Qt::white) << "middle";
        QTest::newRow("tiny font") << "0123456789 ms" << 72 << 6 << "" << QColor(Qt::cyan) << "bottom";
        QTest::newRow("large font, clipped") << "Wide title" << 72 << 24 << "b" << QColor(Qt::white) << "middle";
        QTest::newRow("empty line between") << "A\n\nB" << 96 << 10 << "" << QColor(Qt::magenta) << "middle";
        QTest::newRow("accents and Greek") << QString::fromUtf8("Grüße\nΕλλάδα") << 112 << 10 << ""
                                           << QColor(Qt::white) << "bottom";
    }

    void looksAsTheWholePathDrawn()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        QFETCH(int, pointSize);
        QFETCH(QString, style);
        QFETCH(QColor, color);
        QFETCH(QString, alignment);
        TBActionCanvasLabel::TitleLook look;
        look.size = QSize(side, side);
        look.text = text;
        look.family = QFont().family();
        look.pointSize = pointSize;
        look.bold = style.contains(QLatin1Char('b'));
        look.italic = style.contains(QLatin1Char('i'));
        look.underline = style.contains(QLatin1Char('u'));
        look.largeKey = style.contains(QLatin1Char('L'));
        look.color = color;
        look.alignment = alignment;

        const QImage reference = referenceLayer(look);
        QImage layer(look.size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        const QImage covered = TBActionCanvasLabel::titleLayerFor(look);
        QPainter(&layer).drawImage(covered.offset(), covered);
        QCOMPARE(layer.size(), reference.size());
        int worst = 0;
        int inked = 0;
        qint64 total = 0;
        QPoint at;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb a = reference.pixel(x, y), b = layer.pixel(x, y);
                inked += qAlpha(a) != 0;
                const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                                   qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
                total += d;
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        }
        QVERIFY2(inked > 20, "the reference draws the title");
        QVERIFY2(worst <= Tolerance,
                 qPrintable(QStringLiteral("%1 of 255 apart at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
        QVERIFY2(double(total) / inked <= MeanTolerance,
                 qPrintable(QStringLiteral("%1 of 255 apart on average").arg(double(total) / inked)));
    }
    // The deck's bytes of a titled key: the title laid into the encoder's
    // buffer over the picture's RGB form and encoded there. Decoded, they look
    // as the picture with the whole path drawn on it, encoded by Qt's own
    // writer and decoded, within the tolerances above; a title laid there just
    // before on the same picture leaves nothing behind.
    void deckBytesLookAsTheWholePathDrawn_data() { looksAsTheWholePathDrawn_data(); }

    void deckBytesLookAsTheWholePathDrawn()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        QFETCH(int, pointSize);
        QFETCH(QString, style);
        QFETCH(QColor, color);
        QFETCH(QString, alignment);
        const TBActionCanvasLabel::TitleLook look = lookOf(text, side, pointSize, style, color, alignment);
        const QImage picture = keyPicture(side);

        const QImage referenceTitle = referenceLayer(look);
        QImage reference = picture.copy();
        QPainter(&reference).drawImage(0, 0, referenceTitle);
        QByteArray qtBytes;
        {
            QBuffer buffer(&qtBytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpg");
            writer.setQuality(100);
            QVERIFY(writer.write(reference));
        }

        // A longer title first, in another colour, on the same picture.
        const TBActionCanvasLabel::TitleLook before =
            lookOf(QStringLiteral("Earlier title\nover it all"), side, pointSize + 2, QString(), Qt::green, "middle");
        QVERIFY(!Utilities::imageToDeviceData("QVox-W6", picture, TBActionCanvasLabel::titleLayerFor(before), 0,
                                              nullptr)
                     .isEmpty());
        const QByteArray ours =
            Utilities::imageToDeviceData("QVox-W6", picture, TBActionCanvasLabel::titleLayerFor(look), 0, nullptr);
        QVERIFY(ours.startsWith("\xFF\xD8"));
        const QImage mine = decoded(ours);
        const QImage theirs = decoded(qtBytes);
        QCOMPARE(mine.size(), theirs.size());
        int worst = 0;
        double mean = 0;
        QPoint at;
        compare(mine, theirs, referenceTitle, worst, mean, at);
        QVERIFY2(worst <= Tolerance,
                 qPrintable(QStringLiteral("%1 of 255 apart at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
        QVERIFY2(mean <= MeanTolerance, qPrintable(QStringLiteral("%1 of 255 apart on average").arg(mean)));
    }

    // Without a title the bytes are those of Qt's own writer for every pixel
    // form a key picture comes in: baseline, 4:2:0, the same quality scale.
    void encoderWritesWhatQtsWriterWrites_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("quality");
        QTest::newRow("premultiplied, full quality") << int(QImage::Format_ARGB32_Premultiplied) << 100;
        QTest::newRow("premultiplied, low quality") << int(QImage::Format_ARGB32_Premultiplied) << 8;
        QTest::newRow("ARGB, writer's default") << int(QImage::Format_ARGB32) << -1;
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 92;
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << 60;
        QTest::newRow("grey") << int(QImage::Format_Grayscale8) << 80;
        QTest::newRow("indexed") << int(QImage::Format_Indexed8) << 80;
        QTest::newRow("RGB16") << int(QImage::Format_RGB16) << 100;
    }

    void encoderWritesWhatQtsWriterWrites()
    {
        QFETCH(int, format);
        QFETCH(int, quality);
        const QImage picture = keyPicture(112).convertToFormat(QImage::Format(format));
        QByteArray qtBytes;
        QBuffer buffer(&qtBytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(quality);
        QVERIFY(writer.write(picture));
        const QByteArray ours = DataFormatConversion::QImageToQByteArray(picture, "JPG", quality);
        QCOMPARE(ours.size(), qtBytes.size());
        QVERIFY(ours == qtBytes);
    }
};

QTEST_MAIN(TestTitleLook)
#include "tst_titlelook.moc"
