/*
 * Turns images into byte arrays, either encoded in a file format or as raw pixel rows for a chosen
 * pixel format. Both ways first apply the same rotation and mirroring. Encoding then splits: JPEG
 * goes to a compressor kept for each thread, other formats to Qt's image writer. Raw output drops
 * the padding at the row ends, and an animation puts such frames one after another behind a
 * little-endian header. Failures are logged and give an empty array.
 */
#include "dataformatconversion.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QTransform>
#include <QtDebug>
#include <QtEndian>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// The raw forms write 16- and 32-bit pixels in little-endian order, which is
// the memory order of QImage on the machines we build for.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "raw image forms assume a little-endian machine");

namespace {

// The low byte comes first: 320 is 0x0140 and is written as 40 01.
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

// JPEG goes through libjpeg-turbo itself, with one compressor kept for each
// thread: a key image is small, and setting up an image writer, converting the
// picture's pixels to RGB first and allocating the compressor cost as much as
// the encoding. The bytes are what Qt's own writer makes with the same library:
// baseline, 4:2:0, the library's quality scale, the picture's resolution in
// the JFIF header.
class JpegCompressor
{
public:
    // The error handlers must be in place before jpeg_create_compress, which can already fail. A
    // failure jumps back to the setjmp and leaves m_created false, so the destructor has nothing
    // to destroy.
    JpegCompressor()
    {
        m_info.err = jpeg_std_error(&m_failure.manager);
        m_failure.manager.error_exit = &JpegCompressor::fail;
        m_failure.manager.output_message = &JpegCompressor::keepMessage;
        m_destination.init_destination = &JpegCompressor::startOutput;
        m_destination.empty_output_buffer = &JpegCompressor::growOutput;
        m_destination.term_destination = &JpegCompressor::endOutput;
        m_output.resize(64 * 1024);
        if (setjmp(m_failure.back))
            return;  // out of memory: encode() reports it
        jpeg_create_compress(&m_info);
        // The output callbacks get only the library's struct and find their object through this
        // pointer.
        m_info.client_data = this;
        m_created = true;
    }
    ~JpegCompressor()
    {
        if (m_created)
            jpeg_destroy_compress(&m_info);
    }
    // The library's struct holds pointers to m_failure and m_destination inside this object, so a
    // copy would point into the original.
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;

    // image in one of the forms the library reads (see prepared()); false with
    // the library's message in error when it fails.
    bool encode(const QImage& image, int quality, QByteArray& out, QString& error)
    {
        if (!m_created) {
            error = QStringLiteral("no JPEG compressor");
            return false;
        }
        J_COLOR_SPACE space = JCS_RGB;
        int components = 3;
        switch (image.format()) {
        case QImage::Format_RGB888:
            break;
        // A pixel 0xAARRGGBB lies in little-endian memory as B, G, R, A. The library takes that
        // order directly and skips the fourth byte.
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            // Read as stored, alpha left out, as Qt's writer takes these.
            space = JCS_EXT_BGRX;
            components = 4;
            break;
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
            space = JCS_EXT_RGBX;
            components = 4;
            break;
        case QImage::Format_Grayscale8:
            space = JCS_GRAYSCALE;
            components = 1;
            break;
        default:
            error = QStringLiteral("unsupported pixel format");
            return false;
        }
        // A member rather than a local: a longjmp past it leaves no destructor undone, and its
        // memory is reused for the next picture.
        std::vector<JSAMPROW>& rows = m_rows;
        rows.resize(size_t(image.height()));
        for (int y = 0; y < image.height(); ++y)
            rows[size_t(y)] = const_cast<JSAMPROW>(image.constScanLine(y));
        m_written = 0;
        m_failure.message[0] = '\0';
        // Nothing with a destructor lives between here and the library's calls:
        // a failure comes back by longjmp.
        if (setjmp(m_failure.back)) {
            // Brings the compressor back to its idle state, so the same object can take the next
            // picture after a failure.
            jpeg_abort_compress(&m_info);
            error = QString::fromLocal8Bit(m_failure.message);
            return false;
        }
        m_info.dest = &m_destination;
        m_info.image_width = JDIMENSION(image.width());
        m_info.image_height = JDIMENSION(image.height());
        m_info.input_components = components;
        m_info.in_color_space = space;
        // The defaults depend on in_color_space, so that is set before. They also overwrite
        // density and quality, so those are set after.
        jpeg_set_defaults(&m_info);
        m_info.density_unit = 1;  // dots per inch
        // Dots per metre become dots per inch: 3780 * 0.0254 = 96.01, rounded to 96. The bounds
        // keep the value within the 16-bit header field and above zero.
        m_info.X_density = UINT16(qBound(1, qRound(image.dotsPerMeterX() * 0.0254), 65535));
        m_info.Y_density = UINT16(qBound(1, qRound(image.dotsPerMeterY() * 0.0254), 65535));
        // A negative quality selects 75 and anything above 100 counts as 100. TRUE limits the
        // quantization tables to baseline values.
        jpeg_set_quality(&m_info, quality < 0 ? 75 : qMin(quality, 100), TRUE);
        jpeg_start_compress(&m_info, TRUE);
        // The library may take fewer rows than offered and moves next_scanline by what it took, so
        // the rest is offered again.
        while (m_info.next_scanline < m_info.image_height)
            jpeg_write_scanlines(&m_info, rows.data() + m_info.next_scanline,
                                 m_info.image_height - m_info.next_scanline);
        jpeg_finish_compress(&m_info);
        // Copies only the bytes written; the larger work buffer stays for the next call.
        out = QByteArray(reinterpret_cast<const char*>(m_output.data()), int(m_written));
        return true;
    }

    // The forms encode() reads; others are converted first, as Qt's writer does
    // (a grey indexed picture stays one grey channel).
    static QImage prepared(const QImage& image)
    {
        switch (image.format()) {
        case QImage::Format_RGB888:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_Grayscale8:
            return image;
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        // Here the pixels are palette indexes, which the library cannot read as colours. A palette
        // of greys only becomes one channel, any other becomes RGB32.
        case QImage::Format_Indexed8:
            return image.convertToFormat(image.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        default:
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        }
    }

private:
    // The manager must stay the first member: the library knows only its address, and fail() casts
    // that back to the whole Failure.
    struct Failure
    {
        jpeg_error_mgr manager;
        // Holds the latest setjmp point. The constructor's point is void once the constructor
        // returns, so encode() sets a new one before it calls the library.
        jmp_buf back;
        char message[JMSG_LENGTH_MAX];
    };

    static JpegCompressor* of(j_compress_ptr info) { return static_cast<JpegCompressor*>(info->client_data); }

    // The library requires that this handler does not return, so it stores the message and jumps
    // to the setjmp point.
    static void fail(j_common_ptr info)
    {
        Failure* failure = reinterpret_cast<Failure*>(info->err);
        (*info->err->format_message)(info, failure->message);
        longjmp(failure->back, 1);
    }
    // Warnings are not printed: the encoding goes on, and a failure is reported.
    static void keepMessage(j_common_ptr) {}

    // Called by jpeg_start_compress: each picture starts again at the front of the buffer, at
    // whatever size it has grown to.
    static void startOutput(j_compress_ptr info)
    {
        JpegCompressor* self = of(info);
        self->m_destination.next_output_byte = self->m_output.data();
        self->m_destination.free_in_buffer = self->m_output.size();
    }
    // The output buffer is full: it grows, the bytes so far stay in place.
    static boolean growOutput(j_compress_ptr info)
    {
        JpegCompressor* self = of(info);
        // The library calls this when the whole buffer counts as used, whatever free_in_buffer
        // says. With 65536 bytes used the buffer becomes 131072 and writing goes on at offset
        // 65536.
        const size_t used = self->m_output.size();
        self->m_output.resize(used * 2);
        // The resize may have moved the buffer, so the pointer is worked out anew from data().
        self->m_destination.next_output_byte = self->m_output.data() + used;
        self->m_destination.free_in_buffer = self->m_output.size() - used;
        return TRUE;
    }
    static void endOutput(j_compress_ptr info)
    {
        JpegCompressor* self = of(info);
        // Called by jpeg_finish_compress. With a buffer of 65536 bytes and 60000 free, 5536 were
        // written.
        self->m_written = self->m_output.size() - self->m_destination.free_in_buffer;
    }

    jpeg_compress_struct m_info{};
    Failure m_failure{};
    jpeg_destination_mgr m_destination{};
    std::vector<JOCTET> m_output;
    std::vector<JSAMPROW> m_rows;
    size_t m_written = 0;
    bool m_created = false;
};

bool isJpegFormat(const QString& format)
{
    return format.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
           || format.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Rotation comes first, so the mirror axes are those of the turned picture. With nothing to do,
// the image comes back as it was.
QImage DataFormatConversion::transformed(const QImage& image, bool rotate, double angle,
                                         bool mirrorHorizontally, bool mirrorVertically)
{
    QImage result = image;
    if (rotate) {
        // Brings the angle into 0 up to but not including 360: 450 becomes 90, -90 becomes 270,
        // and 720 becomes 0, which skips the turn.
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

// Rows follow each other from top to bottom without gaps, so a reader needs only width, height and
// format to find a pixel.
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
    // QImage pads its rows to 4 bytes, and this is the length without that. Three pixels of 24
    // bits make 72 bits, so 9 bytes are taken from a 12-byte row. Adding 7 rounds up for formats
    // below 8 bits: 10 pixels of 1 bit take 2 bytes.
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
    if (isJpegFormat(format)) {
        // One for each thread, made at that thread's first JPEG, so no lock is needed although the
        // compressor holds state.
        thread_local JpegCompressor compressor;
        QString error;
        if (!compressor.encode(JpegCompressor::prepared(ready), quality, bytes, error)) {
            qWarning() << "DataFormatConversion: cannot encode as" << format << error;
            return {};
        }
        return bytes;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format name is lowered first, so "PNG" and "png" choose the same writer.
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
    // Encodes through the image path, so format, quality and rotation act the same as there;
    // mirroring is not offered.
    return QImageToQByteArray(pixmap.toImage(), format, quality, rotate, angle, false, false);
}

QByteArray DataFormatConversion::imageToBin(const QString& path, QImage::Format format, bool rotate,
                                            double angle, bool mirrorHorizontally,
                                            bool mirrorVertically)
{
    QImageReader reader(path);
    reader.setAutoTransform(true); // photos are shown the way they were taken
    // The orientation stored in the file is applied during this read, so the caller's rotation and
    // mirroring come on top of the upright picture.
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning() << "DataFormatConversion: cannot read" << path << reader.errorString();
        return {};
    }
    return rawScanlines(transformed(image, rotate, angle, mirrorHorizontally, mirrorVertically),
                        format);
}

// frameCount works both ways: it goes in as the number of frames wanted and comes back as the
// number written, or 0 on failure. One bad frame fails the whole conversion.
QByteArray DataFormatConversion::gifToBin(const QList<QImage>& frames, int& frameCount,
                                          QImage::Format format, bool perFrameHeader, bool rotate,
                                          double angle, bool mirrorHorizontally,
                                          bool mirrorVertically)
{
    // Limited to the frames at hand and to what the 16-bit count field can hold: 10 wanted with 4
    // present gives 4, a negative wish gives 0. An empty list also gives 0, so first() is not
    // reached for it.
    const int count = qBound(0, frameCount, qMin(frames.size(), 0xFFFF));
    if (count == 0 || frames.first().isNull()) {
        qWarning() << "DataFormatConversion: no frames to convert";
        frameCount = 0;
        return {};
    }
    // The first frame sets the size of the animation, measured after the turn: 100 x 50 turned by
    // 90 degrees gives 50 x 100.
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
        // The header has one size for the whole animation, so a frame that differs is stretched to
        // it, without regard to its proportions.
        if (frame.size() != size)
            frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        raw << rawScanlines(frame, format);
        if (raw.last().isEmpty()) {
            frameCount = 0;
            return {};
        }
    }

    // A one-pixel image serves only to ask Qt for the depth of the format.
    const int bitsPerPixel = QImage(1, 1, format).depth();
    QByteArray out;
    out.reserve(GifHeaderSize + count * (raw.first().size() + GifFrameHeaderSize));
    // The head takes 12 bytes: count, width, height and bits per pixel with 2 each, then the byte
    // size of one frame with 4. That size holds for the other frames too, as they share dimensions
    // and format.
    appendLe16(out, quint16(count));
    appendLe16(out, quint16(size.width()));
    appendLe16(out, quint16(size.height()));
    appendLe16(out, quint16(bitsPerPixel));
    appendLe32(out, quint32(raw.first().size()));
    for (int i = 0; i < count; ++i) {
        // Adds 6 bytes before a frame, its index and its size. Two 4 x 4 frames of 16 bits have 32
        // bytes each, so the result is 12 + 2 * (6 + 32) = 88 bytes, or 76 without these headers.
        if (perFrameHeader) {
            appendLe16(out, quint16(i));
            appendLe32(out, quint32(raw.at(i).size()));
        }
        out.append(raw.at(i));
    }
    frameCount = count;
    return out;
}
