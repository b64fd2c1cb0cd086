// Writing the store cache: install and uninstall records, the merge of the
// default plugins' cache, and the per-device listing, on real files in the
// test's data root.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "TBStore/tbstore.h"
#include "utilities.h"

// Runs the static store-cache functions of TBStore against a real JSON file and compares what lies
// on disk afterwards. Before each case and each data row, init() clears the cache path and its
// .bak and makes DevA the current device, which is why an install in the rows adds DevA. A case
// then seeds the file through writeCache(), calls TBStore, and reads the file back through
// readCache(), so the result is parsed apart from TBStore's own reading. The failure cases share
// the environment variable TB_FAIL_WRITES, which has to be gone again before the next case writes.
class TestStoreCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void updateStoreCache_data();
    void updateStoreCache();
    void unreadableCacheIsLeftAlone();
    void failedWriteIsReported();
    void pluginCachedForTheCurrentDevice_data();
    void pluginCachedForTheCurrentDevice();
    void otherModulesAreIgnored();
    void cachedPluginsForDevice();
    void aChangedCacheIsReadAgain();
    void mergeIntoExistingCache();
    void mergeWithoutCacheCopiesTheFile();
    void mergeRefusesMissingOrEmptyFiles();

private:
    static void writeCache(const QByteArray& json);
    static QJsonObject readCache();
};

void TestStoreCache::writeCache(const QByteArray& json)
{
    // Opening a file for writing does not create its folder, so the folder has to come first.
    QDir().mkpath(Utilities::getStoreCachePath());
    QFile file(TBStore::storeCacheFilePath());
    // A failed check leaves only this helper; the caller goes on, with the failure already
    // recorded. WriteOnly truncates, so a shorter cache leaves no tail of a longer one, and the
    // bytes are flushed when file goes out of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

QJsonObject TestStoreCache::readCache()
{
    QFile file(TBStore::storeCacheFilePath());
    // A missing file and one without a JSON object both read as an empty object. A case that must
    // tell them apart checks for the file itself.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestStoreCache::init()
{
    // A failed check returns from its case before that case unsets the variable, so it is cleared
    // here as well.
    qunsetenv("TB_FAIL_WRITES");
    // One case puts a directory at the cache's path, which QFile::remove cannot take away. For a
    // plain file or a free path this call does nothing, and the next line does the work.
    QDir(TBStore::storeCacheFilePath()).removeRecursively();
    QFile::remove(TBStore::storeCacheFilePath());
    QFile::remove(TBStore::storeCacheFilePath() + ".bak");
    Utilities::setCurrentDevice(QStringLiteral("DevA"));
}

void TestStoreCache::updateStoreCache_data()
{
    // Empty means that no cache file is written before the call.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("after");  // the module's array afterwards
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("backup");  // StoreCache.json.bak afterwards; "": none

    // The entry's L and S are the fixed local and server file arguments that updateStoreCache()
    // passes for each row.
    QTest::newRow("install into a missing file")
        << QByteArray() << "plugins" << "X" << "x.sdPlugin" << "install"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","localFile":"L","serverFile":"S","device":["DevA"]}])") << true << QByteArray();
    // JSON arrays compare in order, so the row fails if X lands behind Y.
    QTest::newRow("install goes to the front")
        << QByteArray(R"({"plugins":[{"title":"Y","fileName":"y.sdPlugin","device":["DevA"]}]})")
        << "plugins" << "X" << "x.sdPlugin" << "install"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","localFile":"L","serverFile":"S","device":["DevA"]},
                          {"title":"Y","fileName":"y.sdPlugin","device":["DevA"]}])") << true << QByteArray();
    // The stored title is empty, so only the file name can match. The entry is completed, not
    // replaced: the title becomes X, DevA goes behind DevB, localFile stays "old" and no
    // serverFile is added.
    QTest::newRow("install for a second model, matched by file name")
        << QByteArray(R"({"plugins":[{"title":"","fileName":"x.sdPlugin","localFile":"old","device":["DevB"]}]})")
        << "plugins" << "X" << "x.sdPlugin" << "install"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","localFile":"old","device":["DevB","DevA"]}])") << true << QByteArray();
    // Matched by title alone. The empty file name passed in does not overwrite the stored one, and
    // the device list goes from [] to ["DevA"].
    QTest::newRow("install into an empty device list")
        << QByteArray(R"({"plugins":[{"title":"X","fileName":"x.sdPlugin","device":[]}]})")
        << "plugins" << "X" << "" << "install"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","device":["DevA"]}])") << true << QByteArray();
    // Taking DevA out of ["DevA","DevB"] leaves ["DevB"], so the entry still has a model and
    // stays.
    QTest::newRow("uninstall keeps the other model")
        << QByteArray(R"({"plugins":[{"title":"X","fileName":"x.sdPlugin","device":["DevA","DevB"]}]})")
        << "plugins" << "" << "x.sdPlugin" << "uninstall"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","device":["DevB"]}])") << true << QByteArray();
    // Taking DevA out of ["DevA"] would leave an empty list, and an entry in that state is removed
    // rather than kept.
    QTest::newRow("uninstall of the last model drops the entry")
        << QByteArray(R"({"plugins":[{"title":"X","fileName":"x.sdPlugin","device":["DevA"]}]})")
        << "plugins" << "X" << "" << "uninstall" << QByteArray("[]") << true << QByteArray();
    // The call still returns true: finding nothing to uninstall does not count as a failure.
    QTest::newRow("uninstall without a match changes nothing")
        << QByteArray(R"({"plugins":[{"title":"X","fileName":"x.sdPlugin","device":["DevA"]}]})")
        << "plugins" << "Z" << "z.sdPlugin" << "uninstall"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","device":["DevA"]}])") << true << QByteArray();
    // A plain comparison would find the empty strings equal and drop this entry; its survival
    // shows that empty values are not used for matching.
    QTest::newRow("empty title and file name match nothing")
        << QByteArray(R"({"plugins":[{"title":"","fileName":"","device":["DevA"]}]})")
        << "plugins" << "" << "" << "uninstall"
        << QByteArray(R"([{"title":"","fileName":"","device":["DevA"]}])") << true << QByteArray();
    // DevB is still listed, yet the entry goes: the device list that saves a plugin entry does not
    // save an icon entry.
    QTest::newRow("icons are dropped whole")
        << QByteArray(R"({"icons":[{"title":"I","fileName":"i.sdIconPack","device":["DevA","DevB"]}]})")
        << "icons" << "I" << "" << "uninstall" << QByteArray("[]") << true << QByteArray();
    // A file that holds no JSON object is kept aside, then replaced.
    QTest::newRow("broken file kept aside")
        << QByteArray("{broken") << "plugins" << "X" << "x.sdPlugin" << "install"
        << QByteArray(R"([{"title":"X","fileName":"x.sdPlugin","localFile":"L","serverFile":"S","device":["DevA"]}])")
        << true << QByteArray("{broken");
    // This text parses as JSON, but its root is an array, so it is treated like the broken file:
    // the old bytes go to .bak and the uninstall works on an empty cache.
    QTest::newRow("a JSON array is no cache")
        << QByteArray("[1,2]") << "plugins" << "X" << "" << "uninstall" << QByteArray("[]") << true
        << QByteArray("[1,2]");
}

void TestStoreCache::updateStoreCache()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, module);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QFETCH(QString, operation);
    QFETCH(QByteArray, after);
    QFETCH(bool, written);
    QFETCH(QByteArray, backup);
    if (!before.isEmpty())
        writeCache(before);
    // Qt Test fails the case if an announced message never comes, so this line also demands the
    // warning.
    if (!backup.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("held no JSON object"));
    QCOMPARE(TBStore::updateStoreCache(module, title, fileName, QStringLiteral("L"), QStringLiteral("S"), operation),
             written);
    // A module missing from the file reads as an empty array, so an expected "[]" accepts both an
    // empty and an absent module.
    QCOMPARE(readCache().value(module).toArray(), QJsonDocument::fromJson(after).array());
    QFile kept(TBStore::storeCacheFilePath() + ".bak");
    // A .bak that cannot be opened counts as empty, which is how the rows write "no backup".
    QCOMPARE(kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray(), backup);
}

// A cache that exists but cannot be read is refused, not replaced, also when
// the write would fail too.
void TestStoreCache::unreadableCacheIsLeftAlone()
{
    // A directory at the path exists but cannot be opened as a file, even by a user whom file
    // permissions would not stop.
    QVERIFY(QDir().mkpath(TBStore::storeCacheFilePath()));
    qputenv("TB_FAIL_WRITES", QFile::encodeName(TBStore::storeCacheFilePath()));
    // With writes failing as well, the text of the warning tells the two refusals apart: it has to
    // be the one about reading.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The store cache cannot be read"));
    QVERIFY(!TBStore::updateStoreCache(QStringLiteral("plugins"), QStringLiteral("X"), QStringLiteral("x"),
                                       QString(), QString(), QStringLiteral("install")));
    qunsetenv("TB_FAIL_WRITES");
    // The directory must still be in place and no .bak made, unlike a readable file with broken
    // content, which is moved aside.
    QVERIFY(QFileInfo(TBStore::storeCacheFilePath()).isDir());
    QVERIFY(!QFileInfo::exists(TBStore::storeCacheFilePath() + ".bak"));
}

void TestStoreCache::failedWriteIsReported()
{
    qputenv("TB_FAIL_WRITES", "StoreCache.json");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The store cache cannot be written"));
    QVERIFY(!TBStore::updateStoreCache(QStringLiteral("plugins"), QStringLiteral("X"), QStringLiteral("x"),
                                       QString(), QString(), QStringLiteral("install")));
    qunsetenv("TB_FAIL_WRITES");
    // init() left no cache, so a failed write must not leave an empty or partial one.
    QVERIFY(!QFileInfo::exists(TBStore::storeCacheFilePath()));
}

void TestStoreCache::pluginCachedForTheCurrentDevice_data()
{
    QTest::addColumn<QByteArray>("cache");
    QTest::addColumn<bool>("cached");
    QTest::newRow("no file") << QByteArray() << false;
    // Title or file name is enough: here the file name differs, in the next row the title does.
    QTest::newRow("by title") << QByteArray(R"({"plugins":[{"title":"X","fileName":"other","device":["DevA"]}]})") << true;
    QTest::newRow("by file name") << QByteArray(R"({"plugins":[{"title":"Y","fileName":"x.sdPlugin","device":["DevA"]}]})")
                                  << true;
    // The title matches, but the current device is DevA and only DevB is listed.
    QTest::newRow("another model") << QByteArray(R"({"plugins":[{"title":"X","device":["DevB"]}]})") << false;
    // The first entry matches by title and has no devices; the second would match by file name and
    // lists DevA. The answer is false because the search ends at the first match.
    QTest::newRow("the first match decides")
        << QByteArray(R"({"plugins":[{"title":"X","device":[]},{"fileName":"x.sdPlugin","device":["DevA"]}]})") << false;
}

void TestStoreCache::pluginCachedForTheCurrentDevice()
{
    QFETCH(QByteArray, cache);
    QFETCH(bool, cached);
    if (!cache.isEmpty())
        writeCache(cache);
    QCOMPARE(TBStore::isPluginCachedForCurrentDevice(QStringLiteral("X"), QStringLiteral("x.sdPlugin")), cached);
}

void TestStoreCache::otherModulesAreIgnored()
{
    // An unknown module is refused with false, and the check below shows that no cache file is
    // created on the way.
    QVERIFY(!TBStore::updateStoreCache(QStringLiteral("scenes"), QStringLiteral("X"), QStringLiteral("x"),
                                       QString(), QString(), QStringLiteral("install")));
    QVERIFY(!QFileInfo::exists(TBStore::storeCacheFilePath()));
}

void TestStoreCache::cachedPluginsForDevice()
{
    QCOMPARE(TBStore::cachedPluginsForDevice(QStringLiteral("DevA")), QJsonArray());
    writeCache(R"({"plugins":[{"fileName":"a","device":["DevA"]},{"fileName":"b","device":["DevB"]},
                              {"fileName":"c","device":["DevB","DevA"]}]})");
    // Entries a and c remain, in file order; c counts although DevA is second in its list.
    QJsonArray forA = TBStore::cachedPluginsForDevice(QStringLiteral("DevA"));
    QCOMPARE(forA.size(), 2);
    QCOMPARE(forA.at(0).toObject().value("fileName").toString(), QStringLiteral("a"));
    QCOMPARE(forA.at(1).toObject().value("fileName").toString(), QStringLiteral("c"));
    // An empty device name switches the filter off, so all three entries come back.
    QCOMPARE(TBStore::cachedPluginsForDevice(QString()).size(), 3);
}

// The parsed file is kept while its times say it is unchanged; a rewrite, even
// of the same size with its old modification time put back, is read again.
void TestStoreCache::aChangedCacheIsReadAgain()
{
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // Writes a cache that differs only in its device name and sets the modification time to the
    // same hour-old moment each time, so that time cannot give a rewrite away.
    auto writeAged = [&](const QByteArray& device) {
        writeCache(R"({"plugins":[{"fileName":"p.sdPlugin","device":[")" + device + R"("]}]})");
        QFile file(TBStore::storeCacheFilePath());
        // Setting a file time needs an open file. ReadWrite keeps the content just written, where
        // WriteOnly would truncate it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    };
    writeAged("AAAA");
    QCOMPARE(TBStore::cachedPluginDevices("p.sdPlugin"), QStringList{"AAAA"});
    // The second call finds an unchanged file and must give the same answer from what was kept.
    QCOMPARE(TBStore::cachedPluginDevices("p.sdPlugin"), QStringList{"AAAA"});
    // AAAA and BBBB have the same length, so size and modification time both stay equal and
    // something else, such as the change time, has to show the rewrite.
    writeAged("BBBB");
    QCOMPARE(TBStore::cachedPluginDevices("p.sdPlugin"), QStringList{"BBBB"});
    // Now the size differs too, by two bytes, with the modification time still the same.
    writeAged("CCCCCC");
    QCOMPARE(TBStore::cachedPluginDevices("p.sdPlugin"), QStringList{"CCCCCC"});
}

void TestStoreCache::mergeIntoExistingCache()
{
    writeCache(R"({"plugins":[{"title":"A","fileName":"a.sdPlugin","device":["Other"]}],
                   "icons":[{"title":"I"}]})");
    const QString other = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("other.json");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Entry a.sdPlugin is in both files under different titles, and b.sdPlugin only in this one.
    file.write(R"({"plugins":[{"title":"A2","fileName":"a.sdPlugin","device":["DevA","Other"]},
                              {"title":"B","fileName":"b.sdPlugin","device":["DevA"]}]})");
    // Closing flushes the text to disk before the merge opens the file by its path.
    file.close();
    QVERIFY(TBStore::mergeStoreCacheFile(other));
    const QJsonObject cache = readCache();
    // The entries are joined by file name: the existing title A wins over A2, DevA is added behind
    // Other, and Other is not listed twice. The unknown entry B goes to the end.
    QCOMPARE(cache.value("plugins").toArray(), QJsonDocument::fromJson(R"([
        {"title":"A","fileName":"a.sdPlugin","device":["Other","DevA"]},
        {"title":"B","fileName":"b.sdPlugin","device":["DevA"]}])").array());
    // Only the plugins are merged; the rest stays.
    QCOMPARE(cache.value("icons").toArray().size(), 1);
}

void TestStoreCache::mergeWithoutCacheCopiesTheFile()
{
    const QString other = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("other.json");
    const QByteArray bytes = R"({"plugins":[{"title":"A","fileName":"a","device":["X"]}]})";
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(TBStore::mergeStoreCacheFile(other));
    QFile cache(TBStore::storeCacheFilePath());
    QVERIFY(cache.open(QIODevice::ReadOnly));
    // The comparison is by bytes. Parsing and writing again would sort the keys, with device
    // before title, so this holds only for a plain copy.
    QCOMPARE(cache.readAll(), bytes);
}

void TestStoreCache::mergeRefusesMissingOrEmptyFiles()
{
    const QString other = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath("empty.json");
    // A source that does not exist is refused before the second refusal, a valid object without
    // plugins, is tried.
    QVERIFY(!TBStore::mergeStoreCacheFile(other + QStringLiteral(".missing")));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    QVERIFY(!TBStore::mergeStoreCacheFile(other));
    // Neither refusal may leave a cache behind, though none existed and a valid source would have
    // been copied into its place.
    QVERIFY(!QFileInfo::exists(TBStore::storeCacheFilePath()));
}

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestStoreCache)
#include "tst_storecache.moc"
