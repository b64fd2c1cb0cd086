// Plugin packages through the action list with the real plugin host: a package
// is installed only when it holds one plugin folder and is newer, its plugin
// starts and gets its rows; an update replaces the running version without an
// uninstall, and a failed one leaves the installed version running; showing,
// refreshing and hiding never start a plugin that has rows.
#include <sys/stat.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "actionlist/tbactiontreewidget.h"
#include "actionlist/tbsearchwidget.h"
#include "actionlistfixture.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbfilestamp.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "TBStore/tbstore.h"
#include "testfiles.h"
#include "zipentries.h"
#include "zipmanager.h"

using ActionListFixture::isShown;
using namespace PluginHostKit;

Q_DECLARE_METATYPE(QList<ZipEntry>)

namespace {

const QString echoFolder = QStringLiteral("com.test.echo.sdPlugin");

QString plugins()
{
    return Utilities::getPluginsPath();
}

QString tmpFolder()
{
    return plugins() + "/tmp";
}

bool isEmptyOrMissing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// The echo plugin with manifest changes, packed as the package file name.
QString packEcho(const QString& packageName, const QString& folderName, const QJsonObject& changes = {})
{
    const QString source = qEnvironmentVariable("TB_TEST_TMP") + "/source-" + packageName;
    installEcho(folderName, changes, "plugin.js", source);
    const QString package = qEnvironmentVariable("TB_TEST_TMP") + "/" + packageName;
    QString error;
    if (!ZipManager().package(source + "/" + folderName, package, &error))
        qWarning() << "cannot pack" << error;
    return package;
}

QList<PluginRuntimeRecord> records(const QString& folderName, bool registeredOnly)
{
    QList<PluginRuntimeRecord> found;
    for (const PluginRuntimeRecord& record : TBPluginManager::instance()->pluginRecords()) {
        if (record.pluginName == folderName && !record.isPropertyInspector && (record.registered || !registeredOnly))
            found.append(record);
    }
    return found;
}

qint64 processId(const PluginRuntimeRecord& record)
{
    return record.process ? record.process->processId() : record.processId;
}

QList<QTreeWidgetItem*> rowsOf(const TBActionTreeWidget& tree, const QString& folderName)
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        for (int j = 0; j < tree.topLevelItem(i)->childCount(); ++j) {
            QTreeWidgetItem* row = tree.topLevelItem(i)->child(j);
            if (row->data(0, TBActionTreeWidget::PluginFolderRole).toString() == folderName)
                rows.append(row);
        }
    }
    return rows;
}

QStringList pluginFolderEntries()
{
    QStringList entries = QDir(plugins()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll("tmp");
    return entries;
}

} // namespace

class TestPluginPackages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void importInstallsAndStarts();
    void refusedCalls_data();
    void refusedCalls();
    void badPackages_data();
    void badPackages();
    void packagesBackToBack();
    void updateReplacesTheRunningVersion();
    void failedUpdateKeepsTheInstalledVersion();
    void privatePluginUpdate();
    void rowsDecideShowAndUpdate();

private:
    // Hang guard on the import's unpacker, which goes once it reported.
    bool importSettled() { return QTest::qWaitFor([this] { return !tree->findChild<ZipManager*>(); }, 20000); }

    EchoLog log;
    QWidget window;
    TBSearchWidget* bar = nullptr;
    TBActionTreeWidget* tree = nullptr;
};

void TestPluginPackages::initTestCase()
{
    log = EchoLog("packages-echo.log");
    Utilities::setCurrentDevice("TessaBoard[428V4]");
    TBPluginManager* manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    QVERIFY(TBPluginServer::instance());
    bar = new TBSearchWidget(&window, true);
    tree = new TBActionTreeWidget(&window, bar);
    tree->setCurrentController("Keypad");
}

void TestPluginPackages::cleanupTestCase()
{
    delete tree;
    TBPluginManager::release();
    TBPluginServer::release();
}

void TestPluginPackages::importInstallsAndStarts()
{
    const QString package = packEcho("x.TBPlugin", echoFolder);
    QVERIFY(tree->importThirdPartyPlugins(package));
    QTRY_VERIFY_WITH_TIMEOUT(!records(echoFolder, true).isEmpty(), 20000);
    QVERIFY(QFile::exists(plugins() + "/x.TBPlugin.zip"));
    QVERIFY(QFile::exists(plugins() + "/" + echoFolder + "/manifest.json"));
    QVERIFY(isEmptyOrMissing(tmpFolder()));

    // A new category row at the end, following the controller at once.
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    QCOMPARE(last->data(0, TBActionTreeWidget::DisplayNameRole).toString(), QString("Tests"));
    QCOMPARE(last->childCount(), 1);
    QVERIFY(isShown(last->child(0)));
    tree->setCurrentController("Knob");
    QVERIFY(!isShown(last->child(0)));
    tree->setCurrentController("Keypad");

    // The same package again: not newer, so nothing changes.
    const TBFileStamp stamp = TBFileStamp::ofFile(plugins() + "/" + echoFolder + "/manifest.json");
    QVERIFY(tree->importThirdPartyPlugins(package));
    QVERIFY(importSettled());
    QCOMPARE(log.count("argv"), 1);
    QCOMPARE(records(echoFolder, false).size(), 1);
    QCOMPARE(TBFileStamp::ofFile(plugins() + "/" + echoFolder + "/manifest.json"), stamp);
    QVERIFY(isEmptyOrMissing(tmpFolder()));
    QCOMPARE(rowsOf(*tree, echoFolder).size(), 1);
}

void TestPluginPackages::refusedCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("missing file") << "missing.TBPlugin" << false;
    QTest::newRow("zip suffix") << "x.zip" << true;
    QTest::newRow("suffix in another case") << "x.tbplugin" << true;
}

void TestPluginPackages::refusedCalls()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QString path;
    if (!name.isEmpty()) {
        path = qEnvironmentVariable("TB_TEST_TMP") + "/refused/" + name;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (create)
            QVERIFY(QFile::copy(packEcho("y.TBPlugin", "com.test.refused.sdPlugin"), path));
    } else {
        QTest::ignoreMessage(QtCriticalMsg, "需要导入的插件文件路径为空");
    }
    QVERIFY(!tree->importThirdPartyPlugins(path));
    if (!name.isEmpty())
        QVERIFY(!QFile::exists(plugins() + "/" + name + ".zip"));
    QVERIFY(!tree->findChild<ZipManager*>());
}

void TestPluginPackages::badPackages_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    const QByteArray manifest = QJsonDocument(echoManifest()).toJson();
    const ZipEntry good{"com.test.bad.sdPlugin/manifest.json", manifest};
    QTest::newRow("dot-dot") << QList<ZipEntry>{good, {"../evil.txt", "x"}};
    QTest::newRow("absolute") << QList<ZipEntry>{good, {"/tmp/tb-absolute-evil.txt", "x"}};
    QTest::newRow("symlink") << QList<ZipEntry>{good, {"com.test.bad.sdPlugin/link", "../../", 0120777}};
    QTest::newRow("two folders") << QList<ZipEntry>{good, {"com.test.bad2.sdPlugin/manifest.json", manifest}};
    QTest::newRow("not a plugin folder") << QList<ZipEntry>{{"x/manifest.json", manifest}};
    QTest::newRow("file only") << QList<ZipEntry>{{"manifest.json", manifest}};
}

void TestPluginPackages::badPackages()
{
    QFETCH(QList<ZipEntry>, entries);
    const QString package = qEnvironmentVariable("TB_TEST_TMP") + "/bad.TBPlugin";
    QFile::remove(package);
    QVERIFY(writeZip(package, entries));
    const QStringList before = pluginFolderEntries();
    const int categories = tree->topLevelItemCount();
    const int running = TBPluginManager::instance()->pluginRecords().size();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("plugin package .*bad\\.TBPlugin"));
    QVERIFY(tree->importThirdPartyPlugins(package));
    QVERIFY(importSettled());
    QCOMPARE(pluginFolderEntries(), before);
    QCOMPARE(tree->topLevelItemCount(), categories);
    QCOMPARE(TBPluginManager::instance()->pluginRecords().size(), running);
    QVERIFY(QFile::exists(plugins() + "/bad.TBPlugin.zip"));
    QVERIFY(!QFile::exists(plugins() + "/../evil.txt"));
    QVERIFY(!QFile::exists("/tmp/tb-absolute-evil.txt"));
    QVERIFY(isEmptyOrMissing(tmpFolder()));
}

void TestPluginPackages::packagesBackToBack()
{
    // One of them carries the metadata folder some archivers add.
    const QString first = qEnvironmentVariable("TB_TEST_TMP") + "/mac.TBPlugin";
    QJsonObject manifest = echoManifest();
    manifest.insert("Category", "Mac");
    QVERIFY(writeZip(first, {{"__MACOSX/._manifest.json", "meta"},
                             {"com.test.mac.sdPlugin/manifest.json", QJsonDocument(manifest).toJson()}}));
    const QString second = packEcho("two.sdPlugin", "com.test.two.sdPlugin", {{"Category", "Two"}});
    QVERIFY(tree->importThirdPartyPlugins(first));
    QVERIFY(tree->importThirdPartyPlugins(second));
    QVERIFY(importSettled());
    QTRY_VERIFY_WITH_TIMEOUT(!records("com.test.two.sdPlugin", true).isEmpty(), 20000);
    QVERIFY(QFile::exists(plugins() + "/com.test.mac.sdPlugin/manifest.json"));
    QVERIFY(QFile::exists(plugins() + "/com.test.two.sdPlugin/manifest.json"));
    QCOMPARE(rowsOf(*tree, "com.test.mac.sdPlugin").size(), 1);
    QCOMPARE(rowsOf(*tree, "com.test.two.sdPlugin").size(), 1);
    QVERIFY(isEmptyOrMissing(tmpFolder()));
}

void TestPluginPackages::updateReplacesTheRunningVersion()
{
    const QList<PluginRuntimeRecord> old = records(echoFolder, true);
    QCOMPARE(old.size(), 1);
    const qint64 oldPid = processId(old.first());
    QVERIFY(oldPid > 0);
    QSignalSpy uninstalled(tree, &TBActionTreeWidget::sigUninstallPlugin);
    QSignalSpy storeData(tree, &TBActionTreeWidget::sigUpdateTessaBoardStoreDownloadedData);

    QJsonObject action = echoManifest().value("Actions").toArray().first().toObject();
    action.insert("Name", "Echo Two");
    QVERIFY(tree->importThirdPartyPlugins(
        packEcho("x2.TBPlugin", echoFolder, {{"Version", "2.0"}, {"Actions", QJsonArray{action}}})));
    QTRY_VERIFY_WITH_TIMEOUT(!records(echoFolder, true).isEmpty() && processId(records(echoFolder, true).first()) != oldPid,
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists("/proc/" + QString::number(oldPid)), 20000);
    QCOMPARE(records(echoFolder, false).size(), 1);
    QCOMPARE(TestFiles::readJson(plugins() + "/" + echoFolder + "/manifest.json").value("Version").toString(),
             QString("2.0"));
    const QList<QTreeWidgetItem*> rows = rowsOf(*tree, echoFolder);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->data(0, TBActionTreeWidget::DisplayNameRole).toString(), QString("Echo Two"));
    QVERIFY(!QFileInfo::exists(plugins() + "/." + echoFolder + ".new"));
    QVERIFY(!QFileInfo::exists(plugins() + "/." + echoFolder + ".old"));
    // An update keeps the plugin's saved settings and the store's record.
    QCOMPARE(uninstalled.count(), 0);
    QCOMPARE(storeData.count(), 0);
}

void TestPluginPackages::failedUpdateKeepsTheInstalledVersion()
{
    const QList<PluginRuntimeRecord> before = records(echoFolder, true);
    QCOMPARE(before.size(), 1);
    const qint64 pid = processId(before.first());
    QTreeWidgetItem* row = rowsOf(*tree, echoFolder).value(0);
    QVERIFY(row);
    const QByteArray installed = TestFiles::readFile(plugins() + "/" + echoFolder + "/manifest.json");

    // A newer version holding a file that cannot be copied: a pipe.
    const QString unpacked = tmpFolder() + "/" + echoFolder;
    QJsonObject manifest = echoManifest();
    manifest.insert("Version", "3.0");
    TestFiles::writeJson(unpacked + "/manifest.json", manifest);
    QCOMPARE(::mkfifo(QFile::encodeName(unpacked + "/pipe").constData(), 0644), 0);

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("cannot copy the new version"));
    tree->installUnpackedPlugin(tmpFolder() + "/", echoFolder);
    QCOMPARE(TestFiles::readFile(plugins() + "/" + echoFolder + "/manifest.json"), installed);
    const QList<PluginRuntimeRecord> after = records(echoFolder, true);
    QCOMPARE(after.size(), 1);
    QCOMPARE(processId(after.first()), pid);
    QCOMPARE(rowsOf(*tree, echoFolder).value(0), row);
    QVERIFY(!QFileInfo::exists(plugins() + "/." + echoFolder + ".new"));
    QVERIFY(isEmptyOrMissing(tmpFolder()));
}

void TestPluginPackages::privatePluginUpdate()
{
    // A private plugin is never uninstalled from the list, but its update
    // still replaces its rows.
    const QString folder = "com.test.privatepkg.sdPlugin";
    const QJsonObject manifest{{"PrivateAPI", true}, {"Category", "Private Tests"}};
    QVERIFY(tree->importThirdPartyPlugins(packEcho("p1.TBPlugin", folder, manifest)));
    QVERIFY(importSettled());
    QCOMPARE(rowsOf(*tree, folder).size(), 1);
    QJsonObject newer = manifest;
    newer.insert("Version", "2.0");
    QVERIFY(tree->importThirdPartyPlugins(packEcho("p2.TBPlugin", folder, newer)));
    QVERIFY(importSettled());
    QCOMPARE(TestFiles::readJson(plugins() + "/" + folder + "/manifest.json").value("Version").toString(),
             QString("2.0"));
    QCOMPARE(rowsOf(*tree, folder).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(records(folder, false).size(), 1, 20000);
}

void TestPluginPackages::rowsDecideShowAndUpdate()
{
    const int running = records(echoFolder, false).size();
    QCOMPARE(running, 1);
    QSignalSpy installed(tree, &TBActionTreeWidget::sigInstallPlugin);
    QSignalSpy uninstalled(tree, &TBActionTreeWidget::sigUninstallPlugin);

    // No echo row passes under the knob tab, yet the plugin has rows.
    tree->setCurrentController("Knob");
    tree->requestShowPlugin(echoFolder, plugins());
    tree->requestUpdatePlugin(echoFolder, plugins());
    QCOMPARE(records(echoFolder, false).size(), running);
    QCOMPARE(rowsOf(*tree, echoFolder).size(), 1);
    QCOMPARE(installed.count(), 2);

    // Hidden for the models the store no longer offers it on.
    tree->setCurrentController("Keypad");
    QVERIFY(isShown(rowsOf(*tree, echoFolder).first()));
    TestFiles::writeJson(TBStore::storeCacheFilePath(),
                         {{"plugins", QJsonArray{QJsonObject{{"fileName", echoFolder},
                                                             {"device", QJsonArray{"QVox-W6"}}}}}});
    tree->requestHidePlugin(echoFolder, plugins());
    QVERIFY(!isShown(rowsOf(*tree, echoFolder).first()));
    QCOMPARE(uninstalled.count(), 1);
    QCOMPARE(uninstalled.first().value(2).toBool(), false);

    // The suffix compares exactly.
    installEcho("com.test.echo.SDPLUGIN");
    tree->loadPlugin("com.test.echo.SDPLUGIN", plugins());
    QCOMPARE(records("com.test.echo.SDPLUGIN", false).size(), 0);
    QVERIFY(rowsOf(*tree, "com.test.echo.SDPLUGIN").isEmpty());
    QCOMPARE(installed.count(), 2);
}

QTEST_MAIN(TestPluginPackages)
#include "tst_pluginpackages.moc"
