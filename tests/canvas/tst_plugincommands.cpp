// A real plugin (a copy of the echo test plugin, run by Node.js) talking to
// the main window, in-process, with virtual decks and lamps: what it is told
// when it registers, how its commands change its key in the profile and on
// the deck, settings between it and an inspector, global settings in the
// keychain, lamps, and its keys after a reload. Runs inside its own session
// bus and keyring (keychain-session.sh).
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tessaboard.h"
#include "pluginhostkit.h"
#include "pluginprotocolkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbcontroller.h"
#include "testfiles.h"
#include "utilities.h"
#include "vdeckprocess.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <qt5keychain/keychain.h>

#include <memory>

using namespace PluginHostKit;
using PluginProtocolKit::compact;
using PluginProtocolKit::parse;

namespace {

const QString Model = QStringLiteral("TessaBoard[428V4]");
const QString CopyName = QStringLiteral("com.test.echocopy.sdPlugin");
const QString OtherName = QStringLiteral("com.test.echoother.sdPlugin");
const QString EchoAction = QStringLiteral("com.test.echo.act");
const QString OtherAction = QStringLiteral("com.test.other.act");
const QString KeyID = QStringLiteral("0e0c0000-0000-4000-8000-0000000000a1");
const QString OtherKeyID = QStringLiteral("0e0c0000-0000-4000-8000-0000000000a2");
const QString Secret = QStringLiteral("tb-secret-7341");
constexpr int LampVid = 0x6603;
constexpr int LampPid = 0x0001;

QString contextOf(const QString& actionID)
{
    return QString(actionID).remove('-');
}

QJsonObject lampCommand(const QJsonObject& extra)
{
    QJsonObject payload{{"controlType", "lampControl"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        payload.insert(it.key(), it.value());
    return payload;
}

QList<QJsonObject> lampLines(const VDeckProcess& on, int from)
{
    return on.log("lamp").mid(from);
}

} // namespace

class TestPluginCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<VDeckProcess> deck;
    std::unique_ptr<VDeckProcess> lamp;
    std::unique_ptr<VDeckProcess> secondLamp;
    std::unique_ptr<TessaBoard> window;
    EchoLog log;
    PluginProtocolKit::EchoCommands commands;
    PluginProtocolKit::EchoCommands otherCommands;
    QString echo;  // the copy's UUID once it has registered
    QString copyFolder;
    QString outsideFile;
    int markers = 0;
    QString png;
    QJsonArray twoStates{QJsonObject{{"Title", "one"}}, QJsonObject{{"Title", "two"}}};

    TBDeviceDisplayWidget* shown() const { return window->actionCanvasWidget->getCurrentDisplayWidget(); }
    TBPluginServer* server() const { return TBPluginServer::instance(); }

    TBActionCanvasLabel* cellAt(int column, int row) const
    {
        for (TBActionCanvasLabel* cell : shown()->getActionCanvasLabels()) {
            if (cell->controller() == QLatin1String("Keypad") && cell->column() == column && cell->row() == row)
                return cell;
        }
        return nullptr;
    }
    TBActionCanvasLabel* key() const { return cellAt(0, 0); }

    QString manifestPath() const { return QDir(key()->profilePath()).filePath("manifest.json"); }
    QJsonObject storedKey() const
    {
        return QJsonDocument::fromJson(TestFiles::readFile(manifestPath()))
            .object()
            .value("Actions")
            .toObject()
            .value("0,0")
            .toObject();
    }

    bool send(const QJsonObject& frame) { return commands.send(compact(frame)); }
    bool sendToKey(const QString& event, const QJsonObject& payload)
    {
        return send({{"event", event}, {"context", contextOf(KeyID)}, {"action", EchoAction}, {"payload", payload}});
    }

    // The frames the copy received, in order.
    QList<QJsonObject> frames() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& entry : log.entries("frame", echo))
            out.append(parse(entry.value("frame").toString()));
        return out;
    }

    // A frame of the server's own through the copy's socket: once the copy has
    // it, it has every frame sent before. The number of frames before it.
    int sync()
    {
        const QString marker = QStringLiteral("marker %1").arg(++markers);
        server()->sendDidReceiveGlobalSettings(echo, {{"marker", marker}});
        int end = -1;
        (void)QTest::qWaitFor(
            [&]() {
                const QList<QJsonObject> all = frames();
                for (int i = 0; i < all.size(); ++i) {
                    if (all.at(i).value("payload").toObject().value("settings").toObject().value("marker") == marker)
                        end = i;
                }
                return end >= 0;
            },
            10000);
        return end;
    }

    QList<QJsonObject> framesUntilSync(int from)
    {
        const int end = sync();
        return end < 0 ? QList<QJsonObject>{QJsonObject{{"event", "sync never seen"}}} : frames().mid(from, end - from);
    }

    static QList<QJsonObject> withEvent(const QList<QJsonObject>& all, const QString& event)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& f : all) {
            if (f.value("event") == event)
                out.append(f);
        }
        return out;
    }

    // The deck's lines from `from` up to a lamp command the copy sends through
    // its key after its other commands: the deck receives packets in the order
    // they were queued.
    QList<QJsonObject> deckLinesUntilMarker(int from)
    {
        const QString marker = QStringLiteral("deck marker %1").arg(++markers);
        if (!sendToKey("sendToDevice", lampCommand({{"lampControlFile", marker}})))
            return {QJsonObject{{"cmd", "copy not reading"}}};
        return deck->linesUntilLamp(from, marker);
    }

    QList<QJsonObject> keyImages(const QList<QJsonObject>& lines, TBActionCanvasLabel* of = nullptr) const
    {
        const int location = (of ? of : key())->actionLocation();
        QList<QJsonObject> out;
        for (const QJsonObject& line : lines) {
            if (line.value("cmd") == "image" && line.value("key").toInt() == location)
                out.append(line);
        }
        return out;
    }

    // Waits for a page frame satisfying test among the frames from `from`.
    template <typename Test>
    static QJsonObject pageFrame(PluginProtocolKit::PageClient& page, int from, Test test)
    {
        const QStringList got = page.waitFor(from, [&](const QString& f) { return test(parse(f)); });
        for (const QString& f : got) {
            if (test(parse(f)))
                return parse(f);
        }
        return {};
    }

    bool keychainAvailable() const { return qEnvironmentVariableIsEmpty("TB_KEYCHAIN_UNAVAILABLE"); }

    static QString readKeychain(const QString& key)
    {
        QKeychain::ReadPasswordJob job(TBController::serviceName());
        job.setAutoDelete(false);
        job.setKey(key);
        bool done = false;
        QObject::connect(&job, &QKeychain::Job::finished, [&done]() { done = true; });
        job.start();
        (void)QTest::qWaitFor([&]() { return done; }, 10000);
        return job.error() == QKeychain::NoError ? job.textData() : QString();
    }

    std::unique_ptr<PluginProtocolKit::PageClient> inspectorOn(TBActionCanvasLabel* cell)
    {
        auto page = std::make_unique<PluginProtocolKit::PageClient>();
        const QString id = TBPluginManager::instance()->generatePluginUUID();
        cell->setPropertyInspectorUUID(id);
        if (!page->open(server()->port()) || !page->registerAsInspector(server(), id))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase()
    {
        qputenv("TB_AUDIOCAPTURE", "none");
        installProgramLog();
        log = EchoLog(QStringLiteral("plugin-commands.log"));
        commands = PluginProtocolKit::EchoCommands(QStringLiteral("plugin-commands.cmd"));
        otherCommands = PluginProtocolKit::EchoCommands(QStringLiteral("plugin-other.cmd"));
        png = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(TestFiles::pngOf(Qt::red).toBase64());

        deck = std::make_unique<VDeckProcess>(QStringLiteral("VPC1"));
        QVERIFY(deck->start({"--model", Model}));
        lamp = std::make_unique<VDeckProcess>(QStringLiteral("VPL1"));
        QVERIFY(lamp->start({"--lamp"}));
        Utilities::setCurrentDevice(Model);
        window = std::make_unique<TessaBoard>();
        window->connectToDevices();
        QVERIFY(deck->waitFor("clearAll"));
        QVERIFY(lamp->waitFor("open"));
        window->activateDeviceView(Model);
        QVERIFY(shown());

        // The echo copy's key at 0,0 and the other plugin's key at 1,0.
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(Model, QString());
        QVERIFY(!profile.isEmpty());
        QJsonObject manifest = profile.manifest.object();
        QJsonObject actions = manifest.value("Actions").toObject();
        actions.insert("0,0", QJsonObject{{"UUID", EchoAction}, {"ActionID", KeyID}, {"Name", "Echo"},
                                          {"Settings", QJsonObject()}, {"State", 0}, {"States", twoStates}});
        actions.insert("1,0", QJsonObject{{"UUID", OtherAction}, {"ActionID", OtherKeyID}, {"Name", "Other"},
                                          {"Settings", QJsonObject()}, {"State", 0},
                                          {"States", QJsonArray{QJsonObject()}}});
        manifest.insert("Actions", actions);
        profile.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(profile));
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = profile.deviceUUID;
        window->onSelectProfile(information);
        QVERIFY(key() && key()->actionUUID() == EchoAction);

        // The plugins arrive after the window: the other one, then the copy.
        const QString otherFolder = installEcho(
            OtherName, {{"Actions", QJsonArray{QJsonObject{{"UUID", OtherAction}, {"Name", "Other"},
                                                            {"States", QJsonArray{QJsonObject()}}}}}});
        copyFolder = installEcho(
            CopyName, {{"ApplicationsToMonitor", QJsonObject{{"windows", QJsonArray{"player"}}}},
                       {"Actions", QJsonArray{QJsonObject{{"UUID", EchoAction}, {"Name", "Echo"},
                                                          {"States", twoStates}}}}});
        TestFiles::writeFile(copyFolder + "/Images/face.png", TestFiles::pngOf(Qt::green));
        TestFiles::writeFile(copyFolder + "/Images/other.png", TestFiles::pngOf(Qt::blue));
        outsideFile = Utilities::getPluginsPath() + "/outside.png";
        TestFiles::writeFile(outsideFile, TestFiles::pngOf(Qt::yellow));
        QVERIFY(QFile::link(outsideFile, copyFolder + "/Images/link.png"));

        otherCommands.select();
        QVERIFY(!TBPluginManager::instance()->loadPlugin(otherFolder).first.isEmpty());
        connect(server(), &TBPluginServer::sigRegisterPlugin, this, [this](const QString& uuid) {
            if (TBPluginManager::instance()->pluginRecord(uuid).pluginName == CopyName)
                echo = uuid;
        });
        commands.select();
        QVERIFY(!TBPluginManager::instance()->loadPlugin(copyFolder).first.isEmpty());
        QVERIFY(QTest::qWaitFor([this]() { return !echo.isEmpty(); }, 10000));
    }

    void cleanupTestCase()
    {
        window.reset();
        secondLamp.reset();
        lamp.reset();
        deck.reset();
    }

    void registeredPluginHearsOfDecksLampsAndItsKeys()
    {
        QList<QJsonObject> got;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                got = frames();
                return !withEvent(got, "willAppear").isEmpty();
            },
            10000));
        QVERIFY(got.size() >= 3);
        QCOMPARE(got.at(0).value("event").toString(), QStringLiteral("deviceDidConnect"));
        QCOMPARE(got.at(1).value("event").toString(), QStringLiteral("deviceDidConnect"));
        QStringList devices{got.at(0).value("device").toString(), got.at(1).value("device").toString()};
        QVERIFY(devices.contains(Utilities::getDeviceInfo(Model).value("id").toString()));
        bool lampNamed = false;
        for (int i = 0; i < 2; ++i) {
            const QJsonObject hardware = got.at(i).value("deviceInfo").toObject().value("hardwareInfo").toObject();
            lampNamed = lampNamed || (hardware.value("vid").toInt() == LampVid && hardware.value("pid").toInt() == LampPid);
        }
        QVERIFY(lampNamed);

        const QJsonObject appear = got.at(2);
        QCOMPARE(appear.value("event").toString(), QStringLiteral("willAppear"));
        QCOMPARE(appear.value("context").toString(), contextOf(KeyID));
        const QJsonObject coordinates = appear.value("payload").toObject().value("coordinates").toObject();
        QCOMPARE(coordinates.value("column").toInt(-1), 0);
        QCOMPARE(coordinates.value("row").toInt(-1), 0);

        // The same lamp again: the same device, nothing announced.
        const int from = frames().size();
        TBDevice* open = window->actionCanvasWidget->openLampControlDevice(LampVid, LampPid, lamp->serial());
        QVERIFY(open);
        QCOMPARE(window->actionCanvasWidget->openLampControlDevice(LampVid, LampPid, lamp->serial()), open);
        QCOMPARE(withEvent(framesUntilSync(from), "deviceDidConnect").size(), 0);
    }

    void pluginChangesItsKey_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<QString>("storedImage");  // empty: the manifest stays byte-identical
        QTest::addColumn<int>("storedState");      // -1: the manifest stays byte-identical
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("restoresFace");    // the last upload shows the key's own face again

        QTest::newRow("title") << QStringList{"title Hi"} << 1 << "" << -1 << false << false;
        QTest::newRow("the same title twice") << QStringList{"title Hi", "title Hi"} << 1 << "" << -1 << false
                                              << false;
        QTest::newRow("title to the plugin's own UUID") << QStringList{"uuidtitle Hi"} << 0 << "" << -1 << false
                                                        << false;
        QTest::newRow("PNG data URL") << QStringList{"image {png}"} << 1 << "" << -1 << false << false;
        QTest::newRow("empty image after a data URL") << QStringList{"image {png}", "image "} << 2 << "" << -1
                                                      << false << true;
        QTest::newRow("relative path") << QStringList{"image Images/face.png"} << 1 << "Images/face.png" << -1
                                       << false << false;
        QTest::newRow("absolute path") << QStringList{"image Images/other.png", "image {folder}/Images/face.png"}
                                       << 2 << "Images/face.png" << -1 << false << false;
        QTest::newRow("file outside the folder") << QStringList{"image {outside}"} << 0 << "" << -1 << true
                                                 << false;
        QTest::newRow("dot-dot out of the folder") << QStringList{"image ../outside.png"} << 0 << "" << -1 << true
                                                   << false;
        QTest::newRow("link inside pointing out") << QStringList{"image Images/link.png"} << 0 << "" << -1 << true
                                                  << false;
        QTest::newRow("data URL in capitals") << QStringList{"image {PNG}"} << 0 << "" << -1 << true << false;
        QTest::newRow("30000 x 30000 PNG data URL") << QStringList{"image {huge}"} << 0 << "" << -1 << true << false;
        QTest::newRow("state 1") << QStringList{"state 1"} << 1 << "" << 1 << false << false;
        QTest::newRow("current state or past the end") << QStringList{"state 0", "state 2"} << 0 << "" << -1
                                                       << false << false;
    }

    void pluginChangesItsKey()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, uploads);
        QFETCH(QString, storedImage);
        QFETCH(int, storedState);
        QFETCH(bool, refused);
        QFETCH(bool, restoresFace);

        // The key as the plugin found it: no plugin title or image, state 0.
        TBActionCanvasLabel* cell = key();
        QVERIFY(cell);
        cell->setPluginTitle(QString());
        cell->setPluginImageBytes({});
        cell->setState(0);
        cell->setStates(twoStates);
        int from = deck->log().size();
        cell->refreshKeyOnDevice();
        const QList<QJsonObject> before = keyImages(deckLinesUntilMarker(from));
        QVERIFY(!before.isEmpty());
        const QString normalFace = before.last().value("sha1").toString();
        const QByteArray manifest = TestFiles::readFile(manifestPath());
        QVERIFY(!manifest.isEmpty());
        const int warnings = programLog().count("setImage: refused");
        // A few megabytes of data URL may claim gigabytes of picture.
        const QString huge = commands.join(' ').contains("{huge}")
                                 ? "data:image/png;base64," + TestFiles::blackPng(30000, 30000).toBase64()
                                 : QString();
        QVERIFY(TestFiles::resetPeakResident());
        const qint64 resident = TestFiles::peakResident();

        from = deck->log().size();
        for (QString line : commands) {
            line.replace("{png}", png)
                .replace("{huge}", huge)
                .replace("{PNG}", QStringLiteral("DATA:IMAGE/PNG;BASE64,") + png.mid(png.indexOf(',') + 1))
                .replace("{folder}", copyFolder)
                .replace("{outside}", outsideFile);
            const QString verb = line.section(' ', 0, 0);
            const QString argument = line.section(' ', 1);
            if (verb == "title")
                QVERIFY(sendToKey("setTitle", {{"title", argument}, {"target", 0}}));
            else if (verb == "uuidtitle")
                QVERIFY(send({{"event", "setTitle"}, {"context", echo}, {"payload", QJsonObject{{"title", argument}}}}));
            else if (verb == "image")
                QVERIFY(sendToKey("setImage", {{"image", argument}, {"target", 0}}));
            else
                QVERIFY(sendToKey("setState", {{"state", argument.toInt()}}));
        }
        const QList<QJsonObject> images = keyImages(deckLinesUntilMarker(from));
        QCOMPARE(images.size(), uploads);
        if (restoresFace)
            QCOMPARE(images.last().value("sha1").toString(), normalFace);

        if (storedImage.isEmpty() && storedState < 0) {
            QCOMPARE(TestFiles::readFile(manifestPath()), manifest);
        } else {
            const QJsonObject stored = storedKey();
            const int state = stored.value("State").toInt();
            if (storedState >= 0)
                QCOMPARE(state, storedState);
            if (!storedImage.isEmpty())
                QCOMPARE(stored.value("States").toArray().at(state).toObject().value("Image").toString(),
                         storedImage);
        }
        QCOMPARE(programLog().count("setImage: refused"), warnings + (refused ? 1 : 0));
        const qint64 grown = TestFiles::peakResident() - resident;
        QVERIFY2(grown < 50 * 1024 * 1024, qPrintable(QString::number(grown)));
    }

    void settingsBetweenPluginProfileAndInspector()
    {
        TBActionCanvasLabel* cell = key();
        const QString ctx = contextOf(KeyID);

        // From the plugin with no inspector open: stored, nothing sent back.
        int from = frames().size();
        QVERIFY(sendToKey("setSettings", {{"a", 1}}));
        QVERIFY(QTest::qWaitFor([&]() { return storedKey().value("Settings").toObject().value("a") == 1; }, 10000));
        QCOMPARE(withEvent(framesUntilSync(from), "didReceiveSettings").size(), 0);

        from = frames().size();
        QVERIFY(send({{"event", "getSettings"}, {"context", ctx}}));
        QList<QJsonObject> answers;
        QVERIFY(QTest::qWaitFor([&]() { return !(answers = withEvent(frames().mid(from), "didReceiveSettings")).isEmpty(); }, 10000));
        const QJsonObject payload = answers.first().value("payload").toObject();
        QCOMPARE(payload.value("settings").toObject().value("a").toInt(), 1);
        QCOMPARE(payload.value("isInMultiAction").toBool(true), false);
        QCOMPARE(payload.value("controller").toString(), QStringLiteral("Keypad"));

        // An inspector for the key, while a process "player" runs.
        const QString root = qEnvironmentVariable("TB_TEST_TMP") + "/proc";
        QVERIFY(QDir().mkpath(root + "/4242"));
        TestFiles::writeFile(root + "/4242/comm", "player\n");
        qputenv("TB_PROC_ROOT", QFile::encodeName(root));
        from = frames().size();
        std::unique_ptr<PluginProtocolKit::PageClient> page = inspectorOn(cell);
        qunsetenv("TB_PROC_ROOT");
        QVERIFY(page);
        QVERIFY(QTest::qWaitFor([&]() { return !withEvent(frames().mid(from), "propertyInspectorDidAppear").isEmpty(); }, 10000));
        QCOMPARE(withEvent(frames().mid(from), "propertyInspectorDidAppear").first().value("context").toString(), ctx);
        const QStringList first = page->waitFor(0, [](const QString& f) { return parse(f).value("event") == "applicationDidLaunch"; });
        QVERIFY2(first.size() >= 2, qPrintable(first.join('\n')));
        QCOMPARE(parse(first.at(0)).value("event").toString(), QStringLiteral("didReceiveSettings"));
        QCOMPARE(parse(first.last()).value("payload").toObject().value("application").toString(), QStringLiteral("player"));

        // The inspector's own settings commands.
        int pageFrom = page->frames.size();
        page->send(QJsonObject{{"event", "getSettings"}, {"context", page->id}});
        QVERIFY(!pageFrame(*page, pageFrom, [](const QJsonObject& f) { return f.value("event") == "didReceiveSettings"; }).isEmpty());
        from = frames().size();
        page->send(QJsonObject{{"event", "setSettings"}, {"context", page->id}, {"payload", QJsonObject{{"b", 2}}}});
        QVERIFY(QTest::qWaitFor([&]() { return storedKey().value("Settings").toObject().value("b") == 2; }, 10000));
        QVERIFY(QTest::qWaitFor([&]() {
            for (const QJsonObject& f : withEvent(frames().mid(from), "didReceiveSettings")) {
                if (f.value("payload").toObject().value("settings").toObject().value("b") == 2)
                    return true;
            }
            return false;
        }, 10000));

        // Relays while the key is selected.
        cell->select();
        QVERIFY(cell->isSelected());
        pageFrom = page->frames.size();
        QVERIFY(sendToKey("sendToPropertyInspector", {{"hello", "inspector"}}));
        QVERIFY(!pageFrame(*page, pageFrom, [](const QJsonObject& f) {
                     return f.value("payload").toObject().value("hello") == "inspector";
                 }).isEmpty());
        from = frames().size();
        page->send(QJsonObject{{"event", "sendToPlugin"}, {"context", page->id}, {"action", EchoAction},
                               {"payload", QJsonObject{{"hello", "plugin"}}}});
        QVERIFY(QTest::qWaitFor([&]() { return !withEvent(frames().mid(from), "sendToPlugin").isEmpty(); }, 10000));

        // And while it is not: each side's marker comes through the same socket after.
        cell->deselect();
        QVERIFY(!cell->isSelected());
        pageFrom = page->frames.size();
        QVERIFY(sendToKey("sendToPropertyInspector", {{"hello", "not selected"}}));
        QVERIFY(sendToKey("setSettings", {{"a", 1}, {"b", 2}, {"marker", "to the inspector"}}));
        const QStringList toInspector = page->waitFor(pageFrom, [](const QString& f) {
            return parse(f).value("payload").toObject().value("settings").toObject().value("marker") == "to the inspector";
        });
        QVERIFY(!toInspector.isEmpty());
        for (const QString& f : toInspector)
            QVERIFY(parse(f).value("payload").toObject().value("hello") != "not selected");
        from = frames().size();
        page->send(QJsonObject{{"event", "sendToPlugin"}, {"context", page->id}, {"action", EchoAction},
                               {"payload", QJsonObject{{"hello", "not selected"}}}});
        page->send(QJsonObject{{"event", "setSettings"}, {"context", page->id},
                               {"payload", QJsonObject{{"a", 1}, {"b", 2}, {"marker", "to the plugin"}}}});
        QVERIFY(QTest::qWaitFor([&]() {
            for (const QJsonObject& f : withEvent(frames().mid(from), "didReceiveSettings")) {
                if (f.value("payload").toObject().value("settings").toObject().value("marker") == "to the plugin")
                    return true;
            }
            return false;
        }, 10000));
        QCOMPARE(withEvent(frames().mid(from), "sendToPlugin").size(), 0);

        // Its socket closes.
        from = frames().size();
        page->socket.close();
        QVERIFY(QTest::qWaitFor([&]() { return !withEvent(frames().mid(from), "propertyInspectorDidDisappear").isEmpty(); }, 10000));
        QCOMPARE(withEvent(frames().mid(from), "propertyInspectorDidDisappear").first().value("context").toString(), ctx);
        cell->setPropertyInspectorUUID(QString());
    }

    void globalSettingsNeverStoredAnswerEmpty()
    {
        if (!keychainAvailable())
            QSKIP(qPrintable(qEnvironmentVariable("TB_KEYCHAIN_UNAVAILABLE")));
        const int from = frames().size();
        QVERIFY(send({{"event", "getGlobalSettings"}, {"context", echo}}));
        QJsonObject answer;
        QVERIFY(QTest::qWaitFor([&]() {
            for (const QJsonObject& f : withEvent(frames().mid(from), "didReceiveGlobalSettings"))
                answer = f;
            return !answer.isEmpty();
        }, 10000));
        QCOMPARE(answer.value("payload").toObject().value("settings").toObject(), QJsonObject());
        QVERIFY(programLog().contains("Read key failed:"));
    }

    void globalSettingsLiveInTheKeychain()
    {
        if (!keychainAvailable())
            QSKIP(qPrintable(qEnvironmentVariable("TB_KEYCHAIN_UNAVAILABLE")));
        // Shown on a key of another plugin: it hears nothing of this plugin's write.
        std::unique_ptr<PluginProtocolKit::PageClient> other = inspectorOn(cellAt(1, 0));
        QVERIFY(other);
        const int otherFrom = other->frames.size();
        QVERIFY(send({{"event", "setGlobalSettings"}, {"context", echo}, {"payload", QJsonObject{{"k", Secret}}}}));
        QVERIFY(QTest::qWaitFor([&]() { return readKeychain(CopyName).contains(Secret); }, 10000));
        other->send(QJsonObject{{"event", "getSettings"}, {"context", other->id}});
        const QStringList otherGot = other->waitFor(otherFrom, [](const QString& f) {
            return parse(f).value("event") == "didReceiveSettings";
        });
        QVERIFY(!otherGot.isEmpty());
        for (const QString& f : otherGot)
            QVERIFY(parse(f).value("event") != "didReceiveGlobalSettings");

        // Shown on a key of the same plugin: it hears of the next write.
        std::unique_ptr<PluginProtocolKit::PageClient> same = inspectorOn(key());
        QVERIFY(same);
        const int sameFrom = same->frames.size();
        QVERIFY(send({{"event", "setGlobalSettings"}, {"context", echo}, {"payload", QJsonObject{{"k", Secret}}}}));
        const QJsonObject heard = pageFrame(*same, sameFrom, [](const QJsonObject& f) {
            return f.value("event") == "didReceiveGlobalSettings";
        });
        QCOMPARE(heard.value("payload").toObject().value("settings").toObject().value("k").toString(), Secret);

        QString stored;
        QVERIFY(QTest::qWaitFor([&]() { return (stored = readKeychain(CopyName)).contains(Secret); }, 10000));
        QCOMPARE(parse(stored), (QJsonObject{{"k", Secret}}));
        QDirIterator files(Utilities::getAppDataPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!TestFiles::readFile(file).contains(Secret.toUtf8()), qPrintable(file));
        }

        const int from = frames().size();
        QVERIFY(send({{"event", "getGlobalSettings"}, {"context", echo}}));
        QVERIFY(QTest::qWaitFor([&]() {
            for (const QJsonObject& f : withEvent(frames().mid(from), "didReceiveGlobalSettings")) {
                if (f.value("payload").toObject().value("settings").toObject().value("k") == Secret)
                    return true;
            }
            return false;
        }, 10000));
        key()->setPropertyInspectorUUID(QString());
        cellAt(1, 0)->setPropertyInspectorUUID(QString());
    }

    void lampsTakeWhatPluginsSend()
    {
        secondLamp = std::make_unique<VDeckProcess>(QStringLiteral("VPL2"));
        QVERIFY(secondLamp->start({"--lamp"}));
        QVERIFY(window->actionCanvasWidget->openLampControlDevice(LampVid, LampPid, secondLamp->serial()));
        QVERIFY(secondLamp->waitFor("open"));
        const QList<VDeckProcess*> lamps{lamp.get(), secondLamp.get()};
        const QJsonArray array{1, 255, 256, -1, 2.9, "x", true, 1e300};
        const QJsonArray bytes{1, 255, 0, 255, 2, 0, 0, 0};
        const QJsonObject device{{"vid", LampVid}, {"pid", LampPid}};
        auto lampMarker = [&](const QString& text) {
            return sendToKey("sendToDevice", lampCommand({{"lampType", "x"}, {"device", device}, {"lampControlFile", text}}));
        };
        // Each lamp's lines from `from` up to the marker text.
        auto untilMarker = [&](VDeckProcess* on, int from, const QString& text) {
            QList<QJsonObject> lines;
            (void)QTest::qWaitFor([&]() {
                lines = lampLines(*on, from);
                return !lines.isEmpty() && lines.last().value("text") == text;
            }, 10000);
            return lines;
        };

        QList<int> from{lamp->log("lamp").size(), secondLamp->log("lamp").size()};
        QVERIFY(sendToKey("sendToDevice", lampCommand({{"lampType", "x"}, {"device", device}, {"lampControlArray", array}})));
        QVERIFY(lampMarker("one"));
        for (int i = 0; i < lamps.size(); ++i) {
            const QList<QJsonObject> lines = untilMarker(lamps.at(i), from.at(i), "one");
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0).value("bytes").toArray(), bytes);
            QCOMPARE(lines.at(0).value("flag").toBool(true), false);
        }

        from = {lamp->log("lamp").size(), secondLamp->log("lamp").size()};
        QVERIFY(sendToKey("sendToDevice", lampCommand({{"lampType", "x"}, {"device", device}, {"lampControlFile", "ab"},
                                                        {"lampControlArray", array}})));
        QVERIFY(sendToKey("sendToDevice", QJsonObject{{"controlType", "LampControl"}, {"lampType", "x"}, {"device", device},
                                                      {"lampControlFile", "wrong case"}}));
        QVERIFY(lampMarker("two"));
        for (int i = 0; i < lamps.size(); ++i) {
            const QList<QJsonObject> lines = untilMarker(lamps.at(i), from.at(i), "two");
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.at(0).value("text").toString(), QStringLiteral("ab"));
            QCOMPARE(lines.at(1).value("bytes").toArray(), bytes);
        }

        // No lamp type: the lamps of the key's deck.
        from = {lamp->log("lamp").size(), secondLamp->log("lamp").size()};
        const int deckFrom = deck->log().size();
        QVERIFY(sendToKey("sendToDevice", lampCommand({{"lampControlArray", array}})));
        QVERIFY(lampMarker("three"));
        for (int i = 0; i < lamps.size(); ++i)
            QCOMPARE(untilMarker(lamps.at(i), from.at(i), "three").size(), 1);
        QList<QJsonObject> deckLines;
        for (const QJsonObject& line : deckLinesUntilMarker(deckFrom)) {
            if (line.value("cmd") == "lamp")
                deckLines.append(line);
        }
        QCOMPARE(deckLines.size(), 1);
        QCOMPARE(deckLines.at(0).value("bytes").toArray(), bytes);
        QCOMPARE(deckLines.at(0).value("flag").toBool(false), true);

        const int framesFrom = frames().size();
        QVERIFY(window->actionCanvasWidget->closeLampControlDevice(LampVid, LampPid, secondLamp->serial()));
        QVERIFY(!window->actionCanvasWidget->closeLampControlDevice(LampVid, LampPid, secondLamp->serial()));
        const QString lampId = Utilities::getDeviceInfoByVidPid(LampVid, LampPid, secondLamp->serial()).value("id").toString();
        QVERIFY(QTest::qWaitFor([&]() {
            for (const QJsonObject& f : withEvent(frames().mid(framesFrom), "deviceDidDisconnect")) {
                if (f.value("device") == lampId)
                    return true;
            }
            return false;
        }, 10000));
    }

    // Last: it removes the copy.
    void reloadedPluginKeys()
    {
        const QString ctx = contextOf(KeyID);
        auto eventsFor = [&](int from, const QString& event) {
            int n = 0;
            for (const QJsonObject& f : withEvent(frames().mid(from), event))
                n += f.value("context") == ctx ? 1 : 0;
            return n;
        };
        key()->setPluginTitle(QString());
        key()->setState(0);
        // Installed without a store-cache entry, folder present: still available.
        int from = frames().size();
        window->actionCanvasWidget->refreshPluginActions(QString(), CopyName, Utilities::getPluginsPath());
        QVERIFY(QTest::qWaitFor([&]() { return eventsFor(from, "titleParametersDidChange") > 0; }, 10000));
        QVERIFY(eventsFor(from, "willAppear") > 0);
        QCOMPARE(eventsFor(from, "willDisappear"), 0);

        int deckFrom = deck->log().size();
        key()->refreshKeyOnDevice();
        const QList<QJsonObject> before = keyImages(deckLinesUntilMarker(deckFrom));
        QVERIFY(!before.isEmpty());

        QVERIFY(QDir(copyFolder).removeRecursively());
        from = frames().size();
        deckFrom = deck->log().size();
        window->actionCanvasWidget->refreshPluginActions(QString(), CopyName, Utilities::getPluginsPath());
        QVERIFY(QTest::qWaitFor([&]() { return eventsFor(from, "willDisappear") > 0; }, 10000));
        QVERIFY(TBPluginManager::isActionUnavailable(Model, EchoAction));
        const QList<QJsonObject> after = keyImages(deckLinesUntilMarker(deckFrom));
        QVERIFY(!after.isEmpty());
        QVERIFY(after.last().value("sha1") != before.last().value("sha1"));

        // The face of a key whose action no plugin offers, drawn the same way.
        TBActionCanvasLabel* reference = cellAt(2, 0);
        QVERIFY(reference);
        ActionData unknown;
        unknown.UUID = QStringLiteral("com.test.nowhere.act");
        unknown.ActionID = QStringLiteral("0e0c0000-0000-4000-8000-0000000000a3");
        unknown.States = twoStates;
        reference->setActionData(unknown);
        deckFrom = deck->log().size();
        reference->refreshKeyOnDevice();
        const QList<QJsonObject> unavailable = keyImages(deckLinesUntilMarker(deckFrom), reference);
        QVERIFY(!unavailable.isEmpty());
        QCOMPARE(after.last().value("sha1").toString(), unavailable.last().value("sha1").toString());
    }
};

QTEST_MAIN(TestPluginCommands)
#include "tst_plugincommands.moc"
