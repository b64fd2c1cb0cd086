// The settings file: exact groups and keys as an INI reader sees them, defaults
// of an empty file, the crash breadcrumb beside it, and the language tables of
// the editions.
#include "core/tbfilestamp.h"
#include "utilities.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {

// A plain INI reader, independent of QSettings: "[group]" lines and key=value
// lines, with the percent escapes of group and key names decoded.
QMap<QString, QString> readIni(const QString& path)
{
    // Entries are keyed as "group/key", so the result can be compared with the paths used in
    // QSettings calls. A file that cannot be opened gives an empty map, just as an empty file
    // does, so a test that cares whether the file exists has to check that itself.
    QMap<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QString group;
    // QSettings writes characters outside letters, digits and a few signs as percent escapes in
    // names: "TessaBoard[428]DeviceConfig" is stored as "TessaBoard%5B428%5DDeviceConfig". Values
    // use other escaping rules and are left as they stand in the file.
    const auto decode = [](const QString& text) {
        return QUrl::fromPercentEncoding(text.toLatin1());
    };
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Cuts one character from each end: "[RotationAngle]" has 15 characters, and the 13
            // from index 1 are the name. Brackets that belong to the name are still escaped here,
            // so they cannot be taken for the header's own.
            group = decode(line.mid(1, line.size() - 2));
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Trimming has to come before decoding. A blank at the end of a key is stored as %20,
        // survives the trim and becomes a real blank afterwards; the other way round "QVox-W8 "
        // would lose it and look like "QVox-W8".
        const QString key = decode(line.left(eq).trimmed());
        // The first equals sign is the separator, so further ones stay in the value. If a name
        // occurs twice in a group, the later line replaces the earlier one.
        entries.insert(group + QLatin1Char('/') + key, line.mid(eq + 1).trimmed());
    }
    return entries;
}

// This name has to match the one Utilities uses. Otherwise init() would leave an old breadcrumb
// behind, and the test that expects the file to be gone would look in the wrong place and pass for
// nothing.
QString breadcrumbPath()
{
    return Utilities::getConfigPath() + QStringLiteral("/LoadingBreadcrumb.json");
}

} // namespace

// The functions under test are static and share their state through files on disk, so the tests
// are kept apart by deleting those files and not by building new objects. Expected keys are
// spelled out as literals: renaming a group or key in Utilities breaks these tests, as it would
// lose the settings users already have.
class TestUtilitiesSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row. Both files have to
    // go, because a breadcrumb left by one test would hide the loading state that the next one
    // puts into the settings file.
    void init()
    {
        QFile::remove(Utilities::getSettingsFilePath());
        QFile::remove(breadcrumbPath());
    }

    void dataRootAndFolders()
    {
        // Needs XDG_DATA_HOME to point at a folder where the program has not run yet, since the
        // last check demands that the root is absent. That check also depends on this slot being
        // declared first: Qt Test runs slots in declaration order, and later ones create the
        // config folder. cleanPath() removes a doubled slash if the variable ends in one.
        const QString root = QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME")
                                             + QStringLiteral("/VelMora/TessaBoard"));
        QCOMPARE(Utilities::getAppDataPath(), root);
        QCOMPARE(Utilities::getConfigPath(), root + QStringLiteral("/config"));
        QCOMPARE(Utilities::getLogsPath(), root + QStringLiteral("/logs"));
        QCOMPARE(Utilities::getDumpsPath(), root + QStringLiteral("/dumps"));
        QCOMPARE(Utilities::getPluginsPath(), root + QStringLiteral("/plugins"));
        QCOMPARE(Utilities::getSettingsFilePath(), root + QStringLiteral("/config/TessaBoardConfig.ini"));
        QCOMPARE(Utilities::getDatabasePath(), root + QStringLiteral("/config/DataCache.db"));
        QVERIFY(!QFileInfo::exists(root)); // no path function creates its folder
    }

    void emptyFileGivesEveryDefault()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/');
        QCOMPARE(Utilities::getCurrentDevice(), QStringLiteral("UnknownDevice"));
        QCOMPARE(Utilities::getLoadingState(), 0);
        QCOMPARE(Utilities::getLoadingErrorInfo(), QString());
        QCOMPARE(Utilities::isResetData(), false);
        QCOMPARE(Utilities::isResetCurrentData(), false);
        QCOMPARE(Utilities::getResetCurrentDataPluginNames(), QStringList());
        QCOMPARE(Utilities::isDefaultProfileCopied(), false);
        QCOMPARE(Utilities::isShowExitApplicationQuery(), true);
        QCOMPARE(Utilities::isDirectMediaKeys(), false);
        QCOMPARE(Utilities::isShowDeleteActionQuery(), true);
        QCOMPARE(Utilities::isShowReplaceActionQuery(), true);
        // Both strings start out filled, so the comparisons below prove that the getter overwrites
        // them with empty text. It still returns true for a device with no stored profile.
        QString name = QStringLiteral("x"), path = QStringLiteral("y");
        QVERIFY(Utilities::getDeviceCurrentProfile(QStringLiteral("TessaBoard[428]"), name, path));
        QCOMPARE(name, QString());
        QCOMPARE(path, QString());
        QCOMPARE(Utilities::getScreenOffTime(QStringLiteral("QVox-W8 ")), qint64(0));
        // With nothing stored, the brightness default depends on the edition: the same device
        // gives 25 for one and 50 for the other.
        QCOMPARE(Utilities::getDeviceBrightness(QStringLiteral("Velmora"), QStringLiteral("QVox-W6")), 25);
        QCOMPARE(Utilities::getDeviceBrightness(QStringLiteral("DRAXU_ru"), QStringLiteral("QVox-W6")), 50);
        QCOMPARE(Utilities::getRotationAngle(), 0);
        QCOMPARE(Utilities::isLargeIcon(), false);
        QCOMPARE(Utilities::isTouchSlideEnabled(), true);
        QCOMPARE(Utilities::isTouchClickEnabled(), true);
        QCOMPARE(Utilities::getOpenFilePath(), desktop);
        QCOMPARE(Utilities::getSaveFilePath(), desktop);
        QCOMPARE(Utilities::getSelectAudioFilePath(), Utilities::getAudioPath() + QLatin1Char('/'));
        QCOMPARE(Utilities::getSkipVersion(), QString());
        // Reading never creates the file.
        QVERIFY(!QFileInfo::exists(Utilities::getSettingsFilePath()));
    }

    void directMediaKeysOnlyWhenSetSo()
    {
        QDir().mkpath(Utilities::getConfigPath());
        for (const char* value : {"keys", "direct"}) {
            // The temporary QSettings is destroyed at the end of the statement, which writes the
            // file before the getter reads it. The key has no group, so the INI format puts it
            // under [General]. Of the two values, "direct" alone switches the mode on; "keys" has
            // to give the same false as a missing key.
            QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat)
                .setValue(QStringLiteral("MediaKeys"), QString::fromLatin1(value));
            QCOMPARE(Utilities::isDirectMediaKeys(), qstrcmp(value, "direct") == 0);
        }
    }

    void settersWriteExactGroupsAndKeys()
    {
        // Each setter is called with a value that differs from its default, so a setter that
        // writes nothing cannot go unnoticed. The two profile calls use different devices to show
        // that one device's entry does not overwrite the other's.
        Utilities::setCurrentDevice(QStringLiteral("QVox-W8 "));
        Utilities::setLanguageIndex(3);
        Utilities::setLoadingState(4);
        Utilities::setLoadingErrorInfo(QStringLiteral("/p/a.sdPlugin"));
        Utilities::setResetData(true);
        Utilities::setShowExitApplicationQuery(false);
        Utilities::setShowDeleteActionQuery(false);
        Utilities::setShowReplaceActionQuery(false);
        Utilities::setDeviceCurrentProfile(QStringLiteral("TessaBoard[428]"), QStringLiteral("A.sdProfile"),
                                           QStringLiteral("/p"));
        Utilities::setDeviceCurrentProfile(QStringLiteral("QVox-W8 "), QStringLiteral("B.sdProfile"),
                                           QStringLiteral("/q"));
        Utilities::setRotationAngle(90);
        Utilities::setLargeIcon(true);
        Utilities::setTouchSlideEnabled(false);
        Utilities::setTouchClickEnabled(false);
        // The first argument leaves no trace in the file: the expected entry is
        // ScreenDeviceState/ScreenDeviceState, whatever device is passed.
        Utilities::setScreenDeviceState(QStringLiteral("ignored"), true);
        Utilities::setOpenFilePath(QStringLiteral("/open"));
        Utilities::setOpenFilePath(QString()); // writes nothing
        Utilities::setSaveFilePath(QStringLiteral("/save"));
        Utilities::setSelectAudioFilePath(QStringLiteral("/audio/"));
        Utilities::setSkipVersion(QStringLiteral("2.1.0"));

        // The whole map is compared, so an extra or misspelled key fails the test just as a
        // missing one does; a new key written by one of these setters has to be added here.
        // Setting a skip version accounts for two entries, the flag and the version itself.
        const QMap<QString, QString> expected{
            {"TessaBoardCurrentDevice/Device", "QVox-W8 "},
            {"TessaBoardLanguage/language", "3"},
            {"TessaBoardLoadingState/LoadingState", "4"},
            {"TessaBoardLoadingErrorInfo/ErrorInfo", "/p/a.sdPlugin"},
            {"ResetDataState/resetData", "true"},
            {"ShowQueryDialog/queryExitApplication", "false"},
            {"ShowQueryDialog/queryDeleteAction", "false"},
            {"ShowQueryDialog/queryReplaceAction", "false"},
            {"TessaBoard[428]DeviceConfig/tbProfileName", "A.sdProfile"},
            {"TessaBoard[428]DeviceConfig/tbProfilePath", "/p"},
            {"QVox-W8 DeviceConfig/tbProfileName", "B.sdProfile"},
            {"QVox-W8 DeviceConfig/tbProfilePath", "/q"},
            {"RotationAngle/angle", "90"},
            {"TessaBoardIconMode/LargeIcon", "true"},
            {"QVoxW6/enableTouchSlide", "false"},
            {"QVoxW6/enableTouchClick", "false"},
            {"ScreenDeviceState/ScreenDeviceState", "true"},
            {"OpenFilePath/filePath", "/open"},
            {"SaveFilePath/filePath", "/save"},
            {"SelectAudioFilePath/filePath", "/audio/"},
            {"TessaBoardSkipVersionInfo/isSkipThisVersion", "true"},
            {"TessaBoardSkipVersionInfo/SkipVersion", "2.1.0"},
        };
        QMap<QString, QString> seen = readIni(Utilities::getSettingsFilePath());
        // QSettings quotes a value with a trailing blank; the INI reader keeps the quotes.
        QCOMPARE(seen.value("TessaBoardCurrentDevice/Device"), QStringLiteral("\"QVox-W8 \""));
        // Replaced by the plain value, once the quoted form has been checked, so that the two maps
        // can be compared in one step.
        seen["TessaBoardCurrentDevice/Device"] = QStringLiteral("QVox-W8 ");
        QCOMPARE(seen, expected);

        // And the getters read back what the setters wrote.
        QCOMPARE(Utilities::getCurrentDevice(), QStringLiteral("QVox-W8 "));
        QString name, path;
        Utilities::getDeviceCurrentProfile(QStringLiteral("QVox-W8 "), name, path);
        QCOMPARE(name, QStringLiteral("B.sdProfile"));
        Utilities::getDeviceCurrentProfile(QStringLiteral("TessaBoard[428]"), name, path);
        QCOMPARE(path, QStringLiteral("/p"));
        // The getter adds the closing slash and the file does not hold it: "/open" is read as
        // "/open/". A stored "/audio/" comes back unchanged, so the slash is not doubled.
        QCOMPARE(Utilities::getOpenFilePath(), QStringLiteral("/open/"));
        QCOMPARE(Utilities::getSelectAudioFilePath(), QStringLiteral("/audio/"));
        QCOMPARE(Utilities::getSkipVersion(), QStringLiteral("2.1.0"));

        // An empty version withdraws the skip: the flag turns to false and the version key is
        // removed, not left behind with an empty value.
        Utilities::setSkipVersion(QString());
        seen = readIni(Utilities::getSettingsFilePath());
        QCOMPARE(seen.value("TessaBoardSkipVersionInfo/isSkipThisVersion"), QStringLiteral("false"));
        QVERIFY(!seen.contains("TessaBoardSkipVersionInfo/SkipVersion"));
        QCOMPARE(Utilities::getSkipVersion(), QString());
    }

    // Keys nobody in the program writes (the settings window writes some directly).
    void readersOfForeignKeys()
    {
        {
            // The inner block matters: the destructor of QSettings writes the pending values to
            // disk at its end, before the getters below open the file on their own.
            QSettings s(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("ScreenOffTime/QVox-W8 "), 60000);
            s.setValue(QStringLiteral("ScreenOffTime/time"), 30000);
            s.setValue(QStringLiteral("DeviceBrightness/TessaBoard[428]"), 80);
            s.setValue(QStringLiteral("ResetCurrentDataState/resetCurrentData"), true);
            s.setValue(QStringLiteral("ResetCurrentDataState/pluginName"),
                       QStringList{QStringLiteral("/a b"), QStringLiteral("/c")});
            s.setValue(QStringLiteral("DefaultProfileCopyState/copyState"), true);
        }
        QCOMPARE(Utilities::getScreenOffTime(QStringLiteral("QVox-W8 ")), qint64(60000));
        // A device without a key of its own falls back to the general "time" entry. The name
        // without the blank is a different device, so it gets 30000 and not the 60000 stored for
        // "QVox-W8 ".
        QCOMPARE(Utilities::getScreenOffTime(QStringLiteral("QVox-W8")), qint64(30000));
        // A stored brightness goes before the edition's default, which would be 25 here.
        QCOMPARE(Utilities::getDeviceBrightness(QStringLiteral("Velmora"), QStringLiteral("TessaBoard[428]")), 80);
        QVERIFY(Utilities::isResetCurrentData());
        QCOMPARE(Utilities::getResetCurrentDataPluginNames(), (QStringList{"/a b", "/c"}));
        QVERIFY(Utilities::isDefaultProfileCopied());
        const QMap<QString, QString> seen = readIni(Utilities::getSettingsFilePath());
        QVERIFY(seen.contains("ScreenOffTime/QVox-W8 "));
        QVERIFY(seen.contains("DeviceBrightness/TessaBoard[428]"));
    }

    // The device page's setters write the keys the readers above read, a key
    // ending in a blank included; the partial reset's pair is written together.
    void deviceSettersReadBack()
    {
        // A negative time has to come back as it was given, neither clamped nor replaced by a
        // default. There is no general "time" entry in this test, so the name without the blank
        // reads 0.
        Utilities::setScreenOffTime(QStringLiteral("QVox-W8 "), -10087);
        Utilities::setDeviceBrightness(QStringLiteral("QVox-W8 "), 0);
        QCOMPARE(Utilities::getScreenOffTime(QStringLiteral("QVox-W8 ")), qint64(-10087));
        QCOMPARE(Utilities::getScreenOffTime(QStringLiteral("QVox-W8")), qint64(0));
        // A stored 0 is a real value and must not be taken for a missing one, which would bring
        // back the edition's default.
        QCOMPARE(Utilities::getDeviceBrightness(QStringLiteral("Velmora"), QStringLiteral("QVox-W8 ")), 0);
        Utilities::setScreenOffTime(QStringLiteral("QVox-W8 "), 3600000);
        QCOMPARE(Utilities::getScreenOffTime(QStringLiteral("QVox-W8 ")), qint64(3600000));

        Utilities::setResetCurrentData(true, {QStringLiteral("/p/a b"), QStringLiteral("/p/c")});
        QVERIFY(Utilities::isResetCurrentData());
        QCOMPARE(Utilities::getResetCurrentDataPluginNames(), (QStringList{"/p/a b", "/p/c"}));
        // Reads the list through QSettings directly, to show that it is stored as a string list
        // and not in some form that only the getter understands. The blank in "/p/a b" must not
        // split the entry in two.
        QSettings s(Utilities::getSettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("ResetCurrentDataState/pluginName")).toStringList(),
                 (QStringList{"/p/a b", "/p/c"}));
        Utilities::clearResetCurrentData();
        QVERIFY(!Utilities::isResetCurrentData());
    }

    // A start writes the breadcrumb twice per profile: none of those writes
    // replaces the settings file (each replacement is a forced sync and gives
    // the file a new inode), and each is read back at once, as the recovery of
    // the next start would after a crash.
    void breadcrumbPerProfileLeavesTheSettingsFileAlone()
    {
        const QString ini = Utilities::getSettingsFilePath();
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[428]"));
        // The stamp is taken after the device has been written, so the file exists and has
        // contents, and before the first breadcrumb call. The 200 rounds below make 400 writes of
        // the error info, none of which may change it.
        const TBFileStamp before = TBFileStamp::ofFile(ini);
        Utilities::setLoadingState(3);
        for (int profile = 0; profile < 200; ++profile) {
            const QString folder = QStringLiteral("P%1.sdProfile").arg(profile);
            Utilities::setLoadingErrorInfo(folder);
            QCOMPARE(Utilities::getLoadingErrorInfo(), folder);
            QCOMPARE(Utilities::getLoadingState(), 3);
            Utilities::setLoadingErrorInfo(QString());
        }
        QVERIFY(TBFileStamp::ofFile(ini) == before);
        QVERIFY(!readIni(ini).contains("TessaBoardLoadingState/LoadingState"));

        // At rest again, the settings file says so and the breadcrumb's own file goes.
        Utilities::setLoadingState(0);
        QCOMPARE(readIni(ini).value("TessaBoardLoadingState/LoadingState"), QStringLiteral("0"));
        // The fallback text tells an absent key from an empty one: the key has to be there, with
        // nothing after the equals sign.
        QCOMPARE(readIni(ini).value("TessaBoardLoadingErrorInfo/ErrorInfo", "<missing>"), QString());
        QVERIFY(!QFileInfo::exists(breadcrumbPath()));
    }

    // Where the breadcrumb is read from: its own file while there, else the
    // settings file (what an older version or a test left there).
    void breadcrumbOwnFileBeforeTheSettingsFile()
    {
        {
            QSettings s(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("TessaBoardLoadingState/LoadingState"), 3);
            s.setValue(QStringLiteral("TessaBoardLoadingErrorInfo/ErrorInfo"), QStringLiteral("OLD.sdProfile"));
        }
        QCOMPARE(Utilities::getLoadingState(), 3);
        QCOMPARE(Utilities::getLoadingErrorInfo(), QStringLiteral("OLD.sdProfile"));
        // Changing the info alone must not lose the state. The 3 has been read from the settings
        // file so far, and it still has to be reported once the breadcrumb has a file of its own.
        Utilities::setLoadingErrorInfo(QStringLiteral("NEW.sdProfile"));
        QCOMPARE(Utilities::getLoadingState(), 3);
        QCOMPARE(Utilities::getLoadingErrorInfo(), QStringLiteral("NEW.sdProfile"));
        // A broken file of its own counts as none.
        QFile broken(breadcrumbPath());
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text stops in the middle of a key name, like a write that was cut short. It cannot
        // be parsed, so the reader goes back to the settings file, where the older info still
        // stands.
        broken.write("{\"state\": 4, \"in");
        broken.close();
        QCOMPARE(Utilities::getLoadingErrorInfo(), QStringLiteral("OLD.sdProfile"));
    }

    // The readers keep the file's contents between reads, yet see every other
    // writer: one through QSettings, and one rewriting the file in place at once.
    void readersSeeOtherWriters()
    {
        // QFile does not create missing folders, and init() removes files only, so the config
        // folder has to exist before the first write.
        QDir().mkpath(Utilities::getConfigPath());
        const QString ini = Utilities::getSettingsFilePath();
        // The three values differ in length, so each rewrite also changes the size of the file.
        // Rewrites this close together may share a modification time, and the inode stays the
        // same.
        for (const char* angle : {"90", "180", "0"}) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));  // in place: the inode stays
            file.write(QByteArray("[RotationAngle]\nangle=") + angle + '\n');
            file.close();
            QCOMPARE(Utilities::getRotationAngle(), QByteArray(angle).toInt());
        }
        QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("RotationAngle/angle"), 90);
        QCOMPARE(Utilities::getRotationAngle(), 90);
    }

    void actionListStatePerModelAndLanguage()
    {
        QMap<QString, QMap<QString, int>> states;
        // The outer key is the plugin's folder name and the inner one an action name. The
        // quotation marks in one action name check that names survive being stored and read back.
        states["com.acme.a.sdPlugin"] = {{"Run", 1}, {"Stop \"x\"", 0}};
        states["com.velmora.tessaboard.page.sdPlugin"] = {{"Next", 2}};
        QCOMPARE(Utilities::getActionListState("TessaBoard[428]"), (QMap<QString, QMap<QString, int>>()));
        Utilities::setLanguageIndex(1); // Velmora: en
        Utilities::setActionListState("TessaBoard[428]", states);
        QCOMPARE(Utilities::getActionListState("TessaBoard[428]"), states);
        QVERIFY(readIni(Utilities::getSettingsFilePath()).contains("ActionListState/TessaBoard[428]_en"));
        // The key ends in the language code, "_en" for index 1. Index 0 leads to another code and
        // so to a key that has not been written, which gives an empty map and not the English
        // states.
        Utilities::setLanguageIndex(0); // another language keeps its own states
        QCOMPARE(Utilities::getActionListState("TessaBoard[428]"), (QMap<QString, QMap<QString, int>>()));
        Utilities::setLanguageIndex(1);
        QCOMPARE(Utilities::getActionListState("QVox-W6"), (QMap<QString, QMap<QString, int>>()));
    }

    void languageCode_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("derived"); // index stored when none is (system locale "C" = English)

        // Index 0 means zh_CN in this edition's list. The derived column is 1, since the test
        // expects an English locale and English stands at index 1 here. In editions that list
        // English first the derived index is 0.
        QTest::newRow("default list") << "Velmora" << "" << 0 << "zh_CN" << 1;
        QTest::newRow("default list, Russian") << "Velmora" << "" << 8 << "ru" << 1;
        QTest::newRow("no Russian elsewhere") << "ZOKA" << "" << 8 << "en" << 1;
        QTest::newRow("Arabic") << "Brimwolf" << "" << 9 << "ar" << 1;
        QTest::newRow("out of range") << "Velmora" << "" << 42 << "en" << 1;
        QTest::newRow("TROMVAL_DECK") << "TROMVAL_DECK" << "" << 0 << "ko" << 1;
        QTest::newRow("DRAXU_zh_CN") << "DRAXU_zh_CN" << "" << 1 << "zh_HK" << 0;
        QTest::newRow("DRAXU_ru always") << "DRAXU_ru" << "" << 5 << "ru" << 0;
        QTest::newRow("Lurma") << "Lurma" << "" << 1 << "en" << 1;
        QTest::newRow("K-PressLM W7") << "K-PressLM" << "TB73W7V25" << 0 << "ko" << 1;
        QTest::newRow("K-PressLM other") << "K-PressLM" << "QVox-W6" << 1 << "en" << 0;
        QTest::newRow("KQT-ONE") << "KQT-ONE" << "" << 5 << "de" << 0;
        // An index outside the list falls back to a code that depends on the edition: 20 gives
        // "ko" here, while 42 gives "en" in the default list.
        QTest::newRow("KELVRA fallback") << "KELVRA" << "" << 20 << "ko" << 1;
        QTest::newRow("Qvox421TC") << "Qvox421TC" << "" << 0 << "zh_HK" << 1;
        QTest::newRow("UVRA") << "UVRA" << "" << 0 << "ja" << 1;
    }

    void languageCode()
    {
        QFETCH(QString, edition);
        QFETCH(QString, device);
        QFETCH(int, stored);
        QFETCH(QString, code);
        QFETCH(int, derived);
        // For one edition the language table depends on the current device: K-PressLM reads index
        // 0 as "ko" with TB73W7V25 but index 1 as "en" with QVox-W6. The device therefore has to
        // be stored before a language is asked for.
        if (!device.isEmpty())
            Utilities::setCurrentDevice(device);
        Utilities::setLanguageIndex(stored);
        QCOMPARE(Utilities::getLanguageCode(edition), code);
        QCOMPARE(Utilities::getLanguageCodeForSoftware(edition), code);

        // Nothing stored and a stored -1 both derive the index and write it back.
        Utilities::setLanguageIndex(-1);
        QCOMPARE(Utilities::getLanguageIndex(edition), derived);
        QCOMPARE(readIni(Utilities::getSettingsFilePath()).value("TessaBoardLanguage/language"),
                 QString::number(derived));
        // Deleting the file takes away the stored device along with the language, so the device is
        // set again before the index is derived a second time, now with no language key at all.
        QFile::remove(Utilities::getSettingsFilePath());
        if (!device.isEmpty())
            Utilities::setCurrentDevice(device);
        QCOMPARE(Utilities::getLanguageIndex(edition), derived);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUtilitiesSettings)
#include "tst_utilities_settings.moc"
