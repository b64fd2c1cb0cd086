#pragma once

// Writes zip archives entry by entry, hostile ones included (links, devices,
// "..", absolute names), for the tests of whatever unpacks them. Link the
// test with QuaZip::QuaZip.
#include <QByteArray>
#include <QList>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

struct ZipEntry
{
    QString name;
    QByteArray content;
    quint32 mode = 0100644; // Unix mode; 0120777 makes a link
    // The unpacked size the archive claims for a stored entry; 0: the content's.
    quint64 claimedSize = 0;
};

inline bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    QuaZip zip(path);
    // Only where a claimed size needs it: the entries' layout stays the plain one.
    for (const ZipEntry& e : entries)
        zip.setZip64Enabled(zip.isZip64Enabled() || e.claimedSize != 0);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry& e : entries) {
        QuaZipFile out(&zip);
        QuaZipNewInfo info(e.name);
        info.externalAttr = e.mode << 16;
        const bool claimed = e.claimedSize != 0;
        if (claimed)
            info.uncompressedSize = e.claimedSize;
        const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(e.content.constData()), e.content.size()));
        if (!(claimed ? out.open(QIODevice::WriteOnly, info, nullptr, crc, 0, 0, true)
                      : out.open(QIODevice::WriteOnly, info)))
            return false;
        out.write(e.content);
        out.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}
