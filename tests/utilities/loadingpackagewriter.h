#pragma once

// Makes ".loadingPackage" files for the tests: the header "TBLP" and version 1,
// then the sealed AES-256-GCM form with the header as associated data.
#include "qtaeshandler.h"

#include <QByteArray>
#include <QFile>

namespace LoadingPackageWriter {

// The key the program uses when the settings file names none.
inline QByteArray builtInKey()
{
    return QByteArray::fromHex("5f1c9a3e7b2d48a6c0e4f2918b7d3a65e19c4b7f0a2d6e8c3b5f7a9d1e2c4b68");
}

inline QByteArray seal(const QByteArray& plain, const QByteArray& key = builtInKey())
{
    const QByteArray header = QByteArray("TBLP") + char(1);
    return header + QtAESHandler::encrypt(plain, key, header);
}

inline bool write(const QString& path, const QByteArray& plain, const QByteArray& key = builtInKey())
{
    QFile f(path);
    const QByteArray bytes = seal(plain, key);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace LoadingPackageWriter
