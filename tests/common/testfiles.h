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

namespace TestFiles {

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
