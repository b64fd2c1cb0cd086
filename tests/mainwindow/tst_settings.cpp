// The settings window in process, offscreen and without a main window: its
// pages per model and edition, the version, the update checks, the language
// list, start with the system, the reset of all data and the plugins page.
// Settings are read back through QSettings, boxes answered through their seam.
#include "TBStore/tbstore.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "download/updater.h"
#include "languageutilities.h"
#include "scenekit.h"
#include "settings/tbsetting.h"
#include "streaming/customstyleitemdelegate.h"
#include "utilitieswindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace SceneKit;

namespace {

// Expected box texts come from the same lookup at run time, with the Chinese literal as second
// argument, so the tests hold no fixed translation. The literals are non-ASCII, hence the explicit
// UTF-8 conversion.
QString translated(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(key, QString::fromUtf8(defaultText));
}

// Backslashes are doubled first. Done last, that step would also double the ones added for the bar
// and the line ends: "a|b" has to become "a\|b", not "a\\|b". The bar needs escaping because it
// separates the fields of a log line.
QString escaped(QString text)
{
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("\r", "\\r").replace("\n", "\\n");
}

// Callers note the size of the log before they act and pass it here, so lines of earlier tests do
// not count. When nothing was added, mid() starts at the end and gives an empty list.
QStringList newLines(const char* variable, int before)
{
    return logLines(variable).mid(before);
}

// The edition in force, as a configuration file of its own that takes every
// field from the embedded file of that edition.
void useEdition(const QString& edition)
{
    // The path is the same for each edition, so a later call replaces the earlier file;
    // languageNamesOfEveryEdition() relies on this in its loop.
    const QString path = QDir(qEnvironmentVariable("TB_TEST_TMP")).filePath(QStringLiteral("edition.json"));
    QFile file(path);
    // Inside a helper QVERIFY returns from the helper alone: the test is marked as failed but runs
    // on, here without the new configuration path.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // For "ZOKA" this writes {"Software":{"ZOKA":{}},"SoftwareUUID":"ZOKA"}: the edition is named
    // and its own object stays empty.
    file.write(QJsonDocument(QJsonObject{{"SoftwareUUID", edition}, {"Software", QJsonObject{{edition, QJsonObject{}}}}})
                   .toJson());
    // Closing flushes the buffered bytes, so the JSON is complete on disk before the path is
    // handed over.
    file.close();
    TBCoreConfiguration::setConfigurationPath(path);
}

// A key that was never written gives an invalid QVariant, whose toInt() is 0. Tests that expect 0
// therefore write the key beforehand.
QVariant stored(const QString& key)
{
    return QSettings(Utilities::getSettingsFilePath(), QSettings::IniFormat).value(key);
}

// The local QSettings writes its change out when it is destroyed at the end of this call, so a
// window built afterwards starts from the new value.
void store(const QString& key, const QVariant& value)
{
    QSettings settings(Utilities::getSettingsFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

// Searches the whole tree below the parent and gives nullptr when no object has both the name and
// the type. Callers use the result unchecked, so renaming a widget in the window means renaming it
// here too.
template <typename T>
T* child(const QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Keeps the order of the entries, which matters because the language is stored as an index into
// this list.
QStringList comboItems(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A file that cannot be opened reads as empty bytes, so a missing file shows up as a failed
// comparison in the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders first, since QFile does not. The bytes reach the disk when the
// local file object is destroyed on return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// init() deletes whatever stands at this path, so the tests must run with a configuration location
// that may be emptied.
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// The placeholder takes the inside of the device array, quotes and commas included: passing
// "U753","TessaBoard[5751D]" gives an entry for two models. Fill it before putting the entry into
// another template, or its %1 would be left in the JSON.
const QString obsEntry = QStringLiteral(
    R"({"title":"OBS Studio","fileName":"com.velmora.tessaboard.obsstudio.sdPlugin","localFile":"","serverFile":"","device":[%1]})");

} // namespace

// Tests that need the window build it on the stack, after the edition, the stored language and the
// plugin cache have been put in place. The current device, configuration path, environment and
// queued answers belong to the whole process, so init() and cleanup() must reset what a test
// changes there.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<ProfileInformation>(); }

    // Runs before each test and also before each data row, so rows do not see the files left by
    // the row before.
    void init()
    {
        freshStart(QStringLiteral("TessaBoard[428]"));
        TBCoreConfiguration::setConfigurationPath(QString());
        QFile::remove(Utilities::getSettingsFilePath());
        // The cache path may hold a file or, after obsPluginSwitchRefused(), a folder. Both kinds
        // of removal are tried, and the one that does not fit does nothing.
        QDir(TBStore::storeCacheFilePath()).removeRecursively();
        QFile::remove(TBStore::storeCacheFilePath());
        QFile::remove(TBStore::storeCacheFilePath() + ".bak");
        // The same pair of removals is needed here: startWithTheSystem() has a folder at this
        // path, startWithTheSystemFails() a plain file.
        QDir(autostartFolder()).removeRecursively();
        QFile::remove(autostartFolder());
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[428]"));
    }

    // Runs after a failed check as well, when the test function returned early, so an unused
    // answer, an edition or the write failure cannot leak into the next test.
    void cleanup()
    {
        CustomMessageBox::clearTestAnswers();
        TBCoreConfiguration::setConfigurationPath(QString());
        qunsetenv("TB_FAIL_WRITES");
    }

    void instanceLivesWithTheWindow()
    {
        // Requires that no window is alive, so a TBSetting left over from an earlier test would
        // fail here. The inner block then ends the window's life before the last comparison.
        QCOMPARE(TBSetting::instance(), nullptr);
        {
            TBSetting settings;
            QCOMPARE(TBSetting::instance(), &settings);
            // The window is not shown in this test, so isVisible() would be false for every page.
            // isHidden() tells whether the widget itself was hidden, which works without showing
            // the window.
            QVERIFY(!child<QWidget>(&settings, "GeneralPage")->isHidden());
            QVERIFY(child<QToolButton>(&settings, "General")->isChecked());
            QVERIFY(child<QToolButton>(&settings, "ScreenSettingButton")->isHidden());
            for (const char* page : {"DevicePage", "ScenesPage", "ScreenshotPage", "PluginsPage", "DeviceAddressPage"})
                QVERIFY2(child<QWidget>(&settings, page)->isHidden(), page);
            QCOMPARE(settings.size(), QSize(700, 540));
            QCOMPARE(child<QLabel>(&settings, "SoftwareVersionText")->text(), QStringLiteral("2.10.187.1230"));
            QVERIFY(!child<QPushButton>(&settings, "resetCurrentDevBtn")->isHidden());
        }
        QCOMPARE(TBSetting::instance(), nullptr);
    }

    void versionPrefixAndHiddenResetInTheirEdition()
    {
        // The edition has to be in force before the window is built; the version then carries a
        // "U" in front of the number expected in instanceLivesWithTheWindow().
        useEdition(QStringLiteral("UVRA"));
        TBSetting settings;
        QCOMPARE(child<QLabel>(&settings, "SoftwareVersionText")->text(), QStringLiteral("U2.10.187.1230"));
        QVERIFY(child<QPushButton>(&settings, "resetCurrentDevBtn")->isHidden());
        QVERIFY(child<QToolButton>(&settings, "ScreenSettingButton")->isHidden());
    }

    // Takes one window through three model changes instead of building a new one each time,
    // because some results depend on the models shown before.
    void pagesFollowTheModel()
    {
        // The cache lists the plugin for TessaBoard[5751D] alone, which is why the box is expected
        // ticked on that model.
        writeFile(TBStore::storeCacheFilePath(),
                  QStringLiteral(R"({"plugins":[%1]})").arg(obsEntry.arg(R"("TessaBoard[5751D]")")).toUtf8());
        TBSetting settings;
        auto* address = child<QToolButton>(&settings, "DeviceAddress");
        auto* general = child<QToolButton>(&settings, "General");
        auto* plugins = child<QToolButton>(&settings, "Plugins");
        auto* obs = child<QCheckBox>(&settings, "EnableOBSStudsioPlugin");

        // The process-wide device is changed before the window is told, so that both name the same
        // model during the refresh.
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[429]"));
        settings.updateDeviceSettingsDisplay(QStringLiteral("TessaBoard[429]"));
        QVERIFY(!address->isHidden());
        QVERIFY(plugins->isHidden());
        // Opens the address page on purpose: the next model has no such page, so the window must
        // fall back to the general page and move the checked button with it.
        address->click();
        QVERIFY(address->isChecked());
        QVERIFY(!child<QWidget>(&settings, "DeviceAddressPage")->isHidden());

        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[5751D]"));
        settings.updateDeviceSettingsDisplay(QStringLiteral("TessaBoard[5751D]"));
        QVERIFY(address->isHidden());
        QVERIFY(child<QWidget>(&settings, "DeviceAddressPage")->isHidden());
        QVERIFY(general->isChecked());
        QVERIFY(!address->isChecked());
        QVERIFY(!child<QWidget>(&settings, "GeneralPage")->isHidden());
        QVERIFY(!plugins->isHidden());
        QVERIFY(!obs->isHidden());
        QVERIFY(obs->isChecked());

        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[429]"));
        settings.updateDeviceSettingsDisplay(QStringLiteral("TessaBoard[429]"));
        // The same model showed this button at the start of the test. Once another model has
        // hidden it, it is expected to stay hidden for the life of the window.
        QVERIFY(address->isHidden());
        QVERIFY(plugins->isHidden());
        QVERIFY(obs->isHidden());
    }

    // The cache has the plugin for another model than the current one. The box is ticked by hand
    // first, so finding it clear afterwards proves that the refresh set it from the cache.
    void obsBoxFollowsTheCache()
    {
        Utilities::setCurrentDevice(QStringLiteral("U753"));
        writeFile(TBStore::storeCacheFilePath(),
                  QStringLiteral(R"({"plugins":[%1]})").arg(obsEntry.arg(R"("TessaBoard[5751D]")")).toUtf8());
        TBSetting settings;
        auto* obs = child<QCheckBox>(&settings, "EnableOBSStudsioPlugin");
        obs->setChecked(true);
        settings.updateDeviceSettingsDisplay(QString());
        QVERIFY(!obs->isHidden());
        QVERIFY(!obs->isChecked());
    }

    // Only the name passed in changes here, the current device does not. One refresh for
    // TessaBoard-855 hides the button, and going back to the first model must not bring it back.
    void devicePageGoneForGood()
    {
        TBSetting settings;
        auto* device = child<QToolButton>(&settings, "Device");
        settings.updateDeviceSettingsDisplay(QStringLiteral("TessaBoard[428]"));
        QVERIFY(!device->isHidden());
        settings.updateDeviceSettingsDisplay(QStringLiteral("TessaBoard-855"));
        QVERIFY(device->isHidden());
        settings.updateDeviceSettingsDisplay(QStringLiteral("TessaBoard[428]"));
        QVERIFY(device->isHidden());
    }

    // Each row pairs the object name of a button with that of its page. click() also works on a
    // hidden button, so a row does not depend on the model showing it.
    void pageSwitching_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::newRow("General") << "General" << "GeneralPage";
        QTest::newRow("Device") << "Device" << "DevicePage";
        QTest::newRow("Scene") << "Scene" << "ScenesPage";
        QTest::newRow("Plugins") << "Plugins" << "PluginsPage";
        QTest::newRow("DeviceAddress") << "DeviceAddress" << "DeviceAddressPage";
    }

    // The clicked button ends checked with its page alone shown, also when it
    // was checked already.
    void pageSwitching()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        TBSetting settings;
        auto* clicked = settings.findChild<QToolButton*>(button);
        // The second round clicks a button that is already checked, where a plain checkable button
        // would switch itself off.
        for (int round = 0; round < 2; ++round) {
            clicked->click();
            QVERIFY(clicked->isChecked());
            for (QToolButton* other : settings.findChildren<QToolButton*>()) {
                if (other != clicked)
                    QVERIFY2(!other->isChecked(), qPrintable(other->objectName()));
            }
            // ScreenshotPage has no row of its own but is listed here, so every row checks that it
            // stays hidden.
            for (const char* name : {"GeneralPage", "DevicePage", "ScenesPage", "ScreenshotPage", "PluginsPage",
                                     "DeviceAddressPage"}) {
                QCOMPARE(child<QWidget>(&settings, name)->isHidden(), page != QLatin1String(name));
            }
        }
    }

    void doubleClickOnTheVersionOpensTheLog()
    {
        TBSetting settings;
        // Shown and exposed first, so that the simulated mouse events meet a visible label that
        // has been laid out.
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QSignalSpy debugger(&settings, &TBSetting::sigShowDebuggerWindow);
        auto* version = child<QLabel>(&settings, "SoftwareVersionText");
        QTest::mouseClick(version, Qt::LeftButton);
        QTest::mouseDClick(version, Qt::LeftButton);
        // The single click before the double one gave nothing.
        QCOMPARE(debugger.size(), 1);
    }

    void updateChecks()
    {
        // Offline: the manual check says so, the start-up check stays silent.
        qputenv("TB_ONLINE_PROBE_HOST", "offline..invalid");
        // The probe host set above has an empty label and ends in the reserved "invalid" domain,
        // so it cannot resolve and the test gives the same result with or without a network.
        TBSetting settings;
        Updater* updater = settings.updateWindow();
        QVERIFY(updater);
        // Without a parent the updater is not deleted through the QObject tree of the settings
        // window.
        QVERIFY(!updater->parent());
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        child<QPushButton>(&settings, "CheckForUpdates")->click();
        QCOMPARE(updater->checkCount(), 1);
        QCOMPARE(updater->lastCheckSilent(), false);
        QCOMPARE(updater->lastCheckType(), 1);
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes).size(), 1);
        QVERIFY(newLines("TB_MSGBOX_LOG", boxes).first().startsWith(QLatin1String("error|")));
        // The argument is the check type and must arrive unchanged: 2 here, against 1 for the
        // button.
        settings.autoCheckForUpdates(2);
        QCOMPARE(updater->checkCount(), 2);
        QCOMPARE(updater->lastCheckSilent(), true);
        QCOMPARE(updater->lastCheckType(), 2);
        // Still the one box of the manual check; the silent check has added none.
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes).size(), 1);
        QVERIFY(!updater->isVisible());
        qunsetenv("TB_ONLINE_PROBE_HOST");
    }

    void languageAtStart_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<int>("shown");
        // The stored number is an index into the list of the edition. 20 lies outside the default
        // list and becomes 1, while 3 is valid and stays.
        QTest::newRow("default list, out of range") << "ZOKA" << 20 << 1;
        QTest::newRow("default list, in range") << "ZOKA" << 3 << 3;
        QTest::newRow("one language") << "DRAXU_ru" << 5 << 0;
        QTest::newRow("own replacement") << "KELVRA" << 20 << 8;
        // Two languages have the indexes 0 and 1, so a stored 2 is just past the end and falls
        // back to 0.
        QTest::newRow("two languages") << "FELRIK" << 2 << 0;
    }

    // The replacement is stored and shown; filling the list switches nothing.
    void languageAtStart()
    {
        QFETCH(QString, edition);
        QFETCH(int, storedBefore);
        QFETCH(int, shown);
        useEdition(edition);
        store(QStringLiteral("TessaBoardLanguage/language"), storedBefore);
        // Counted before the window is built, so that a box raised while the constructor fills the
        // list would be noticed.
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        TBSetting settings;
        QSignalSpy restart(&settings, &TBSetting::sigRestartApplication);
        QCOMPARE(child<QComboBox>(&settings, "LanguageCombo")->currentIndex(), shown);
        QCOMPARE(stored(QStringLiteral("TessaBoardLanguage/language")).toInt(), shown);
        QCOMPARE(restart.size(), 0);
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes), QStringList());
    }

    // Every edition's list names its languages in their own words.
    void languageNamesOfEveryEdition()
    {
        const QHash<QString, QString> names{{"zh_CN", "中文"},      {"zh_HK", "繁体中文"}, {"en", "English"},
                                            {"pt", "Portugués"},    {"es", "Español"},     {"it", "Italiano"},
                                            {"de", "Deutsch"},      {"fr", "Français"},    {"ja", "日本語"},
                                            {"ko", "한국어"},       {"ru", "Русский"},     {"pl", "Polski"},
                                            {"ar", "العربية"}};
        const QStringList editions = QDir(":/editions").entryList({"*.json"});
        // A wrong resource path would give an empty list and a loop that checks nothing; this line
        // makes that fail.
        QVERIFY(editions.size() > 10);
        for (const QString& file : editions) {
            const QString edition = QFileInfo(file).completeBaseName();
            useEdition(edition);
            QStringList expected;
            for (const QString& code : TBCoreConfiguration::getLanguageCodes(edition)) {
                // A new language code in any edition must be added to the table above. Without
                // this check it would turn into an empty expected name.
                QVERIFY2(names.contains(code), qPrintable(edition + ": " + code));
                expected << names.value(code);
            }
            TBSetting settings;
            QCOMPARE(comboItems(child<QComboBox>(&settings, "LanguageCombo")), expected);
        }
    }

    void switchingTheLanguage_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("answer");  // of the box; NoButton: none asked
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("switched");
        // NoButton stands for two things: in this row the box has only Ok and the switch happens
        // whatever the answer, while in the last row it is a question closed without a choice,
        // which counts as Cancel.
        QTest::newRow("stored at once") << "ZOKA" << int(QMessageBox::NoButton) << "Ok" << true;
        QTest::newRow("asked, Ok") << "KQT-ONE" << int(QMessageBox::Ok) << "Ok,Cancel" << true;
        QTest::newRow("asked, Cancel") << "KQT-ONE" << int(QMessageBox::Cancel) << "Ok,Cancel" << false;
        QTest::newRow("asked, closed") << "KQT-ONE" << int(QMessageBox::NoButton) << "Ok,Cancel" << false;
    }

    void switchingTheLanguage()
    {
        QFETCH(QString, edition);
        QFETCH(int, answer);
        QFETCH(QString, buttons);
        QFETCH(bool, switched);
        useEdition(edition);
        // Starting from 0 makes the later choice of 2 a real change; a combo box emits nothing
        // when its current index is set again.
        store(QStringLiteral("TessaBoardLanguage/language"), 0);
        TBSetting settings;
        auto* combo = child<QComboBox>(&settings, "LanguageCombo");
        QSignalSpy restart(&settings, &TBSetting::sigRestartApplication);
        // The answer must be queued before the index changes, because the box comes up inside
        // setCurrentIndex().
        CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        // Only the row "asked, Ok" expects this log message. An announced message that does not
        // arrive fails the test, so it must not be announced for the other rows.
        if (switched && buttons.contains("Cancel"))
            QTest::ignoreMessage(QtInfoMsg, "TBSetting::switchLanguage 保存所选语言");
        combo->setCurrentIndex(2);
        const QString text = translated("SwitchLanguageToolTips", "应用语言已切换为%1，关闭当前窗口后程序将自动重启！")
                                 .arg(combo->itemText(2));
        // Comparing the whole list also proves that there was one box only: after Cancel the combo
        // goes back from 2 to 0, and that step must not ask again.
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes),
                 QStringList{"information|" + escaped(translated("Tips", "提示")) + "|" + escaped(text) + "|" + buttons});
        QCOMPARE(restart.size(), switched ? 1 : 0);
        QCOMPARE(stored(QStringLiteral("TessaBoardLanguage/language")).toInt(), switched ? 2 : 0);
        QCOMPARE(combo->currentIndex(), switched ? 2 : 0);
    }

    // The list of the model picked, its first entry, one restart - also
    // when that entry was in force.
    void languagesFollowingTheModel()
    {
        useEdition(QStringLiteral("K-PressLM"));
        store(QStringLiteral("TessaBoardLanguage/language"), 0);
        TBSetting settings;
        auto* combo = child<QComboBox>(&settings, "LanguageCombo");
        QCOMPARE(comboItems(combo), QStringList{"English"});
        QSignalSpy restart(&settings, &TBSetting::sigRestartApplication);
        Utilities::setCurrentDevice(QStringLiteral("TB73W7V25"));
        settings.onUpdateLanguageCombox();
        // The index is 0 before and after, but it meant English and now means Korean, so comparing
        // indexes alone would miss the change of language.
        QCOMPARE(comboItems(combo), (QStringList{"한국어", "English"}));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(stored(QStringLiteral("TessaBoardLanguage/language")).toInt(), 0);
        QCOMPARE(restart.size(), 1);
    }

    void languageListIsFixedElsewhere()
    {
        // No edition file is set and the device stays the one from init(), so the call that
        // rebuilt the list for K-PressLM must change nothing here.
        TBSetting settings;
        auto* combo = child<QComboBox>(&settings, "LanguageCombo");
        const QStringList before = comboItems(combo);
        QSignalSpy restart(&settings, &TBSetting::sigRestartApplication);
        settings.onUpdateLanguageCombox();
        QCOMPARE(comboItems(combo), before);
        QCOMPARE(restart.size(), 0);
    }

    void startWithTheSystem()
    {
        TBSetting settings;
        auto* tree = child<QTreeWidget>(&settings, "PowerOnTree");
        // The option to start minimized is a child item of the start entry and can be used only
        // while its parent is ticked.
        QTreeWidgetItem* powerOn = tree->topLevelItem(0);
        QTreeWidgetItem* minimize = powerOn->child(0);
        QVERIFY(minimize->isDisabled());
        const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());

        // Setting the state from code does not emit itemClicked(), so the test emits it itself.
        // The state comes first, as it would with a real click.
        powerOn->setCheckState(0, Qt::Checked);
        emit tree->itemClicked(powerOn, 0);
        QVERIFY(!minimize->isDisabled());
        const QStringList entries = QDir(autostartFolder()).entryList({"*.desktop"});
        QCOMPARE(entries.size(), 1);
        const QString entry = QDir(autostartFolder()).filePath(entries.first());
        // The line end right after the closing quote is part of the check: it proves that the
        // program is started without arguments.
        QVERIFY(readFile(entry).contains("Exec=\"" + program.toUtf8() + "\"\n"));

        minimize->setCheckState(0, Qt::Checked);
        emit tree->itemClicked(minimize, 0);
        QVERIFY(readFile(entry).contains("Exec=\"" + program.toUtf8() + "\" --RunInBackground\n"));

        // A refresh reads both back.
        powerOn->setCheckState(0, Qt::Unchecked);
        minimize->setCheckState(0, Qt::Unchecked);
        settings.updateDeviceSettingsDisplay(QString());
        QCOMPARE(powerOn->checkState(0), Qt::Checked);
        QCOMPARE(minimize->checkState(0), Qt::Checked);
        QVERIFY(!minimize->isDisabled());

        // Switching the start off must delete the entry and also clear and disable the child item,
        // which would otherwise keep a tick without effect.
        powerOn->setCheckState(0, Qt::Unchecked);
        emit tree->itemClicked(powerOn, 0);
        QVERIFY(!QFileInfo::exists(entry));
        QCOMPARE(minimize->checkState(0), Qt::Unchecked);
        QVERIFY(minimize->isDisabled());
        settings.updateDeviceSettingsDisplay(QString());
        QCOMPARE(powerOn->checkState(0), Qt::Unchecked);
    }

    void startWithTheSystemFails()
    {
        // A plain file at the place of the folder makes creating the folder fail, whatever rights
        // the tests run with.
        writeFile(autostartFolder(), "not a folder");
        TBSetting settings;
        auto* tree = child<QTreeWidget>(&settings, "PowerOnTree");
        QTreeWidgetItem* powerOn = tree->topLevelItem(0);
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("programBootUp: cannot create the autostart folder"));
        powerOn->setCheckState(0, Qt::Checked);
        emit tree->itemClicked(powerOn, 0);
        // The tick was set before the click was handled, so it has to be taken back for the tree
        // to match what was really stored.
        QCOMPARE(powerOn->checkState(0), Qt::Unchecked);
        QVERIFY(powerOn->child(0)->isDisabled());
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes),
                 QStringList{"error|" + escaped(translated("Error", "错误")) + "|"
                             + escaped(translated("SetPowerOnFaildToolTips", "开机自启动设置失败，请尝试以管理员身份运行程序后再操作！！"))
                             + "|Ok"});
    }

    void resetOfAllData_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reset");
        // Two editions with three answers each give six rows. Only Ok confirms; closing the box
        // counts as Cancel.
        for (const char* edition : {"Velmora", "KQT-ONE"}) {
            QTest::addRow("%s, Ok", edition) << edition << int(QMessageBox::Ok) << true;
            QTest::addRow("%s, Cancel", edition) << edition << int(QMessageBox::Cancel) << false;
            QTest::addRow("%s, closed", edition) << edition << int(QMessageBox::NoButton) << false;
        }
    }

    void resetOfAllData()
    {
        QFETCH(QString, edition);
        QFETCH(int, answer);
        QFETCH(bool, reset);
        useEdition(edition);
        TBSetting settings;
        // The test looks at the request alone: a confirmed reset is seen as one emitted signal,
        // and no data is checked for being gone.
        QSignalSpy resets(&settings, &TBSetting::sigResetApplicationData);
        CustomMessageBox::setTestAnswers({QMessageBox::StandardButton(answer)});
        const int boxes = logLines("TB_MSGBOX_LOG").size();
        if (reset)
            QTest::ignoreMessage(QtInfoMsg, "TBSetting::resetApplicationData 重置数据");
        child<QPushButton>(&settings, "ResetData")->click();
        QCOMPARE(newLines("TB_MSGBOX_LOG", boxes),
                 QStringList{"warning|" + escaped(translated("Warning", "警告")) + "|"
                             + escaped(translated("ResetDataToolTips", "当前操作将清除所有数据并重启程序！")) + "|Ok,Cancel"});
        QCOMPARE(resets.size(), reset ? 1 : 0);
    }

    void obsPluginSwitch_data()
    {
        QTest::addColumn<QByteArray>("before");  // "": no cache file
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QByteArray>("after");
        const QByteArray own = obsEntry.arg(R"("TessaBoard[5751D]")").toUtf8();
        QTest::newRow("ticked without a cache") << QByteArray() << true << "{\"plugins\":[" + own + "]}";
        // Ticking a model that is listed already must not add it a second time.
        QTest::newRow("ticked again") << "{\"plugins\":[" + own + "]}" << true << "{\"plugins\":[" + own + "]}";
        // The title differs from the usual entry, so only the file name can match. The model is
        // appended to the list, and the title and the unrelated "icons" key survive.
        QTest::newRow("found by its file name")
            << QByteArray(R"({"plugins":[{"title":"OBS","fileName":"com.velmora.tessaboard.obsstudio.sdPlugin","device":["U753"]}],"icons":[]})")
            << true
            << QByteArray(R"({"plugins":[{"title":"OBS","fileName":"com.velmora.tessaboard.obsstudio.sdPlugin","device":["U753","TessaBoard[5751D]"]}],"icons":[]})");
        // With its last model gone the whole entry is dropped, not left behind with an empty
        // device list; the next row keeps the entry because U753 remains.
        QTest::newRow("unticked for the last type") << "{\"plugins\":[" + own + "]}" << false
                                                    << QByteArray(R"({"plugins":[]})");
        QTest::newRow("unticked for one of two")
            << QByteArray("{\"plugins\":[") + obsEntry.arg(R"("U753","TessaBoard[5751D]")").toUtf8() + "]}" << false
            << QByteArray("{\"plugins\":[") + obsEntry.arg(R"("U753")").toUtf8() + "]}";
    }

    void obsPluginSwitch()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, tick);
        QFETCH(QByteArray, after);
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[5751D]"));
        if (!before.isEmpty())
            writeFile(TBStore::storeCacheFilePath(), before);
        TBSetting settings;
        QSignalSpy actionList(&settings, &TBSetting::sigUpdateActionList);
        // The handler is called directly with the wanted state, so the outcome does not depend on
        // how the box stood after construction.
        settings.clickEnableOBSPluginCheckBox(tick);
        // Both sides are compared as parsed objects, so spacing and key order do not matter, while
        // the order inside the arrays does.
        QCOMPARE(QJsonDocument::fromJson(readFile(TBStore::storeCacheFilePath())).object(),
                 QJsonDocument::fromJson(after).object());
        QCOMPARE(actionList.size(), 1);
        QCOMPARE(actionList.at(0).at(0).toString(), QString(TBBuiltInActions::ObsStudioFolder));
        QCOMPARE(actionList.at(0).at(1).toString(), QDir::toNativeSeparators(Utilities::getProgramPath() + "/plugins"));
        QCOMPARE(actionList.at(0).at(2).toBool(), tick);
    }

    void obsPluginSwitchOverABrokenCache()
    {
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[5751D]"));
        writeFile(TBStore::storeCacheFilePath(), "{broken");
        TBSetting settings;
        QSignalSpy actionList(&settings, &TBSetting::sigUpdateActionList);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("held no JSON object"));
        child<QCheckBox>(&settings, "EnableOBSStudsioPlugin")->click();
        // The unreadable text is kept byte for byte in the backup, and the new cache starts with
        // the one entry just ticked.
        QCOMPARE(readFile(TBStore::storeCacheFilePath() + ".bak"), QByteArray("{broken"));
        QCOMPARE(QJsonDocument::fromJson(readFile(TBStore::storeCacheFilePath())).object(),
                 QJsonDocument::fromJson("{\"plugins\":[" + obsEntry.arg(R"("TessaBoard[5751D]")").toUtf8() + "]}").object());
        QCOMPARE(actionList.size(), 1);
    }

    // A cache that cannot be read is left alone: the box goes back and the
    // action list hears nothing.
    void obsPluginSwitchRefused()
    {
        Utilities::setCurrentDevice(QStringLiteral("TessaBoard[5751D]"));
        // A folder at the cache path exists but cannot be opened as a file, unlike the broken JSON
        // above, which can be read and replaced.
        QVERIFY(QDir().mkpath(TBStore::storeCacheFilePath()));
        qputenv("TB_FAIL_WRITES", QFile::encodeName(TBStore::storeCacheFilePath()));
        TBSetting settings;
        settings.updateDeviceSettingsDisplay(QString());
        auto* obs = child<QCheckBox>(&settings, "EnableOBSStudsioPlugin");
        QVERIFY(!obs->isChecked());
        QSignalSpy actionList(&settings, &TBSetting::sigUpdateActionList);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The store cache cannot be read"));
        obs->click();
        QVERIFY(!obs->isChecked());
        QCOMPARE(actionList.size(), 0);
        // The folder is still in place and no backup exists, so the refused change has neither
        // moved nor replaced anything.
        QVERIFY(QFileInfo(TBStore::storeCacheFilePath()).isDir());
        QVERIFY(!QFileInfo::exists(TBStore::storeCacheFilePath() + ".bak"));
    }

    // A drop reaches only the widget that took the drag's entry: the page
    // refuses the entry, even one accepted on its way in.
    void pluginsPageRefusesDrops()
    {
        TBSetting settings;
        QWidget* page = child<QWidget>(&settings, "PluginsPage");
        // The drag event keeps only a pointer to the mime data, so this object has to outlive it.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(qEnvironmentVariable("TB_TEST_TMP"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.accept();
        QApplication::sendEvent(page, &enter);
        QVERIFY(!enter.isAccepted());
    }

    // The combo items are drawn as the styled delegate draws them, only never
    // with the focus frame.
    void comboItemsWithoutFocusFrame()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("English")));
        QWidget view;
        auto draw = [&](const QStyledItemDelegate& delegate, bool focus) {
            QStyleOptionViewItem option;
            // initFrom() also fills in the rectangle and the state from the view, so the fixed
            // values must be assigned after it.
            option.initFrom(&view);
            option.rect = QRect(0, 0, 120, 24);
            option.state = QStyle::State_Enabled | QStyle::State_Selected;
            if (focus)
                option.state |= QStyle::State_HasFocus;
            QImage image(120, 24, QImage::Format_ARGB32);
            // A new QImage has undefined contents. Without the fill, pixels the delegate leaves
            // alone could differ between two otherwise equal drawings.
            image.fill(Qt::black);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
            return image;
        };
        const QStyledItemDelegate plain;
        const CustomStyleItemDelegate custom;
        // A control for the next line: if the style drew no focus frame at all, the custom
        // delegate would match without doing anything.
        QVERIFY(draw(plain, true) != draw(plain, false));
        QCOMPARE(draw(custom, true), draw(plain, false));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
