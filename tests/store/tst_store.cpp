// The store window's server and packages, in process: a Python client plays the
// page, fake_http.py serves the packages, boxes are answered by their seam.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include "TBStore/tbstore.h"
#include "core/tbcoreconfiguration.h"
#include "custommessagebox.h"
#include "fakehttpkit.h"
#include "language/languageutilities.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "storepagekit.h"
#include "utilities.h"

using Snapshot = QMap<QString, QByteArray>;

// What the desktop was asked to open.
class OpenRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls() const
    {
        QMutexLocker lock(&mutex);
        return opened;
    }
public slots:
    void open(const QUrl& url)
    {
        QMutexLocker lock(&mutex);
        opened << url;
    }

private:
    mutable QMutex mutex;
    QList<QUrl> opened;
};

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hello_data();
    void hello();
    void framesWithoutReply();
    void origins_data();
    void origins();
    void oversizedFrameClosesItsConnection();
    void ninthConnectionIsClosed();
    void pluginInstall();
    void otherModules();
    void refusedRequests_data();
    void refusedRequests();
    void hostilePackages_data();
    void hostilePackages();
    void downloadEndings_data();
    void downloadEndings();
    void pageReportedDownloads_data();
    void pageReportedDownloads();
    void openUrlOnlyForWebPages();
    void oneQuestionAtATime();
    void cacheQueries_data();
    void cacheQueries();

private:
    static QString text(const char* key, const char* defaultText)
    {
        return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
    }
    static QStringList boxLines();
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    static Snapshot snapshot();
    int install(const QString& module, const QString& event, const QString& title, const QString& url);

    FakeHttp http;
    TBStore* store = nullptr;
    StorePage* page = nullptr;
};

QStringList TestStore::boxLines()
{
    QFile log(qEnvironmentVariable("TB_MSGBOX_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestStore::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray TestStore::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder of the places a store request may change, with its bytes.
Snapshot TestStore::snapshot()
{
    Snapshot files;
    for (const QString& folder : {Utilities::getPluginsPath(), Utilities::getIconsPath(), Utilities::getProfilesPath(),
                                  Utilities::getAudioPath(), Utilities::getStoreCachePath()}) {
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path));
        }
    }
    return files;
}

void TestStore::initTestCase()
{
    QVERIFY(http.start());
}

void TestStore::init()
{
    for (const QString& folder : {Utilities::getPluginsPath(), Utilities::getIconsPath(), Utilities::getProfilesPath(),
                                  Utilities::getAudioPath(), Utilities::getStoreCachePath()})
        QDir(folder).removeRecursively();
    QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
    Utilities::setCurrentDevice(QStringLiteral("UnknownDevice"));
    CustomMessageBox::setTestAnswers({});
    http.clearLog();
    store = new TBStore();
    page = new StorePage();
    QVERIFY(page->start());
    QVERIFY(store->port() > 0);
    QVERIFY(page->open(QStringLiteral("a"), store->port()));
}

void TestStore::cleanup()
{
    delete page;
    page = nullptr;
    delete store;
    store = nullptr;
    CustomMessageBox::clearTestAnswers();
}

// Sends an install request and waits for its download to complete; the index
// of the "downloadCompleted" frame, -1 when none came.
int TestStore::install(const QString& module, const QString& event, const QString& title, const QString& url)
{
    const int from = page->lines.size();
    page->request(QStringLiteral("a"), module, event, {{"title", title}, {"url", url}});
    return page->waitForFrame(QStringLiteral("downloadCompleted"), from, module);
}

void TestStore::hello_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("cache");  // "": no file
    QTest::addColumn<QString>("language");  // "": the edition's
    QTest::addColumn<QString>("cacheData");

    QTest::newRow("no model, no cache") << "" << QByteArray() << "" << "";
    QTest::newRow("the model told English") << "Talsen_R79" << QByteArray("{\n  \"plugins\": [ ]\n}") << "en"
                                            << R"({"plugins":[]})";
    QTest::newRow("another model, a broken cache") << "ZOKA_R79" << QByteArray("{broken") << "" << "";
}

void TestStore::hello()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, cache);
    QFETCH(QString, language);
    QFETCH(QString, cacheData);
    if (!device.isEmpty())
        Utilities::setCurrentDevice(device);
    if (!cache.isEmpty())
        writeFile(TBStore::storeCacheFilePath(), cache);
    const QString edition = TBCoreConfiguration::getSoftwareUUID();

    const int from = page->lines.size();
    page->send(QStringLiteral("a"), {{"tessaboardStoreModule", "xyz"}, {"tessaboardStoreEvent", "registerIndex"},
                                     {"payload", QJsonObject()}});
    const int at = page->waitForFrame(QStringLiteral("hello"), from);
    QVERIFY(at >= 0);
    QCOMPARE(page->eventsBetween(from, page->lines.size()), QStringList{"hello"});
    QCOMPARE(page->frameAt(at).value("tessaboardStoreModule").toString(), QStringLiteral("xyz"));
    const QJsonObject expected{
        {"device", device.isEmpty() ? QStringLiteral("UnknownDevice") : device},
        {"softwareUUID", edition},
        {"version", "2.10.187.1230"},
        {"language", language.isEmpty() ? Utilities::getLanguageCode(edition) : language},
        {"discoverCustomParameter", TBCoreConfiguration::getStoreDiscoverCustomParameter()},
        {"defaultDisplay", ""},
        {"platform", QSysInfo::productType()},
        {"platformVersion", QSysInfo::kernelVersion()},
        {"tessaboardStoreCachePath", TBStore::storeCacheFilePath()},
        {"tessaboardStoreCacheData", cacheData},
    };
    QCOMPARE(page->payloadAt(at), expected);
    // Telling the page creates no cache.
    QCOMPARE(QFileInfo::exists(TBStore::storeCacheFilePath()), !cache.isEmpty());
}

void TestStore::framesWithoutReply()
{
    const int from = page->lines.size();
    page->request(QStringLiteral("a"), "xyz", "RegisterIndex", {});
    page->request(QStringLiteral("a"), "xyz", "requestinstallplugin", {{"title", "P"}, {"url", http.url("com.x.sdPlugin.zip")}});
    page->request(QStringLiteral("a"), "xyz", "noSuchEvent", {});
    page->sendText(QStringLiteral("a"), QStringLiteral("not json"));
    page->sendText(QStringLiteral("a"), QStringLiteral("[\"registerIndex\"]"));
    const int fence = page->fence(QStringLiteral("a"), QStringLiteral("fence"));
    QVERIFY(fence >= 0);
    QCOMPARE(page->eventsBetween(from, fence), QStringList());
    QVERIFY(boxLines().isEmpty());
}

void TestStore::origins_data()
{
    QTest::addColumn<QJsonValue>("origin");  // "%1": the server's port
    QTest::addColumn<bool>("admitted");
    QTest::newRow("none") << QJsonValue() << true;
    QTest::newRow("the program's own page") << QJsonValue("file://") << true;
    QTest::newRow("a sandboxed frame or another file") << QJsonValue("null") << false;
    QTest::newRow("a web site") << QJsonValue("https://example.test") << false;
    QTest::newRow("a page on this computer") << QJsonValue("http://127.0.0.1:%1") << false;
}

void TestStore::origins()
{
    QFETCH(QJsonValue, origin);
    QFETCH(bool, admitted);
    if (origin.isString())
        origin = origin.toString().arg(store->port());
    const int from = page->lines.size();
    QCOMPARE(page->open(QStringLiteral("b"), store->port(), origin), admitted);
    if (admitted) {
        QVERIFY(page->fence(QStringLiteral("b"), QStringLiteral("b")) >= 0);
        return;
    }
    const int refused = page->waitFor([](const QJsonObject& line) { return line.value("id") == "b"; }, from);
    QCOMPARE(page->lines.at(refused).value("event").toString(), QStringLiteral("refused"));
    QCOMPARE(page->lines.at(refused).value("status").toInt(), 403);
}

void TestStore::oversizedFrameClosesItsConnection()
{
    const int from = page->lines.size();
    page->command({{"op", "sendBig"}, {"id", "a"}, {"bytes", int(TBPluginServer::maximumMessageBytes + (1 << 20))}});
    QVERIFY(page->waitFor([](const QJsonObject& line) { return line.value("id") == "a" && line.value("event") == "closed"; },
                          from) >= 0);
    QVERIFY(page->open(QStringLiteral("b"), store->port()));
    QVERIFY(page->fence(QStringLiteral("b"), QStringLiteral("after")) >= 0);
}

void TestStore::ninthConnectionIsClosed()
{
    for (int i = 2; i <= TBStore::maximumConnections; ++i)
        QVERIFY(page->open(QString::number(i), store->port()));
    const int from = page->lines.size();
    page->open(QStringLiteral("ninth"), store->port());
    QVERIFY(page->waitFor([](const QJsonObject& line) { return line.value("id") == "ninth" && line.value("event") == "closed"; },
                          from) >= 0);
    // The eighth is current and answered.
    QVERIFY(page->fence(QString::number(TBStore::maximumConnections), QStringLiteral("eighth")) >= 0);
}

void TestStore::pluginInstall()
{
    const QString plugins = Utilities::getPluginsPath();
    const QString url = http.url(QStringLiteral("com.x.sdPlugin.zip"));
    QVERIFY(StorePage::writeZip(http.filePath("com.x.sdPlugin.zip"),
                                {"com.x.sdPlugin/manifest.json", R"({"Name":"X","Actions":[]})",
                                 "com.x.sdPlugin/big.bin", QString(4000, QLatin1Char('b'))}));
    QSignalSpy loaded(store, &TBStore::sigLoadPlugin);
    QSignalSpy redownloaded(store, &TBStore::sigShowRedownloadedPlugin);

    const int from = page->lines.size();
    const int done = install("plugins", "requestInstallPlugin", "P", url);
    QVERIFY(done >= 0);
    QCOMPARE(boxLines(), QStringList{QStringLiteral("question|%1|%2|Ok,Cancel")
                                         .arg(text("Store", "商店"), text("SureInstallPlugin", "确定要安装插件“%1”吗？").arg("P"))});
    const int confirm = page->waitForFrame("confirmInstallPlugin", from);
    QVERIFY(confirm >= 0 && confirm < done);
    QCOMPARE(page->payloadAt(confirm),
             QJsonObject({{"title", "P"}, {"needToDownload", true}, {"softwareDownload", true}}));
    QList<int> progress;
    for (int i = confirm; i < done; ++i) {
        if (page->frameAt(i).value("tessaboardStoreEvent") == "updateDownloadProgress")
            progress << page->payloadAt(i).value("downloadProgress").toInt();
    }
    QVERIFY(!progress.isEmpty());
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.last(), 100);
    const QStringList ranges = http.ranges("GET", "com.x.sdPlugin.zip");
    QCOMPARE(ranges.size(), 4);
    QVERIFY(!ranges.contains(QString()));

    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
    QCOMPARE(loaded.first(), QVariantList({"com.x.sdPlugin", plugins}));
    QVERIFY(QFileInfo::exists(plugins + "/com.x.sdPlugin/manifest.json"));
    const QJsonObject entry{{"title", "P"}, {"fileName", "com.x.sdPlugin"},
                            {"localFile", QDir::toNativeSeparators(plugins + "/com.x.sdPlugin")},
                            {"serverFile", url}, {"device", QJsonArray{"UnknownDevice"}}};
    QCOMPARE(TBStore::cachedPluginsForDevice(QString()), QJsonArray{entry});
    // No staging folder stays behind.
    QCOMPARE(QDir(plugins).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"com.x.sdPlugin", "com.x.sdPlugin.zip"}));

    // Asked again: present, nothing fetched (a later download fences it).
    http.clearLog();
    int again = install("plugins", "requestInstallPlugin", "P", url);
    QVERIFY(again >= 0);
    QCOMPARE(page->payloadAt(again), QJsonObject({{"title", "P"}, {"needToDownload", false}}));
    QCOMPARE(redownloaded.size(), 1);
    QCOMPARE(redownloaded.first(), QVariantList({"com.x.sdPlugin", plugins}));
    http.putFile("fence.mp3", "fence");
    QVERIFY(install("music", "requestDownloadAudio", "F", http.url("fence.mp3")) >= 0);
    for (const QJsonObject& request : http.requests())
        QVERIFY2(!request.value("path").toString().contains("com.x"), qPrintable(request.value("path").toString()));

    // For a second model the entry lists both.
    Utilities::setCurrentDevice(QStringLiteral("M2"));
    QVERIFY(install("plugins", "requestInstallPlugin", "P", url) >= 0);
    QCOMPARE(TBStore::cachedPluginsForDevice(QString()).first().toObject().value("device").toArray(),
             QJsonArray({"UnknownDevice", "M2"}));

    // Deleted by hand: the stale entry goes and the plugin comes again.
    QVERIFY(QDir(plugins + "/com.x.sdPlugin").removeRecursively());
    const int fresh = page->lines.size();
    QVERIFY(install("plugins", "requestInstallPlugin", "P", url) >= 0);
    QVERIFY(page->waitForFrame("confirmInstallPlugin", fresh) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(TBStore::cachedPluginsForDevice(QString()).size(), 1, 10000);
    QCOMPARE(TBStore::cachedPluginsForDevice(QString()).first().toObject().value("device").toArray(),
             QJsonArray({"M2"}));
}

void TestStore::otherModules()
{
    const QString icons = Utilities::getIconsPath();
    QVERIFY(StorePage::writeZip(http.filePath("x.sdIconPack.zip"),
                                {"x.sdIconPack/manifest.json", "{}", "x.sdIconPack/icons.json", "[]"}));
    QSignalSpy iconPacks(store, &TBStore::sigLoadIconPack);
    QVERIFY(install("icons", "requestInstallIconPack", "I", http.url("x.sdIconPack.zip")) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(iconPacks.size(), 1, 10000);
    QCOMPARE(iconPacks.first(), QVariantList({"x.sdIconPack", icons}));
    QVERIFY(QFileInfo::exists(icons + "/x.sdIconPack/icons.json"));
    QCOMPARE(TBStore::cachedIconPacksForDevice(QString()).first().toObject().value("localFile").toString(),
             QDir::toNativeSeparators(icons + "/x.sdIconPack"));

    // Audio comes under its full name, and goes with its entry.
    http.putFile("a.mp3", "ID3 sound");
    QVERIFY(install("music", "requestDownloadAudio", "A", http.url("a.mp3")) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(TBStore::cachedMusicForDevice(QString()).size(), 1, 10000);
    QCOMPARE(readFile(Utilities::getAudioPath() + "/a.mp3"), QByteArray("ID3 sound"));
    int from = page->lines.size();
    page->request("a", "music", "requestDeleteAudio", {{"title", "A"}, {"url", http.url("a.mp3")}});
    QVERIFY(page->waitForFrame("confirmDeleteAudio", from) >= 0);
    QVERIFY(!QFileInfo::exists(Utilities::getAudioPath() + "/a.mp3"));
    QCOMPARE(TBStore::cachedMusicForDevice(QString()), QJsonArray());

    // A scene becomes a new profile; its package goes.
    TBProfileManager* profiles = TBProfileManager::instance();
    const ProfileData made = profiles->createProfile(QStringLiteral("UnknownDevice"), QString());
    QVERIFY(profiles->exportProfile(made.profilePath, http.filePath("s.tessaBoardProfile")));
    const auto profileFolders = [] {
        return QDir(Utilities::getProfilesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const int before = profileFolders();
    QVERIFY(install("scenes", "requestInstallScenes", "S", http.url("s.tessaBoardProfile")) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(profileFolders(), before + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(Utilities::getProfilesPath() + "/s.tessaBoardProfile"), 10000);

    // Declined, a scene is answered with the plugins' cancel event.
    CustomMessageBox::setTestAnswers({QMessageBox::Cancel});
    from = page->lines.size();
    page->request("a", "scenes", "requestInstallScenes", {{"title", "S"}, {"url", http.url("s.tessaBoardProfile")}});
    const int cancel = page->waitForFrame("cancelInstallPlugin", from);
    QVERIFY(cancel >= 0);
    QCOMPARE(page->payloadAt(cancel), QJsonObject({{"title", "S"}}));
    QCOMPARE(profileFolders(), before + 1);
}

void TestStore::refusedRequests_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("url");  // %1: the fake server's address
    QTest::addColumn<QString>("reply");

    const QString install = QStringLiteral("requestInstallPlugin");
    const QString cancel = QStringLiteral("cancelInstallPlugin");
    QTest::newRow("only a suffix") << install << "%1/.zip" << cancel;
    QTest::newRow("dots") << install << "%1/...zip" << cancel;
    QTest::newRow("encoded dots") << install << "%1/%2e%2e.zip" << cancel;
    QTest::newRow("an encoded slash") << install << "%1/a%2Fb.sdPlugin.zip" << cancel;
    QTest::newRow("no plugin name") << install << "%1/com.x.zip" << cancel;
    QTest::newRow("a local file") << install << "file:///tmp/com.x.sdPlugin.zip" << cancel;
    QTest::newRow("an icon pack out of its folder")
        << "requestUninstallIconPack" << "%1/%2E%2E%2Fx.sdIconPack.zip" << "cancelUninstallIconPack";
    QTest::newRow("a plugin removal by encoded dots")
        << "requestUninstallPlugin" << "%1/%2e%2e" << "cancelUninstallPlugin";
    QTest::newRow("a scene that is a zip") << "requestInstallScenes" << "%1/s.zip" << cancel;
    QTest::newRow("audio up the tree") << "requestDeleteAudio" << "%1/..%2F..%2Fa.mp3" << "cancelDeleteAudio";
}

void TestStore::refusedRequests()
{
    QFETCH(QString, event);
    QFETCH(QString, url);
    QFETCH(QString, reply);
    writeFile(Utilities::getPluginsPath() + "/x.sdPlugin/manifest.json", "{}");
    writeFile(Utilities::getIconsPath() + "/x.sdIconPack/icons.json", "[]");
    writeFile(Utilities::getProfilesPath() + "/p.sdProfile/manifest.json", "{}");
    writeFile(Utilities::getAudioPath() + "/a.mp3", "sound");
    writeFile(TBStore::storeCacheFilePath(), R"({"icons":[{"title":"T","fileName":"x.sdIconPack","device":["UnknownDevice"]}]})");
    const Snapshot before = snapshot();

    const int from = page->lines.size();
    page->request("a", "m", event, {{"title", "T"}, {"url", QString(url).replace("%1", http.url(QString()).chopped(1))}});
    const int at = page->waitForFrame(reply, from);
    QVERIFY(at >= 0);
    QCOMPARE(page->payloadAt(at), QJsonObject({{"title", "T"}}));
    QVERIFY(page->fence("a", "fence") >= 0);
    QCOMPARE(boxLines(), QStringList());
    QCOMPARE(snapshot(), before);
}

void TestStore::hostilePackages_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("an entry outside") << QStringList{"com.x.sdPlugin/manifest.json", "{}", "../evil", "x"};
    QTest::newRow("another plugin's folder") << QStringList{"com.other.sdPlugin/manifest.json", "{\"new\":1}"};
    QTest::newRow("a second top folder")
        << QStringList{"com.x.sdPlugin/manifest.json", "{}", "com.other.sdPlugin/manifest.json", "{\"new\":1}"};
    QTest::newRow("a file for a folder") << QStringList{"com.x.sdPlugin", "not a folder"};
}

void TestStore::hostilePackages()
{
    QFETCH(QStringList, entries);
    writeFile(Utilities::getPluginsPath() + "/com.other.sdPlugin/manifest.json", "{\"old\":1}");
    writeFile(TBStore::storeCacheFilePath(), R"({"plugins":[]})");
    const Snapshot before = snapshot();
    QFile::remove(http.filePath("com.x.sdPlugin.zip"));
    QVERIFY(StorePage::writeZip(http.filePath("com.x.sdPlugin.zip"), entries));
    QSignalSpy loaded(store, &TBStore::sigLoadPlugin);

    QVERIFY(install("plugins", "requestInstallPlugin", "P", http.url("com.x.sdPlugin.zip")) >= 0);
    const QString failure = QStringLiteral("error|%1|%2|Ok").arg(text("Store", "商店"), text("StoreInstallFailure", "安装失败。"));
    QTRY_VERIFY_WITH_TIMEOUT(boxLines().contains(failure), 10000);
    QCOMPARE(loaded.size(), 0);
    QCOMPARE(snapshot(), before);
}

void TestStore::downloadEndings_data()
{
    QTest::addColumn<QJsonObject>("switches");  // fake_http.py's, for the file
    QTest::addColumn<bool>("installed");
    QTest::newRow("one stream, no byte ranges") << QJsonObject{{"acceptRanges", QJsonValue()}} << true;
    QTest::newRow("the server fails") << QJsonObject{{"status", 500}} << false;
}

// A download without ranges completes as well; one that fails says so.
void TestStore::downloadEndings()
{
    QFETCH(QJsonObject, switches);
    QFETCH(bool, installed);
    http.putFile("d.mp3", "sound bytes");
    http.setSwitches({{"/d.mp3", switches}});
    const int from = page->lines.size();
    page->request("a", "music", "requestDownloadAudio", {{"title", "D"}, {"url", http.url("d.mp3")}});
    const QString failure = QStringLiteral("error|%1|%2|Ok").arg(text("Store", "商店"), text("StoreInstallFailure", "安装失败。"));
    if (installed) {
        QVERIFY(page->waitForFrame("downloadCompleted", from) >= 0);
        QCOMPARE(readFile(Utilities::getAudioPath() + "/d.mp3"), QByteArray("sound bytes"));
        QTRY_COMPARE_WITH_TIMEOUT(TBStore::cachedMusicForDevice(QString()).size(), 1, 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(boxLines().contains(failure), 10000);
        QVERIFY(page->fence("a", "fence") >= 0);
        QCOMPARE(page->eventsBetween(from, page->lines.size()), QStringList({"confirmDownloadAudio", "hello"}));
        QVERIFY(!QFileInfo::exists(Utilities::getAudioPath() + "/d.mp3"));
        QCOMPARE(TBStore::cachedMusicForDevice(QString()), QJsonArray());
    }
    http.setSwitches({});
}

void TestStore::pageReportedDownloads_data()
{
    QTest::addColumn<QString>("first");  // the report before the right one; "": none
    QTest::newRow("the program's place") << "";
    QTest::newRow("a file elsewhere") << "elsewhere";
    QTest::newRow("a link at the program's place") << "link";
}

void TestStore::pageReportedDownloads()
{
    QFETCH(QString, first);
    const QString icons = Utilities::getIconsPath();
    const QString place = icons + "/x.sdIconPack.zip";
    writeFile(icons + "/x.sdIconPack/old", "old");
    QSignalSpy iconPacks(store, &TBStore::sigLoadIconPack);
    int from = page->lines.size();
    // Present: the program downloads nothing and waits for the page's report.
    page->request("a", "icons", "requestInstallIconPack", {{"title", "I"}, {"url", http.url("x.sdIconPack.zip")}});
    const int answer = page->waitForFrame("downloadCompleted", from);
    QVERIFY(answer >= 0);
    QCOMPARE(page->payloadAt(answer), QJsonObject({{"title", "I"}, {"needToDownload", false}}));

    const QString elsewhere = qEnvironmentVariable("TB_TEST_TMP") + "/elsewhere/x.sdIconPack.zip";
    QDir().mkpath(QFileInfo(elsewhere).absolutePath());
    QVERIFY(StorePage::writeZip(elsewhere, {"x.sdIconPack/elsewhere", "e"}));
    if (!first.isEmpty()) {
        if (first == "link")
            QVERIFY(QFile::link(elsewhere, place));
        page->request("a", "icons", "downloadCompleted", {{"downloadFilePath", first == "link" ? place : elsewhere}});
        QVERIFY(page->fence("a", "fence") >= 0);
        QFile::remove(place);
    }
    QVERIFY(StorePage::writeZip(place, {"x.sdIconPack/right", "r"}));
    page->request("a", "icons", "downloadCompleted", {{"downloadFilePath", place}});
    QTRY_COMPARE_WITH_TIMEOUT(iconPacks.size(), 1, 10000);
    QVERIFY(QFileInfo::exists(icons + "/x.sdIconPack/right"));
    QVERIFY(!QFileInfo::exists(icons + "/x.sdIconPack/elsewhere"));
    QVERIFY(!QFileInfo::exists(icons + "/x.sdIconPack/old"));
    QVERIFY(QFileInfo::exists(elsewhere));
}

void TestStore::openUrlOnlyForWebPages()
{
    OpenRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    page->request("a", "m", "openUrl", {{"url", "file:///etc/passwd"}});
    page->request("a", "m", "openUrl", {{"url", " https://example.test/store "}});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.urls().size(), 1, 10000);
    QVERIFY(page->fence("a", "fence") >= 0);
    QCOMPARE(recorder.urls(), QList<QUrl>{QUrl("https://example.test/store")});
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
}

// Real boxes: a second request waits until the first question is answered.
// It comes on a second connection: frames of the connection whose frame opened
// the box are read only once the box has closed anyway.
void TestStore::oneQuestionAtATime()
{
    CustomMessageBox::clearTestAnswers();
    const QByteArray script = qgetenv("TB_MSGBOX_SCRIPT");
    qunsetenv("TB_MSGBOX_SCRIPT");
    QStringList texts;
    int waitingWhileFirstOpen = -1;
    int questionsWhileFirstOpen = -1;
    QPointer<QMessageBox> seen;  // a later box may take the same address
    bool secondSent = false;
    QTimer answerer;
    answerer.setInterval(20);
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box != seen) {
            seen = box;
            texts << box->text();
        }
        if (texts.size() == 1) {
            // The second request comes on another connection while the first
            // question is open.
            if (!secondSent) {
                secondSent = true;
                page->request("b", "music", "requestDeleteAudio", {{"title", "B"}, {"url", http.url("b.mp3")}});
                return;
            }
            if (store->waitingFrameCount() < 1)
                return;
            waitingWhileFirstOpen = store->waitingFrameCount();
            questionsWhileFirstOpen = boxLines().size();
            box->button(QMessageBox::Ok)->click();
        } else {
            box->button(QMessageBox::Cancel)->click();
        }
    });
    answerer.start();
    QVERIFY(page->open("b", store->port()));
    const int from = page->lines.size();
    page->request("a", "music", "requestDeleteAudio", {{"title", "A"}, {"url", http.url("a.mp3")}});
    const int last = page->waitForFrame("cancelDeleteAudio", from);
    answerer.stop();
    qputenv("TB_MSGBOX_SCRIPT", script);
    QVERIFY(last >= 0);
    QCOMPARE(texts, QStringList({text("SureDeleteFile", "确定要删除“%1”吗？").arg("A"),
                                 text("SureDeleteFile", "确定要删除“%1”吗？").arg("B")}));
    QCOMPARE(waitingWhileFirstOpen, 1);
    QCOMPARE(questionsWhileFirstOpen, 1);
    QCOMPARE(page->eventsBetween(from, last + 1), QStringList({"confirmDeleteAudio", "cancelDeleteAudio"}));
    QCOMPARE(page->payloadAt(last), QJsonObject({{"title", "B"}}));
}

void TestStore::cacheQueries_data()
{
    QTest::addColumn<QByteArray>("cache");
    QTest::addColumn<QString>("query");  // kind:title[:file name]
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("after");  // "": the file as before

    const QByteArray gone = R"({"plugins":[{"title":"G","fileName":"gone.sdPlugin","device":["D"]},)"
                            R"({"title":"H","fileName":"here.sdPlugin","device":["D"]},)"
                            R"({"title":"","fileName":"gone.sdPlugin","device":[]}],"icons":[]})";
    QTest::newRow("present") << gone << "present:H" << true << QByteArray();
    QTest::newRow("gone: every matching entry goes")
        << gone << "present:G:gone.sdPlugin" << false
        << QByteArray(R"({"icons":[],"plugins":[{"title":"H","fileName":"here.sdPlugin","device":["D"]}]})");
    QTest::newRow("present without a match") << gone << "present:Z" << false << QByteArray();
    QTest::newRow("present without a cache") << QByteArray() << "present:H" << false << QByteArray();
    QTest::newRow("removable: no match") << gone << "removable:Z" << true << QByteArray();
    QTest::newRow("removable: an empty list")
        << QByteArray(R"({"plugins":[{"title":"E","fileName":"e.sdPlugin","device":[]}]})") << "removable:E" << true
        << QByteArray();
    QTest::newRow("removable: a model listed") << gone << "removable:H" << false << QByteArray();
    QTest::newRow("every icon pack for no model")
        << QByteArray(R"({"icons":[{"title":"1","device":["D"]},{"title":"2","device":[]}]})") << "icons:" << true
        << QByteArray();
}

void TestStore::cacheQueries()
{
    QFETCH(QByteArray, cache);
    QFETCH(QString, query);
    QFETCH(bool, result);
    QFETCH(QByteArray, after);
    writeFile(Utilities::getPluginsPath() + "/here.sdPlugin/manifest.json", "{}");
    if (!cache.isEmpty())
        writeFile(TBStore::storeCacheFilePath(), cache);
    const QString kind = query.section(':', 0, 0);
    const QString title = query.section(':', 1, 1);
    if (kind == "present")
        QCOMPARE(TBStore::isStorePluginPresent(title, query.section(':', 2)), result);
    else if (kind == "removable")
        QCOMPARE(TBStore::removePluginFromStoreCache(title, QString()), result);
    else
        QCOMPARE(TBStore::cachedIconPacksForDevice(QString()).size(), 2);
    QCOMPARE(QFileInfo::exists(TBStore::storeCacheFilePath()), !cache.isEmpty());
    if (after.isEmpty())
        QCOMPARE(readFile(TBStore::storeCacheFilePath()), cache);
    else
        QCOMPARE(QJsonDocument::fromJson(readFile(TBStore::storeCacheFilePath())).object(),
                 QJsonDocument::fromJson(after).object());
}

QTEST_MAIN(TestStore)
#include "tst_store.moc"
