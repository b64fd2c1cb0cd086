#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QSize>
#include <QString>

#include "core/tbfilestamp.h"

#include <functional>
#include <list>

// Decoded key pictures, and what is made from them, shared by every key cell of
// the process. A page switch composes each key for the canvas and again for the
// deck, and switching back and forth between pages composes the same pictures
// over and over: decoding a picture file, scaling it to the key, drawing and
// laying on a title and encoding the result for the deck cost far more than the
// rest of a key's composition, so each is done once and kept here.
//
// A picture file is kept with its modification and change times, inode and size
// and decoded again once any of them changes, so an image edited on disk shows
// at the next composition. File times are coarse: a file written shortly before
// it was read could be written again within the same tick, so such a file's
// bytes are compared as well until its times are old enough to tell.
//
// What is made from a kept picture (scaled copies, its RGB form, the deck's
// encoding) is kept beside it and goes with it. Titles are kept apart: a title
// layer, and what is made with it (the picture with the title laid on, its
// rounded copy, the deck's encoding), live in a pool of their own with a small
// share of the limit, so a key whose title changes all day (a clock, a meter)
// lets only titles go, never the pictures of the page. An image is known by
// QImage::cacheKey, which no other image ever gets and which changes when the
// image is painted on; an image the cache does not hold is worked on each time
// and nothing is kept. Everything is bounded by a byte limit that counts what
// the cache holds (pixels once however many entries share them, keys, its own
// bookkeeping), and the entries of a pool used least recently leave first, in
// constant time each. Safe to use from any thread; the images handed out are
// implicitly shared copies, so a caller that paints on one paints on its own
// copy.
class TBImageCache
{
public:
    // Pictures from outside are decoded within a pixel limit: Qt's image readers
    // allocate whatever size a file's header claims, so a small file can claim
    // gigabytes. The header alone is read first; a picture over its limit, or
    // whose header gives no size, is refused with one warning.
    // Plugin images and data URLs, icon packs and web icons.
    static constexpr qint64 ForeignPixelLimit = qint64(4096) * 4096;
    // Pictures the user picks (dropped or chosen files); the cropper scales them.
    static constexpr qint64 PickedPixelLimit = qint64(50) * 1000 * 1000;
    // An animation: each frame within ForeignPixelLimit, all frames together
    // within this.
    static constexpr qint64 AnimationPixelLimit = qint64(256) * 1000 * 1000;

    // Whether the picture the reader is set to fits maxPixels, by its header;
    // false, after one warning "<what>: refused ...", when it does not or gives
    // no size.
    static bool fitsPixelLimit(QImageReader& reader, qint64 maxPixels, const QString& what);
    static bool fitsPixelLimit(const QString& file, qint64 maxPixels, const QString& what);
    static bool dataFitsPixelLimit(const QByteArray& bytes, qint64 maxPixels, const QString& what);
    // An animation file: every frame within ForeignPixelLimit, the frames
    // together within AnimationPixelLimit.
    static bool animationFitsPixelLimit(const QString& file, const QString& what);

    static TBImageCache* instance();
    // Drops everything kept (the cache itself lives as long as the process).
    static void release();

    // The picture of an image file (or Qt resource), a name without suffix
    // found as QImage::load finds it; null when it cannot be read.
    QImage picture(const QString& path);
    // The picture encoded in bytes (PNG, JPEG, ...; format as QImage::loadFromData).
    QImage pictureFromData(const QByteArray& bytes, const char* format = nullptr);

    // source with its aspect kept, centred on a transparent canvas of target.
    QImage fitted(const QImage& source, const QSize& target);
    // source stretched to target.
    QImage stretched(const QImage& source, const QSize& target);
    // layer drawn over base at the layer's offset (on base itself when nothing
    // is kept and the caller holds no other copy); kept beside the layer.
    QImage overlaid(QImage base, const QImage& layer);
    // source as Format_RGB888 with the red, green and blue its pixels store, as
    // the deck's JPEG takes them (a premultiplied picture comes over black).
    QImage rgb(const QImage& source);
    // source clipped to a rounded rectangle of its size, both radii radius.
    QImage rounded(const QImage& source, double radius);
    // The computations behind them, never kept.
    static QImage fit(const QImage& source, const QSize& target);
    static QImage stretch(const QImage& source, const QSize& target);
    static QImage overlay(QImage base, const QImage& layer);
    static QImage round(const QImage& source, double xRadius, double yRadius);
    static QImage toRgb(const QImage& source);

    // Bytes made from image by encode, which must depend on nothing but the
    // image and what params names.
    QByteArray encoded(const QImage& image, const QByteArray& params, const std::function<QByteArray()>& encode);

    // Images drawn from a description alone (a title layer, say): key names
    // everything they are drawn from. They are kept in the titles' pool.
    QImage drawn(const QString& key);
    void keepDrawn(const QString& key, const QImage& image);

    void setLimit(qint64 bytes);
    qint64 limit() const;
    qint64 usedBytes() const;
    int count() const;
    void clear();

    static constexpr qint64 DefaultLimit = 48 * 1024 * 1024;
    // The titles' pool holds at most this share of the limit.
    static constexpr int TitleShare = 8;
    // What the titles' pool holds now (part of usedBytes).
    qint64 titleBytes() const;

private:
    TBImageCache() = default;
    TBImageCache(const TBImageCache&) = delete;
    TBImageCache& operator=(const TBImageCache&) = delete;

    using FileStamp = TBFileStamp;
    enum Pool { Pictures, Titles, PoolCount };
    struct Entry
    {
        QImage image;
        FileStamp stamp;
        // The file's bytes while its times are too recent to trust alone.
        QByteArray recentBytes;
        // What was made from image or from one of these images, by what and how.
        QHash<QByteArray, QImage> derivedImages;
        QHash<QByteArray, QByteArray> derivedBytes;
        qint64 ownBytes = 0;  // image, key, recentBytes and the entry's bookkeeping
        qint64 bytes = 0;     // with everything derived
        Pool pool = Pictures;
        // The entry's place in its pool's order of use.
        std::list<QByteArray>::iterator place;
    };
    using Entries = QHash<QByteArray, Entry>;
    // A pool's entries by their last use, the least recent first.
    struct PoolOrder
    {
        std::list<QByteArray> order;
        qint64 used = 0;
    };
    // What a name without suffix was found as ("" for nothing), while its folder is unchanged.
    struct Resolved
    {
        FileStamp folder;
        QString file;
    };
    static constexpr int MaxResolvedNames = 4096;

    static qint64 imageBytes(const QImage& image);
    static FileStamp folderStampOf(const QString& path);
    QString resolveFile(const QString& path, FileStamp& stamp);
    static QImage decodeFile(const QString& path, const QByteArray& bytes);
    QImage derivedImage(const QImage& source, const QByteArray& how, const std::function<QImage()>& make);
    // What make returns for source, kept beside it in the entry's table made.
    template <typename T>
    T madeBeside(const QImage& source, const QByteArray& how, QHash<QByteArray, T> Entry::*made,
                 const std::function<T()>& make);
    QImage lookup(const QByteArray& key);
    void store(const QByteArray& key, const QImage& image, const FileStamp& stamp, const QByteArray& recentBytes,
               Pool pool = Pictures);
    Entries::iterator ownerLocked(const QImage& image);
    // Whether image shares its pixels with one the entry holds already.
    static bool sharesPixelsLocked(const Entry& entry, const QImage& image);
    void touchLocked(Entry& entry);
    void addBytesLocked(Entry& entry, qint64 bytes);
    bool makeRoomLocked(Entries::iterator it, qint64 bytes);
    void removeLocked(Entries::iterator it);
    bool removeOldestLocked(Pool pool, const QByteArray& keep);
    void evictLocked(Pool pool, const QByteArray& keep);
    void clearLocked();
    void clearResolvedLocked();

    mutable QMutex m_mutex;
    Entries m_entries;
    // Which entry holds an image handed out (its own or a derived one), by
    // QImage::cacheKey.
    QHash<qint64, QByteArray> m_owners;
    QHash<QString, Resolved> m_resolved;
    qint64 m_resolvedBytes = 0;
    PoolOrder m_pools[PoolCount];
    qint64 m_limit = DefaultLimit;
    qint64 m_used = 0;  // both pools and the resolved names
};
