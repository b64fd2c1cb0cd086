// A save that fails as a full disk would ($TB_FAIL_WRITES) reports the failure
// in one warning line and leaves the file it would have replaced as it was; the
// profile store goes on answering with what is on disk.
#include <QDateTime>

#include "profiletestkit.h"
#include "TBStore/tbstore.h"

using namespace ProfileTestKit;

namespace {

QStringList s_warnings;
QtMessageHandler s_previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        s_warnings.append(message);
    s_previousHandler(type, context, message);
}

// Old enough that the next save moves the backups on.
void ageBackup(const QString& path)
{
    QFile backup(path);
    QVERIFY(backup.open(QIODevice::ReadWrite));
    QVERIFY(backup.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

QString storeCacheFile()
{
    return TBStore::storeCacheFilePath();
}

// A cache of one plugin entry, merged into the store cache.
QString otherCacheFile(const QString& title)
{
    const QString path = Utilities::getAppDataPath() + "/other-" + title + ".json";
    writeJson(path, QJsonObject{{"plugins", QJsonArray{QJsonObject{{"title", title},
                                                                   {"fileName", title + ".sdPlugin"},
                                                                   {"device", QJsonArray{modelA()}}}}}});
    return path;
}

}  // namespace

class TestFailedSaves : public QObject
{
    Q_OBJECT

private slots:
    void init() { freshStart(); }
    void cleanup();
    void cleanupTestCase() { TBProfileManager::release(); }
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
};

void TestFailedSaves::cleanup()
{
    qunsetenv("TB_FAIL_WRITES");
    if (s_previousHandler)
        qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
}

void TestFailedSaves::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("failing");        // the file name the seam fails
    QTest::addColumn<bool>("storeCache");        // a store cache merge, else a profile edit
    QTest::addColumn<bool>("backupsMoveOn");     // the edit rotates the backups
    QTest::addColumn<QStringList>("unchanged");  // files left byte for byte
    QTest::addColumn<bool>("editSaved");         // the manifest takes the edit

    QTest::newRow("manifest") << "manifest.json" << false << false
                              << QStringList{"manifest.json", "manifest.json.bak0", "manifest.json.bak1"} << false;
    QTest::newRow("newer backup") << "manifest.json.bak0" << false << true << QStringList{"manifest.json.bak0"}
                                  << true;
    // The newer backup stays where it is when it cannot move to the older slot.
    QTest::newRow("older backup") << "manifest.json.bak1" << false << true
                                  << QStringList{"manifest.json.bak0", "manifest.json.bak1"} << true;
    QTest::newRow("store cache") << "StoreCache.json" << true << false << QStringList{"StoreCache.json"} << false;
    QTest::newRow("store cache, first copy") << "StoreCache.json" << true << false << QStringList() << false;
}

void TestFailedSaves::failedSaveKeepsTheOldFile()
{
    QFETCH(QString, failing);
    QFETCH(bool, storeCache);
    QFETCH(bool, backupsMoveOn);
    QFETCH(QStringList, unchanged);
    QFETCH(bool, editSaved);

    // Three saves: the manifest with both backups.
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    QVERIFY(store->onInsertAction(profile.profileName, profile.profilePath, multiAction("0,0", store->getNewActionID())));
    ageBackup(manifestOf(profile) + ".bak0");
    QVERIFY(store->onInsertAction(profile.profileName, profile.profilePath, multiAction("0,1", store->getNewActionID())));
    if (backupsMoveOn)
        ageBackup(manifestOf(profile) + ".bak0");
    const bool firstCopy = storeCache && unchanged.isEmpty();
    if (storeCache && !firstCopy)
        QVERIFY(TBStore::mergeStoreCacheFile(otherCacheFile("first")));

    const QString folder = storeCache ? QFileInfo(storeCacheFile()).path() : profile.profilePath;
    QMap<QString, QByteArray> before;
    for (const QString& name : unchanged) {
        before.insert(name, TestFiles::readFile(folder + "/" + name));
        QVERIFY2(!before.value(name).isEmpty(), qPrintable(name));
    }
    const QStringList entriesBefore = entriesOf(folder);

    qputenv("TB_FAIL_WRITES", ("/" + failing).toUtf8());
    s_warnings.clear();
    s_previousHandler = qInstallMessageHandler(countingHandler);
    bool reported = false;
    if (storeCache)
        reported = !TBStore::mergeStoreCacheFile(otherCacheFile("second"));
    else
        reported = !store->onInsertAction(profile.profileName, profile.profilePath,
                                          multiAction("0,2", store->getNewActionID()));
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
    qunsetenv("TB_FAIL_WRITES");

    // One line, naming the file; the save itself fails only when its own file did.
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY2(s_warnings.first().contains(failing), qPrintable(s_warnings.first()));
    QCOMPARE(reported, !editSaved);

    for (const QString& name : unchanged)
        QVERIFY2(TestFiles::readFile(folder + "/" + name) == before.value(name), qPrintable(name));
    if (firstCopy)
        QVERIFY(!QFileInfo::exists(storeCacheFile()));
    // No temporary file stays behind.
    QCOMPARE(entriesOf(folder), entriesBefore);
    if (storeCache)
        return;

    // The store answers with what is on disk: the last state that was saved.
    const QJsonObject onDisk = readJson(manifestOf(profile));
    QCOMPARE(onDisk.value("Actions").toObject().contains("0,2"), editSaved);
    QCOMPARE(store->getProfileData(profile.profileName, profile.profilePath).manifest.object(), onDisk);
    QCOMPARE(store->onGetAction(profile.profileName, profile.profilePath, 0, 2).UUID.isEmpty(), !editSaved);
}

QTEST_MAIN(TestFailedSaves)
#include "tst_failedsaves.moc"
