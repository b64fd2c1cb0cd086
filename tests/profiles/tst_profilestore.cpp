// The profile store on real folders in the test's own data root: profiles and
// their manifests, actions, saves and backups, folder children, pages, the
// registry and its hand-over to the foreground monitor, and use from threads.
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent>

#include "monitordisplayfrontapplicationtool.h"
#include "profiletestkit.h"

using namespace ProfileTestKit;

// Drives the profile store through its singleton and checks each result twice where it can: in
// what the store returns and in the JSON that is read back from the folder without it. Tests build
// their state with the store's own create calls, or write broken files by hand. Dropping the
// singleton with release() and asking for it again stands for a program restart, so tests that
// tamper with files behind a living store do this before they look at the outcome. Rows from the
// data functions select the kind of damage. The tests share no state but the singletons and the
// data root.
class TestProfileStore : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record only argument types the meta-type system knows; the monitor test later
    // unpacks a ProfileInformation from a recorded signal.
    void initTestCase() { qRegisterMetaType<ProfileInformation>(); }
    // Qt Test calls this before each test function and again before each data row. The tests count
    // on it: many compare whole folder lists or sizes, which profiles left by an earlier row would
    // upset.
    void init() { freshStart(); }
    // Runs once after the last test, while the application object made by QTEST_MAIN still exists,
    // and drops the store instance the last test left behind.
    void cleanupTestCase() { TBProfileManager::release(); }

    void createProfileWritesManifest();
    // Qt Test pairs the functions by name: the one ending in _data fills the table, then its
    // partner runs once for each row.
    void currentProfileIsCreatedWhenUnusable_data();
    void currentProfileIsCreatedWhenUnusable();
    void actionsFollowOnDisk();
    void manySavesLeaveNoTemporaryFiles();
    void restoreBackup_data();
    void restoreBackup();
    void brokenManifestIsRestored_data();
    void brokenManifestIsRestored();
    void quarantineKeepsTheProfile_data();
    void quarantineKeepsTheProfile();
    void brokenSettingsKeepTheModelsProfile_data();
    void brokenSettingsKeepTheModelsProfile();
    void actionIdsAreFresh();
    void folderChildCreateRemoveCopy();
    void folderRemovalStaysInsideItsProfile();
    void linkedFolderIsNeverWrittenThrough();
    void pages();
    void registryFeedsTheForegroundMonitor();
    void concurrentEditsAreNotLost();
};

// Creates one profile and follows it from the returned data to the manifest on disk, then to the
// registry, and last to a second store instance that has only the disk to learn from.
void TestProfileStore::createProfileWritesManifest()
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    // Five groups of 8, 4, 4, 4 and 12 characters, laid out like a UUID but allowing every capital
    // letter and not just hex digits. The anchors matter: the name is used directly as a folder
    // name, so nothing may stand before or after the pattern.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]{8}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{12}\\.sdProfile$"))
                .match(profile.profileName)
                .hasMatch());
    // The store hands out paths with native separators, so the expected path is converted before
    // the comparison; on Windows a plain join with "/" would differ.
    QCOMPARE(profile.profilePath,
             QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + profile.profileName));
    const QJsonObject manifest = readJson(manifestOf(profile));
    // Only the presence of the keys is checked here, so an empty value passes. The key is also the
    // failure message, which tells the reader which one is absent.
    for (const char* key : {"Actions", "DeviceModel", "DeviceUUID", "Name", "Version", "Pages",
                            "AppIdentifier", "AppIdentifier0", "AppIdentifier1", "AppIdentifier2"})
        QVERIFY2(manifest.contains(QLatin1String(key)), key);
    QCOMPARE(manifest.value("DeviceModel").toString(), QStringLiteral("20GBA9901"));
    QCOMPARE(manifest.value("DeviceUUID").toString(), modelA());
    QCOMPARE(manifest.value("Version").toString(), QStringLiteral("1.0"));
    // A new profile is its own first page: the inner "Pages" array starts with the profile's own
    // folder name. The page tests below build their lists on the same rule.
    QCOMPARE(manifest.value("Pages").toObject().value("Pages").toArray(),
             QJsonArray{profile.profileName});
    QVERIFY(!manifest.value("Name").toString().isEmpty());

    // Registered, and found again after a restart.
    QCOMPARE(store->getProfileInformationList(modelA()).size(), 1);
    TBProfileManager::release();
    // Comparing the whole list, and not just looking for the name, also proves that creating a
    // profile leaves no second folder that counts as a profile.
    QCOMPARE(TBProfileManager::instance()->listProfileFolders(), QStringList{profile.profileName});
    QCOMPARE(TBProfileManager::instance()->loadProfile(profile.profileName).deviceUUID, modelA());
}

// Each row is one state of the remembered profile that the caller passes in. Only "usable" may
// come back unchanged; the other three must lead to a new profile.
void TestProfileStore::currentProfileIsCreatedWhenUnusable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("nothing remembered") << "none";
    QTest::newRow("folder gone") << "missing";
    QTest::newRow("another model's profile") << "foreign";
    QTest::newRow("usable") << "usable";
}

// Passes a remembered name and path to getOrCreateCurrentProfile and checks which profile comes
// back, what the two variables hold afterwards, and whether the settings file was updated.
void TestProfileStore::currentProfileIsCreatedWhenUnusable()
{
    QFETCH(QString, kind);
    TBProfileManager* store = TBProfileManager::instance();
    QString name, path;
    if (kind == "missing") {
        // The name has a valid shape, so the only thing wrong with it is that no such folder
        // exists.
        name = "GONE0000-0000-0000-0000-000000000000.sdProfile";
        path = Utilities::getProfilesPath() + "/" + name;
    } else if (kind == "foreign" || kind == "usable") {
        // One call serves two rows: a profile of model B is foreign to the model A request below,
        // a profile of model A is usable for it.
        const ProfileData other = store->createProfile(kind == "foreign" ? modelB() : modelA(), QString());
        name = other.profileName;
        path = other.profilePath;
    }
    // The call below takes name and path by reference and overwrites them when it creates a
    // profile, so the original name has to be saved to tell reuse from replacement.
    const QString givenName = name;
    const ProfileData profile = store->getOrCreateCurrentProfile(modelA(), name, path);
    QCOMPARE(profile.deviceUUID, modelA());
    QCOMPARE(name, profile.profileName);
    QCOMPARE(path, profile.profilePath);
    if (kind == "usable")
        QCOMPARE(name, givenName);
    else
        QVERIFY(name != givenName);
    QVERIFY(QFileInfo::exists(manifestOf(profile)));

    // A new profile becomes the model's remembered one; a usable one is the
    // caller's to remember.
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    // The key is the model id with "DeviceConfig/" joined straight on, with no separator between
    // them. In the "usable" row the value must still be absent, which reads as an empty string.
    QCOMPARE(settings.value(modelA() + "DeviceConfig/tbProfileName").toString(),
             kind == "usable" ? QString() : profile.profileName);
    if (kind == "usable")
        return;
    QCOMPARE(settings.value(modelA() + "DeviceConfig/tbProfilePath").toString(), profile.profilePath);

    // The calls that follow take no model argument and work on the current device, so it has to be
    // set first.
    Utilities::setCurrentDevice(modelA());
    QCOMPARE(store->getCurrentProfileName(), profile.profileName);
    QCOMPARE(store->loadCurrentDeviceManifest().object().value("DeviceUUID").toString(), modelA());
    // Asked a second time on purpose: loading the manifest in between must not switch the current
    // profile to another one.
    QCOMPARE(store->getCurrentProfileName(), profile.profileName);
}

// Follows one action through insert, file, read back and removal, then tries a profile that does
// not exist, and last the detour by which extra function buttons land in another profile.
void TestProfileStore::actionsFollowOnDisk()
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    // The coordinates "2,1" are the key in the manifest's "Actions" object; the same key is
    // addressed as the two numbers 2 and 1 in onGetAction and onRemoveAction.
    ActionData action = multiAction("2,1", store->getNewActionID());
    action.Settings = QJsonObject{{"path", "/usr/bin/true"}};
    QVERIFY(store->onInsertAction(profile.profileName, profile.profilePath, action));

    // Read from the file right after the insert, with no release or flush between, so the insert
    // must have reached the disk by the time it returns true.
    const QJsonObject stored = readJson(manifestOf(profile)).value("Actions").toObject().value("2,1").toObject();
    QCOMPARE(stored.value("ActionID").toString(), action.ActionID);
    QCOMPARE(stored.value("UUID").toString(), action.UUID);
    QCOMPARE(stored.value("Settings").toObject(), action.Settings);
    QCOMPARE(stored.value("Actions").toArray().size(), 2);

    const ActionData back = store->onGetAction(profile.profileName, profile.profilePath, 2, 1);
    QCOMPARE(back.coordinates, QStringLiteral("2,1"));
    QCOMPARE(back.ActionID, action.ActionID);
    QCOMPARE(back.UUID, action.UUID);
    QCOMPARE(back.Settings, action.Settings);
    const QList<ActionData> listed = store->getProfileData(profile.profileName, profile.profilePath).actionList();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().coordinates, QStringLiteral("2,1"));
    QCOMPARE(listed.first().Actions.size(), 2);

    QVERIFY(store->onRemoveAction(profile.profileName, profile.profilePath, 2, 1));
    QVERIFY(!readJson(manifestOf(profile)).value("Actions").toObject().contains("2,1"));
    // Removing from an empty key still succeeds: true means the key is empty afterwards, not that
    // something was deleted. Reading such a key gives an action with an empty UUID, which is how
    // callers recognise it.
    QVERIFY(store->onRemoveAction(profile.profileName, profile.profilePath, 2, 1));
    QVERIFY(store->onGetAction(profile.profileName, profile.profilePath, 2, 1).UUID.isEmpty());

    // A profile that does not exist takes nothing.
    QVERIFY(!store->onInsertAction("NOPE.sdProfile", Utilities::getProfilesPath() + "/NOPE.sdProfile", action));
    QVERIFY(!store->onRemoveAction("NOPE.sdProfile", Utilities::getProfilesPath() + "/NOPE.sdProfile", 0, 0));

    // Extra function buttons go to the model's "btn_" profile named by Icon.
    const ProfileData btn = store->createBtnProfile(modelA(), QString());
    // The name is built from the model id and not drawn at random, so a model has one fixed "btn_"
    // profile.
    QCOMPARE(btn.profileName, "btn_" + modelA());
    QCOMPARE(readJson(manifestOf(btn)).value("Name").toString(), QStringLiteral("btn"));
    ActionData extra = action;
    extra.Controller = "btn";
    extra.Icon = btn.profileName;
    extra.coordinates = "0,4";
    // The call still names the ordinary profile. Controller "btn" together with the profile name
    // in Icon sends the action elsewhere, so both manifests are checked: "0,4" must be in the one
    // and absent from the other.
    QVERIFY(store->onInsertAction(profile.profileName, profile.profilePath, extra));
    QVERIFY(readJson(manifestOf(btn)).value("Actions").toObject().contains("0,4"));
    QVERIFY(!readJson(manifestOf(profile)).value("Actions").toObject().contains("0,4"));
    // A "btn_" profile has a manifest like the others but must stay out of the list of profile
    // folders, or it would turn up as a profile to choose.
    QVERIFY(!store->listProfileFolders().contains(btn.profileName));
}

// Saves the same manifest a hundred times in a row, then looks at what lies in the folder and at
// how the two backup slots move on.
void TestProfileStore::manySavesLeaveNoTemporaryFiles()
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    for (int i = 0; i < 100; ++i) {
        // Gives 100 different keys on five columns: i = 7 becomes "2,1" and i = 99 becomes "4,19".
        // With a repeated key the count of 100 below could not hold.
        ActionData action = multiAction(QStringLiteral("%1,%2").arg(i % 5).arg(i / 5), store->getNewActionID());
        QVERIFY(store->onInsertAction(profile.profileName, profile.profilePath, action));
    }
    // These three names are all that may lie in the folder. The loop does not demand them: the
    // older slot may well be missing after a quick run of saves.
    const QSet<QString> allowed{"manifest.json", "manifest.json.bak0", "manifest.json.bak1"};
    for (const QString& entry : entriesOf(profile.profilePath))
        QVERIFY2(allowed.contains(entry), qPrintable(entry));
    QCOMPARE(readJson(manifestOf(profile)).value("Actions").toObject().size(), 100);
    QVERIFY(parses(manifestOf(profile) + ".bak0"));

    // Once the newest backup is old, the next save moves it to the older slot.
    QFile backup(manifestOf(profile) + ".bak0");
    // ReadWrite, because setFileTime needs an open file and WriteOnly alone would truncate the
    // backup.
    QVERIFY(backup.open(QIODevice::ReadWrite));
    // The saves above took place close together, so the backup is still young. Setting its file
    // time back one hour makes it old without a wait.
    QVERIFY(backup.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    backup.close();
    QVERIFY(store->onRemoveAction(profile.profileName, profile.profilePath, 0, 0));
    QVERIFY(parses(manifestOf(profile) + ".bak1"));
    // The backup holds the state before the removal, 100 actions, while the manifest has the state
    // after it, 99. A backup written after the change would show 99 in both.
    QCOMPARE(readJson(manifestOf(profile) + ".bak0").value("Actions").toObject().size(), 100);
    QCOMPARE(readJson(manifestOf(profile)).value("Actions").toObject().size(), 99);
}

// Each row gives the bytes of the manifest and the state of the newest backup; the name that must
// win tells which of the three files was used.
void TestProfileStore::restoreBackup_data()
{
    QTest::addColumn<QByteArray>("manifest");  // "<missing>" for no file
    QTest::addColumn<bool>("newestBroken");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("missing") << QByteArray("<missing>") << false << "newer";
    QTest::newRow("empty") << QByteArray() << false << "newer";
    QTest::newRow("cut") << QByteArray("{\"Actions\": {\"0,0\": {") << false << "newer";
    QTest::newRow("newest backup broken too") << QByteArray("") << true << "older";
    // One known key is enough for a manifest to count as good: this one has a name but no model
    // and no actions, and the backups must still leave it alone.
    QTest::newRow("good manifest stays") << QByteArray("{\"Name\": \"good\"}") << false << "good";
}

// Builds a profile folder by hand, with two backups and a manifest as the row asks, and lets
// restoreBackup choose. The "Name" value marks each file, so the outcome shows where the content
// came from.
void TestProfileStore::restoreBackup()
{
    QFETCH(QByteArray, manifest);
    QFETCH(bool, newestBroken);
    QFETCH(QString, expectedName);
    const QString name = "RESTORE0-0000-0000-0000-000000000000.sdProfile";
    const QString folder = Utilities::getProfilesPath() + "/" + name;
    const QString path = folder + "/manifest.json";
    // This must come first: it also brings the profile folder into being, and the plain QFile
    // writes below cannot create a missing folder.
    writeJson(path + ".bak1", QJsonObject{{"Name", "older"}, {"DeviceUUID", modelA()}});
    if (newestBroken) {
        // The file is local to this block, so it is flushed and closed at the closing brace,
        // before the store reads it.
        QFile f(path + ".bak0");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{broken");
    } else {
        writeJson(path + ".bak0", QJsonObject{{"Name", "newer"}, {"DeviceUUID", modelA()}});
    }
    QFile older(path + ".bak1");
    QVERIFY(older.open(QIODevice::ReadWrite));
    // Both backups were written moments apart. Two hours back makes the file time agree with the
    // slot number about which one is older.
    QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    older.close();
    // Empty bytes still create a file, one of length zero; only the marker leaves the manifest
    // out. The two cases are separate rows.
    if (manifest != "<missing>") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(manifest);
    }
    TBProfileManager::instance()->restoreBackup(name);
    QCOMPARE(readJson(path).value("Name").toString(), expectedName);
    // Checked once in the file and once through the store, so a repaired file with a stale picture
    // of it in memory would not pass.
    QCOMPARE(TBProfileManager::instance()->loadProfile(name).name, expectedName);
}

// The damage ranges from text that does not parse to valid JSON of the wrong shape. The last two
// rows use the same bytes and differ only in whether a backup exists.
void TestProfileStore::brokenManifestIsRestored_data()
{
    QTest::addColumn<bool>("onPage");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("hasBackup");
    QTest::newRow("page cut") << true << QByteArray("{\"Actions\": {\"0,0\": {") << true;
    QTest::newRow("page empty") << true << QByteArray() << true;
    QTest::newRow("page of the wrong shape") << true << QByteArray("{\"Actions\": []}") << true;
    QTest::newRow("an array") << false << QByteArray("[{\"Name\": \"x\"}]") << true;
    // Parses, and has the right model and a name; only "Actions" is an array where an object
    // belongs. Checking the syntax alone would let it through.
    QTest::newRow("actions as a list")
        << false << QByteArray("{\"Actions\": [], \"DeviceUUID\": \"TessaBoard[428]\", \"Name\": \"x\"}") << true;
    QTest::newRow("model id a number") << false << QByteArray("{\"DeviceUUID\": 428, \"Name\": \"x\"}") << true;
    QTest::newRow("nothing the store reads") << false << QByteArray("{\"Hello\": \"world\"}") << true;
    QTest::newRow("no backup: left as it is") << false << QByteArray("{\"Hello\": \"world\"}") << false;
}

// As after a restart: the broken manifest is found by the start-up repair, which
// takes its backup (with a log line) or, without one, leaves it untouched.
void TestProfileStore::brokenManifestIsRestored()
{
    QFETCH(bool, onPage);
    QFETCH(QByteArray, manifest);
    QFETCH(bool, hasBackup);
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    // Made in every row, also when the profile itself is the one to be broken, so that both cases
    // start from the same folders.
    const ProfileData page = store->createPageProfile(modelA(), profile.profileName, QJsonObject());
    QVERIFY(!page.isEmpty());
    const ProfileData broken = onPage ? page : profile;
    const QString path = manifestOf(broken);
    if (hasBackup)
        writeJson(path + ".bak0", QJsonObject{{"Actions", QJsonObject()}, {"DeviceUUID", modelA()}, {"Name", "from backup"}});
    // Written after the page was created, since that call works on the parent profile and needs
    // its manifest whole.
    TestFiles::writeFile(path, manifest);
    // Without this the next call would get the old instance, which knew the profile before it was
    // damaged.
    TBProfileManager::release();

    // ignoreMessage has to be set up before the message appears. It is a check as well: Qt Test
    // fails the test if an expected message never comes, so the log line itself is required.
    if (hasBackup)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^TBProfileManager: restored \".*/manifest\\.json\" from \"manifest\\.json\\.bak0\"$"));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^TBProfileManager: no usable backup for \".*/manifest\\.json\"$"));
    store = TBProfileManager::instance();
    // The call names the top profile in the page rows too. A page lies below its parent's folder,
    // and its manifest has to be repaired along with the parent.
    store->restoreBackup(profile.profileName);
    if (!hasBackup) {
        // Compared byte for byte, so even writing the same JSON again with other spacing would
        // fail. The store then reports the profile as empty instead of guessing at its contents.
        QCOMPARE(TestFiles::readFile(path), manifest);
        QVERIFY(store->loadProfile(profile.profileName).isEmpty());
        return;
    }
    QCOMPARE(readJson(path).value("Name").toString(), QStringLiteral("from backup"));
    QCOMPARE(store->getProfileData(broken.profileName, broken.profilePath).name, QStringLiteral("from backup"));
    QCOMPARE(store->getProfileData(broken.profileName, broken.profilePath).deviceUUID, modelA());
}

// Each row lists the two backups and what must follow from them: the manifest that comes back and
// the backup left beside it.
void TestProfileStore::quarantineKeepsTheProfile_data()
{
    QTest::addColumn<QByteArray>("newerBackup");  // "" for none
    QTest::addColumn<QByteArray>("olderBackup");
    QTest::addColumn<QByteArray>("restored");  // "" when nothing comes back
    QTest::addColumn<QByteArray>("kept");      // the older backup that stays beside it; "" none
    const QByteArray newer("{\"Actions\": {}, \"DeviceUUID\": \"TessaBoard[428]\", \"Name\": \"newer\"}");
    const QByteArray older("{\"Actions\": {}, \"DeviceUUID\": \"TessaBoard[428]\", \"Name\": \"older\"}");
    QTest::newRow("newest backup good") << newer << older << newer << older;
    // The cut newer backup is passed over, the older one becomes the manifest, and so none remains
    // for a second recovery.
    QTest::newRow("only the older backup good") << QByteArray("{\"Actions\": {") << older << older << QByteArray();
    QTest::newRow("no backup") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

// What the start-up recovery does with the profile its breadcrumb names: the
// folder goes to the quarantine whole and comes back from its newest good
// backup, keeping the older ones; each time one backup is used up.
void TestProfileStore::quarantineKeepsTheProfile()
{
    QFETCH(QByteArray, newerBackup);
    QFETCH(QByteArray, olderBackup);
    QFETCH(QByteArray, restored);
    QFETCH(QByteArray, kept);
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    // A page and an image: everything below the folder moves and comes back.
    QVERIFY(!store->createPageProfile(modelA(), profile.profileName, QJsonObject()).isEmpty());
    TestFiles::writeFile(profile.profilePath + "/Images/key.png", "PNG");
    if (!olderBackup.isEmpty()) {
        // The older backup is written and dated two hours back before the newer one is written, so
        // slot and file time give the same order.
        TestFiles::writeFile(manifestOf(profile) + ".bak1", olderBackup);
        QFile older(manifestOf(profile) + ".bak1");
        QVERIFY(older.open(QIODevice::ReadWrite));
        QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    }
    if (!newerBackup.isEmpty())
        TestFiles::writeFile(manifestOf(profile) + ".bak0", newerBackup);
    // Maps each relative path to the file's bytes, hidden files and subfolders included. Comparing
    // two such maps finds a missing, an extra and a changed file alike, wherever the folder has
    // moved to.
    auto filesBelow = [](const QString& folder) {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files.insert(QDir(folder).relativeFilePath(file), TestFiles::readFile(file));
        }
        return files;
    };
    const QMap<QString, QByteArray> before = filesBelow(profile.profilePath);
    TBProfileManager::release();
    store = TBProfileManager::instance();

    const QString entry = store->quarantineProfile(profile.profileName);
    QCOMPARE(QFileInfo(entry).absolutePath(), QDir(Utilities::getQuarantinePath()).absolutePath());
    // Something stands before the name in the quarantine, so that the same profile can be put
    // there several times; the loop below needs a new entry each time.
    QVERIFY2(entry.endsWith("-" + profile.profileName), qPrintable(entry));
    // The quarantine must hold the state from before, backups included, even where one of them has
    // just been used to bring the profile back.
    QCOMPARE(filesBelow(entry), before);
    if (restored.isEmpty()) {
        QVERIFY(!QFileInfo::exists(profile.profilePath));
        QVERIFY(!store->listProfileFolders().contains(profile.profileName));
        return;
    }
    QCOMPARE(store->loadProfile(profile.profileName).name,
             QJsonDocument::fromJson(restored).object().value("Name").toString());
    // The expected folder is the old one with both backups taken out and the restored bytes as
    // manifest; the older backup goes back in only if it was not the one used. The page and the
    // image must be there unchanged.
    QMap<QString, QByteArray> expected = before;
    expected.remove("manifest.json.bak0");
    expected.remove("manifest.json.bak1");
    expected.insert("manifest.json", restored);
    if (!kept.isEmpty())
        expected.insert("manifest.json.bak1", kept);
    QCOMPARE(filesBelow(profile.profilePath), expected);

    // Should every restored copy break the start too, each goes to the
    // quarantine beside the first, and once the backups are used up nothing
    // comes back: no loop.
    int quarantines = 1;
    QString last = entry;
    // The limit ends the loop if the store keeps bringing the profile back: the count then stands
    // at 4 and the comparison below fails, where the test would otherwise run on forever.
    while (QFileInfo::exists(profile.profilePath) && quarantines <= 3) {
        const QString next = store->quarantineProfile(profile.profileName);
        QVERIFY(!next.isEmpty());
        QVERIFY(next != last);
        last = next;
        ++quarantines;
    }
    // With two good backups the first quarantine restores the newer, the second the older and the
    // third nothing: 3. With only the older one good it is used up at the first, and the second
    // restores nothing: 2.
    QCOMPARE(quarantines, kept.isEmpty() ? 2 : 3);
    QVERIFY(QFileInfo::exists(entry + "/manifest.json"));
    QVERIFY(!QFileInfo::exists(profile.profilePath));

    // A name that leaves the profiles folder moves nothing.
    QVERIFY(store->quarantineProfile("../config").isEmpty());
    QVERIFY(QFileInfo(Utilities::getConfigPath()).isDir());
}

// Four ways for the settings file to lose the remembered profile. The last one can neither be read
// nor be written again.
void TestProfileStore::brokenSettingsKeepTheModelsProfile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("cut in the profile's entry") << "cut";
    QTest::newRow("emptied") << "empty";
    QTest::newRow("not text") << "binary";
    QTest::newRow("a folder in its place") << "folder";
}

// Remembers a profile, ruins the settings file and asks for the current profile as a start would.
// The store has to find the model's own profile on disk and must not create a fresh one.
void TestProfileStore::brokenSettingsKeepTheModelsProfile()
{
    QFETCH(QString, kind);
    TBProfileManager* store = TBProfileManager::instance();
    // A profile of another model, made first, so that simply taking any folder found on disk would
    // not do.
    store->createProfile(modelB(), QString());
    const ProfileData own = store->createProfile(modelA(), QString());
    Utilities::setDeviceCurrentProfile(modelA(), own.profileName, own.profilePath);
    TBProfileManager::release();

    const QString settings = Utilities::getSettingsFilePath();
    const QByteArray bytes = TestFiles::readFile(settings);
    // Guards the "cut" row: were the key absent, indexOf would return -1 and the cut would fall
    // after three bytes instead of inside the entry.
    QVERIFY(bytes.contains("tbProfileName"));
    if (kind == "cut") {
        // Keeps the file up to and including "tbPr", so it ends in the middle of the key.
        TestFiles::writeFile(settings, bytes.left(bytes.indexOf("tbProfileName") + 4));
    } else if (kind == "empty") {
        TestFiles::writeFile(settings, QByteArray());
    } else if (kind == "binary") {
        QByteArray noise;
        // Fixed bytes, the same in every run. As 37 is odd, the low eight bits go through all 256
        // values, zero and control bytes included, before they repeat.
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 37) ^ 0xA5));
        TestFiles::writeFile(settings, noise);
    } else {
        // The file has to go first, since mkpath cannot make a folder where a file of that name
        // exists.
        QVERIFY(QFile::remove(settings));
        QVERIFY(QDir().mkpath(settings));
    }

    QString name, path;
    Utilities::getDeviceCurrentProfile(modelA(), name, path);
    // The square brackets of the model id are escaped because they would otherwise form a
    // character class; the profile name is escaped for the same reason. The warning must appear in
    // every row.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^TBProfileManager: no usable current profile of \"TessaBoard\\[428\\]\" "
                                            "in the settings file; taking \"" + QRegularExpression::escape(own.profileName)
                                            + "\" found on disk$"));
    const ProfileData current = TBProfileManager::instance()->getOrCreateCurrentProfile(modelA(), name, path);
    QCOMPARE(current.profileName, own.profileName);
    QCOMPARE(name, own.profileName);
    QCOMPARE(path, own.profilePath);
    // Still the two profiles made above: the user's profile was found again and no empty one was
    // put in its place.
    QCOMPARE(TBProfileManager::instance()->listProfileFolders().size(), 2);
    if (kind == "folder")
        return;  // nothing can be written there
    // Reads the settings file anew: the profile found on disk has been written back, so the next
    // start finds it without searching.
    Utilities::getDeviceCurrentProfile(modelA(), name, path);
    QCOMPARE(name, own.profileName);
}

// Draws many ids from one store and checks their form and that none repeats, then checks the form
// of a new image name.
void TestProfileStore::actionIdsAreFresh()
{
    TBProfileManager* store = TBProfileManager::instance();
    // The same pattern as a profile folder name, without the ending.
    const QRegularExpression form(QStringLiteral("^[A-Z0-9]{8}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = store->getNewActionID();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        QVERIFY(!seen.contains(id));
        seen.insert(id);
    }
    const ProfileData profile = store->createProfile(modelA(), QString());
    const QString image = store->getNewImageFileName(profile.profilePath, "png");
    QVERIFY(QRegularExpression("^[A-Z0-9]{27}\\.png$").match(image).hasMatch());
}

// Follows folder actions through their life: a child is created with its back key, a second child
// is nested in it, both are copied into another profile, and the originals are removed.
void TestProfileStore::folderChildCreateRemoveCopy()
{
    // A program folder with the back-to-parent plugin's image.
    const QString program = qEnvironmentVariable("TB_TEST_TMP") + "/program-folder";
    QFile image(program + "/plugins/com.velmora.tessaboard.profile.backtoparent.sdPlugin/Images/back.png");
    // QFile does not create missing folders, so the path has to exist before the image is opened
    // for writing.
    QDir().mkpath(QFileInfo(image).path());
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write("PNG");
    image.close();
    // Must be set before the first child is created, because its back key gets its picture from
    // the program folder.
    qputenv("TB_PROGRAM_DIR", program.toUtf8());

    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData main = store->createProfile(modelA(), QString());
    const ProfileData child = store->createFolderActionProfile(modelA(), main.profileName);
    QVERIFY(!child.profileName.isEmpty());
    QCOMPARE(child.profilePath,
             QDir::toNativeSeparators(main.profilePath + "/profiles/" + child.profileName));
    const QJsonObject childManifest = readJson(manifestOf(child));
    QCOMPARE(childManifest.value("Name").toString(), QString());
    QCOMPARE(childManifest.value("DeviceUUID").toString(), modelA());
    const QJsonObject back = childManifest.value("Actions").toObject().value("0,0").toObject();
    QCOMPARE(back.value("UUID").toString(), QStringLiteral("com.velmora.tessaboard.profile.backtoparent"));
    // The manifest holds a bare file name, which is looked up in the child's own "Images" folder.
    // The picture is therefore a copy there and does not depend on the program folder.
    const QString backImage = back.value("States").toArray().at(0).toObject().value("Image").toString();
    QVERIFY(backImage.endsWith(".png"));
    QVERIFY(QFileInfo::exists(child.profilePath + "/Images/" + backImage));

    // The main page holds a folder action; the child holds a nested one.
    ActionData openChild = multiAction("1,0", store->getNewActionID());
    openChild.UUID = "com.velmora.tessaboard.profile.openchild";
    openChild.Settings = QJsonObject{{"ProfileUUID", child.profileName}};
    QVERIFY(store->onInsertAction(main.profileName, main.profilePath, openChild));
    // The nested child is created with the main profile as owner, not with the first child.
    // Folders are not nested on disk: they lie side by side in the main profile's "profiles"
    // folder, and only the "ProfileUUID" in an action's settings says which one opens which.
    const ProfileData nested = store->createFolderActionProfile(modelA(), main.profileName);
    ActionData openNested = openChild;
    openNested.ActionID = store->getNewActionID();
    openNested.coordinates = "2,0";
    openNested.Settings = QJsonObject{{"ProfileUUID", nested.profileName}};
    QVERIFY(store->onInsertAction(child.profileName, child.profilePath, openNested));
    QVERIFY(store->onInsertAction(child.profileName, child.profilePath, multiAction("3,0", store->getNewActionID())));

    // Searches for the profile that holds the action opening the given child, which is the way
    // back up: from the child to the main profile, and from the nested one to the child.
    QCOMPARE(store->getFolderProfileData(child.profileName, main.profilePath).profileName, main.profileName);
    QCOMPARE(store->getFolderProfileData(nested.profileName, main.profilePath).profileName, child.profileName);
    QVERIFY(store->getFolderProfileData("NONE.sdProfile", main.profilePath).isEmpty());

    // Copy into another profile: new folders, new ids everywhere, links re-pointed.
    const ProfileData target = store->createProfile(modelA(), QString());
    // The caller chooses the name of the copied folder; the name of the nested copy is chosen
    // during the copy and has to be read from the copied action.
    const QString copyName = store->getNewTBProfileName(target.profileName);
    const QStringList idsBefore = actionIdsBelow(main.profilePath);
    QVERIFY(store->copyFolderActionProfile(main.profilePath, child.profileName, target.profilePath, copyName));
    const QString copyFolder = target.profilePath + "/profiles/" + copyName;
    const QJsonObject copied = readJson(copyFolder + "/manifest.json").value("Actions").toObject();
    QCOMPARE(copied.keys(), QStringList({"0,0", "2,0", "3,0"}));
    const QString nestedCopy = copied.value("2,0").toObject().value("Settings").toObject().value("ProfileUUID").toString();
    // Were the old name kept, the copy would point to a folder that does not exist in the target
    // profile.
    QVERIFY(nestedCopy != nested.profileName);
    QVERIFY(QFileInfo::exists(target.profilePath + "/profiles/" + nestedCopy + "/manifest.json"));
    QVERIFY(QFileInfo::exists(copyFolder + "/Images/" + backImage));
    const QStringList idsAfter = actionIdsBelow(target.profilePath + "/profiles");
    QCOMPARE(idsAfter.size(), 6);  // back key, folder action, routine and its two sub-actions, nested back key
    for (const QString& id : idsAfter)
        QVERIFY2(!idsBefore.contains(id), qPrintable(id));
    // A set drops duplicates, so equal sizes mean that no id occurs twice within the copy; the
    // loop above has shown that none comes from the source.
    QCOMPARE(QSet<QString>(idsAfter.begin(), idsAfter.end()).size(), idsAfter.size());
    QVERIFY(!store->copyFolderActionProfile(main.profilePath, "NONE.sdProfile", target.profilePath, "X.sdProfile"));

    // Removing the child takes its nested child along, and nothing else.
    QVERIFY(store->removeFolderActionProfile(child.profileName, main.profileName));
    QVERIFY(!QFileInfo::exists(child.profilePath));
    QVERIFY(!QFileInfo::exists(nested.profilePath));
    QVERIFY(QFileInfo::exists(manifestOf(main)));
    QVERIFY(QFileInfo::exists(copyFolder));
    // Unlike removing an action from an empty key, removing a child that is already gone reports
    // false.
    QVERIFY(!store->removeFolderActionProfile(child.profileName, main.profileName));
    // With an empty name the joined path would be the folder that holds all the children.
    QVERIFY(!store->removeFolderActionProfile(QString(), main.profileName));
    qunsetenv("TB_PROGRAM_DIR");
}

// Tries to make a removal reach beyond its profile, first through links in a child's manifest and
// then through the names passed in, and checks each time that the neighbours are still there.
void TestProfileStore::folderRemovalStaysInsideItsProfile()
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData main = store->createProfile(modelA(), QString());
    const ProfileData sibling = store->createProfile(modelA(), QString());
    // A file outside the profiles whose survival shows that the config folder was not deleted.
    const QString sentinel = Utilities::getAppDataPath() + "/config/sentinel.txt";
    QFile s(sentinel);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.close();
    const ProfileData child = store->createFolderActionProfile(modelA(), main.profileName);
    QVERIFY(!child.isEmpty());
    // A hand-edited child that names places outside its profile.
    QJsonObject manifest = readJson(manifestOf(child));
    QJsonObject actions = manifest.value("Actions").toObject();
    int column = 1;
    // Seen from the main profile's "profiles" folder these lead to the folder of all profiles, the
    // main profile itself, its sibling, the application data by absolute path, and the config
    // folder.
    for (const QString& escape : {QString("../.."), QString(".."), QString("../../") + sibling.profileName,
                                  Utilities::getAppDataPath(), QString("../../../config")}) {
        // Columns start at 1, so the links take the keys "1,0" to "5,0" and the back key at "0,0"
        // stays.
        actions.insert(QStringLiteral("%1,0").arg(column++),
                       QJsonObject{{"UUID", "com.velmora.tessaboard.profile.openchild"},
                                   {"ActionID", store->getNewActionID()},
                                   {"Settings", QJsonObject{{"ProfileUUID", escape}}}});
    }
    // toObject() gave a copy, so the changed actions have to be put back into the manifest before
    // it is written.
    manifest.insert("Actions", actions);
    writeJson(manifestOf(child), manifest);
    // The file was changed behind the store's back; a new instance has to read the links from
    // disk.
    TBProfileManager::release();
    store = TBProfileManager::instance();

    // The bad links do not make the removal fail: the child itself goes, and the places they name
    // are left alone.
    QVERIFY(store->removeFolderActionProfile(child.profileName, main.profileName));
    QVERIFY(!QFileInfo::exists(child.profilePath));
    QVERIFY(QFileInfo::exists(manifestOf(main)));
    QVERIFY(QFileInfo::exists(manifestOf(sibling)));
    QVERIFY(QFileInfo::exists(sentinel));
    // The same attempt through the arguments: once in the child's name, once in the parent's. Both
    // are refused with false.
    QVERIFY(!store->removeFolderActionProfile("../" + sibling.profileName, main.profileName));
    QVERIFY(!store->removeFolderActionProfile(main.profileName, ".."));
    // These calls are judged by what is left on disk, the two checks that follow.
    store->removeProfile("..");
    store->removeProfile("../config");
    QVERIFY(QFileInfo::exists(sentinel));
    QVERIFY(QFileInfo::exists(manifestOf(sibling)));

    // An ordinary removal at the end shows that the refusals above do not come from a store that
    // deletes nothing.
    store->removeProfile(main.profileName);
    QVERIFY(!QFileInfo::exists(main.profilePath));
    QVERIFY(store->getProfileData(main.profileName, main.profilePath).isEmpty());
}

// Puts links to a folder outside where the store expects its own, first for a whole profile and
// then for a single manifest. Inserting and removing must leave the target's bytes as they were.
void TestProfileStore::linkedFolderIsNeverWrittenThrough()
{
    const QString outside = qEnvironmentVariable("TB_TEST_TMP") + "/outside-profile";
    // The manifest outside is a valid one for model A, so the link is the only ground for not
    // treating it as a profile.
    writeJson(outside + "/manifest.json", QJsonObject{{"Actions", QJsonObject()}, {"DeviceUUID", modelA()}});
    const QByteArray before = [&] { QFile f(outside + "/manifest.json"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QString name = "LINKED00-0000-0000-0000-000000000000.sdProfile";
    const QString link = Utilities::getProfilesPath() + "/" + name;
    QVERIFY(QFile::link(outside, link));

    TBProfileManager* store = TBProfileManager::instance();
    QVERIFY(!store->listProfileFolders().contains(name));
    // What the call returns is left open here; what counts is that the file behind the link does
    // not change.
    store->onInsertAction(name, link, multiAction("0,0", store->getNewActionID()));
    // A recursive delete that followed the link would empty the folder outside.
    store->removeProfile(name);
    QFile after(outside + "/manifest.json");
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // A backup written next to the manifest would also be a write through the link, even with the
    // manifest itself unchanged.
    QVERIFY(!QFileInfo::exists(outside + "/manifest.json.bak0"));

    // A manifest that is itself a link to a file outside.
    const ProfileData profile = store->createProfile(modelA(), QString());
    // The real manifest has to go first, since QFile::link does not replace an existing file.
    QVERIFY(QFile::remove(manifestOf(profile)));
    QVERIFY(QFile::link(outside + "/manifest.json", manifestOf(profile)));
    TBProfileManager::release();
    store = TBProfileManager::instance();
    store->onInsertAction(profile.profileName, profile.profilePath, multiAction("1,0", store->getNewActionID()));
    QFile again(outside + "/manifest.json");
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
}

// Creates a page with a pasted action, enters it in the parent's page list, and then checks the
// lookups, the choice of a page by number, and the requests that must be refused.
void TestProfileStore::pages()
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    Utilities::setCurrentDevice(modelA());
    // getAllPageProfilePaths takes no arguments and works on the current profile of the current
    // device, so both have to be set before it is asked.
    Utilities::setDeviceCurrentProfile(modelA(), profile.profileName, profile.profilePath);

    QCOMPARE(store->getAllPageProfilePaths(), QStringList{profile.profilePath});
    ActionData pasted = multiAction("0,0", store->getNewActionID());
    const QJsonObject pastedActions{{"0,0", Utilities::actionDataToJson(pasted)}};
    const ProfileData page = store->createPageProfile(modelA(), profile.profileName, pastedActions);
    QVERIFY(!page.isEmpty());
    // Pages lie in the same "profiles" folder as folder children. What makes one a page is its
    // entry in the parent's page list, added below.
    QCOMPARE(page.profilePath, QDir::toNativeSeparators(profile.profilePath + "/profiles/" + page.profileName));
    QVERIFY(page.isSubProfile);
    QCOMPARE(page.parentProfileName, profile.profileName);
    // The pasted action is a new instance, not a second key with the same id.
    const QString pageId = readJson(manifestOf(page)).value("Actions").toObject().value("0,0").toObject().value("ActionID").toString();
    QVERIFY(!pageId.isEmpty());
    QVERIFY(pageId != pasted.ActionID);

    // "Current" names the second page here, so that choosing page 1 further down is a change that
    // can be seen.
    QJsonObject pages{{"Current", page.profileName},
                      {"Pages", QJsonArray{profile.profileName, page.profileName}}};
    store->updateProfilePages(pages, profile.profileName, profile.profilePath);
    // updateProfilePages also keeps this count in step with the stored list.
    QCOMPARE(store->selectedProfilePageCount, 2);
    QCOMPARE(store->getPages(profile.profileName, profile.profilePath), pages);
    QCOMPARE(store->getAllPageTBProfileNames(), QStringList({profile.profileName, page.profileName}));
    QCOMPARE(store->getAllPageProfilePaths(), QStringList({profile.profilePath, page.profilePath}));

    // Page choice by position, 1-based; out of range leaves it.
    QString name = profile.profileName, path = profile.profilePath;
    store->getOrCreateCurrentProfilePage(modelA(), name, path, 1);
    QCOMPARE(readJson(manifestOf(profile)).value("Pages").toObject().value("Current").toString(), profile.profileName);
    // There are two pages, so 7 is out of range: "Current" stays on page 1, and name still holds
    // the main profile.
    store->getOrCreateCurrentProfilePage(modelA(), name, path, 7);
    QCOMPARE(readJson(manifestOf(profile)).value("Pages").toObject().value("Current").toString(), profile.profileName);
    QCOMPARE(name, profile.profileName);

    // A page id that is not a folder name never becomes a path outside.
    pages.insert("Pages", QJsonArray{profile.profileName, "../../config", page.profileName});
    store->updateProfilePages(pages, profile.profileName, profile.profilePath);
    // The bad entry gives an empty path and is not dropped, so the third page stays third and page
    // numbers still match the list.
    QCOMPARE(store->getAllPageProfilePaths(), QStringList({profile.profilePath, QString(), page.profilePath}));

    // Three requests with nothing to attach a page to: an unknown model, no parent, and a "btn_"
    // profile as parent. Each gives empty data.
    QVERIFY(store->createPageProfile("NoSuchModel", profile.profileName, QJsonObject()).isEmpty());
    QVERIFY(store->createPageProfile(modelA(), QString(), QJsonObject()).isEmpty());
    QVERIFY(store->createPageProfile(modelA(), "btn_" + modelA(), QJsonObject()).isEmpty());
}

// Binds a profile to an application, changes the binding, removes it and binds another profile,
// and checks after each step which profile the monitor reports for the applications brought to the
// front.
void TestProfileStore::registryFeedsTheForegroundMonitor()
{
    TBProfileManager* store = TBProfileManager::instance();
    MonitorDisplayFrontApplicationTool* monitor = MonitorDisplayFrontApplicationTool::instance();
    QSignalSpy fronts(monitor, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront);
    const ProfileData profile = store->createProfile(modelA(), QString());
    const QString editor = "/opt/tb-test/editor";
    const QString player = "/opt/tb-test/player";

    ProfileInformation information(profile.profileName, profile.profilePath, modelA(), profile.name, QString(), QString());
    // Slot 0 of the list is stored as "AppIdentifier0" in the manifest, which the check below
    // reads.
    information.appIdentifiers[0] = editor;
    store->setProfileAppIdentifier(information);
    QCOMPARE(readJson(manifestOf(profile)).value("AppIdentifier0").toString(), editor);
    QCOMPARE(store->getProfileInformationList(modelA()).first().appIdentifiers.first(), editor);

    monitor->injectForegroundApplication(editor);
    // The signal does not have to come during the inject call, so this runs the event loop until
    // it arrives, ten seconds at most. takeFirst then empties the spy, and the next step counts
    // from zero again.
    QTRY_COMPARE_WITH_TIMEOUT(fronts.size(), 1, 10000);
    QCOMPARE(fronts.takeFirst().first().value<ProfileInformation>().profileName, profile.profileName);

    // Rebinding: the old application no longer leads to the profile.
    information.appIdentifiers[0] = player;
    store->setProfileAppIdentifier(information);
    monitor->injectForegroundApplication(editor);
    monitor->injectForegroundApplication(player);
    QTRY_COMPARE_WITH_TIMEOUT(fronts.size(), 1, 10000);
    QCOMPARE(fronts.takeFirst().first().value<ProfileInformation>().profileName, profile.profileName);

    // Gone from the registry, gone from the monitor; duplicates are refused.
    store->insertManifestProfileName(store->getProfileInformationList(modelA()).first());
    QCOMPARE(store->getProfileInformationList(modelA()).size(), 1);
    store->removeProfileInformation(information);
    QVERIFY(store->getProfileInformationHash().isEmpty());
    // Events reach the monitor in order: once another profile bound to the
    // player is reported, the removed one would have been reported before.
    const ProfileData other = store->createProfile(modelB(), QString());
    ProfileInformation otherInformation(other.profileName, other.profilePath, modelB(), other.name, QString(), QString());
    // Uses slot 1 this time, so an application has to be found in a slot other than the first.
    otherInformation.appIdentifiers[1] = player;
    store->setProfileAppIdentifier(otherInformation);
    monitor->injectForegroundApplication(editor);
    monitor->injectForegroundApplication(player);
    QTRY_COMPARE_WITH_TIMEOUT(fronts.size(), 1, 10000);
    QCOMPARE(fronts.takeFirst().first().value<ProfileInformation>().profileName, other.profileName);
    // The monitor is a singleton of its own that cleanupTestCase does not release, so the test
    // that started it ends it.
    MonitorDisplayFrontApplicationTool::release();
}

// Four threads insert into the same manifest at once. Each insert reads the file's actions, adds
// one and saves all of them, so two that overlapped without a lock would lose one of the keys.
void TestProfileStore::concurrentEditsAreNotLost()
{
    TBProfileManager* store = TBProfileManager::instance();
    const ProfileData profile = store->createProfile(modelA(), QString());
    QList<QFuture<void>> workers;
    for (int t = 0; t < 4; ++t) {
        // Everything is captured by value: t changes with the next turn of the loop while the
        // worker may still be running.
        workers.append(QtConcurrent::run([store, profile, t] {
            for (int i = 0; i < 25; ++i) {
                // The thread number is the first coordinate and the step the second, so 4 times 25
                // gives 100 keys that never collide, and any missing key is a lost edit.
                const ActionData action = multiAction(QStringLiteral("%1,%2").arg(t).arg(i), store->getNewActionID());
                store->onInsertAction(profile.profileName, profile.profilePath, action);
                // The result is not used; the call puts reads between the writes of the other
                // threads.
                store->getProfileData(profile.profileName, profile.profilePath);
            }
        }));
    }
    // All workers must be done before the manifest is read, and before the next test may replace
    // the store they use.
    for (QFuture<void>& worker : workers)
        worker.waitForFinished();
    QCOMPARE(readJson(manifestOf(profile)).value("Actions").toObject().size(), 100);
    const QStringList ids = actionIdsBelow(profile.profilePath);
    QCOMPARE(ids.size(), 300);  // each routine with its two sub-actions
    // The ids were drawn in four threads at the same time, so this also shows that getNewActionID
    // gives no id twice under concurrent calls.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
}

// Provides main() with the application object whose event loop the waiting checks need. The
// include after it is required because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
