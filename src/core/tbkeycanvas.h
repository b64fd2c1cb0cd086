#pragma once

#include <QImage>

// The deck's picture of a key with a title, laid together for its encoding. A
// key whose title changes (a clock, a counter, a meter) shows the same picture
// under a new title over and over: its picture is kept once as RGB, and each
// title is laid into a buffer of the thread that holds a copy of it, of which
// only the rows the last title touched are put back first. Nothing of a title
// is kept here, and the encoder reads the buffer as it is.
class TBKeyCanvas
{
public:
    // layer (premultiplied ARGB, drawn at its offset) over base (Format_RGB888),
    // as Format_RGB888. The image refers to the calling thread's buffer: it is
    // valid until the thread's next call and must not be painted on or kept.
    // base as it is when layer is null or base is not RGB888.
    static QImage titled(const QImage& base, const QImage& layer);
};
