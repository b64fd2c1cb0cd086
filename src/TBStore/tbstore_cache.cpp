/*
 * Keeps the store's record of what is installed for which device in one JSON file: an object with
 * an array of entries per module, each entry carrying a list of devices. Lookups parse the file
 * through readCacheObject, find an entry by title or file name and answer from it or its device
 * list. Changes edit that array in memory and write the whole file back, after which a changed
 * stamp makes the next lookup parse again. The last parse is shared by all callers behind a mutex,
 * and it is used only for the same path with an equal stamp.
 */
#include "TBStore/tbstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include "core/tbfilestamp.h"

#include "utilities.h"

namespace {

// Limits what updateStoreCache accepts: any other module name would become a new top-level key in
// the file.
const QStringList& cacheModules()
{
    static const QStringList modules{QStringLiteral("plugins"), QStringLiteral("icons"),
                                     QStringLiteral("music"), QStringLiteral("sounds")};
    return modules;
}

// An entry matches when the title is given and equal, or the file name is.
bool entryMatches(const QJsonObject& entry, const QString& title, const QString& fileName)
{
    // The two tests are joined by "or", so an entry with another title still matches on an equal
    // file name. The empty checks matter because a missing field reads as an empty string: without
    // them an empty argument would match every entry lacking that field. With both arguments empty
    // nothing matches.
    return (!title.isEmpty() && entry.value(QStringLiteral("title")).toString() == title)
           || (!fileName.isEmpty() && entry.value(QStringLiteral("fileName")).toString() == fileName);
}

// Elements are compared as case-sensitive strings. One that is not a string reads as empty and so
// equals only an empty text.
bool arrayHolds(const QJsonArray& array, const QString& text)
{
    for (const QJsonValue& value : array) {
        if (value.toString() == text)
            return true;
    }
    return false;
}

// The last file read, parsed, kept while its stamp is unchanged: whether an
// action is available on a deck is asked several times per key at every page
// switch, and each asks this file.
struct KeptCache
{
    // Guards the three fields below. They belong together, so they are compared and replaced under
    // one lock.
    QMutex mutex;
    QString path;
    TBFileStamp stamp;
    QJsonObject object;
};

// A function-local static is built on first use, and the language makes that happen once even when
// several threads arrive together.
KeptCache& keptCache()
{
    static KeptCache kept;
    return kept;
}

// Gives an empty object both when the file cannot be opened and when it holds no JSON object. The
// readable flag tells the two apart: it is false only when opening failed, so a broken file still
// reports true.
QJsonObject readCacheObject(const QString& path, bool* readable = nullptr)
{
    KeptCache& kept = keptCache();
    // Taken before the file is read. If the file changes in between, the newer content is kept
    // under the older stamp, and the next call sees a different stamp and reads again; the other
    // order could keep old content under a new stamp.
    const TBFileStamp stamp = TBFileStamp::ofFile(path);
    if (stamp.exists() && !stamp.isRecent()) {
        QMutexLocker lock(&kept.mutex);
        if (kept.path == path && kept.stamp == stamp) {
            if (readable)
                *readable = true;
            // The copy is cheap because Qt shares the data until one side changes it, so a
            // caller's edits do not reach the kept object.
            return kept.object;
        }
    }
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = ok;
    if (!ok)
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // A file written just now may be written again within the same tick of its
    // times: it is read again until its stamp can tell.
    if (stamp.exists() && !stamp.isRecent()) {
        // Reading and parsing happen outside the lock, so a slow disk does not hold up other
        // readers. Two threads may then both parse; the last one to get here sets what is kept.
        QMutexLocker lock(&kept.mutex);
        kept.path = path;
        kept.stamp = stamp;
        kept.object = object;
    }
    return object;
}

// Replaces the store cache whole; a failure is one warning line.
bool writeCacheBytes(const QString& path, const QByteArray& bytes)
{
    // The folder may not exist yet. The result is not checked, since a folder that could not be
    // made shows up as a failed save below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (Utilities::saveFile(path, bytes, &error))
        return true;
    qWarning().noquote() << "The store cache cannot be written:" << path << "-" << error;
    return false;
}

bool writeCacheObject(const QString& path, const QJsonObject& object)
{
    return writeCacheBytes(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

}  // namespace

QString TBStore::storeCacheFilePath()
{
    return QDir::toNativeSeparators(Utilities::getStoreCachePath() + QStringLiteral("/StoreCache.json"));
}

// Missing members read as empty values along the whole chain, so an absent file, an unknown plugin
// and an entry without devices all give an empty list.
QStringList TBStore::cachedPluginDevices(const QString& pluginFileName)
{
    const QJsonArray plugins =
        readCacheObject(storeCacheFilePath()).value(QStringLiteral("plugins")).toArray();
    QStringList devices;
    for (const QJsonValue& device : entryNamed(plugins, pluginFileName).value(QStringLiteral("device")).toArray())
        devices.append(device.toString());
    return devices;
}

// Compares the file name alone, unlike entryMatches, and the first equal entry wins. No match
// gives an empty object.
QJsonObject TBStore::entryNamed(const QJsonArray& entries, const QString& fileName)
{
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("fileName")).toString() == fileName)
            return entry;
    }
    return {};
}

// An empty device means no filter and returns the module's entries as stored. Otherwise file order
// is kept and an entry stays if its list names the device: with lists ["A","B"] and ["B"], asking
// for "A" returns the first entry alone. Entries without a device list appear only in the
// unfiltered answer.
QJsonArray TBStore::cachedEntriesForDevice(const QString& module, const QString& device)
{
    const QJsonArray entries = readCacheObject(storeCacheFilePath()).value(module).toArray();
    if (device.isEmpty())
        return entries;
    QJsonArray result;
    for (const QJsonValue& value : entries) {
        if (arrayHolds(value.toObject().value(QStringLiteral("device")).toArray(), device))
            result.append(value);
    }
    return result;
}

QJsonArray TBStore::cachedPluginsForDevice(const QString& device)
{
    return cachedEntriesForDevice(QStringLiteral("plugins"), device);
}

QJsonArray TBStore::cachedIconPacksForDevice(const QString& device)
{
    return cachedEntriesForDevice(QStringLiteral("icons"), device);
}

QJsonArray TBStore::cachedMusicForDevice(const QString& device)
{
    return cachedEntriesForDevice(QStringLiteral("music"), device);
}

QJsonArray TBStore::cachedSoundsForDevice(const QString& device)
{
    return cachedEntriesForDevice(QStringLiteral("sounds"), device);
}

// Changes nothing on disk; it answers from the cache. True means no entry matches or the first
// match lists no device any more; false means that entry still names a device, or the file exists
// but could not be opened.
bool TBStore::removePluginFromStoreCache(const QString& title, const QString& fileName)
{
    const QString path = storeCacheFilePath();
    bool readable = false;
    const QJsonObject cache = readCacheObject(path, &readable);
    // A missing file also counts as not readable, but it simply records nothing and ends in true.
    // Only a file that is there and cannot be opened is refused here.
    if (!readable && QFileInfo::exists(path))
        return false;
    for (const QJsonValue& value : cache.value(QStringLiteral("plugins")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entryMatches(entry, title, fileName))
            return entry.value(QStringLiteral("device")).toArray().isEmpty();
    }
    return true;
}

namespace {

// What a change of the cache starts from. A file that exists but cannot be read
// is left alone and the change refused; one that holds no JSON object is kept
// beside it as StoreCache.json.bak before it is replaced, so a broken file
// never goes without a trace.
bool readCacheForChange(const QString& path, QJsonObject* cache)
{
    // Read directly and not through readCacheObject, because the raw bytes are needed for the
    // backup and the file's error text for the warning.
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The store cache cannot be read:" << path << "-" << file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Closed before the caller replaces the same file, as Windows can refuse to replace one that
    // is still open.
    file.close();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        *cache = document.object();
        return true;
    }
    // An empty or blank file holds nothing worth keeping, so the change starts from an empty
    // object without a backup.
    if (bytes.trimmed().isEmpty())
        return true;
    const QString backup = path + QStringLiteral(".bak");
    QString error;
    // Without a backup the change is refused, since the write that follows would destroy the only
    // copy of the content.
    if (!Utilities::saveFile(backup, bytes, &error)) {
        qWarning().noquote() << "The store cache holds no JSON object and cannot be kept aside:" << backup << "-"
                             << error;
        return false;
    }
    qWarning().noquote() << "The store cache held no JSON object; it was kept as" << backup;
    return true;
}

}  // namespace

// The first matching entry decides, even if a later duplicate names the current device.
bool TBStore::isPluginCachedForCurrentDevice(const QString& title, const QString& fileName)
{
    const QJsonArray plugins =
        readCacheObject(storeCacheFilePath()).value(QStringLiteral("plugins")).toArray();
    for (const QJsonValue& value : plugins) {
        const QJsonObject entry = value.toObject();
        if (entryMatches(entry, title, fileName))
            return arrayHolds(entry.value(QStringLiteral("device")).toArray(), Utilities::getCurrentDevice());
    }
    return false;
}

// False means an unknown module, a cache that could not be read for the change, or a failed write.
// An operation that alters nothing, such as uninstalling an unknown entry, still rewrites the file
// and returns the result of that write.
bool TBStore::updateStoreCache(const QString& module, const QString& title,
                               const QString& fileName, const QString& localFile,
                               const QString& serverFile, const QString& operation)
{
    if (!cacheModules().contains(module))
        return false;
    const QString path = storeCacheFilePath();
    QJsonObject cache;
    if (!readCacheForChange(path, &cache))
        return false;
    const QString device = Utilities::getCurrentDevice();
    QJsonArray entries = cache.value(module).toArray();

    // Only the first match is changed; -1 means none was found.
    int match = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entryMatches(entries.at(i).toObject(), title, fileName)) {
            match = i;
            break;
        }
    }

    if (operation == QLatin1String("install")) {
        if (match < 0) {
            QJsonObject entry{{QStringLiteral("title"), title},
                              {QStringLiteral("fileName"), fileName},
                              {QStringLiteral("localFile"), localFile},
                              {QStringLiteral("serverFile"), serverFile},
                              {QStringLiteral("device"), QJsonArray{device}}};
            // New entries go to the front, so lookups and listings meet the latest one first.
            entries.prepend(entry);
        } else {
            // Qt JSON values are copies: the entry is edited here and has to be put back with
            // replace. Apart from the device list and an empty title, its fields stay as first
            // recorded.
            QJsonObject entry = entries.at(match).toObject();
            QJsonArray devices = entry.value(QStringLiteral("device")).toArray();
            if (!arrayHolds(devices, device))
                devices.append(device);
            entry.insert(QStringLiteral("device"), devices);
            if (!title.isEmpty() && entry.value(QStringLiteral("title")).toString().isEmpty())
                entry.insert(QStringLiteral("title"), title);
            entries.replace(match, entry);
        }
    } else if (operation == QLatin1String("uninstall") && match >= 0) {
        // Plugins are recorded per device. With ["A","B"], an uninstall on "A" leaves ["B"] and
        // the entry stays; a later one on "B" empties the list and drops the entry. For other
        // modules the entry goes at once, whatever devices it names.
        if (module == QLatin1String("plugins")) {
            QJsonObject entry = entries.at(match).toObject();
            const QJsonArray devices = entry.value(QStringLiteral("device")).toArray();
            QJsonArray kept;
            for (const QJsonValue& value : devices) {
                if (value.toString() != device)
                    kept.append(value);
            }
            if (kept.isEmpty()) {
                entries.removeAt(match);
            } else {
                entry.insert(QStringLiteral("device"), kept);
                entries.replace(match, entry);
            }
        } else {
            entries.removeAt(match);
        }
    }

    cache.insert(module, entries);
    return writeCacheObject(path, cache);
}

// Brings the plugin entries of another cache file into this one. A source that cannot be opened,
// is not JSON or is empty changes nothing and returns false.
bool TBStore::mergeStoreCacheFile(const QString& otherCacheFile)
{
    QFile other(otherCacheFile);
    if (!other.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = other.readAll();
    const QJsonDocument otherDocument = QJsonDocument::fromJson(bytes);
    if (otherDocument.isNull() || otherDocument.isEmpty()
        || (otherDocument.isObject() && otherDocument.object().isEmpty())
        || (otherDocument.isArray() && otherDocument.array().isEmpty()))
        return false;

    const QString path = storeCacheFilePath();
    // With no cache of its own the store takes over the other file's bytes unchanged, including
    // modules other than plugins. Once a cache exists, only the plugins array is merged.
    if (!QFileInfo::exists(path))
        return writeCacheBytes(path, bytes);

    bool readable = false;
    QJsonObject cache = readCacheObject(path, &readable);
    if (!readable)
        return false;
    QJsonArray entries = cache.value(QStringLiteral("plugins")).toArray();
    const QJsonArray incoming = otherDocument.object().value(QStringLiteral("plugins")).toArray();
    for (const QJsonValue& value : incoming) {
        const QJsonObject newEntry = value.toObject();
        const QString title = newEntry.value(QStringLiteral("title")).toString();
        const QString fileName = newEntry.value(QStringLiteral("fileName")).toString();
        int match = -1;
        for (int i = 0; i < entries.size(); ++i) {
            // The search covers entries appended earlier in this loop too, so duplicates within
            // the incoming file fold into one.
            if (entryMatches(entries.at(i).toObject(), title, fileName)) {
                match = i;
                break;
            }
        }
        if (match < 0) {
            entries.append(newEntry);
            continue;
        }
        QJsonObject entry = entries.at(match).toObject();
        QJsonArray devices = entry.value(QStringLiteral("device")).toArray();
        // Makes a union with the present devices first: ["A"] merged with ["B","A"] becomes
        // ["A","B"].
        for (const QJsonValue& device : newEntry.value(QStringLiteral("device")).toArray()) {
            if (!arrayHolds(devices, device.toString()))
                devices.append(device);
        }
        entry.insert(QStringLiteral("device"), devices);
        entries.replace(match, entry);
    }
    cache.insert(QStringLiteral("plugins"), entries);
    return writeCacheObject(path, cache);
}

// True only when an entry matches and its folder is on disk. When the entry is there but the
// folder is gone, the call also changes the cache by removing the stale entries.
bool TBStore::isStorePluginPresent(const QString& title, const QString& fileName)
{
    // Asked before every install: a missing cache stays missing.
    const QString path = storeCacheFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!document.isObject())
        return false;
    QJsonObject cache = document.object();
    const QJsonArray plugins = cache.value(QStringLiteral("plugins")).toArray();
    QString named;
    bool found = false;
    for (const QJsonValue& value : plugins) {
        const QJsonObject entry = value.toObject();
        if (entryMatches(entry, title, fileName)) {
            // The folder name comes from the entry and not from the argument, because a match by
            // title may carry another file name.
            named = entry.value(QStringLiteral("fileName")).toString();
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    // QFileInfo::exists follows links and is false for a dangling one, so the link test makes such
    // a link count as present.
    const QString folder = Utilities::safeChild(Utilities::getPluginsPath(), named);
    if (!folder.isEmpty() && (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()))
        return true;
    // The plugin went by hand: its entries no longer tell anything.
    QJsonArray kept;
    // Drops all matching entries, not just the one found above; a duplicate left behind would be
    // found stale again on the next call.
    for (const QJsonValue& value : plugins) {
        if (!entryMatches(value.toObject(), title, fileName))
            kept.append(value);
    }
    cache.insert(QStringLiteral("plugins"), kept);
    // The result is ignored because the answer is false either way; if the write failed, the next
    // call finds the same stale entries and tries again.
    writeCacheObject(path, cache);
    return false;
}
