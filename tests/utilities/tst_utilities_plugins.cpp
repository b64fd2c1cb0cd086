// Plugin folders (language files, categories, manifests, plugin info), random
// identifiers, data URLs and the stored form of actions.
#include "utilities.h"

#include "testfiles.h"

#include "languageutilities.h"
#include "loadingpackagewriter.h"
#include "tbtypes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using namespace TestFiles;

namespace {

// Expected texts are looked up like this instead of being written out, so the rows do not depend
// on which translation is loaded. The key and fallback are read as UTF-8 because many fallbacks
// are Chinese.
QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromUtf8(key), QString::fromUtf8(fallback));
}

} // namespace

// The tests read a tree of small plugin folders that initTestCase() builds once, and those that
// need other content add a folder of their own. The language index, the connected devices and the
// settings file are shared by the whole process, so a test sets what it depends on before it asks.
class TestUtilitiesPlugins : public QObject
{
    Q_OBJECT

    QString plugins;

private slots:
    void initTestCase()
    {
        plugins = Utilities::getPluginsPath();
        // This plugin names a category in its manifest and in both language files, each with a
        // different text, so a result tells which source was used. It has no German file, which
        // the fallback test relies on.
        writeFile(plugins + "/com.acme.lang.sdPlugin/manifest.json",
                  R"({"Name":"Lang","Version":"1.2","Category":"From manifest"})");
        writeFile(plugins + "/com.acme.lang.sdPlugin/en.json", R"({"Category":"English category"})");
        writeFile(plugins + "/com.acme.lang.sdPlugin/zh_CN.json", R"({"Category":"中文类别"})");
        writeFile(plugins + "/com.acme.manifest.sdPlugin/manifest.json", R"({"Category":"From manifest"})");
        // Has no category anywhere, which leads to the default text.
        writeFile(plugins + "/com.acme.bare.sdPlugin/manifest.json", R"({"Name":"Bare"})");
        // Carries the application's own prefix but is not among the groups with a fixed category,
        // so its manifest has to be consulted.
        writeFile(plugins + "/com.velmora.tessaboard.system.monitor.sdPlugin/manifest.json",
                  R"({"Category":"Monitor"})");
    }

    void languageFileFallsBackToEnglish()
    {
        // Velmora's list: 0 zh_CN, 1 en, 5 de.
        Utilities::setLanguageIndex(0);
        QCOMPARE(Utilities::getPluginLanguageFilePath("Velmora", plugins, "com.acme.lang.sdPlugin"),
                 plugins + "/com.acme.lang.sdPlugin/zh_CN.json");
        // The folder has no de.json, so index 5 ends at en.json instead of at a path that does not
        // exist.
        Utilities::setLanguageIndex(5);
        QCOMPARE(Utilities::getPluginLanguageFilePath("Velmora", plugins, "com.acme.lang.sdPlugin"),
                 plugins + "/com.acme.lang.sdPlugin/en.json");
        // This variant takes the complete folder path instead of a root and a name, and must fall
        // back the same way.
        QCOMPARE(Utilities::getPluginLanguageFile("Velmora", plugins + "/com.acme.lang.sdPlugin"),
                 plugins + "/com.acme.lang.sdPlugin/en.json");
        // A name that climbs out of the plugin root gives an empty path, and so does an empty
        // name, which would otherwise stand for the root itself.
        QCOMPARE(Utilities::getPluginLanguageFilePath("Velmora", plugins, "../.."), QString());
        QCOMPARE(Utilities::getPluginLanguageFilePath("Velmora", plugins, ""), QString());
    }

    // The rows follow the order of the sources: a fixed table for the application's own folders,
    // then the language file, then the manifest, and finally the default "Custom" text.
    void pluginCategory_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("category");
        const QString own = "com.velmora.tessaboard.%1.sdPlugin";
        // "Edition" is the text the test passes as third argument; for these groups it comes back
        // unchanged.
        QTest::newRow("own: page") << own.arg("page") << "Edition";
        QTest::newRow("own: profile.openchild") << own.arg("profile.openchild") << "Edition";
        QTest::newRow("own: device.brightness") << own.arg("device.brightness") << "Edition";
        QTest::newRow("toolbox: website") << own.arg("system.website") << translated("Toolbox", "工具箱");
        QTest::newRow("toolbox: super hotkey") << own.arg("system.super.hotkey") << translated("Toolbox", "工具箱");
        QTest::newRow("toolbox: mouse") << own.arg("mouse.event") << translated("Toolbox", "工具箱");
        QTest::newRow("soundboard") << own.arg("soundboard") << translated("AudioPlayer", "音频播放器");
        QTest::newRow("touchbar") << own.arg("touchbar") << translated("Touchbar", "Touchbar");
        QTest::newRow("multiactions") << own.arg("multiactions") << translated("Multiaction", "操作流");
        QTest::newRow("obsstudio") << own.arg("obsstudio") << translated("OBSStudio", "OBS Studio");
        QTest::newRow("vmix") << own.arg("vmix") << "vMix";
        QTest::newRow("youtube") << own.arg("youtube") << "YouTube";
        QTest::newRow("network") << own.arg("network") << translated("Network", "网络");
        QTest::newRow("plain.text") << own.arg("plain.text") << translated("PlainText", "纯文本");
        // The prefix alone does not decide: system.monitor is missing from the table, so the
        // manifest's "Monitor" is returned and not "Edition".
        QTest::newRow("own, not in the table") << own.arg("system.monitor") << "Monitor";
        // The manifest of this plugin says "From manifest", so this row shows that the language
        // file goes first.
        QTest::newRow("language file") << "com.acme.lang.sdPlugin" << "English category";
        QTest::newRow("manifest") << "com.acme.manifest.sdPlugin" << "From manifest";
        QTest::newRow("neither") << "com.acme.bare.sdPlugin" << translated("Custom", "自定义");
        QTest::newRow("missing folder") << "com.acme.none.sdPlugin" << translated("Custom", "自定义");
        // A name with a path step gets the same default as a folder that does not exist.
        QTest::newRow("unsafe name") << "../com.acme.lang.sdPlugin" << translated("Custom", "自定义");
    }

    void pluginCategory()
    {
        QFETCH(QString, folder);
        QFETCH(QString, category);
        // Selects en.json for the language file row. With index 0 the same folder would give the
        // Chinese category.
        Utilities::setLanguageIndex(1);
        QCOMPARE(Utilities::getPluginCategory(folder, plugins, "Edition", "Velmora"), category);
    }

    // Here the action's identifier is matched first, and the folder serves only plugins that are
    // not the application's own. Rows for own actions therefore pass an empty folder.
    void actionCategory_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("category");
        QTest::newRow("own page action") << "com.velmora.tessaboard.page.next" << "" << "Edition";
        QTest::newRow("super hotkey, not hotkey") << "com.velmora.tessaboard.system.super.hotkey.x" << ""
                                                  << translated("Toolbox", "工具箱");
        QTest::newRow("multi-action") << "com.velmora.tessaboard.multiactions.routine" << ""
                                      << translated("Multiaction", "操作流");
        // Differs from the folder lookup: an own action outside the known groups gets the edition
        // name, as there is no manifest to ask.
        QTest::newRow("own, no group") << "com.velmora.tessaboard.other.x" << "" << "Edition";
        QTest::newRow("plugin action") << "com.acme.lang.run" << plugins + "/com.acme.lang.sdPlugin"
                                       << "English category";
        QTest::newRow("plugin action, bare") << "com.acme.bare.run" << plugins + "/com.acme.bare.sdPlugin"
                                             << translated("Custom", "自定义");
        // Without a folder there is neither a language file nor a manifest to read, which leaves
        // the default.
        QTest::newRow("unknown plugin") << "com.acme.x" << "" << translated("Custom", "自定义");
    }

    void actionCategory()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, folder);
        QFETCH(QString, category);
        // Needed for "English category" in the plugin row, whatever index an earlier test left
        // behind.
        Utilities::setLanguageIndex(1);
        QCOMPARE(Utilities::getActionCategory(uuid, folder, "Edition", "Velmora"), category);
    }

    void plainManifestAndPluginInfo()
    {
        QCOMPARE(Utilities::readPluginManifest(plugins + "/com.acme.lang.sdPlugin").value("Name").toString(),
                 QStringLiteral("Lang"));
        // A missing folder and, below, a manifest that is not valid JSON both give an empty
        // object, so callers cannot tell the two apart by the result.
        QCOMPARE(Utilities::readPluginManifest(plugins + "/missing"), QJsonObject());
        writeFile(plugins + "/broken.sdPlugin/manifest.json", "{not json");
        QCOMPARE(Utilities::readPluginManifest(plugins + "/broken.sdPlugin"), QJsonObject());

        QCOMPARE(Utilities::getPluginInfoFromFolder("Velmora", plugins + "/missing"), QJsonObject());
        // Both calls have to come before the info is built: the device list fills "devices", and
        // the language index becomes the "en" checked below.
        Utilities::setConnectedDevices({"QVox-W6"});
        Utilities::setLanguageIndex(1);
        const QJsonObject info = Utilities::getPluginInfoFromFolder("Velmora", plugins + "/com.acme.lang.sdPlugin");
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. Being
        // compared as a whole, it also fails when a key is added.
        QCOMPARE(info.keys(), (QStringList{"application", "colors", "devicePixelRatio", "devices", "plugin"}));
        // The identifier is the folder name without its .sdPlugin ending; the manifest of this
        // plugin does not contain one.
        QCOMPARE(info["plugin"].toObject()["uuid"].toString(), QStringLiteral("com.acme.lang"));
        QCOMPARE(info["plugin"].toObject()["version"].toString(), QStringLiteral("1.2"));
        QCOMPARE(info["application"].toObject()["language"].toString(), QStringLiteral("en"));
        QCOMPARE(info["application"].toObject()["version"].toString(), QStringLiteral(TB_VERSION));
        QCOMPARE(info["devices"].toArray().size(), 1);
        // The id has to be the one getDeviceInfo() gives for the device name, so that both places
        // describe a device alike.
        QCOMPARE(info["devices"].toArray()[0].toObject()["id"], Utilities::getDeviceInfo("QVox-W6")["id"]);
        // Expects a hash sign and exactly eight upper-case hex digits; a colour of six digits or
        // in lower case would not match.
        QVERIFY(info["colors"].toObject()["highlightColor"].toString().contains(QRegularExpression("^#[0-9A-F]{8}$")));
    }

    // Both forms of the manifest lie in one folder with different names inside, so the name
    // returned tells which file was read.
    void storedManifestWins()
    {
        const QString folder = plugins + "/com.acme.stored.sdPlugin";
        writeFile(folder + "/manifest.json", R"({"Name":"Plain"})");
        const QByteArray manifest = R"({"Name":"Stored","Version":"2.0"})";
        QVERIFY(LoadingPackageWriter::write(folder + "/manifest.loadingPackage", manifest));
        QCOMPARE(Utilities::readPluginManifest(folder).value("Name").toString(), QStringLiteral("Stored"));
        // The plain manifest has no version at all, so "2.0" shows that the plugin info is built
        // from the stored form as well.
        QCOMPARE(Utilities::getPluginInfoFromFolder("Velmora", folder)["plugin"].toObject()["version"].toString(),
                 QStringLiteral("2.0"));

        // The icon-pack index the same way.
        QVERIFY(LoadingPackageWriter::write(folder + "/icons.loadingPackage", R"([{"name":"a"}])"));
        writeFile(folder + "/icons.json", R"([{"name":"plain"},{"name":"b"}])");
        // The stored index has one entry and the plain one has two, so the size alone identifies
        // the source. Once the stored file is removed, the plain index is used.
        QCOMPARE(Utilities::readIconPackIndex(folder).size(), 1);
        QFile::remove(folder + "/icons.loadingPackage");
        QCOMPARE(Utilities::readIconPackIndex(folder).size(), 2);
    }

    // Each row is a stored manifest that must be rejected for a reason of its own. Most start from
    // one valid package, so that only the named change can be the cause.
    void damagedStoredManifest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = LoadingPackageWriter::seal(R"({"Name":"Stored"})");
        QByteArray flipped = good;
        // Flips the lowest bit of the middle byte, the smallest possible damage, and leaves the
        // length as it was.
        flipped[flipped.size() / 2] = char(flipped.at(flipped.size() / 2) ^ 0x01);
        QByteArray header = good;
        header[4] = 2; // an unknown version
        QTest::newRow("one byte changed") << flipped;
        QTest::newRow("tag cut off") << good.left(good.size() - 1);
        // The package is intact in itself but sealed with another 32-byte key, so the reader
        // cannot open it with its own.
        QTest::newRow("other key") << LoadingPackageWriter::seal(R"({"Name":"Stored"})", QByteArray(32, 'k'));
        QTest::newRow("unknown version") << header;
        QTest::newRow("plain JSON under the stored name") << QByteArray(R"({"Name":"Stored"})");
        QTest::newRow("empty") << QByteArray();
        // Blanks followed by {} are valid JSON and the package is properly sealed, so the size of
        // 5 MiB plus two bytes is the only ground for refusal.
        QTest::newRow("too large") << LoadingPackageWriter::seal(QByteArray(5 * 1024 * 1024, ' ') + "{}");
    }

    void damagedStoredManifest()
    {
        QFETCH(QByteArray, bytes);
        const QString folder = plugins + "/com.acme.damaged.sdPlugin";
        // An intact manifest lies beside the damaged one on purpose: reading "Plain" would mean
        // that damage silently switches to the other source.
        writeFile(folder + "/manifest.json", R"({"Name":"Plain"})");
        writeFile(folder + "/manifest.loadingPackage", bytes);
        // A damaged stored manifest is not replaced by the plain one beside it.
        QCOMPARE(Utilities::readPluginManifest(folder), QJsonObject());
    }

    void storedPackageKeyFromSettings()
    {
        const QString folder = plugins + "/com.acme.key.sdPlugin";
        // The 64 hex digits make a key of 32 bytes, the same length as the foreign key used for
        // the damaged packages.
        const QByteArray key = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        QDir().mkpath(folder);
        QVERIFY(LoadingPackageWriter::write(folder + "/manifest.loadingPackage", R"({"Name":"Keyed"})", key));
        // The settings hold no key yet, so the built-in one is tried and the package stays closed.
        // This shows that the later success comes from the setting.
        QCOMPARE(Utilities::readPluginManifest(folder), QJsonObject());
        {
            // The block ends the life of the QSettings object, which writes the value to the file
            // before the manifest is read again.
            QSettings s(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            s.setValue("LoadingPackage/Key", QString::fromLatin1(key.toHex()));
        }
        // The file that gave nothing a moment ago now opens in the same process, so the key must
        // be looked up again and not kept from the first read.
        QCOMPARE(Utilities::readPluginManifest(folder).value("Name").toString(), QStringLiteral("Keyed"));
        {
            QSettings s(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            s.setValue("LoadingPackage/Key", "not hex");
        }
        // A malformed key falls back to the built-in one.
        QVERIFY(LoadingPackageWriter::write(folder + "/manifest.loadingPackage", R"({"Name":"Built in"})"));
        QCOMPARE(Utilities::readPluginManifest(folder).value("Name").toString(), QStringLiteral("Built in"));
        {
            QSettings s(Utilities::getSettingsFilePath(), QSettings::IniFormat);
            // The settings file outlives this test, so the entry is removed and later reads use
            // the built-in key again.
            s.remove("LoadingPackage/Key");
        }
    }

    // The two flags of getRandomId() choose upper-case and lower-case letters, and digits are
    // there in either case: with both off, only digits remain. Repeating the calls makes a rare
    // wrong character or a port that is too low likely to show.
    void randomIdsAndPorts()
    {
        const QRegularExpression upper("^[A-Z0-9]{32}$");
        const QRegularExpression lower("^[a-z0-9]{12}$");
        const QRegularExpression digits("^[0-9]{7}$");
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString id = Utilities::getRandomId(32, true, false);
            QVERIFY2(upper.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
            QVERIFY(lower.match(Utilities::getRandomId(12, false, true)).hasMatch());
            QVERIFY(digits.match(Utilities::getRandomId(7, false, false)).hasMatch());
            const quint16 port = Utilities::getRandomPort();
            // Ports below 1024 are reserved for privileged programs on Unix. The upper end needs
            // no check, as quint16 stops at 65535.
            QVERIFY(port >= 1024);
            QVERIFY(Utilities::getRandomNumberString() >= 1024);
        }
        // A set keeps equal entries once, so a smaller size means that an identifier was repeated.
        // With 32 characters from 36, chance alone will practically never cause that.
        QCOMPARE(seen.size(), 500);
        // A length of zero gives an empty string, even with both kinds of letters allowed.
        QCOMPARE(Utilities::getRandomId(0, true, true), QString());
    }

    void dataUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("png base64") << "data:image/png;base64,iVBORw0K" << QByteArray::fromBase64("iVBORw0K");
        // Case is ignored only in the part before the data. Base64 itself depends on case, so the
        // payload must be decoded as it stands.
        QTest::newRow("case ignored") << "DATA:IMAGE/JPEG;BASE64,/9j/" << QByteArray::fromBase64("/9j/");
        // The text after the comma is taken as it is and returned in UTF-8, so the accented letter
        // becomes two bytes.
        QTest::newRow("svg utf-8") << "data:image/svg+xml;charset=utf-8,<svg>é</svg>" << QString("<svg>é</svg>").toUtf8();
        QTest::newRow("svg utf8") << "data:image/svg+xml;charset=utf8,<svg/>" << QByteArray("<svg/>");
        QTest::newRow("ascii charset") << "data:image/svg+xml;charset=US-ASCII,<svg/>" << QByteArray("<svg/>");
        QTest::newRow("ascii") << "data:image/svg+xml;US-ASCII,<svg/>" << QByteArray("<svg/>");
        // Here a comma, not a semicolon, stands before the word base64. Cutting at the first comma
        // would hand "base64," on as data.
        QTest::newRow("charset then base64") << "data:image/gif;charset=utf-8,base64,R0lG" << QByteArray::fromBase64("R0lG");
        QTest::newRow("icon") << "data:image/x-icon;base64,AAAB" << QByteArray::fromBase64("AAAB");
        // With no encoding named, the payload is not guessed at and the result is empty.
        QTest::newRow("no encoding") << "data:image/png;iVBORw0K" << QByteArray();
        QTest::newRow("not a data url") << "hello" << QByteArray();
    }

    void dataUrl()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Utilities::dataUrlToImageData(url), bytes);
    }

    void actionJsonRoundTrip_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("withActions");
        QTest::newRow("plain action") << "com.velmora.tessaboard.system.hotkey" << false;
        QTest::newRow("plugin action") << "com.acme.lang.run" << false;
        // These seven kinds hold further actions inside them, and only for them does the stored
        // form include the "Actions" list.
        for (const char* kind : {"multiactions.routine", "multiactions.random", "system.KnobOperatingGroup",
                                 "multiactions.toggle", "multiactions.ActionTrigger", "multiactions.ActionWheel",
                                 "multiactions.LunBo"})
            QTest::newRow(kind) << QString("com.velmora.tessaboard.") + kind << true;
    }

    void actionJsonRoundTrip()
    {
        QFETCH(QString, uuid);
        QFETCH(bool, withActions);
        ActionData a;
        // Deliberately not the default, so that the check at the end can tell that the position is
        // not stored.
        a.coordinates = "2,1";
        a.ActionID = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
        a.Name = "Run";
        a.Settings = QJsonObject{{"path", "/usr/bin/x"}};
        a.State = 1;
        a.States = QJsonArray{QJsonObject{{"Image", "a.png"}}, QJsonObject{{"Title", "b"}}};
        a.Controller = "Knob";
        a.UUID = uuid;
        // Set for every kind, including those that must leave it out, so that a missing key is due
        // to the kind and not to an empty list.
        a.Actions = QJsonArray{QJsonObject{{"UUID", "com.acme.x"}}};
        a.Icon = "icon.png"; // not part of the stored form
        const QJsonObject json = Utilities::actionDataToJson(a);
        QStringList keys{"ActionID", "Controller", "Name", "Settings", "State", "States", "UUID"};
        if (withActions)
            keys << "Actions";
        // "Actions" was appended last, but QJsonObject lists its keys in order, so the expected
        // names have to be sorted too.
        keys.sort();
        QCOMPARE(json.keys(), keys);

        const ActionData b = Utilities::actionDataFromJson(json);
        QCOMPARE(b.ActionID, a.ActionID);
        QCOMPARE(b.Name, a.Name);
        QCOMPARE(b.Settings, a.Settings);
        QCOMPARE(b.State, a.State);
        QCOMPARE(b.States, a.States);
        QCOMPARE(b.Controller, a.Controller);
        QCOMPARE(b.UUID, a.UUID);
        // For a plain action the list is lost on the way, since it was never written; for the
        // other kinds it comes back unchanged.
        QCOMPARE(b.Actions, withActions ? a.Actions : QJsonArray());
        // The stored form has no position, so reading yields the marker "-1,-1" and not the "2,1"
        // set above. Whoever loads an action has to fill in its place.
        QCOMPARE(b.coordinates, QStringLiteral("-1,-1"));
        QCOMPARE(b.Icon, QString());
    }

    void actionFromSparseJson()
    {
        // The state is given as text here and must still be read as the number 2. Fields that are
        // absent stay empty instead of making the read fail.
        const ActionData a = Utilities::actionDataFromJson(QJsonObject{{"UUID", "x"}, {"State", "2"}});
        QCOMPARE(a.UUID, QStringLiteral("x"));
        QCOMPARE(a.State, 2);
        QCOMPARE(a.ActionID, QString());
        // An empty object also gives a usable action, with its state at 0.
        QCOMPARE(Utilities::actionDataFromJson({}).State, 0);
    }
};

// Provides main() with an application object and runs the slots above. The moc output is included
// after it because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(TestUtilitiesPlugins)
#include "tst_utilities_plugins.moc"
