#include "core/tbkeycanvas.h"

#include <cstring>
#include <vector>

namespace {

// x / 255 rounded, for x up to 255 * 255, without a division.
inline uint div255(uint x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

struct Buffer
{
    std::vector<uchar> bytes;
    int width = 0;
    int height = 0;
    int stride = 0;
    qint64 base = 0;  // the cacheKey of the picture it holds
    int dirtyTop = 0; // the rows the last title touched
    int dirtyBottom = -1;
};

thread_local Buffer buffer;

} // namespace

QImage TBKeyCanvas::titled(const QImage& base, const QImage& layer)
{
    if (layer.isNull() || base.format() != QImage::Format_RGB888)
        return base;
    Buffer& b = buffer;
    const int rowBytes = base.width() * 3;
    if (b.base != base.cacheKey() || b.width != base.width() || b.height != base.height()) {
        b.width = base.width();
        b.height = base.height();
        b.stride = (rowBytes + 3) & ~3;
        b.bytes.resize(size_t(b.stride) * size_t(b.height));
        for (int y = 0; y < b.height; ++y)
            memcpy(b.bytes.data() + size_t(y) * size_t(b.stride), base.constScanLine(y), size_t(rowBytes));
        b.base = base.cacheKey();
    } else {
        for (int y = b.dirtyTop; y <= b.dirtyBottom; ++y)
            memcpy(b.bytes.data() + size_t(y) * size_t(b.stride), base.constScanLine(y), size_t(rowBytes));
    }
    const QImage argb = layer.format() == QImage::Format_ARGB32_Premultiplied
                            ? layer
                            : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect onKey = QRect(layer.offset(), layer.size()).intersected(QRect(0, 0, b.width, b.height));
    b.dirtyTop = onKey.top();
    b.dirtyBottom = onKey.bottom();
    for (int y = onKey.top(); y <= onKey.bottom(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y - layer.offset().y()))
                           - layer.offset().x();
        uchar* to = b.bytes.data() + size_t(y) * size_t(b.stride);
        for (int x = onKey.left(); x <= onKey.right(); ++x) {
            const QRgb pixel = from[x];
            const uint alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;  // between the glyphs, most of a title's pixels
            uchar* p = to + 3 * x;
            const uint rest = 255 - alpha;
            // Premultiplied: the layer's channel and what shows through of the picture.
            p[0] = uchar(qRed(pixel) + div255(p[0] * rest));
            p[1] = uchar(qGreen(pixel) + div255(p[1] * rest));
            p[2] = uchar(qBlue(pixel) + div255(p[2] * rest));
        }
    }
    // Read-only over the buffer: painting on it would copy it, never change it.
    return QImage(static_cast<const uchar*>(b.bytes.data()), b.width, b.height, b.stride, QImage::Format_RGB888);
}
