/*
 * Checks the edition configuration by putting one edition in force and comparing what the static
 * getters of TBCoreConfiguration return with expected values. An edition comes into force in one
 * of two ways: the TB_EDITION variable names one of the files embedded under :/editions, or
 * setConfigurationPath points at a fixture file. Both settings belong to the whole process, so
 * cleanup takes them back after each row and a test has to choose its edition before it calls a
 * getter. Tests with a _data partner run once per row; the editionFields rows name a field, which
 * fieldGetters turns into the getter to call. Some tests also write to the settings file and the
 * configuration folder.
 */
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "testfiles.h"
#include "utilities.h"

#include <QDir>
#include <QSettings>
#include <QSize>

#include <functional>

namespace {

// The macro has to expand to a string literal, because it is joined with the folder name at
// compile time inside QStringLiteral.
QString fixture(const QString& name)
{
    return QStringLiteral(TB_TEST_FIXTURES "/core/editions/") + name;
}

// The tests look for the diagnostics file TessaBoardSupportDevice.txt in this folder, which
// initTestCase creates.
QString configFolder()
{
    return Utilities::getConfigPath();
}

// Each field of the edition entry that makes editions behave differently, read
// through its getter for the edition in force.
const QMap<QString, std::function<QVariant()>>& fieldGetters()
{
    using C = TBCoreConfiguration;
    // The map is built once but holds functions, not values, so each call reads the edition and
    // device in force at that moment. The keys have to match the field names used in
    // editionFields_data. "Languages" and "DeviceLanguages" share one getter; their rows differ in
    // the edition and the current device.
    static const QMap<QString, std::function<QVariant()>> fields{
        {"WindowMinimumSize", [] { return QVariant(C::getWindowMinimumSize()); }},
        {"WindowTitleSuffix", [] { return QVariant(C::getWindowTitleSuffix()); }},
        {"VersionPrefix", [] { return QVariant(C::getShownVersion()); }},
        {"LanguageSwitchAsks", [] { return QVariant(C::isLanguageSwitchConfirmed()); }},
        {"ResetCurrentDeviceOffered", [] { return QVariant(C::isResetCurrentDeviceOffered()); }},
        {"DefaultFontFile", [] { return QVariant(C::getDefaultFontFile()); }},
        {"CanvasStyleSheet", [] { return QVariant(C::getCanvasStyleSheet()); }},
        {"CanvasShowsLogo", [] { return QVariant(C::isCanvasLogoShown()); }},
        {"BrowserBackgroundColor", [] { return QVariant(C::getBrowserBackgroundColor()); }},
        {"FixedPageCount", [] { return QVariant(C::getFixedPageCount()); }},
        {"ExitWarnsKeysStop", [] { return QVariant(C::isExitWarningShown()); }},
        {"InstallsDefaultPluginsAtFirstStart", [] { return QVariant(C::isDefaultPluginsInstalledAtFirstStart()); }},
        {"ShowsCapsLockKey", [] { return QVariant(C::isCapsLockKeyShown()); }},
        {"PlayOverlapOffered", [] { return QVariant(C::isPlayOverlapOffered()); }},
        {"SoundPlayModeShifted", [] { return QVariant(C::isSoundPlayModeShifted()); }},
        {"DefaultKeyBrightness", [] { return QVariant(C::getDefaultKeyBrightness(C::getSoftwareUUID())); }},
        {"Languages", [] { return QVariant(C::getLanguageCodes(C::getSoftwareUUID())); }},
        {"DeviceLanguages", [] { return QVariant(C::getLanguageCodes(C::getSoftwareUUID())); }},
        {"LanguageFallbackIndex", [] { return QVariant(C::getLanguageFallbackIndex(C::getSoftwareUUID())); }},
        {"CanvasRowHoldsLeftColumn", [] { return QVariant(C::isLeftColumnInCanvasRow()); }},
        {"InspectorJapaneseTurnCaptions", [] { return QVariant(C::getInspectorJapaneseTurnCaptions()); }},
        {"InspectorHotkeyRemarks", [] { return QVariant(C::isInspectorHotkeyRemarksShown()); }},
        {"InspectorOpenShowOption", [] { return QVariant(C::isInspectorOpenShowOptionShown()); }},
        {"InspectorPasswordCopyOption", [] { return QVariant(C::isInspectorPasswordCopyOptionShown()); }},
        {"InspectorCompactLoopRow", [] { return QVariant(C::isInspectorLoopRowCompact()); }},
        {"ForumFirstLanguageCode", [] { return QVariant(C::getForumFirstLanguageCode(C::getSoftwareUUID())); }},
        {"ForumOpensPartnerPage", [] { return QVariant(C::isForumPartnerPage(C::getSoftwareUUID())); }},
        {"ProfilePackageSuffix", [] { return QVariant(C::getProfilePackageSuffix()); }},
        {"ProfileImportSuffixes", [] { return QVariant(C::getProfileImportSuffixes()); }},
    };
    return fields;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with the one of
// the same name ending in _data, which supplies its rows.
class TestCoreConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void embeddedEditions_data();
    void embeddedEditions();
    void unknownEditionReadsAsEmpty();
    void unreadableConfiguration_data();
    void unreadableConfiguration();
    void editionValues();
    void editionDeviceNames();
    void unsupportedDeviceWritesDiagnosticsOnce();
    void diagnosticsFailureIsOnlyLogged();
    void vidPidFollowsTheV25Setting();
    void editionFields_data();
    void editionFields();
    void editionStyleSheets_data();
    void editionStyleSheets();
};

// Runs once before the first test. The names are set before a path is asked for, since Qt derives
// its per-application standard paths from them.
void TestCoreConfiguration::initTestCase()
{
    QCoreApplication::setOrganizationName("VelMora");
    QCoreApplication::setApplicationName("TessaBoard");
    QVERIFY(QDir().mkpath(configFolder()));
}

// Runs after every test function and every data row, also after a failed one. Tests such as
// editionFields choose their edition by the variable alone and count on no fixture path being left
// over from an earlier test.
void TestCoreConfiguration::cleanup()
{
    TBCoreConfiguration::setConfigurationPath(QString());
    qunsetenv("TB_EDITION");
}

// The rows come from the embedded files themselves, so an added edition file gets its row without
// a change here.
void TestCoreConfiguration::embeddedEditions_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("softwareUUID");
    const QStringList files = QDir(":/editions").entryList({"*.json"}, QDir::Files);
    // Listing a folder that is absent gives an empty list, not an error; without this bound, lost
    // editions would just mean fewer rows.
    QVERIFY(files.size() >= 34);
    for (const QString& f : files) {
        // Cuts the five characters of ".json", so "ZOKA.json" becomes "ZOKA"; the name filter
        // ensures the ending is there.
        const QString id = f.chopped(5);
        // The file name and the SoftwareUUID inside the file agree except for lumoro_Command_Tile,
        // whose SoftwareUUID is "lumoro". That is why the rows carry both.
        QTest::newRow(qPrintable(id)) << id << (id == "lumoro_Command_Tile" ? "lumoro" : id);
    }
}

// editionId gives back the id from the variable, while getSoftwareUUID gives the one stored in the
// edition's file. For lumoro_Command_Tile the first is "lumoro_Command_Tile" and the second
// "lumoro", so the two must not be used in place of each other.
void TestCoreConfiguration::embeddedEditions()
{
    QFETCH(QString, edition);
    QFETCH(QString, softwareUUID);
    qputenv("TB_EDITION", edition.toUtf8());
    QCOMPARE(TBCoreConfiguration::editionId(), edition);
    QCOMPARE(TBCoreConfiguration::getSoftwareUUID(), softwareUUID);
    QVERIFY(!TBCoreConfiguration::getSoftwareName().isEmpty());
    // The icon ships in the program folder.
    QVERIFY(QFile::exists(Utilities::getProgramPath() + "/" + TBCoreConfiguration::getSoftwareIcon()));
    // No edition file names its models, so each offers the whole catalogue.
    QCOMPARE(TBCoreConfiguration::getSupportDevice().size(), TBModelCatalogue::models().size());
    QCOMPARE(TBCoreConfiguration::getDefaultDevice(), QString("TessaBoard[428]"));
    // The trailing space is part of the name asked for; without it this line would check another
    // string.
    QVERIFY(TBCoreConfiguration::isSupportThisDevice("QVox-W8 "));
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("QVox-W6E"), QString("QVox-W6E"));
}

// An id without a file leads to empty values, not to a fallback edition. The device list is empty
// too, unlike that of an embedded edition that names no models, which offers the whole catalogue.
void TestCoreConfiguration::unknownEditionReadsAsEmpty()
{
    qputenv("TB_EDITION", "NoSuchEdition");
    QVERIFY(TBCoreConfiguration::getSoftwareUUID().isEmpty());
    QVERIFY(TBCoreConfiguration::getSoftwareName().isEmpty());
    QVERIFY(TBCoreConfiguration::getSupportDevice().isEmpty());
    QVERIFY(TBCoreConfiguration::getDefaultDevice().isEmpty());
}

void TestCoreConfiguration::unreadableConfiguration_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("softwareUUID");
    QTest::newRow("no SoftwareUUID") << fixture("no-softwareuuid.json") << "";
    QTest::newRow("empty SoftwareUUID") << fixture("empty-softwareuuid.json") << "";
    QTest::newRow("not JSON") << fixture("not-json.json") << "";
    QTest::newRow("missing file") << fixture("missing.json") << "";
    // The one row that keeps an id: "Orphan" is still read from the file although the entry it
    // should lead to is absent, so the other getters have nothing to read.
    QTest::newRow("no entry for the id") << fixture("no-entry.json") << "Orphan";
}

// Each getter has to give an empty value whatever the reason the file can't be used. Comparing
// with QString() accepts a null and an empty string alike, as the two are equal in Qt.
void TestCoreConfiguration::unreadableConfiguration()
{
    QFETCH(QString, path);
    QFETCH(QString, softwareUUID);
    TBCoreConfiguration::setConfigurationPath(path);
    QCOMPARE(TBCoreConfiguration::getSoftwareUUID(), softwareUUID);
    QCOMPARE(TBCoreConfiguration::getSoftwareName(), QString());
    QCOMPARE(TBCoreConfiguration::getSoftwareIcon(), QString());
    QCOMPARE(TBCoreConfiguration::getCategory(), QString());
    QCOMPARE(TBCoreConfiguration::getFirmwareInformationUrl(), QString());
    QCOMPARE(TBCoreConfiguration::getUpdateInformationUrl(), QString());
    QCOMPARE(TBCoreConfiguration::getStoreDiscoverCustomParameter(), QString());
    QCOMPARE(TBCoreConfiguration::getSupportDevice(), QStringList());
    QCOMPARE(TBCoreConfiguration::getDefaultDevice(), QString());
    // The catalogue still names its models.
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("QVox-W8"), QString("QVox-W8"));
}

void TestCoreConfiguration::editionValues()
{
    TBCoreConfiguration::setConfigurationPath(fixture("named-devices.json"));
    QCOMPARE(TBCoreConfiguration::getSoftwareUUID(), QString("Named"));
    QCOMPARE(TBCoreConfiguration::getSoftwareName(), QString("Named Edition"));
    QCOMPARE(TBCoreConfiguration::getSoftwareIcon(), QString("images/named.png"));
    QCOMPARE(TBCoreConfiguration::getCategory(), QString("Named"));
    QCOMPARE(TBCoreConfiguration::getFirmwareInformationUrl(),
             QString("http://127.0.0.1/firmware.json"));
    QCOMPARE(TBCoreConfiguration::getUpdateInformationUrl(),
             QString("http://127.0.0.1/update.json"));
    QCOMPARE(TBCoreConfiguration::getStoreDiscoverCustomParameter(), QString("p=1"));
    QCOMPARE(TBCoreConfiguration::getSplashImage(), QString("images/named.gif"));
    // The texts are switched off here, yet the next line still gets "Hello": the getter returns
    // the stored text whether or not it is to be shown, and a caller has to ask for both.
    QCOMPARE(TBCoreConfiguration::isSplashShowTexts(), false);
    QCOMPARE(TBCoreConfiguration::getSplashCenterText(), QString("Hello"));
}

// Follows the names of one fixture in both directions. The shown and the hidden devices are
// separate lists, but a name in either counts as accepted. The lists are compared in order, and
// the default device is the first shown one.
void TestCoreConfiguration::editionDeviceNames()
{
    TBCoreConfiguration::setConfigurationPath(fixture("named-devices.json"));
    QCOMPARE(TBCoreConfiguration::getSupportDevice(),
             QStringList({"Studio Deck", "QVox-W6", "Studio Deck Knob"}));
    QCOMPARE(TBCoreConfiguration::getHideDevice(), QStringList({"Hidden Pad"}));
    QCOMPARE(TBCoreConfiguration::getDefaultDevice(), QString("Studio Deck"));

    // Model id -> the first of its names the edition accepts, else the default.
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("QVox-W8"), QString("Studio Deck"));
    // QVox-W3 goes by "Old Name" and "Hidden Pad", as the lookups below show. Only the second is
    // in one of the edition's lists, so it is the one returned; being hidden does not rule it out.
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("QVox-W3"), QString("Hidden Pad"));
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("QVox-W6"), QString("QVox-W6"));
    // None of this model's names is in the edition's lists, so the default name is returned. An id
    // the catalogue does not know, as in the next line, gives an empty string instead.
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("ZUL179"), QString("ZUL179"));
    QCOMPARE(TBCoreConfiguration::getDeviceNameByDeviceUUID("UnknownDevice"), QString());

    // Display name -> model id; several names may share one model.
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByDeviceName("Studio Deck"), QString("QVox-W8"));
    // This direction does not ask whether the edition accepts the name: "Old Name" is in neither
    // list and still finds its model.
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByDeviceName("Old Name"), QString("QVox-W3"));
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByDeviceName("Hidden Pad"), QString("QVox-W3"));
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByDeviceName("QVox-W7"), QString("QVox-W7"));
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByDeviceName("Nobody"), QString());
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByDeviceName(""), QString());

    // Accepted as a display name and as a model id of an accepted name.
    QVERIFY(TBCoreConfiguration::isSupportThisDevice("Studio Deck"));
    QVERIFY(TBCoreConfiguration::isSupportThisDevice("Hidden Pad"));
    QVERIFY(TBCoreConfiguration::isSupportThisDevice("QVox-W8"));
    // Accepted through "Hidden Pad", the name of this model that is in the hidden list.
    QVERIFY(TBCoreConfiguration::isSupportThisDevice("QVox-W3"));
    // Names are compared with case, so "studio deck" does not match "Studio Deck".
    QVERIFY(!TBCoreConfiguration::isSupportThisDevice("studio deck"));
}

// A device that is not accepted makes isSupportThisDevice write the edition's two device lists to
// a text file. The test deletes the file between questions, so its presence afterwards tells
// whether a question wrote it again.
void TestCoreConfiguration::unsupportedDeviceWritesDiagnosticsOnce()
{
    TBCoreConfiguration::setConfigurationPath(fixture("named-devices.json"));
    const QString file = configFolder() + "/TessaBoardSupportDevice.txt";
    // A file left by an earlier run would otherwise satisfy the checks below.
    QFile::remove(file);

    // QVox-W7 is a model the catalogue knows, but neither its id nor a name of it is in this
    // edition's lists, so it counts as a miss.
    QVERIFY(!TBCoreConfiguration::isSupportThisDevice("QVox-W7"));
    // The text is compared exactly: one name per line, and a space before the line break that
    // leads to the second heading.
    QCOMPARE(QString::fromUtf8(TestFiles::readFile(file)), QString("show device :\nStudio Deck\nQVox-W6\nStudio Deck Knob"
                                    " \nhide device :\nHidden Pad"));

    // Key cells ask per key: the same miss does not rewrite the file.
    QVERIFY(QFile::remove(file));
    QVERIFY(!TBCoreConfiguration::isSupportThisDevice("QVox-W7"));
    QVERIFY(!QFile::exists(file));
    // A different name is a new miss and writes the file again, so what is remembered is the name
    // and not merely that a write took place.
    QVERIFY(!TBCoreConfiguration::isSupportThisDevice("Another Miss"));
    QVERIFY(QFile::exists(file));
}

// A diagnostics file that can't be written must not change the answer: the device is still
// reported as unsupported and the failure shows only as a warning.
void TestCoreConfiguration::diagnosticsFailureIsOnlyLogged()
{
    TBCoreConfiguration::setConfigurationPath(fixture("named-devices.json"));
    const QString file = configFolder() + "/TessaBoardSupportDevice.txt";
    QFile::remove(file);
    // A folder of the same name makes opening the file fail without any change to access rights,
    // which would have no effect for a privileged user.
    QVERIFY(QDir().mkpath(file));  // a folder where the file should go
    // Has to be announced before the call that logs it. Qt Test then also fails the test if the
    // warning does not come. The pattern stops at the colon, so the reason that follows is not
    // compared.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^TessaBoardSupportDevice.txt Failed to open file:"));
    // The name must not have been asked for before in this run, since a repeated miss skips the
    // write and the expected warning would not come.
    QVERIFY(!TBCoreConfiguration::isSupportThisDevice("Blocked Miss"));
    // Clears the way for later writes of the file; QFile::remove does not delete a folder.
    QVERIFY(QDir(file).removeRecursively());
}

// Two models share the ids 0x0B00 and 0x1001, and the setting isV25Device decides between them:
// KQT-TWO when it is absent or false, KQT-TWOV25 when it is true. The setting is changed between
// calls, so the lookup has to read it each time and not keep the first answer.
void TestCoreConfiguration::vidPidFollowsTheV25Setting()
{
    TBCoreConfiguration::setConfigurationPath(fixture("named-devices.json"));
    const QString ini = Utilities::getSettingsFilePath();
    {
        // Each change sits in its own block because QSettings writes pending changes to the file
        // when it is destroyed; the lookup after the block then finds the new value.
        QSettings s(ini, QSettings::IniFormat);
        s.remove("isV25Device");
    }
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByVidPid(0x0B00, 0x1001), QString("KQT-TWO"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("isV25Device", true);
    }
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByVidPid(0x0B00, 0x1001), QString("KQT-TWOV25"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("isV25Device", false);
    }
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByVidPid(0x0B00, 0x1001), QString("KQT-TWO"));
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByVidPid(0x6602, 0x1000), QString("QVox-W8"));
    // An unknown pair gives the text "UnknownDevice", not an empty string. Callers can't test for
    // emptiness here, although looking up the display name of that id does give an empty one.
    QCOMPARE(TBCoreConfiguration::getDeviceUUIDByVidPid(0x6603, 0x0001),
             QString("UnknownDevice"));
}

// Each field is checked with an edition that sets its own value and with one that shows the
// default, so a getter that returned a constant would fail one of the two.
void TestCoreConfiguration::editionFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("device");  // the current device, where it matters
    QTest::addColumn<QVariant>("value");

    const QStringList common{"zh_CN", "en", "pt", "es", "it", "de", "fr", "ja"};
    // Adds two rows per call. The first line below yields "WindowMinimumSize: RUVOSAL" with 1466
    // by 980 and "WindowMinimumSize: ZOKA, default" with 980 by 800. A device, if given, goes into
    // both rows, so only the edition differs between them.
    auto both = [](const char* field, const char* edition, const QVariant& value, const char* plain,
                   const QVariant& byDefault, const char* device = "") {
        QTest::addRow("%s: %s", field, edition) << field << edition << device << value;
        QTest::addRow("%s: %s, default", field, plain) << field << plain << device << byDefault;
    };
    both("WindowMinimumSize", "RUVOSAL", QSize(1466, 980), "ZOKA", QSize(980, 800));
    both("WindowTitleSuffix", "UVRA", " - O2.10.187.1230", "ZOKA", "");
    both("VersionPrefix", "UVRA", "U2.10.187.1230", "ZOKA", "2.10.187.1230");
    both("LanguageSwitchAsks", "KQT-ONE", true, "ZOKA", false);
    both("ResetCurrentDeviceOffered", "UVRA", false, "ZOKA", true);
    both("DefaultFontFile", "UVRA", ":/fonts/NotoSansJP/NotoSansJP-Medium.ttf", "ZOKA", "");
    both("CanvasStyleSheet", "TROMVAL_DECK", ":/qss/ActionCanvasWidget_TROMVAL_DECK.qss", "ZOKA",
         ":/qss/ActionCanvasWidget.qss");
    both("CanvasShowsLogo", "Glimmerwave", true, "ZOKA", false);
    both("BrowserBackgroundColor", "Glimmerwave", "#000000", "ZOKA", "#2D2D2D");
    both("FixedPageCount", "UVRA", 6, "ZOKA", 0);
    // Read from the entry of the file in force, whose SoftwareUUID is "lumoro".
    both("ExitWarnsKeysStop", "lumoro_Command_Tile", true, "ZOKA", false);
    // ZOKA has the special value here, so another edition has to show the default.
    both("InstallsDefaultPluginsAtFirstStart", "ZOKA", true, "Tavernix", false);
    both("ShowsCapsLockKey", "KQT-ONE", true, "ZOKA", false);
    both("PlayOverlapOffered", "lumoro_Command_Tile", false, "ZOKA", true);
    // The other file of the edition id "lumoro" stores the play types unshifted.
    both("SoundPlayModeShifted", "lumoro", true, "lumoro_Command_Tile", false);
    both("DefaultKeyBrightness", "DRAXU_ru", 50, "ZOKA", 25);
    both("Languages", "UVRA", QStringList{"ja", "en"}, "ZOKA", common);
    // The same device is current in both rows. Under ZOKA it gets the common list, so the device
    // alone does not bring the short one.
    both("DeviceLanguages", "K-PressLM", QStringList{"ko", "en"}, "ZOKA", common, "TB73W7V25");
    both("LanguageFallbackIndex", "KELVRA", 8, "ZOKA", 1);
    both("CanvasRowHoldsLeftColumn", "TROMVAL_DECK", true, "ZOKA", false);
    both("InspectorJapaneseTurnCaptions", "PELIX", "SidePrefix", "ZOKA", "");
    // The field has more than two values: "SidePrefix" above, "SideWords" here, and empty for
    // editions without such captions.
    both("InspectorJapaneseTurnCaptions", "UVRA", "SideWords", "Velmora", "");
    both("InspectorHotkeyRemarks", "UVRA", false, "ZOKA", true);
    both("InspectorOpenShowOption", "lumoro_Command_Tile", false, "ZOKA", true);
    both("InspectorOpenShowOption", "UVRA", false, "PELIX", true);
    both("InspectorPasswordCopyOption", "UVRA", false, "ZOKA", true);
    both("InspectorCompactLoopRow", "UVRA", true, "ZOKA", false);
    both("ForumFirstLanguageCode", "TROMVAL_DECK", "ko", "ZOKA", "zh");
    both("ForumFirstLanguageCode", "Tavernix", "ar", "Velmora", "zh");
    // UVRA offers only ja and en as languages and still gets "zh" here, so this code does not
    // follow from the language list.
    both("ForumFirstLanguageCode", "FELRIK", "en", "UVRA", "zh");
    both("ForumOpensPartnerPage", "UVRA", true, "ZOKA", false);
    both("ProfilePackageSuffix", "TROMVAL_DECK", "tromvaldeckProfile", "ZOKA", "TBProfile");
    // ZOKA accepts two suffixes on import but has only "TBProfile" as its package suffix.
    // TROMVAL_DECK accepts its own suffix alone and so leaves out the common ones.
    both("ProfileImportSuffixes", "TROMVAL_DECK", QStringList{"tromvaldeckProfile"}, "ZOKA",
         QStringList{"tessaBoardProfile", "TBProfile"});
}

// Puts the row's edition and device in force, then looks up the getter by field name and calls it.
// The order matters, because the getter reads both at the time of the call.
void TestCoreConfiguration::editionFields()
{
    QFETCH(QString, field);
    QFETCH(QString, edition);
    QFETCH(QString, device);
    QFETCH(QVariant, value);
    qputenv("TB_EDITION", edition.toUtf8());
    // Set for every row, also where the device plays no part, so that a device chosen by an
    // earlier row, such as TB73W7V25, does not carry over.
    Utilities::setCurrentDevice(device.isEmpty() ? QString("QVox-W8") : device);
    // A missing key would give an empty std::function, and calling that throws
    // std::bad_function_call. This check names the cause instead.
    QVERIFY(fieldGetters().contains(field));
    QCOMPARE(fieldGetters().value(field)(), value);
}

// Covers an edition with a sheet of its own, one that falls back to the common sheet, and a base
// name without a sheet. An empty resource stands for the last case, where an empty text is
// expected.
void TestCoreConfiguration::editionStyleSheets_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("resource");
    QTest::newRow("main window, own look") << "TROMVAL_DECK" << "MainWidget" << ":/qss/MainWidget_TROMVAL_DECK.qss";
    QTest::newRow("toolbar, own look") << "Glimmerwave" << "ToolbarWidget" << ":/qss/ToolbarWidget_Glimmerwave.qss";
    QTest::newRow("inspector, own look") << "TROMVAL_DECK" << "PropertyInspectorWidget"
                                         << ":/qss/PropertyInspectorWidget_TROMVAL_DECK.qss";
    QTest::newRow("inspector, common look") << "UVRA" << "PropertyInspectorWidget" << ":/qss/PropertyInspectorWidget.qss";
    QTest::newRow("main window, common look") << "ZOKA" << "MainWidget" << ":/qss/MainWidget.qss";
    QTest::newRow("no such sheet") << "ZOKA" << "NoSuchWidget" << "";
}

void TestCoreConfiguration::editionStyleSheets()
{
    QFETCH(QString, edition);
    QFETCH(QString, baseName);
    QFETCH(QString, resource);
    qputenv("TB_EDITION", edition.toUtf8());
    // The expected text is read from the resource when the test runs, so a change to a sheet's
    // content needs no change here; only the choice of the sheet is checked.
    const QString expected = resource.isEmpty() ? QString() : QString::fromUtf8(TestFiles::readFile(resource));
    // Ensures that a row naming a resource has text to compare. Otherwise an empty read would
    // equal an empty result of the getter and the row would pass.
    QCOMPARE(expected.isEmpty(), resource.isEmpty());
    QCOMPARE(TBCoreConfiguration::getEditionStyleSheet(baseName), expected);
}

// Creates a QCoreApplication only, so the test runs without a display. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCoreConfiguration)
#include "tst_coreconfiguration.moc"
