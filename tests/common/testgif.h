#pragma once

// A small animated GIF written byte by byte, for tests of the players and
// decoders (Qt itself writes no GIF).

#include <QByteArray>
#include <QColor>

namespace TestGif {

inline const QRgb palette[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};

inline void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// A small animated GIF: frame i is filled with palette colour i % 3. The image
// data is LZW without compression: a clear code after every two pixels keeps
// every code 3 bits wide.
inline QByteArray makeGif(int width, int height, int frames, int delayCs, int screenW = 0, int screenH = 0)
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

} // namespace TestGif
