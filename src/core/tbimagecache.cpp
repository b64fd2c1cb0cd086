#include "core/tbimagecache.h"

#include <type_traits>

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

namespace {

// An entry larger than this share of the limit is handed out but not kept: one
// huge picture must not push a whole page's keys out.
constexpr int LargestShare = 4;

QByteArray fileKey(const QString& path)
{
    return QByteArrayLiteral("f") + path.toUtf8();
}

// What the cache's own bookkeeping holds, counted with what it keeps: a hash
// node with its key's header, a node of the order of use, an owner's record,
// and the header of a byte array's or an image's data.
constexpr qint64 NodeBytes = 3 * sizeof(void*) + sizeof(QByteArray);
constexpr qint64 ArrayHeaderBytes = 24;
constexpr qint64 ImageHeaderBytes = 200;

qint64 keyBytes(const QByteArray& key)
{
    return key.size() + 1 + ArrayHeaderBytes;
}

qint64 stringBytes(const QString& text)
{
    return 2 * (text.size() + 1) + ArrayHeaderBytes;
}

} // namespace

TBImageCache* TBImageCache::instance()
{
    static TBImageCache cache;
    return &cache;
}

void TBImageCache::release()
{
    instance()->clear();
}

// ---- Lookups ---------------------------------------------------------------------

QImage TBImageCache::picture(const QString& path)
{
    if (path.isEmpty())
        return QImage();
    FileStamp stamp;
    const QString file = resolveFile(path, stamp);
    if (file.isEmpty())
        return QImage();
    const QByteArray key = fileKey(file);
    QByteArray recentBytes;
    QImage kept;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            if (!(it->stamp == stamp)) {
                // The file changed on disk: its picture and scaled copies are stale.
                removeLocked(it);
            } else if (it->recentBytes.isEmpty()) {
                touchLocked(*it);
                return it->image;
            } else {
                recentBytes = it->recentBytes;
                kept = it->image;
            }
        }
    }

    // Read and decoded outside the lock: compositions on other threads go on meanwhile.
    QFile reading(file);
    if (!reading.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = reading.readAll();
    reading.close();
    if (!kept.isNull() && bytes == recentBytes) {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end() && it->image.cacheKey() == kept.cacheKey()) {
            touchLocked(*it);
            if (!stamp.isRecent()) {
                // Old enough now: the times alone tell a change from here on.
                const qint64 recent = it->recentBytes.size() + ArrayHeaderBytes;
                it->ownBytes -= recent;
                addBytesLocked(*it, -recent);
                it->recentBytes.clear();
            }
        }
        return kept;
    }
    const QImage image = decodeFile(file, bytes);
    if (!image.isNull())
        store(key, image, stamp, stamp.isRecent() ? bytes : QByteArray());
    return image;
}

QImage TBImageCache::pictureFromData(const QByteArray& bytes, const char* format)
{
    if (bytes.isEmpty())
        return QImage();
    const QByteArray key = QByteArrayLiteral("d") + QByteArray(format ? format : "") + '\0' + bytes;
    QImage image = lookup(key);
    if (!image.isNull())
        return image;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (!fitsPixelLimit(reader, ForeignPixelLimit, QStringLiteral("Image data")))
        return QImage();
    image = reader.read();
    if (!image.isNull())
        store(key, image, FileStamp(), QByteArray());
    return image;
}

QImage TBImageCache::drawn(const QString& key)
{
    return lookup(QByteArrayLiteral("t") + key.toUtf8());
}

void TBImageCache::keepDrawn(const QString& key, const QImage& image)
{
    if (!image.isNull())
        store(QByteArrayLiteral("t") + key.toUtf8(), image, FileStamp(), QByteArray(), Titles);
}

// ---- What is made from kept images ----------------------------------------------------

QImage TBImageCache::fitted(const QImage& source, const QSize& target)
{
    if (target.isEmpty())
        return fit(source, target);
    return derivedImage(source, QByteArrayLiteral("fit ") + QByteArray::number(target.width()) + 'x'
                                    + QByteArray::number(target.height()),
                        [&]() { return fit(source, target); });
}

QImage TBImageCache::stretched(const QImage& source, const QSize& target)
{
    if (target.isEmpty())
        return stretch(source, target);
    return derivedImage(source, QByteArrayLiteral("stretch ") + QByteArray::number(target.width()) + 'x'
                                    + QByteArray::number(target.height()),
                        [&]() { return stretch(source, target); });
}

QImage TBImageCache::overlaid(QImage base, const QImage& layer)
{
    {
        // A layer of no entry may never come again, and a base of none may be
        // painted on. The titled picture goes with its title, in the titles'
        // pool: a title that changes all day lets go of titles only.
        QMutexLocker lock(&m_mutex);
        if (layer.isNull() || ownerLocked(layer) == m_entries.end() || ownerLocked(base) == m_entries.end()) {
            lock.unlock();
            return overlay(std::move(base), layer);
        }
    }
    return derivedImage(layer, QByteArrayLiteral("under ") + QByteArray::number(base.cacheKey()),
                        [&]() { return overlay(base, layer); });
}

QImage TBImageCache::rgb(const QImage& source)
{
    return derivedImage(source, QByteArrayLiteral("rgb"), [&]() { return toRgb(source); });
}

QImage TBImageCache::rounded(const QImage& source, double radius)
{
    return derivedImage(source, QByteArrayLiteral("round ") + QByteArray::number(radius),
                        [&]() { return round(source, radius, radius); });
}

template <typename T>
T TBImageCache::madeBeside(const QImage& source, const QByteArray& how, QHash<QByteArray, T> Entry::*made,
                           const std::function<T()>& make)
{
    if (source.isNull())
        return make();
    const QByteArray key = QByteArray::number(source.cacheKey()) + ' ' + how;
    QByteArray owner;
    {
        QMutexLocker lock(&m_mutex);
        auto it = ownerLocked(source);
        if (it == m_entries.end())
            return make();  // not one of ours: nothing to keep it beside
        const auto kept = ((*it).*made).constFind(key);
        if (kept != ((*it).*made).constEnd()) {
            touchLocked(*it);
            return *kept;
        }
        owner = it.key();
    }
    // Made outside the lock: compositions on other threads go on meanwhile.
    const T result = make();
    QMutexLocker lock(&m_mutex);
    auto it = ownerLocked(source);
    // The source may have been replaced or let go meanwhile.
    if (it == m_entries.end() || it.key() != owner || result.isNull())
        return result;
    const auto kept = ((*it).*made).constFind(key);
    if (kept != ((*it).*made).constEnd())
        return *kept;  // made by another thread meanwhile
    qint64 bytes = keyBytes(key) + NodeBytes;
    if constexpr (std::is_same_v<T, QImage>) {
        // Pixels shared with what the entry holds already are held once (a
        // copy scaled to the size it had is the picture itself).
        bytes += sharesPixelsLocked(*it, result) ? qint64(sizeof(QImage)) : imageBytes(result) + NodeBytes;
    } else {
        bytes += result.size() + ArrayHeaderBytes;
    }
    if (!makeRoomLocked(it, bytes))
        return result;
    ((*it).*made).insert(key, result);
    touchLocked(*it);
    addBytesLocked(*it, bytes);
    // A derived image is a source in its turn (a title laid over a fitted copy).
    if constexpr (std::is_same_v<T, QImage>)
        m_owners.insert(result.cacheKey(), owner);
    evictLocked(it->pool, owner);
    return result;
}

QByteArray TBImageCache::encoded(const QImage& image, const QByteArray& params,
                                 const std::function<QByteArray()>& encode)
{
    return madeBeside(image, QByteArrayLiteral("encode ") + params, &Entry::derivedBytes, encode);
}

QImage TBImageCache::derivedImage(const QImage& source, const QByteArray& how, const std::function<QImage()>& make)
{
    return madeBeside(source, how, &Entry::derivedImages, make);
}

// ---- The computations ------------------------------------------------------------------

QImage TBImageCache::fit(const QImage& source, const QSize& target)
{
    // A raster image rather than a pixmap: the same pixels without the
    // conversion back, which costs as much as the drawing on small keys.
    QImage canvas(target, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QImage scaled = source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage((target.width() - scaled.width()) / 2, (target.height() - scaled.height()) / 2, scaled);
    painter.end();
    return canvas;
}

QImage TBImageCache::stretch(const QImage& source, const QSize& target)
{
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TBImageCache::overlay(QImage base, const QImage& layer)
{
    QPainter painter(&base);
    painter.drawImage(layer.offset(), layer);
    painter.end();
    return base;
}

QImage TBImageCache::toRgb(const QImage& source)
{
    if (source.format() == QImage::Format_RGB888 || source.isNull())
        return source;
    // The channels as stored, alpha dropped, as the JPEG of the 32-bit forms
    // takes them: a premultiplied pixel is its colour over black.
    const bool stored = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                        || source.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage from = stored ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(from.size(), QImage::Format_RGB888);
    for (int y = 0; y < from.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < from.width(); ++x, to += 3) {
            to[0] = uchar(qRed(in[x]));
            to[1] = uchar(qGreen(in[x]));
            to[2] = uchar(qBlue(in[x]));
        }
    }
    return out;
}

QImage TBImageCache::round(const QImage& source, double xRadius, double yRadius)
{
    if (source.isNull())
        return source;
    QImage rounded(source.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), xRadius, yRadius, Qt::AbsoluteSize);
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.drawImage(rounded.rect(), source);
    painter.end();
    return rounded;
}

// ---- Bookkeeping ---------------------------------------------------------------------

qint64 TBImageCache::imageBytes(const QImage& image)
{
    return image.sizeInBytes() + qint64(sizeof(QImage)) + ImageHeaderBytes;
}

TBImageCache::FileStamp TBImageCache::folderStampOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    return FileStamp::ofFolder(folder);
}

QString TBImageCache::resolveFile(const QString& path, FileStamp& stamp)
{
    stamp = FileStamp::ofFile(path);
    if (stamp.size >= 0)
        return path;
    // As QImage::load: a name that is no file is tried with each image suffix
    // Qt reads, in its order (the built-in faces are named without one). The
    // answer holds while the folder is unchanged: adding or removing a file
    // changes its times.
    const bool resource = path.startsWith(QLatin1Char(':'));
    FileStamp folder;
    if (!resource) {
        folder = folderStampOf(path);
        if (folder.size < 0)
            return QString();  // no folder, no file in it
        QString known;
        bool found = false;
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_resolved.constFind(path);
            if (it != m_resolved.constEnd() && it->folder == folder) {
                known = it->file;
                found = true;
            }
        }
        if (found) {
            if (known.isEmpty())
                return known;
            stamp = FileStamp::ofFile(known);
            if (stamp.size >= 0)
                return known;
        }
    }
    static const QList<QByteArray> suffixes = QImageReader::supportedImageFormats();
    QString file;
    for (const QByteArray& suffix : suffixes) {
        const QString candidate = path + QLatin1Char('.') + QString::fromLatin1(suffix);
        stamp = FileStamp::ofFile(candidate);
        if (stamp.size >= 0) {
            file = candidate;
            break;
        }
    }
    // A folder changed just now may change again within the same tick of its times.
    if (!resource && !folder.isRecent()) {
        QMutexLocker lock(&m_mutex);
        if (m_resolved.size() >= MaxResolvedNames)
            clearResolvedLocked();
        const auto old = m_resolved.constFind(path);
        if (old != m_resolved.constEnd()) {
            const qint64 was = stringBytes(path) + stringBytes(old->file) + NodeBytes + qint64(sizeof(Resolved));
            m_resolvedBytes -= was;
            m_used -= was;
        }
        m_resolved.insert(path, Resolved{folder, file});
        const qint64 bytes = stringBytes(path) + stringBytes(file) + NodeBytes + qint64(sizeof(Resolved));
        m_resolvedBytes += bytes;
        m_used += bytes;
        evictLocked(Pictures, QByteArray());
    }
    return file;
}

QImage TBImageCache::decodeFile(const QString& path, const QByteArray& bytes)
{
    // As QImage::load does: the suffix names the format to try first, the
    // content decides when it does not fit.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
    if (reader.canRead())
        return fitsPixelLimit(reader, ForeignPixelLimit, path) ? reader.read() : QImage();
    buffer.seek(0);
    QImageReader byContent(&buffer);
    return fitsPixelLimit(byContent, ForeignPixelLimit, path) ? byContent.read() : QImage();
}

bool TBImageCache::fitsPixelLimit(QImageReader& reader, qint64 maxPixels, const QString& what)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        qWarning().noquote() << what + QStringLiteral(": refused a picture whose size cannot be read");
        return false;
    }
    if (qint64(size.width()) * size.height() > maxPixels) {
        qWarning().noquote() << what + QStringLiteral(": refused a picture of %1 x %2 pixels, over the limit of %3")
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(maxPixels);
        return false;
    }
    return true;
}

bool TBImageCache::fitsPixelLimit(const QString& file, qint64 maxPixels, const QString& what)
{
    QImageReader reader(file);
    return fitsPixelLimit(reader, maxPixels, what);
}

bool TBImageCache::dataFitsPixelLimit(const QByteArray& bytes, qint64 maxPixels, const QString& what)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return fitsPixelLimit(reader, maxPixels, what);
}

bool TBImageCache::animationFitsPixelLimit(const QString& file, const QString& what)
{
    QImageReader reader(file);
    if (!fitsPixelLimit(reader, ForeignPixelLimit, what))
        return false;
    // Counting the frames reads their headers, not their pixels. The first
    // frame's size stands for all: a frame larger than the screen the format
    // sets is clipped to it by the readers.
    const QSize size = reader.size();
    const qint64 frames = qMax(1, reader.imageCount());
    if (frames * size.width() * size.height() > AnimationPixelLimit) {
        qWarning().noquote() << what + QStringLiteral(": refused an animation of %1 frames of %2 x %3 pixels, over "
                                                      "the limit of %4 in all")
                                           .arg(frames)
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(AnimationPixelLimit);
        return false;
    }
    return true;
}

QImage TBImageCache::lookup(const QByteArray& key)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return QImage();
    touchLocked(*it);
    return it->image;
}

void TBImageCache::store(const QByteArray& key, const QImage& image, const FileStamp& stamp,
                         const QByteArray& recentBytes, Pool pool)
{
    const qint64 bytes = imageBytes(image) + keyBytes(key) + (recentBytes.isEmpty() ? 0 : recentBytes.size() + ArrayHeaderBytes)
                         + qint64(sizeof(Entry)) + 2 * NodeBytes;
    QMutexLocker lock(&m_mutex);
    const qint64 room = pool == Titles ? m_limit / TitleShare : m_limit;
    if (bytes > room / LargestShare)
        return;
    auto old = m_entries.find(key);
    if (old != m_entries.end())
        removeLocked(old);
    Entry entry;
    entry.image = image;
    entry.stamp = stamp;
    entry.recentBytes = recentBytes;
    entry.ownBytes = bytes;
    entry.bytes = bytes;
    entry.pool = pool;
    PoolOrder& order = m_pools[pool];
    entry.place = order.order.insert(order.order.end(), key);
    m_entries.insert(key, entry);
    m_owners.insert(image.cacheKey(), key);
    order.used += bytes;
    m_used += bytes;
    evictLocked(pool, key);
}

TBImageCache::Entries::iterator TBImageCache::ownerLocked(const QImage& image)
{
    const auto owner = m_owners.constFind(image.cacheKey());
    return owner == m_owners.constEnd() ? m_entries.end() : m_entries.find(*owner);
}

bool TBImageCache::sharesPixelsLocked(const Entry& entry, const QImage& image)
{
    if (image.cacheKey() == entry.image.cacheKey())
        return true;
    for (const QImage& made : entry.derivedImages) {
        if (made.cacheKey() == image.cacheKey())
            return true;
    }
    return false;
}

void TBImageCache::touchLocked(Entry& entry)
{
    std::list<QByteArray>& order = m_pools[entry.pool].order;
    order.splice(order.end(), order, entry.place);
}

void TBImageCache::addBytesLocked(Entry& entry, qint64 bytes)
{
    entry.bytes += bytes;
    m_pools[entry.pool].used += bytes;
    m_used += bytes;
}

// Room for bytes more beside the entry's picture: false when even alone it
// would pass the entry's share; what was made before goes when only that is
// in the way.
bool TBImageCache::makeRoomLocked(Entries::iterator it, qint64 bytes)
{
    const qint64 share = (it->pool == Titles ? m_limit / TitleShare : m_limit) / LargestShare;
    if (it->ownBytes + bytes > share)
        return false;
    if (it->bytes + bytes > share) {
        for (const QImage& image : qAsConst(it->derivedImages)) {
            if (image.cacheKey() != it->image.cacheKey())
                m_owners.remove(image.cacheKey());
        }
        it->derivedImages.clear();
        it->derivedBytes.clear();
        addBytesLocked(*it, it->ownBytes - it->bytes);
    }
    return true;
}

void TBImageCache::removeLocked(Entries::iterator it)
{
    PoolOrder& order = m_pools[it->pool];
    order.used -= it->bytes;
    order.order.erase(it->place);
    m_used -= it->bytes;
    m_owners.remove(it->image.cacheKey());
    for (const QImage& image : qAsConst(it->derivedImages))
        m_owners.remove(image.cacheKey());
    m_entries.erase(it);
}

// The pool's least recently used entry other than keep let go; false when
// there is none.
bool TBImageCache::removeOldestLocked(Pool pool, const QByteArray& keep)
{
    const std::list<QByteArray>& order = m_pools[pool].order;
    auto oldest = order.begin();
    if (oldest != order.end() && *oldest == keep && !keep.isNull())
        ++oldest;
    if (oldest == order.end())
        return false;
    removeLocked(m_entries.find(*oldest));
    return true;
}

// Back within the limit after an entry of pool grew or came: titles within
// their share first; then a title makes room among titles alone (itself last),
// and a picture among pictures and then titles.
void TBImageCache::evictLocked(Pool pool, const QByteArray& keep)
{
    while (m_pools[Titles].used > m_limit / TitleShare && removeOldestLocked(Titles, keep)) {
    }
    while (m_used > m_limit) {
        if (removeOldestLocked(pool, keep))
            continue;
        if (pool == Pictures && removeOldestLocked(Titles, keep))
            continue;
        break;
    }
    // Only what was just kept is left in the way: it goes too.
    const auto kept = keep.isNull() ? m_entries.end() : m_entries.find(keep);
    if (kept != m_entries.end() && kept->pool == pool
        && (m_used > m_limit || (pool == Titles && m_pools[Titles].used > m_limit / TitleShare)))
        removeLocked(kept);
}

void TBImageCache::setLimit(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_limit = qMax<qint64>(0, bytes);
    evictLocked(Pictures, QByteArray());
    if (m_used > m_limit)
        clearResolvedLocked();
}

qint64 TBImageCache::limit() const
{
    QMutexLocker lock(&m_mutex);
    return m_limit;
}

qint64 TBImageCache::usedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_used;
}

qint64 TBImageCache::titleBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_pools[Titles].used;
}

int TBImageCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

void TBImageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    clearLocked();
}

void TBImageCache::clearLocked()
{
    m_resolved.clear();
    m_resolvedBytes = 0;
    m_entries.clear();
    m_owners.clear();
    for (PoolOrder& pool : m_pools)
        pool = PoolOrder();
    m_used = 0;
}

void TBImageCache::clearResolvedLocked()
{
    m_resolved.clear();
    m_used -= m_resolvedBytes;
    m_resolvedBytes = 0;
}
