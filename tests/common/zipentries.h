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

struct ZipEntry
{
    QString name;
    QByteArray content;
    quint32 mode = 0100644; // Unix mode; 0120777 makes a link
};

inline bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry& e : entries) {
        QuaZipFile out(&zip);
        QuaZipNewInfo info(e.name);
        info.externalAttr = e.mode << 16;
        if (!out.open(QIODevice::WriteOnly, info))
            return false;
        out.write(e.content);
        out.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}
