#pragma once

#include <QObject>
#include <QString>

#include "textargument.h"

// Unpacks plugin, icon-pack and store packages and packs folders for export.
//
// An archive is checked whole before anything is written: entries that are
// absolute, hold "..", are links, devices or pipes, or would land outside the
// target are refused, and so are archives with more entries or more unpacked
// bytes than the limits or than the target's disk has free. The entries are
// written into a fresh hidden folder inside the target and moved into place
// only when all of them were written, so a refused or broken archive leaves
// nothing behind.
//
// The object lives on the GUI thread; unPackage works on a worker thread and
// reports later from the event loop, never inside the call.
class ZipManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxEntries = 100000;
    static constexpr qint64 DefaultMaxTotalBytes = qint64(4) << 30;
    // The unpacked size each kind of package may reach (profiles: the profile
    // store's own); far above any real plugin or icon pack, far below a disk.
    static constexpr qint64 MaxPluginPackageBytes = qint64(1) << 30;
    static constexpr qint64 MaxIconPackBytes = qint64(1) << 30;

    explicit ZipManager(QObject* parent = nullptr);
    ~ZipManager() override;

    // Starts unpacking `zipFile` into `targetFolder` (created when missing) and
    // returns at once. Exactly one of unPackageFinish or unPackageError follows.
    // `codec` names the encoding of entry names that lack the UTF-8 flag;
    // `password` opens encrypted entries (empty: none); `overwrite` lets
    // entries replace files that are already in the target (else such an
    // archive is refused).
    void unPackage(const QString& zipFile, const QString& targetFolder, const TextArgument& codec,
                   const QString& password, bool overwrite);
    // The same, done before returning; no signal is emitted.
    bool unPackageSync(const QString& zipFile, const QString& targetFolder,
                       const TextArgument& codec, const QString& password, bool overwrite,
                       QString* topName = nullptr, QString* error = nullptr) const;

    // Packs `folder` into `zipFile` with the folder's own name as the top
    // entry, so that unpacking it gives the folder back. Symbolic links inside
    // the folder are left out. The archive replaces an existing file only once
    // it is complete.
    bool package(const QString& folder, const QString& zipFile, QString* error = nullptr) const;

    void setLimits(int maxEntries, qint64 maxTotalBytes);

signals:
    // Declared for callers that connect it; unpacking reports no progress.
    void unPackageProgress(QString fileName, QString text);
    // `filePath` is the target folder exactly as passed, `dirName` the name of
    // the archive's first top-level entry (other than "__MACOSX").
    void unPackageFinish(QString filePath, QString dirName);
    void unPackageError(QString error);

private:
    int m_maxEntries = DefaultMaxEntries;
    qint64 m_maxTotalBytes = DefaultMaxTotalBytes;
};
