// Profile packages out and in, hostile packages, and the default profiles of the
// program folder on first start, later starts and after a partial reset.
#include <QSettings>
#include <QSignalSpy>

#include "profiletestkit.h"
#include "zipmanager.h"

using namespace ProfileTestKit;

// Drives the real profile store through export to a package file, import of that file, and the
// install and reinstall of packaged defaults, and judges the outcome mostly by the folders and
// manifests on disk. Test profiles come from makeProfile and become packages through exportTo, so
// the import tests read what the store itself wrote; the hostile packages are ready fixtures
// instead. importProfile only starts the work, which finishes in the event loop, so the tests wait
// for a signal or poll. The store singleton, the settings file, the current device and
// TB_PROGRAM_DIR are shared by the whole process, hence the reset before each case.
class TestProfilePackages : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments as QVariants, so the type has to be registered before
    // exportThenImport can read it back from the spy.
    void initTestCase() { qRegisterMetaType<ProfileInformation>(); }
    void init()
    {
        freshStart();
        // defaultProfiles sets this variable and the environment outlives a case; left set, a
        // later case would still see that program folder.
        qunsetenv("TB_PROGRAM_DIR");
    }
    void cleanupTestCase() { TBProfileManager::release(); }

    void exportThenImport_data();
    void exportThenImport();
    void importOfAnotherModelIsQuiet();
    void importRefusesWhatIsNoPackage();
    void hostilePackageWritesNothing_data();
    void hostilePackageWritesNothing();
    void defaultProfiles();

private:
    // A profile of `model` with a routine on 0,0 and a page holding one action.
    ProfileData makeProfile(const QString& model, const QString& name);
    QString exportTo(const ProfileData& profile, const QString& file);
};

// Builds the profile by a series of saves, then reads it again at the end, because the ProfileData
// from createProfile predates the rename, the action and the page list. The two routines carry
// three ids each, their own plus "-s1" and "-s2".
ProfileData TestProfilePackages::makeProfile(const QString& model, const QString& name)
{
    TBProfileManager* store = TBProfileManager::instance();
    ProfileData profile = store->createProfile(model, QString());
    ProfileInformation information(profile.profileName, profile.profilePath, model, name, QString(), QString());
    store->renameProfile(information);
    store->onInsertAction(profile.profileName, profile.profilePath, multiAction("0,0", store->getNewActionID()));
    const ProfileData page = store->createPageProfile(
        model, profile.profileName,
        QJsonObject{{"1,1", Utilities::actionDataToJson(multiAction("1,1", store->getNewActionID()))}});
    // The profile lists itself first and its page second; exportThenImport relies on this order
    // when it looks at entries 0 and 1.
    store->updateProfilePages(QJsonObject{{"Current", profile.profileName},
                                          {"Pages", QJsonArray{profile.profileName, page.profileName}}},
                              profile.profileName, profile.profilePath);
    return store->getProfileData(profile.profileName, profile.profilePath);
}

// Creates the target's folder first. A failed export gives an empty string, which callers check or
// hand to importProfile, which refuses it.
QString TestProfilePackages::exportTo(const ProfileData& profile, const QString& file)
{
    QDir().mkpath(QFileInfo(file).path());
    if (!TBProfileManager::instance()->exportProfile(profile.profilePath, file))
        return QString();
    return file;
}

void TestProfilePackages::exportThenImport_data()
{
    QTest::addColumn<bool>("fromStore");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("chosen file") << false << "TBProfile";
    QTest::newRow("store download") << true << "tessaBoardProfile";
    QTest::newRow("third suffix") << false << "tromvaldeckProfile";
}

void TestProfilePackages::exportThenImport()
{
    QFETCH(bool, fromStore);
    QFETCH(QString, suffix);
    TBProfileManager* store = TBProfileManager::instance();
    // The import signal is expected only for a package of the current device's model;
    // importOfAnotherModelIsQuiet covers the other case.
    Utilities::setCurrentDevice(modelA());
    const ProfileData original = makeProfile(modelA(), "Streaming");
    const QStringList originalIds = actionIdsBelow(original.profilePath);
    // Two routines with three ids each: 2 x 3 = 6. The page's manifest lies below the profile
    // folder, so the recursive search finds its three as well.
    QCOMPARE(originalIds.size(), 6);

    const QString package = exportTo(original, qEnvironmentVariable("TB_TEST_TMP") + "/out/streaming." + suffix);
    QVERIFY(!package.isEmpty());
    // An empty target and a source folder that does not exist must both be reported as failures.
    QVERIFY(!TBProfileManager::instance()->exportProfile(original.profilePath, QString()));
    QVERIFY(!TBProfileManager::instance()->exportProfile(original.profilePath + "-gone", package + ".x"));

    QSignalSpy imported(store, &TBProfileManager::sigImportProfile);
    QVERIFY(store->importProfile(package, fromStore));
    // wait() counts only a signal that arrives while it runs, so the store has to emit after
    // importProfile has returned.
    QVERIFY(imported.wait(10000));
    QCOMPARE(imported.first().at(0).toString(), modelA());
    const ProfileInformation information = imported.first().at(1).value<ProfileInformation>();
    // A store download is used up by the import, while a file the user chose stays where it is.
    QCOMPARE(QFileInfo::exists(package), !fromStore);

    // A new folder with the same display name, the page list pointed at it,
    // the page brought along, and no id shared with the original.
    QVERIFY(information.profileName != original.profileName);
    QCOMPARE(information.profilePath,
             QDir::toNativeSeparators(Utilities::getProfilesPath() + "/" + information.profileName));
    QCOMPARE(information.name, QStringLiteral("Streaming"));
    const QJsonObject manifest = readJson(information.profilePath + "/manifest.json");
    const QJsonObject pages = manifest.value("Pages").toObject();
    QCOMPARE(pages.value("Current").toString(), information.profileName);
    const QJsonArray entries = pages.value("Pages").toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toString(), information.profileName);
    QVERIFY(QFileInfo::exists(information.profilePath + "/profiles/" + entries.at(1).toString() + "/manifest.json"));
    const QStringList importedIds = actionIdsBelow(information.profilePath);
    // An equal count shows that no action was lost; the loop then shows that all the ids were
    // replaced, sub-actions included.
    QCOMPARE(importedIds.size(), originalIds.size());
    for (const QString& id : importedIds)
        QVERIFY2(!originalIds.contains(id), qPrintable(id));
    QVERIFY(!QFileInfo::exists(information.profilePath + "/manifest.json.bak0"));

    QVERIFY(store->getProfileInformationList(modelA()).contains(information));
    // Only the two profile folders remain: no package copy, no unpack folder.
    QCOMPARE(entriesOf(Utilities::getProfilesPath()).size(), 2);
}

void TestProfilePackages::importOfAnotherModelIsQuiet()
{
    TBProfileManager* store = TBProfileManager::instance();
    const QString package = exportTo(makeProfile(modelB(), "Other"),
                                     qEnvironmentVariable("TB_TEST_TMP") + "/out/other.TBProfile");
    Utilities::setCurrentDevice(modelA());
    QSignalSpy imported(store, &TBProfileManager::sigImportProfile);
    QVERIFY(store->importProfile(package));
    // The original and its import make 2. Polling the list first proves the import has finished,
    // so the zero signals checked next are not just an early look.
    QTRY_COMPARE_WITH_TIMEOUT(store->getProfileInformationList(modelB()).size(), 2, 10000);
    QCOMPARE(imported.size(), 0);
}

void TestProfilePackages::importRefusesWhatIsNoPackage()
{
    TBProfileManager* store = TBProfileManager::instance();
    const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
    // This file exists but is empty, so its refusal is a different case from the missing path.
    QFile zip(tmp + "/x.zip");
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.close();
    QVERIFY(!store->importProfile(QString()));
    QVERIFY(!store->importProfile(tmp + "/missing.TBProfile"));
    QVERIFY(!store->importProfile(tmp + "/x.zip"));
    QVERIFY(!store->importProfile(tmp + "/x.tbprofile"));
    QVERIFY(entriesOf(Utilities::getProfilesPath()).isEmpty());
}

void TestProfilePackages::hostilePackageWritesNothing_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("../ entry") << "traversal.TBProfile";
    QTest::newRow("absolute entry") << "absolute.TBProfile";
    QTest::newRow("link entry") << "link.TBProfile";
}

void TestProfilePackages::hostilePackageWritesNothing()
{
    QFETCH(QString, fixture);
    TBProfileManager* store = TBProfileManager::instance();
    const QString tmp = qEnvironmentVariable("TB_TEST_TMP");
    // A probe left by an earlier run would make the check below fail although this run wrote
    // nothing.
    QFile::remove("/tmp/tb-profile-absolute-probe.txt");
    const QString package = tmp + "/in/" + fixture;
    QDir().mkpath(tmp + "/in");
    // QFile::copy does not overwrite, so a leftover copy would make it fail.
    QFile::remove(package);
    QVERIFY(QFile::copy(QStringLiteral(TB_TEST_FIXTURES) + "/profiles/" + fixture, package));
    Utilities::setCurrentDevice(modelA());

    // True here only means the import was started; the bad entry is found while unpacking, so the
    // refusal shows in what is left on disk.
    QVERIFY(store->importProfile(package));
    // The staging copy and folder exist until the unpacker has answered.
    QTRY_VERIFY_WITH_TIMEOUT(entriesOf(Utilities::getProfilesPath()).isEmpty(), 10000);
    QVERIFY(store->getProfileInformationHash().isEmpty());
    QVERIFY(!QFileInfo::exists("/tmp/tb-profile-absolute-probe.txt"));
    // Searches the whole temporary tree, since an escaping entry could land in any folder of it.
    // The System filter also lists links whose target does not exist.
    QDirIterator it(tmp, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(!it.fileName().startsWith("tb-profile-") && it.fileName() != "escape.txt", qPrintable(path));
    }
}

// Walks one data root through successive starts, so each step builds on the folders and flags left
// by the one before.
void TestProfilePackages::defaultProfiles()
{
    const QString program = qEnvironmentVariable("TB_TEST_TMP") + "/program-folder";
    const QString defaults = program + "/defaultData/defaultProfiles";
    QVERIFY(!exportTo(makeProfile(modelA(), "Default A"), defaults + "/a.TBProfile").isEmpty());
    QVERIFY(!exportTo(makeProfile(modelB(), "Default B"), defaults + "/b.TBProfile").isEmpty());
    QVERIFY(!exportTo(makeProfile(modelA(), "W8 A"), defaults + "/W8/w8.TBProfile").isEmpty());
    // Drops the three profiles that were only needed for packing, so the counts start at zero; the
    // packages survive in the program folder.
    freshStart();
    qputenv("TB_PROGRAM_DIR", program.toUtf8());
    // Counts from the manifests on disk, so the result does not depend on what the store holds in
    // memory.
    auto countOf = [](const QString& model) {
        int n = 0;
        for (const QString& folder : TBProfileManager::instance()->listProfileFolders()) {
            if (readJson(Utilities::getProfilesPath() + "/" + folder + "/manifest.json").value("DeviceUUID").toString() == model)
                ++n;
        }
        return n;
    };
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);

    // First start: the edition's set, both flags.
    TBProfileManager::instance()->installDefaultProfiles();
    // Two packages are for model A, but the one in W8 is not installed here, so the count is 1 and
    // not 2. Its flag is set all the same, which keeps later starts from adding it.
    QCOMPARE(countOf(modelA()), 1);
    QCOMPARE(countOf(modelB()), 1);
    // sync() also reads in changes made to the file from elsewhere; further down it writes this
    // test's own values out before the store looks at them.
    settings.sync();
    QVERIFY(Utilities::isDefaultProfileCopied());
    QVERIFY(settings.value("DefaultW8ProfileCopyState/copyState").toBool());
    QCOMPARE(TBProfileManager::instance()->getProfileInformationList(modelB()).size(), 1);
    // A model with no remembered profile starts on its default.
    QString name, path;
    Utilities::getDeviceCurrentProfile(modelA(), name, path);
    QVERIFY(QFileInfo::exists(path + "/manifest.json"));

    // A second start installs nothing.
    TBProfileManager::release();
    TBProfileManager::instance()->installDefaultProfiles();
    QCOMPARE(TBProfileManager::instance()->listProfileFolders().size(), 2);

    // An older installation without the W8 flag gets the W8 set once.
    settings.setValue("DefaultW8ProfileCopyState/copyState", false);
    settings.sync();
    TBProfileManager::instance()->installDefaultProfiles();
    TBProfileManager::instance()->installDefaultProfiles();
    // Default A plus one W8 A; had the second call installed the set again, this would be 3.
    QCOMPARE(countOf(modelA()), 2);

    // A reset of model A: its folders are deleted at start, then its defaults
    // come back; model B keeps what it has and the reset keys go.
    QStringList resetFolders;
    for (const QString& folder : TBProfileManager::instance()->listProfileFolders()) {
        const QString p = Utilities::getProfilesPath() + "/" + folder;
        if (readJson(p + "/manifest.json").value("DeviceUUID").toString() == modelA())
            resetFolders.append(p);
    }
    // The test does the deleting itself, standing in for the start-up step, so
    // reinstallDefaultProfiles finds the folders already gone.
    for (const QString& folder : resetFolders)
        QVERIFY(Utilities::deletePath(folder));
    settings.setValue("ResetCurrentDataState/resetCurrentData", true);
    settings.setValue("ResetCurrentDataState/pluginName", resetFolders);
    settings.sync();
    Utilities::setCurrentDevice(modelA());
    TBProfileManager::release();
    TBProfileManager::instance()->reinstallDefaultProfiles();
    // Model A had two profiles before the reset and gets back only the regular default, not the W8
    // one. Model B staying at 1 shows its package was not installed a second time.
    QCOMPARE(countOf(modelA()), 1);
    QCOMPARE(countOf(modelB()), 1);
    settings.sync();
    QVERIFY(!settings.contains("ResetCurrentDataState/resetCurrentData"));
    QVERIFY(!settings.contains("ResetCurrentDataState/pluginName"));
    QVERIFY(!Utilities::isResetCurrentData());
    // The folder this call named after the first start was among those deleted, so it now has to
    // give one that exists.
    Utilities::getDeviceCurrentProfile(modelA(), name, path);
    QVERIFY(QFileInfo::exists(path + "/manifest.json"));
    // Without the flag nothing happens.
    TBProfileManager::instance()->reinstallDefaultProfiles();
    // Another reinstall would have made this 2.
    QCOMPARE(countOf(modelA()), 1);
}

QTEST_MAIN(TestProfilePackages)
#include "tst_profilepackages.moc"
