#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class QPixmap;

// Turns pictures and animations into the bytes of one upload packet: encoded
// images (JPEG, PNG ...) or the raw forms described in this folder's README
// ("Image conversions").
//
// Every call takes the same steps in the same order: rotate by `angle`
// degrees clockwise when `rotate` is set (the angle is ignored otherwise),
// then mirror left-right when `mirrorHorizontally` (flag A) and top-bottom when
// `mirrorVertically` (flag B), then encode. A picture that cannot be read or
// encoded gives empty bytes and one warning.
class DataFormatConversion
{
public:
    // `format` is an image writer format name ("JPG", "png" ...; any case);
    // `quality` 0..100, or -1 for the encoder's default.
    static QByteArray QImageToQByteArray(const QImage& image, const QString& format, int quality = -1,
                                         bool rotate = false, double angle = 0.0,
                                         bool mirrorHorizontally = false,
                                         bool mirrorVertically = false);
    static QByteArray QPixmapToQByteArrayUseQBuffer(const QPixmap& pixmap, const QString& format,
                                                    int quality = -1, bool rotate = false,
                                                    double angle = 0.0);

    // The picture file as raw scanlines of `format` (Format_BGR888 and
    // Format_RGB16 on the decks), rows top to bottom without padding.
    static QByteArray imageToBin(const QString& path, QImage::Format format, bool rotate = false,
                                 double angle = 0.0, bool mirrorHorizontally = false,
                                 bool mirrorVertically = false);

    // An animation as one block: a header, then every frame raw as imageToBin
    // makes it, each behind a small frame header when `perFrameHeader` is set.
    // `frameCount` limits the frames used and gives back how many were used.
    // Frames of another size than the first are scaled to it.
    static QByteArray gifToBin(const QList<QImage>& frames, int& frameCount, QImage::Format format,
                               bool perFrameHeader, bool rotate = false, double angle = 0.0,
                               bool mirrorHorizontally = false, bool mirrorVertically = false);

    // The steps before encoding, shared by the calls above.
    static QImage transformed(const QImage& image, bool rotate, double angle,
                              bool mirrorHorizontally, bool mirrorVertically);
    // The raw scanlines of `image` converted to `format`, without padding.
    static QByteArray rawScanlines(const QImage& image, QImage::Format format);

    static constexpr int GifHeaderSize = 12;
    static constexpr int GifFrameHeaderSize = 6;
};
