#include "dataformatconversion.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QTransform>
#include <QtDebug>
#include <QtEndian>

#include <cmath>

// The raw forms write 16- and 32-bit pixels in little-endian order, which is
// the memory order of QImage on the machines we build for.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "raw image forms assume a little-endian machine");

namespace {

void appendLe16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QImage DataFormatConversion::transformed(const QImage& image, bool rotate, double angle,
                                         bool mirrorHorizontally, bool mirrorVertically)
{
    QImage result = image;
    if (rotate) {
        double a = std::fmod(angle, 360.0);
        if (a < 0)
            a += 360.0;
        if (a != 0.0) {
            // Quarter turns move pixels exactly; other angles are resampled.
            const bool quarter = std::fmod(a, 90.0) == 0.0;
            result = result.transformed(QTransform().rotate(a),
                                        quarter ? Qt::FastTransformation : Qt::SmoothTransformation);
        }
    }
    if (mirrorHorizontally || mirrorVertically)
        result = result.mirrored(mirrorHorizontally, mirrorVertically);
    return result;
}

QByteArray DataFormatConversion::rawScanlines(const QImage& image, QImage::Format format)
{
    if (image.isNull() || format == QImage::Format_Invalid) {
        qWarning() << "DataFormatConversion: no image for raw conversion";
        return {};
    }
    const QImage converted = image.convertToFormat(format);
    if (converted.isNull()) {
        qWarning() << "DataFormatConversion: cannot convert to image format" << format;
        return {};
    }
    const int rowBytes = (converted.width() * converted.depth() + 7) / 8;
    QByteArray out;
    out.reserve(rowBytes * converted.height());
    for (int y = 0; y < converted.height(); ++y)
        out.append(reinterpret_cast<const char*>(converted.constScanLine(y)), rowBytes);
    return out;
}

QByteArray DataFormatConversion::QImageToQByteArray(const QImage& image, const QString& format,
                                                    int quality, bool rotate, double angle,
                                                    bool mirrorHorizontally, bool mirrorVertically)
{
    if (image.isNull()) {
        qWarning() << "DataFormatConversion: no image to encode as" << format;
        return {};
    }
    const QImage ready = transformed(image, rotate, angle, mirrorHorizontally, mirrorVertically);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLower().toLatin1());
    writer.setQuality(quality);
    if (!writer.write(ready)) {
        qWarning() << "DataFormatConversion: cannot encode as" << format << writer.errorString();
        return {};
    }
    return bytes;
}

QByteArray DataFormatConversion::QPixmapToQByteArrayUseQBuffer(const QPixmap& pixmap,
                                                               const QString& format, int quality,
                                                               bool rotate, double angle)
{
    if (pixmap.isNull()) {
        qWarning() << "DataFormatConversion: no pixmap to encode as" << format;
        return {};
    }
    return QImageToQByteArray(pixmap.toImage(), format, quality, rotate, angle, false, false);
}

QByteArray DataFormatConversion::imageToBin(const QString& path, QImage::Format format, bool rotate,
                                            double angle, bool mirrorHorizontally,
                                            bool mirrorVertically)
{
    QImageReader reader(path);
    reader.setAutoTransform(true); // photos are shown the way they were taken
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning() << "DataFormatConversion: cannot read" << path << reader.errorString();
        return {};
    }
    return rawScanlines(transformed(image, rotate, angle, mirrorHorizontally, mirrorVertically),
                        format);
}

QByteArray DataFormatConversion::gifToBin(const QList<QImage>& frames, int& frameCount,
                                          QImage::Format format, bool perFrameHeader, bool rotate,
                                          double angle, bool mirrorHorizontally,
                                          bool mirrorVertically)
{
    const int count = qBound(0, frameCount, qMin(frames.size(), 0xFFFF));
    if (count == 0 || frames.first().isNull()) {
        qWarning() << "DataFormatConversion: no frames to convert";
        frameCount = 0;
        return {};
    }
    const QImage first = transformed(frames.first(), rotate, angle, mirrorHorizontally, mirrorVertically);
    const QSize size = first.size();
    if (size.width() > 0xFFFF || size.height() > 0xFFFF) {
        qWarning() << "DataFormatConversion: frames too large" << size;
        frameCount = 0;
        return {};
    }

    QList<QByteArray> raw;
    for (int i = 0; i < count; ++i) {
        QImage frame = i == 0 ? first
                              : transformed(frames.at(i), rotate, angle, mirrorHorizontally,
                                            mirrorVertically);
        if (frame.isNull()) {
            qWarning() << "DataFormatConversion: frame" << i << "is empty";
            frameCount = 0;
            return {};
        }
        if (frame.size() != size)
            frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        raw << rawScanlines(frame, format);
        if (raw.last().isEmpty()) {
            frameCount = 0;
            return {};
        }
    }

    const int bitsPerPixel = QImage(1, 1, format).depth();
    QByteArray out;
    out.reserve(GifHeaderSize + count * (raw.first().size() + GifFrameHeaderSize));
    appendLe16(out, quint16(count));
    appendLe16(out, quint16(size.width()));
    appendLe16(out, quint16(size.height()));
    appendLe16(out, quint16(bitsPerPixel));
    appendLe32(out, quint32(raw.first().size()));
    for (int i = 0; i < count; ++i) {
        if (perFrameHeader) {
            appendLe16(out, quint16(i));
            appendLe32(out, quint32(raw.at(i).size()));
        }
        out.append(raw.at(i));
    }
    frameCount = count;
    return out;
}
