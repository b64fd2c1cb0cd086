// The plugin manager's discovery, manifests, code paths, runtimes, record
// table and action availability. The program folder is a temporary one of the
// test's own, with built-in plugins and stand-in Node.js runtimes (shell
// scripts that log how they were called).

#include <QtTest>

#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginprocess.h"
#include "plugins/tbpluginserver.h"
#include "TBStore/tbstore.h"

using namespace PluginHostKit;

namespace {

// Fills a program folder and a plugins folder with manifests and small scripts, then asks the
// plugin manager what it found, what it runs and which actions are available. Many of the
// manifests name a code file that does not exist, so that loading them lists a plugin without
// starting a process; where a start matters, recordNamed fetches the record and its process is
// examined. One manager serves the whole run, and the slots run in the order declared. Later ones
// such as reloadReplacesTheEntry, lookups and actionAvailability use plugins that earlier ones
// have loaded, so moving a slot or running it alone can change its result.
QString tempPath(const QString& name)
{
    return qEnvironmentVariable("TB_TEST_TMP", QDir::tempPath()) + QLatin1Char('/') + name;
}

// Creates missing parent folders and replaces an existing file. False means that the file could
// not be opened or not all of the content was accepted.
bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    // Closing writes out what is still buffered. It also has to happen before a script is started,
    // since Linux refuses to execute a file that is open for writing.
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return true;
}

// An empty codePath still gives a "CodePath" key, holding an empty string. Each action gets a UUID
// and nothing else, which lets lookups() compare a whole action entry.
QJsonObject manifestWith(const QString& codePath, const QStringList& actions, bool privateApi = false)
{
    QJsonArray array;
    for (const QString& action : actions)
        array.append(QJsonObject{{QStringLiteral("UUID"), action}});
    QJsonObject manifest{{QStringLiteral("Name"), QStringLiteral("Test")},
                         {QStringLiteral("CodePath"), codePath},
                         {QStringLiteral("Actions"), array}};
    // The key is left out for public plugins instead of being set to false, so they test the case
    // of a manifest that does not mention it.
    if (privateApi)
        manifest.insert(QStringLiteral("PrivateAPI"), true);
    return manifest;
}

// A plugin folder whose code is missing: it registers and starts nothing.
QString makePlugin(const QString& folder, const QJsonObject& manifest)
{
    // An existing folder keeps its other files and only the manifest is replaced. codePath() and
    // nodeRuntime() rely on this, as they put the code there first.
    QDir().mkpath(folder);
    writeJson(folder + QStringLiteral("/manifest.json"), manifest);
    return folder;
}

// Keeps the order of the list, because the callers check the order too.
QStringList names(const QList<QPair<QString, QJsonObject>>& list)
{
    QStringList result;
    for (const auto& entry : list)
        result.append(entry.first);
    return result;
}

// The first match by name, or a default record with an empty pluginUUID when there is none. It is
// returned by value and does not follow later changes in the table.
PluginRuntimeRecord recordNamed(TBPluginManager* manager, const QString& name)
{
    for (const PluginRuntimeRecord& record : manager->pluginRecords()) {
        if (record.pluginName == name)
            return record;
    }
    return {};
}

}  // namespace

class TestPluginManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void builtInScan();
    void userScan();
    void reloadReplacesTheEntry();
    void loadPrivatePlugin();
    void lookups();
    void codePath_data();
    void codePath();
    void codePathStaysInside_data();
    void codePathStaysInside();
    void nodeRuntime_data();
    void nodeRuntime();
    void outputFileIsCapped();
    void runAsAdministratorIsIgnored();
    void recordTable();
    void stoppingByFolder();
    void actionAvailability_data();
    void actionAvailability();

private:
    QString programFolder;
    QString builtInFolder;
    // Where installed plugins go, as opposed to the built-in ones under the program folder.
    QString userFolder;
    TBPluginManager* manager = nullptr;
};

void TestPluginManager::initTestCase()
{
    // The main window hands the store's device lists to the plugin manager; the
    // test has none.
    TBPluginManager::setPluginDevicesProvider(&TBStore::cachedPluginDevices);
    installProgramLog();
    programFolder = tempPath(QStringLiteral("program"));
    builtInFolder = programFolder + QStringLiteral("/plugins");
    userFolder = Utilities::getPluginsPath();
    // Both variables have to be set before the manager is created below: the first leads it to the
    // built-in plugins, the second reaches the runtimes it starts through their environment.
    qputenv("TB_PROGRAM_DIR", programFolder.toUtf8());
    qputenv("TB_RUNTIME_LOG", tempPath(QStringLiteral("runtime.log")).toUtf8());
    // The runtime also writes to its output and error streams, which must land
    // in the plugin's own log file.
    const QByteArray runtime = "#!/bin/sh\necho \"$(basename \"$0\") $1\" >> \"$TB_RUNTIME_LOG\"\n"
                               "echo runtime output; echo runtime errors >&2\n";
    // Both runtimes hold the same script, which logs the name it was called by and its first
    // argument. A start of node20 with /x/plugin.js adds the line "node20 /x/plugin.js".
    QVERIFY(writeFile(programFolder + QStringLiteral("/node/node"), runtime, true));
    QVERIFY(writeFile(programFolder + QStringLiteral("/node/node20"), runtime, true));

    // Of these five only the first three are to be found; builtInScan() checks that.
    const QStringList builtIns = {QStringLiteral("com.velmora.tessaboard.page.sdPlugin"),
                                  QStringLiteral("vendor.com.velmora.tessaboard.system.open.sdPlugin"),
                                  QStringLiteral("com.velmora.tessaboard.obsstudio.sdPlugin"),
                                  QStringLiteral("com.velmora.tessaboard.unknown.sdPlugin"),
                                  QStringLiteral("com.velmora.tessaboard.youtube.sdPlugin.old")};
    for (const QString& name : builtIns) {
        // Besides its own action each folder declares com.test.shared.act, with which lookups()
        // finds out whose declaration wins.
        const QString action = QStringLiteral("%1.act").arg(name);
        // The "open" folder does not say it is private: the built-in scan keeps it anyway.
        makePlugin(builtInFolder + QLatin1Char('/') + name,
                   manifestWith(QString(), {action, QStringLiteral("com.test.shared.act")},
                                !name.contains(QLatin1String("system.open"))));
    }
    // A built-in folder without a plain manifest is left out.
    QDir().mkpath(builtInFolder + QStringLiteral("/com.velmora.tessaboard.vmix.sdPlugin"));

    // Comes after the folders are written, because a scan is not repeated and would miss built-in
    // plugins added later.
    manager = TBPluginManager::instance();
    QVERIFY(manager);
}

void TestPluginManager::cleanupTestCase()
{
    TBPluginManager::release();
    // With the manager alive an empty action counts as available (the "no action" row of
    // actionAvailability); after the release even that is unavailable.
    QVERIFY(TBPluginManager::isActionUnavailable(QStringLiteral("U753"), QString()));
    TBPluginManager::release();  // a second release does nothing
    TBPluginServer::release();
}

void TestPluginManager::builtInScan()
{
    const QHash<QString, QJsonObject> manifests = manager->privatePluginManifests();
    // A QHash has no fixed order, so the keys are sorted to match the sorted list below.
    QStringList found = manifests.keys();
    found.sort();
    // The unknown folder has the right prefix and suffix and is still left out, so the scan goes
    // by known names. The vendor folder shows that a known name may have text in front, and the
    // .old folder that none may follow.
    QCOMPARE(found, QStringList({QStringLiteral("com.velmora.tessaboard.obsstudio.sdPlugin"),
                                 QStringLiteral("com.velmora.tessaboard.page.sdPlugin"),
                                 QStringLiteral("vendor.com.velmora.tessaboard.system.open.sdPlugin")}));
    // The built-in scan starts nothing.
    QVERIFY(manager->pluginRecords().isEmpty());
}

void TestPluginManager::userScan()
{
    // Created in this order: b before a.
    makePlugin(userFolder + QStringLiteral("/b.sdPlugin"), manifestWith(QStringLiteral("gone.js"), {QStringLiteral("b.act")}));
    // The pause gives the two folders different times. The names alone would put a first, so the
    // order b, a has to come from when they were created.
    QTest::qSleep(20);
    makePlugin(userFolder + QStringLiteral("/a.sdPlugin"),
               manifestWith(QStringLiteral("gone.js"), {QStringLiteral("a.act"), QStringLiteral("com.test.shared.act")}));
    makePlugin(userFolder + QStringLiteral("/lower.sdplugin"), manifestWith(QStringLiteral("gone.js"), {QStringLiteral("lower.act")}));
    makePlugin(userFolder + QStringLiteral("/private.sdPlugin"),
               manifestWith(QStringLiteral("gone.js"), {QStringLiteral("private.act")}, true));
    QDir().mkpath(userFolder + QStringLiteral("/empty.sdPlugin"));

    // Three folders are left out: lower.sdplugin because the suffix is matched by case,
    // private.sdPlugin because it goes to the private list, and empty.sdPlugin because it has no
    // manifest.
    QCOMPARE(names(manager->pluginManifests()), QStringList({QStringLiteral("b.sdPlugin"), QStringLiteral("a.sdPlugin")}));
    QVERIFY(!manager->privatePluginManifest(QStringLiteral("private.sdPlugin")).isEmpty());
    QVERIFY(manager->pluginManifest(QStringLiteral("lower.sdplugin")).isEmpty());
    // The text noted while plugins load has to be empty again when the scan is over.
    QCOMPARE(Utilities::getLoadingErrorInfo(), QString());
    // Scans run once.
    makePlugin(userFolder + QStringLiteral("/late.sdPlugin"), manifestWith(QStringLiteral("gone.js"), {QStringLiteral("late.act")}));
    QCOMPARE(manager->pluginManifests().size(), 2);
}

void TestPluginManager::reloadReplacesTheEntry()
{
    // Looked up before the reload, so the reload must refresh what lookups see.
    QCOMPARE(manager->pluginPathForAction(QStringLiteral("b2.act")), QString());
    // b.act stays and b2.act is new, so the second lookup of b2.act can only succeed through the
    // reloaded manifest.
    QJsonObject manifest = manifestWith(QStringLiteral("gone.js"), {QStringLiteral("b.act"), QStringLiteral("b2.act")});
    manifest.insert(QStringLiteral("Version"), QStringLiteral("2.0"));
    makePlugin(userFolder + QStringLiteral("/b.sdPlugin"), manifest);
    const auto loaded = manager->loadPlugin(userFolder + QStringLiteral("/b.sdPlugin"));
    QCOMPARE(loaded.first, QStringLiteral("b.sdPlugin"));
    const auto list = manager->pluginManifests();
    // The reload puts the new manifest where the old one stood. Had the entry been removed and
    // appended, a would now come first.
    QCOMPARE(names(list), QStringList({QStringLiteral("b.sdPlugin"), QStringLiteral("a.sdPlugin")}));
    QCOMPARE(list.first().second.value(QStringLiteral("Version")).toString(), QStringLiteral("2.0"));
    QCOMPARE(manager->pluginPathForAction(QStringLiteral("b2.act")), QDir(userFolder + QStringLiteral("/b.sdPlugin")).absolutePath());
    // A folder without a manifest gives an empty pair.
    QCOMPARE(manager->loadPlugin(userFolder + QStringLiteral("/empty.sdPlugin")).first, QString());
}

void TestPluginManager::loadPrivatePlugin()
{
    // Any value but 0 would do; it makes the 0 expected below the work of LoadPrivatePlugin and
    // not what was there before.
    Utilities::setLoadingState(7);
    const QString folder = makePlugin(builtInFolder + QStringLiteral("/com.velmora.tessaboard.soundboard.sdPlugin"),
                                      manifestWith(QStringLiteral("gone.js"), {QStringLiteral("sound.act")}, true));
    manager->LoadPrivatePlugin(folder);
    QVERIFY(!manager->privatePluginManifest(QStringLiteral("com.velmora.tessaboard.soundboard.sdPlugin")).isEmpty());
    // The breadcrumbs are cleared again, also when nothing could start.
    QCOMPARE(Utilities::getLoadingState(), 0);
    QCOMPARE(Utilities::getLoadingErrorInfo(), QString());
    // This folder has no manifest, so the call has to return early without listing anything and
    // still leave the state at 0.
    manager->LoadPrivatePlugin(builtInFolder + QStringLiteral("/com.velmora.tessaboard.vmix.sdPlugin"));
    QCOMPARE(Utilities::getLoadingState(), 0);
    QVERIFY(manager->privatePluginManifest(QStringLiteral("com.velmora.tessaboard.vmix.sdPlugin")).isEmpty());
}

void TestPluginManager::lookups()
{
    // The built-in declaration of a shared action wins over an installed one,
    // and among built-in folders the first in name order.
    QCOMPARE(manager->pluginPathForAction(QStringLiteral("com.test.shared.act")),
             QDir(builtInFolder + QStringLiteral("/com.velmora.tessaboard.obsstudio.sdPlugin")).absolutePath());
    // The result is the action's own entry from the Actions array, not the manifest around it.
    QCOMPARE(manager->actionManifest(QStringLiteral("a.act")), QJsonObject({{QStringLiteral("UUID"), QStringLiteral("a.act")}}));
    QCOMPARE(manager->pluginPathForAction(QStringLiteral("a.act")), QDir(userFolder + QStringLiteral("/a.sdPlugin")).absolutePath());
    QCOMPARE(manager->pluginPathForAction(QStringLiteral("com.velmora.tessaboard.page.sdPlugin.act")),
             QDir(builtInFolder + QStringLiteral("/com.velmora.tessaboard.page.sdPlugin")).absolutePath());
    // An empty action and one that nobody declares both give an empty object, so callers cannot
    // tell the two apart by the result.
    QCOMPARE(manager->actionManifest(QString()), QJsonObject());
    QCOMPARE(manager->actionManifest(QStringLiteral("nobody.act")), QJsonObject());
    QCOMPARE(manager->pluginPathForAction(QStringLiteral("nobody.act")), QString());

    QJsonObject monitored = manifestWith(QStringLiteral("gone.js"), {QStringLiteral("monitor.act")});
    monitored.insert(QStringLiteral("ApplicationsToMonitor"),
                     QJsonObject{{QStringLiteral("windows"), QJsonArray{QStringLiteral("obs64.exe"), QStringLiteral("vlc")}}});
    manager->loadPlugin(makePlugin(userFolder + QStringLiteral("/monitor.sdPlugin"), monitored));
    // The names come back as written and in the same order, with .exe kept where it was given.
    QCOMPARE(manager->applicationsToMonitor(QStringLiteral("monitor.act")), QStringList({QStringLiteral("obs64.exe"), QStringLiteral("vlc")}));
    // A manifest without ApplicationsToMonitor gives an empty list.
    QCOMPARE(manager->applicationsToMonitor(QStringLiteral("a.act")), QStringList());
}

void TestPluginManager::codePath_data()
{
    QTest::addColumn<QString>("codePath");
    QTest::addColumn<QString>("codePathWin");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("resolved");   // relative to the folder; "." the folder itself
    QTest::addColumn<bool>("executable");    // started directly (else: not started as a process)
    // bin/plugin itself does not exist, so the suffix has to be tried.
    QTest::newRow("suffix .exe added") << "bin/plugin" << QString() << QStringList{"bin/plugin.exe"} << "bin/plugin.exe" << true;
    // Both candidates exist and .html is taken before .exe. A page gets a record but no process.
    QTest::newRow("a page before an executable") << "bin/plugin" << QString() << QStringList{"bin/plugin.html", "bin/plugin.exe"} << "bin/plugin.html" << false;
    // Either path would lead to a file; CodePathWin is the one that counts.
    QTest::newRow("CodePathWin over an existing CodePath") << "plugin.sh" << "win/plugin.exe" << QStringList{"plugin.sh", "win/plugin.exe"} << "win/plugin.exe" << true;
    // The suffix is compared by case: main.js would go to Node.js, while main.JS is started as a
    // program of its own.
    QTest::newRow("upper-case .JS is no script") << "main.JS" << QString() << QStringList{"main.JS"} << "main.JS" << true;
    QTest::newRow("a script of another kind") << "run.sh" << QString() << QStringList{"run.sh"} << "run.sh" << true;
    // Nothing can be run here. The folder is still recorded as the code path, and the attempt to
    // start it fails like the others.
    QTest::newRow("no code path: the folder") << QString() << QString() << QStringList{} << "." << true;
}

void TestPluginManager::codePath()
{
    QFETCH(QString, codePath);
    QFETCH(QString, codePathWin);
    QFETCH(QStringList, files);
    QFETCH(QString, resolved);
    QFETCH(bool, executable);
    // Each row gets its own plugin name, so a record or log message from another row cannot
    // satisfy its checks.
    const QString name = QStringLiteral("com.test.code%1.sdPlugin").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    const QString folder = userFolder + QLatin1Char('/') + name;
    // A file left from an earlier run, such as bin/plugin.html, would change which suffix is found
    // first.
    QDir(folder).removeRecursively();
    // Written without the executable bit, so that the starts fail and the message waited for below
    // appears.
    for (const QString& file : files)
        QVERIFY(writeFile(folder + QLatin1Char('/') + file, "#!/bin/sh\n"));
    QJsonObject manifest = manifestWith(codePath, {name + QStringLiteral(".act")});
    if (!codePathWin.isEmpty())
        manifest.insert(QStringLiteral("CodePathWin"), codePathWin);
    manager->loadPlugin(makePlugin(folder, manifest));

    const PluginRuntimeRecord record = recordNamed(manager, name);
    // cleanPath makes "folder/." equal to "folder", which the row resolving to the folder itself
    // needs.
    QCOMPARE(QDir::cleanPath(QFileInfo(record.codePath).absoluteFilePath()),
             QDir::cleanPath(QFileInfo(folder + QLatin1Char('/') + resolved).absoluteFilePath()));
    QCOMPARE(bool(record.process), executable);
    if (executable) {
        QCOMPARE(record.process->program(), record.codePath);
        // The code file is the program here, so its arguments begin with -port. With Node.js the
        // script's path comes before them, as nodeRuntime() shows.
        QCOMPARE(record.process->arguments().value(0), QStringLiteral("-port"));
        QCOMPARE(QFileInfo(record.process->workingDirectory()).absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
        // None of these files may be run: the failure is logged, not hidden.
        QTRY_VERIFY_WITH_TIMEOUT(programLog().contains(QStringLiteral("The plugin '%1' failed to start").arg(name)), 10000);
    }
    manager->stopPluginByName(name);
    // An empty UUID means that no record was found, so the stop has also removed the entry.
    QVERIFY(recordNamed(manager, name).pluginUUID.isEmpty());
}

// A code file reached through ".." or a link outside the
// plugin folder (a linked folder judged by its target) is never run.
void TestPluginManager::codePathStaysInside_data()
{
    QTest::addColumn<QString>("field");  // CodePath or CodePathWin
    QTest::addColumn<QString>("form");   // how the code path reaches the script
    QTest::addColumn<bool>("starts");
    QTest::newRow("CodePath ..") << "CodePath" << "dotdot" << false;
    QTest::newRow("CodePathWin ..") << "CodePathWin" << "dotdot" << false;
    QTest::newRow("outward link") << "CodePath" << "link" << false;
    // The plugin folder is a link to a folder elsewhere, and the code path climbs out of that
    // other folder.
    QTest::newRow("linked folder leaving its target") << "CodePath" << "linked folder out" << false;
    // The code lies outside the plugins folder only because the plugin folder is a link. Judged by
    // the link's target it is inside, so it may run.
    QTest::newRow("linked folder, code inside") << "CodePath" << "linked folder in" << true;
}

void TestPluginManager::codePathStaysInside()
{
    QFETCH(QString, field);
    QFETCH(QString, form);
    QFETCH(bool, starts);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')).remove(QLatin1Char(','));
    const QString name = QStringLiteral("com.test.inside%1.sdPlugin").arg(tag);
    const QString folder = userFolder + QLatin1Char('/') + name;
    const QString target = tempPath(QStringLiteral("targets/") + tag);
    const QString outsideScript = tempPath(QStringLiteral("outside/") + tag + QStringLiteral(".sh"));
    // The script proves that it ran by creating a file with .ran after its own name, then sleeps
    // so that it does not end during the check. With exec the sleep takes over the shell's
    // process, so stopping the plugin leaves no child behind.
    const QByteArray marking = "#!/bin/sh\ntouch \"$0.ran\"\nexec sleep 60\n";
    QVERIFY(writeFile(outsideScript, marking, true));
    QString script = outsideScript;

    QString code;
    if (form.startsWith(QLatin1String("linked folder"))) {
        QVERIFY(QDir().mkpath(target));
        // The plugin folder itself becomes the link, so makePlugin() writes the manifest through
        // it into the target.
        QVERIFY(QFile::link(target, folder));
        if (form.endsWith(QLatin1String("in"))) {
            script = target + QStringLiteral("/run.sh");
            QVERIFY(writeFile(script, marking, true));
            code = QStringLiteral("run.sh");
        } else {
            // Taken from the target and not from the link, since the system resolves ".." after
            // following a link. From targets/x to outside/x.sh this gives ../../outside/x.sh.
            code = QDir(target).relativeFilePath(outsideScript);
        }
    } else if (form == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(folder));
        // The code path is a plain run.sh without any "..", so only resolving the link shows that
        // it leaves the folder.
        QVERIFY(QFile::link(outsideScript, folder + QStringLiteral("/run.sh")));
        code = QStringLiteral("run.sh");
    } else {
        QVERIFY(QDir().mkpath(folder));
        code = QDir(folder).relativeFilePath(outsideScript);
    }
    // In the CodePathWin row CodePath names a run.sh that this folder does not have, so the way
    // out is through CodePathWin alone.
    QJsonObject manifest = manifestWith(field == QLatin1String("CodePath") ? code : QStringLiteral("run.sh"),
                                        {name + QStringLiteral(".act")});
    // Sets CodePath to the value it already has, or adds CodePathWin beside it, depending on the
    // row.
    manifest.insert(field, code);
    const QString warning = QStringLiteral("The plugin '%1' is not started").arg(name);
    manager->loadPlugin(makePlugin(folder, manifest));

    if (starts) {
        // The marker lies beside the script that was started, here in the link's target.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(script + QStringLiteral(".ran")), 10000);
        QVERIFY(!programLog().contains(warning));
        QVERIFY(manager->stopPluginByName(name));
        return;
    }
    QVERIFY(recordNamed(manager, name).pluginUUID.isEmpty());
    // Exactly one warning: the refused plugin is not tried again.
    QCOMPARE(programLog().count(warning), 1);
    // The warning has to give the real path of the file, which neither a link nor a path with ".."
    // shows.
    QVERIFY(programLog().contains(QFileInfo(outsideScript).canonicalFilePath()));
    // A plugin loaded after it runs: by then the escaping script would have too.
    const QString control = userFolder + QStringLiteral("/com.test.control") + tag + QStringLiteral(".sdPlugin");
    // A plain plugin with the same script inside its own folder. Its marker sets the moment at
    // which the missing one is checked, in place of a fixed pause.
    QVERIFY(writeFile(control + QStringLiteral("/run.sh"), marking, true));
    manager->loadPlugin(
        makePlugin(control, manifestWith(QStringLiteral("run.sh"), {tag + QStringLiteral(".control")})));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(control + QStringLiteral("/run.sh.ran")), 10000);
    QVERIFY(!QFileInfo::exists(outsideScript + QStringLiteral(".ran")));
    QVERIFY(manager->stopPluginByName(QFileInfo(control).fileName()));
}

void TestPluginManager::nodeRuntime_data()
{
    QTest::addColumn<QJsonValue>("nodejs");
    QTest::addColumn<QString>("runtime");
    QTest::newRow("no version") << QJsonValue() << "node";
    QTest::newRow("version 20") << QJsonValue(QJsonObject{{QStringLiteral("Version"), QStringLiteral("20")}}) << "node20";
    QTest::newRow("a version not shipped") << QJsonValue(QJsonObject{{QStringLiteral("Version"), QStringLiteral("18")}}) << "node";
    // Appended to "node" this value would form a path and not a file name, so it must fall back to
    // the default runtime as well.
    QTest::newRow("not a version number") << QJsonValue(QJsonObject{{QStringLiteral("Version"), QStringLiteral("20/../../node20")}}) << "node";
}

void TestPluginManager::nodeRuntime()
{
    QFETCH(QJsonValue, nodejs);
    QFETCH(QString, runtime);
    const QString runtimeLog = qEnvironmentVariable("TB_RUNTIME_LOG");
    // The rows share one log. Without the removal the first line read below would come from the
    // previous row.
    QFile::remove(runtimeLog);
    const QString name = QStringLiteral("com.test.node.sdPlugin");
    const QString folder = userFolder + QLatin1Char('/') + name;
    QVERIFY(writeFile(folder + QStringLiteral("/plugin.js"), "// not run\n"));
    QJsonObject manifest = manifestWith(QStringLiteral("plugin.js"), {QStringLiteral("node.act")});
    // The null value of the first row stands for a manifest without the key, which is not the same
    // as a key set to null.
    if (!nodejs.isNull())
        manifest.insert(QStringLiteral("Nodejs"), nodejs);
    manager->loadPlugin(makePlugin(folder, manifest));

    QFile log(runtimeLog);
    QTRY_VERIFY_WITH_TIMEOUT(log.exists() && log.size() > 0, 10000);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The first start's line: the stand-in runtime ends before registering,
    // so the plugin is started again, each time with the same runtime.
    QCOMPARE(QString::fromUtf8(log.readLine()).trimmed(),
             runtime + QLatin1Char(' ') + QDir::toNativeSeparators(folder + QStringLiteral("/plugin.js")));
    // Opens the file afresh at each call, so the wait sees what was added since. A file that does
    // not exist yet counts as empty.
    const auto output = [&]() {
        QFile file(Utilities::getLogsPath() + QStringLiteral("/plugins/") + name + QStringLiteral(".log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(output().contains("runtime errors"), 10000);
    QVERIFY(output().contains("runtime output"));
    // Ends the restarts, which would otherwise go on writing to the log that the next row uses
    // under the same plugin name.
    manager->stopPluginByName(name);
}

void TestPluginManager::outputFileIsCapped()
{
    // Output of more than two files, then a last line: the newest output is kept
    // in the file and the one before it, neither past the limit.
    const QString name = QStringLiteral("com.test.chatty.sdPlugin");
    const QString folder = userFolder + QLatin1Char('/') + name;
    const qint64 limit = TBPluginProcess::kOutputFileLimit;
    // 9/4 of the limit means two full files and a quarter of a third. The first part has to be
    // dropped, the second ends up in the .1 file and the last quarter in the current one.
    QVERIFY(writeFile(folder + QStringLiteral("/run.sh"),
                      QStringLiteral("#!/bin/sh\nhead -c %1 /dev/zero | tr '\\0' x\necho\necho last line\n"
                                     "exec sleep 60\n")
                          .arg(9 * limit / 4)
                          .toUtf8(),
                      true));
    const QString output = Utilities::getLogsPath() + QStringLiteral("/plugins/") + name + QStringLiteral(".log");
    manager->loadPlugin(makePlugin(folder, manifestWith(QStringLiteral("run.sh"), {QStringLiteral("chatty.act")})));
    // "last line" and its newline are exactly 10 bytes. While the file is missing or shorter the
    // result is empty and the wait goes on.
    const auto tail = [&]() {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) && file.size() >= 10 && file.seek(file.size() - 10) ? file.readAll()
                                                                                               : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(tail(), QByteArray("last line\n"), 30000);
    QVERIFY(QFileInfo(output).size() <= limit);
    // Rotated at the limit, not before it (the output comes in pipe-sized chunks).
    const qint64 older = QFileInfo(output + QStringLiteral(".1")).size();
    QVERIFY2(older <= limit && older > limit - 128 * 1024, qPrintable(QString::number(older)));
    // Only the .log and the .log.1 may exist; a third file would mean that the output can go on
    // growing.
    QCOMPARE(QDir(QFileInfo(output).absolutePath()).entryList({name + QStringLiteral(".log*")}, QDir::Files).size(), 2);
    manager->stopPluginByName(name);
}

void TestPluginManager::runAsAdministratorIsIgnored()
{
    const QString name = QStringLiteral("com.test.elevated.sdPlugin");
    const QString folder = userFolder + QLatin1Char('/') + name;
    QVERIFY(writeFile(folder + QStringLiteral("/run.sh"), "#!/bin/sh\n", true));
    QJsonObject manifest = manifestWith(QStringLiteral("run.sh"), {QStringLiteral("elevated.act")});
    manifest.insert(QStringLiteral("RunAsAdministrator"), true);
    manager->loadPlugin(makePlugin(folder, manifest));
    const PluginRuntimeRecord record = recordNamed(manager, name);
    QVERIFY(record.process);
    // -1 is also what an empty record holds, so no process id was noted here; the plugin runs
    // through record.process like an ordinary one.
    QCOMPARE(record.processId, -1);
    QCOMPARE(record.process->program(), QDir::toNativeSeparators(folder + QStringLiteral("/run.sh")));
    QVERIFY(programLog().contains(QStringLiteral("RunAsAdministrator is ignored for %1").arg(name)));
    manager->stopPluginByName(name);
}

void TestPluginManager::recordTable()
{
    // A key that is not in the table gives a default record, so callers have to look at pluginUUID
    // to know whether anything was found.
    const PluginRuntimeRecord none = manager->pluginRecord(QStringLiteral("NOSUCHRECORD"));
    QVERIFY(none.pluginUUID.isEmpty());
    QVERIFY(!none.socket);
    QCOMPARE(none.processId, -1);
    QVERIFY(manager->pluginRecord(QString()).pluginUUID.isEmpty());
    // An entry under an empty key would turn up in lookups made with an empty UUID, so it is
    // refused.
    QVERIFY(!manager->setPluginRecord(QString(), PluginRuntimeRecord()));
    QVERIFY(!manager->setPluginSocket(QString(), nullptr));
    QVERIFY(!manager->detachPluginSocket(nullptr));
    QVERIFY(!manager->handleSocketDisconnected(nullptr));
    QVERIFY(!manager->pluginRecordBySocket(nullptr).registered);

    // A registration under a key without a record leaves only the socket.
    QVERIFY(manager->setPluginSocket(QStringLiteral("LONELY"), nullptr));
    // registered is true even though no start made a record and the socket is null. Only
    // pluginUUID tells whether a start stands behind an entry.
    QVERIFY(manager->pluginRecord(QStringLiteral("LONELY")).registered);
    QVERIFY(manager->pluginRecord(QStringLiteral("LONELY")).pluginUUID.isEmpty());

    // Generated identifiers are unique, upper case and digits, and issued.
    const QString id = manager->generatePluginUUID();
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]{32}$")).match(id).hasMatch());
    QVERIFY(manager->isIssuedInspectorUUID(id));
    // Being in the table is not enough: only identifiers handed out by generatePluginUUID() count
    // as issued.
    QVERIFY(!manager->isIssuedInspectorUUID(QStringLiteral("LONELY")));
    manager->refreshPluginRecords();
    // The refresh must not drop an entry just because it has no plugin data.
    QVERIFY(manager->pluginRecord(QStringLiteral("LONELY")).registered);
}

void TestPluginManager::stoppingByFolder()
{
    const QString folder = QDir::toNativeSeparators(userFolder + QStringLiteral("/x.sdPlugin"));
    // Writes a record straight into the table, with no process behind it. pluginPath becomes the
    // folder of the code file, so for X1 it is x.sdPlugin/bin, and finding it by plugin folder has
    // to work from below.
    auto add = [&](const QString& key, const QString& name, const QString& code) {
        PluginRuntimeRecord record;
        record.pluginUUID = key;
        record.pluginName = name;
        record.pluginPath = QFileInfo(code).absolutePath();
        record.codePath = code;
        manager->setPluginRecord(key, record);
    };
    // Two records with the same name and code under different keys, so that stopping only the
    // first match would be noticed.
    add(QStringLiteral("X1"), QStringLiteral("x.sdPlugin"), folder + QStringLiteral("/bin/plugin"));
    add(QStringLiteral("X2"), QStringLiteral("x.sdPlugin"), folder + QStringLiteral("/bin/plugin"));
    // A sibling whose name begins with the same characters.
    add(QStringLiteral("Y1"), QStringLiteral("x.sdPlugin2"), folder + QStringLiteral("2/plugin"));

    // The text of the first folder is the beginning of this one, so a path may only match up to a
    // separator.
    QCOMPARE(manager->pluginRecordByPath(QString(), folder + QStringLiteral("2")).pluginUUID, QStringLiteral("Y1"));
    QVERIFY(manager->pluginRecordByPath(QString(), folder).pluginName == QLatin1String("x.sdPlugin"));
    QCOMPARE(manager->pluginRecordByPath(QStringLiteral("bin"), folder).pluginName, QStringLiteral("x.sdPlugin"));
    // Every path begins with an empty string, yet an empty folder must not match them all.
    QVERIFY(manager->pluginRecordByPath(QString(), QString()).pluginUUID.isEmpty());

    // Every record of the folder, and only of that folder.
    manager->stopPluginsInFolder(QStringLiteral("x.sdPlugin"), userFolder);
    QVERIFY(manager->pluginRecord(QStringLiteral("X1")).pluginUUID.isEmpty());
    QVERIFY(manager->pluginRecord(QStringLiteral("X2")).pluginUUID.isEmpty());
    QCOMPARE(manager->pluginRecord(QStringLiteral("Y1")).pluginUUID, QStringLiteral("Y1"));
    QVERIFY(manager->pluginRecordByPath(QString(), folder).pluginUUID.isEmpty());

    // Joins the remaining Y1, so that stopping by name also has two records to remove.
    add(QStringLiteral("Y2"), QStringLiteral("x.sdPlugin2"), folder + QStringLiteral("2/plugin"));
    QVERIFY(manager->stopPluginByName(QStringLiteral("x.sdPlugin2")));
    QVERIFY(manager->pluginRecord(QStringLiteral("Y1")).pluginUUID.isEmpty());
    QVERIFY(manager->pluginRecord(QStringLiteral("Y2")).pluginUUID.isEmpty());
    // With no record of that name left the result is false, and so it is for an empty name.
    QVERIFY(!manager->stopPluginByName(QStringLiteral("x.sdPlugin2")));
    QVERIFY(!manager->stopPluginByName(QString()));
}

void TestPluginManager::actionAvailability_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("unavailable");
    // The action names come from initTestCase, which adds .act to each built-in folder's name.
    const QString page = QStringLiteral("com.velmora.tessaboard.page.sdPlugin.act");
    const QString obs = QStringLiteral("com.velmora.tessaboard.obsstudio.sdPlugin.act");
    QTest::newRow("no action") << "U753" << QString() << false;
    QTest::newRow("an action nobody declares") << "U753" << "nobody.act" << true;
    // The store lists this plugin for TessaBoard[5751D] only, but for a built-in plugin that list
    // is not applied to the 293V3.
    QTest::newRow("built-in, other model") << "293V3" << page << false;
    // The U753 is a model for which the list does count, and it is not on it.
    QTest::newRow("built-in, restricted model not listed") << "U753" << page << true;
    QTest::newRow("built-in, restricted model listed") << "TessaBoard[5751D]" << page << false;
    // The same model as two rows above, but the store data has no entry for the OBS plugin, so
    // nothing rules it out.
    QTest::newRow("OBS on a restricted model") << "U753" << obs << false;
    QTest::newRow("installed, no store entry") << "293V3" << "a.act" << false;
    QTest::newRow("installed, model listed") << "U753" << "store.act" << false;
    // The 293V3 was let through for the built-in plugin; for an installed one the store's list
    // applies to it too.
    QTest::newRow("installed, model not listed") << "293V3" << "store.act" << true;
    // The manager still lists this plugin when its folder has been deleted, so the answer has to
    // come from the disk.
    QTest::newRow("installed, folder gone") << "293V3" << "gone.act" << true;
}

void TestPluginManager::actionAvailability()
{
    QFETCH(QString, model);
    QFETCH(QString, action);
    QFETCH(bool, unavailable);
    // True for the first row only, as store.sdPlugin is listed from then on. The folders cannot be
    // made in initTestCase, because userScan() would find them and expects only a and b.
    if (manager->pluginManifest(QStringLiteral("store.sdPlugin")).isEmpty()) {
        manager->loadPlugin(makePlugin(userFolder + QStringLiteral("/store.sdPlugin"),
                                       manifestWith(QStringLiteral("gone.js"), {QStringLiteral("store.act")})));
        manager->loadPlugin(makePlugin(userFolder + QStringLiteral("/gone.sdPlugin"),
                                       manifestWith(QStringLiteral("gone.js"), {QStringLiteral("gone.act")})));
        // Deleted after the load, so the manifest stays listed while the folder is missing.
        QDir(userFolder + QStringLiteral("/gone.sdPlugin")).removeRecursively();
        QDir().mkpath(Utilities::getStoreCachePath());
        const QJsonArray plugins{
            QJsonObject{{QStringLiteral("fileName"), QStringLiteral("com.velmora.tessaboard.page.sdPlugin")},
                        {QStringLiteral("device"), QJsonArray{QStringLiteral("TessaBoard[5751D]")}}},
            QJsonObject{{QStringLiteral("fileName"), QStringLiteral("store.sdPlugin")},
                        {QStringLiteral("device"), QJsonArray{QStringLiteral("U753")}}}};
        // Has to be in place before the question below, which gets the device lists through the
        // provider set in initTestCase.
        QVERIFY(writeJson(Utilities::getStoreCachePath() + QStringLiteral("/StoreCache.json"),
                          QJsonObject{{QStringLiteral("plugins"), plugins}}));
    }
    QCOMPARE(TBPluginManager::isActionUnavailable(model, action), unavailable);
}

QTEST_MAIN(TestPluginManager)
#include "tst_pluginmanager.moc"
