#pragma once

// Small file helpers shared by the test suites (tests/common is on every
// test's include path).
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

namespace TestFiles {

// A 480 x 360 picture whose every pixel tells its position, so that a crop
// shows where it was taken.
inline QImage positionPattern()
{
    QImage image(480, 360, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 100 + (y / 256) * 50));
    return image;
}

// A real PNG of width x height black one-bit pixels: a few hundred
// kilobytes however many pixels it holds, as a hostile file would be.
inline QByteArray blackPng(int width, int height)
{
    const auto bigEndian = [](quint32 v) {
        QByteArray bytes(4, '\0');
        qToBigEndian(v, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        quint32 crc = 0xFFFFFFFFu;
        for (char byte : body) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return bigEndian(quint32(data.size())) + body + bigEndian(~crc);
    };
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height)) + QByteArray("\x01\0\0\0\0", 5);
    // Each row: filter byte 0 and its pixels, all zero.
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows, 1).mid(4))
           + chunk("IEND", {});
}

// The process's peak resident memory, in bytes, since the last reset
// (resetPeakResident); -1 when it cannot be read.
inline qint64 peakResident()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}
// Starts the peak over from the resident memory of now.
inline bool resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Writes bytes to path, creating the folders on the way.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// The whole file; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's JSON object; empty when it is missing or not an object.
inline QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

inline void writeJson(const QString& path, const QJsonObject& object)
{
    writeFile(path, QJsonDocument(object).toJson());
}

// A square PNG of one colour.
inline QByteArray pngOf(const QColor& color, int side = 72)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// gif in the stored form of animated key images: a 670-byte header beginning
// "MBG1", then the bytes scrambled.
inline QByteArray mbgOf(const QByteArray& gif)
{
    QByteArray stream(256, 0);
    quint32 x = 0x2F6B1D3Bu;
    for (int i = 0; i < 256; ++i) {
        x = x * 1103515245u + 12345u;
        stream[i] = char((x >> 16) & 0xFF);
    }
    QByteArray mbg = QByteArray("MBG1") + QByteArray(666, '\0');
    for (int i = 0; i < gif.size(); ++i)
        mbg += char(gif.at(i) ^ stream.at(i % 256));
    return mbg;
}

} // namespace TestFiles
