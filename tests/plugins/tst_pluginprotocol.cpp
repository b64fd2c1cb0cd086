// The plugin protocol end to end: the real server, two echo plugins run by
// Node.js (told what to send through their command FIFOs) and in-process
// WebSocket clients playing property inspectors. The test plays the device
// canvas: it sends the events a key cell sends and relays as the canvas does.
// Runs under Xvfb, so that a screenshot has a screen to grab.

#include <QDesktopServices>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "pluginprotocolkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"

using namespace PluginHostKit;
using namespace PluginProtocolKit;

namespace {

// The server derives the 32-character device id in the frames from this name. eventFrames and
// broadcasts look up the same id through Utilities::getDeviceInfo instead of spelling it out.
const QString model = QStringLiteral("TessaBoard[428]");
const QString actionA = QStringLiteral("com.test.echo.act");
// Exists only because initTestCase writes it into the second plugin's manifest. The two actions
// must differ, since key events are addressed by action and context and have to reach the right
// plugin.
const QString actionB = QStringLiteral("com.test.other.act");
// The test makes up both key contexts. The server learns which plugin owns which key from the
// willAppear events in initTestCase, and foreignContextsAreRefused depends on that split.
const QString contextA = QStringLiteral("CONTEXTA0000000000000000000000000");
const QString contextB = QStringLiteral("CONTEXTB0000000000000000000000000");

}  // namespace

// Receives the addresses openUrl hands to the desktop (on any thread).
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by its name "open", so it must stay a slot with a single QUrl
    // parameter.
    void open(const QUrl& url)
    {
        // The queued call moves the append to the recorder's own thread, so the list is only
        // touched there. It therefore fills only once that thread's event loop turns.
        QMetaObject::invokeMethod(this, [this, url]() { urls.append(url.toString()); }, Qt::QueuedConnection);
    }

public:
    QStringList urls;
};

// One server and two plugins serve the whole run, and the plugins' log and the recorder's lines
// only grow. A test therefore notes the current count before it acts and looks only at what
// follows. Most tests also send a marker last: once the marker has arrived on the same socket,
// whatever was sent before it has arrived too, so a missing frame is proved without waiting for a
// time-out.
class TestPluginProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void keyDownFrame_data();
    void keyDownFrame();
    void eventFrames_data();
    void eventFrames();
    void inputEventsLeaveAtOnce_data();
    void inputEventsLeaveAtOnce();
    void commands_data();
    void commands();
    void foreignContextsAreRefused();
    void openUrl();
    void relays();
    void titleParameters_data();
    void titleParameters();
    void captureReplies();
    void captureWhileSleeping();
    void broadcasts();
    void sendsFromAWorkerThreadKeepTheirOrder();

private:
    // Returns the UUID the plugin registered with, or an empty string if it did not register
    // within 10 seconds.
    QString startEcho(const QString& folderName, const QJsonObject& changes, const EchoCommands& commands);
    // The frames the echo plugin received since `from`, once one satisfies `last`.
    template <typename Predicate>
    QStringList echoFrames(const QString& uuid, int from, Predicate last);
    QStringList echoFrames(const QString& uuid) const;
    QString fill(QString text) const;
    // Sends a frame as plugin A, then a marker command, and returns the signal
    // lines between the two.
    QStringList commandLinesOf(const QString& frame);
    // With an empty boundTo the page is registered but has received no frame yet, which tests that
    // count its frames from 0 rely on.
    bool inspector(PageClient& page, const QString& boundTo = QString());

    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
    // Shared by both plugins. Entries are told apart by the UUID they carry, so one plugin's
    // frames never count for the other.
    EchoLog log;
    EchoCommands commandsA;
    EchoCommands commandsB;
    QString uuidA;
    QString uuidB;
    // Turns the server's signals into text lines, one per command, which the tests compare. Owned
    // by the test and deleted in cleanupTestCase.
    CommandRecorder* recorder = nullptr;
};

// A failed check here makes Qt Test skip all the test functions, so they can take it for granted
// that both plugins run and both keys are known.
void TestPluginProtocol::initTestCase()
{
    installProgramLog();
    // Set before the manager and the server are created, so that it is already in the environment
    // when either of them, or a plugin, starts. captureReplies expects volumes of 0.
    qputenv("TB_AUDIOCAPTURE", "none");
    log = EchoLog(QStringLiteral("protocol.log"));
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();
    // Created before the plugins start, so no signal of theirs can be missed.
    recorder = new CommandRecorder(server);

    // Each plugin gets a command channel of its own. With a shared one, a frame meant to come from
    // plugin A might be sent by plugin B.
    commandsA = EchoCommands(QStringLiteral("commands-a"));
    commandsB = EchoCommands(QStringLiteral("commands-b"));
    uuidA = startEcho(QStringLiteral("com.test.echo.sdPlugin"), {}, commandsA);
    // Replaces the Actions of the echo manifest. SupportedInMultiActions is false here, which is
    // what makes keyDownFrame expect a userDesiredState of 1 for this plugin.
    const QJsonArray actions{QJsonObject{{QStringLiteral("UUID"), actionB},
                                         {QStringLiteral("Name"), QStringLiteral("Other")},
                                         {QStringLiteral("SupportedInMultiActions"), false},
                                         {QStringLiteral("States"), QJsonArray{QJsonObject()}}}};
    // Started only after plugin A has registered, because startEcho takes any registration it sees
    // for that of the plugin it has just loaded.
    uuidB = startEcho(QStringLiteral("com.test.other.sdPlugin"), {{QStringLiteral("Actions"), actions}}, commandsB);
    QVERIFY(!uuidA.isEmpty() && !uuidB.isEmpty());

    // What a key cell sends when its page appears: from then on each plugin
    // may address its own key.
    server->sendWillAppear(actionA, contextA, model, {}, 1, 0, QStringLiteral("Keypad"), 0, false);
    server->sendWillAppear(actionB, contextB, model, {}, 2, 0, QStringLiteral("Keypad"), 0, false);
    // Waiting for both frames puts them in the log before any test notes its starting count. A
    // late willAppear would otherwise upset the first test that expects an exact number of frames.
    QVERIFY(!echoFrames(uuidA, 0, [](const QString& f) { return f.contains(QLatin1String("willAppear")); }).isEmpty());
    QVERIFY(!echoFrames(uuidB, 0, [](const QString& f) { return f.contains(QLatin1String("willAppear")); }).isEmpty());
}

// The recorder listens to the server, so it is deleted while the server still exists.
void TestPluginProtocol::cleanupTestCase()
{
    delete recorder;
    TBPluginManager::release();
    TBPluginServer::release();
}

// Listens for the registration before loading the plugin, then turns the event loop until the
// signal arrives. An empty result means that 10 seconds passed, and initTestCase checks for it.
QString TestPluginProtocol::startEcho(const QString& folderName, const QJsonObject& changes,
                                      const EchoCommands& commands)
{
    // Must come before loadPlugin: the choice has to stand when the plugin's process starts.
    commands.select();
    QString registered;
    const QMetaObject::Connection connection = connect(server, &TBPluginServer::sigRegisterPlugin, this,
                                                       [&registered](const QString& uuid) { registered = uuid; });
    manager->loadPlugin(installEcho(folderName, changes));
    (void)QTest::qWaitFor([&]() { return !registered.isEmpty(); }, 10000);
    // The lambda writes to a local variable, and the connection's context object outlives this
    // function. Left connected, the next registration would write to a dead string.
    disconnect(connection);
    return registered;
}

// Reads the log afresh on each call and returns at once, in the order logged. It does not turn the
// event loop, so it serves both to take a starting count and to poll in inputEventsLeaveAtOnce.
QStringList TestPluginProtocol::echoFrames(const QString& uuid) const
{
    QStringList frames;
    for (const QJsonObject& entry : log.entries(QStringLiteral("frame"), uuid))
        frames.append(entry.value(QStringLiteral("frame")).toString());
    return frames;
}

// Returns every frame from index `from` on, not just the matching one, so that a caller can
// compare the count and notice a frame too many. With from = 5 and seven frames logged it returns
// the sixth and the seventh. On a time-out the list is empty, even if other frames came.
template <typename Predicate>
QStringList TestPluginProtocol::echoFrames(const QString& uuid, int from, Predicate last)
{
    QStringList frames;
    // qWaitFor turns the event loop between polls, which lets the server in this same process go
    // on working.
    const bool seen = QTest::qWaitFor(
        [&]() {
            // Kept in the outer variable, so the list returned is the very one in which the match
            // was found.
            frames = echoFrames(uuid).mid(from);
            return std::any_of(frames.cbegin(), frames.cend(), last);
        },
        10000);
    return seen ? frames : QStringList();
}

// The placeholders let the data tables name UUIDs that differ from run to run. %A, %D, %L and %F
// stay in the text for the callers to replace; no placeholder is part of another, so the order
// does not matter.
QString TestPluginProtocol::fill(QString text) const
{
    return text.replace(QLatin1String("%CA"), contextA)
        .replace(QLatin1String("%CB"), contextB)
        .replace(QLatin1String("%UA"), uuidA)
        .replace(QLatin1String("%UB"), uuidB);
}

// Proves a negative as well: an empty list means the frame was handled and raised no signal.
QStringList TestPluginProtocol::commandLinesOf(const QString& frame)
{
    // Counted over the whole run, so each marker is unique and a line left over from an earlier
    // call cannot end this wait.
    static int markers = 0;
    const QString marker = QStringLiteral("marker %1").arg(++markers);
    // Taken before sending, or a quick answer could fall before the starting point and be missed.
    const int from = recorder->lines.size();
    // A line that no table expects. An empty list here would let the rows that expect no signal
    // pass without the frame ever having been sent.
    if (!commandsA.send(frame))
        return {QStringLiteral("(the plugin took no command)")};
    // A command of its own after it: once its signal is seen, the frame before
    // it has been handled, and the socket is still open.
    commandsA.send(compact({{QStringLiteral("event"), QStringLiteral("logMessage")},
                            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("message"), marker}}}}));
    return recorder->until(from, QStringLiteral("printLog ") + marker);
}

// Opens the page, registers it under a fresh UUID and, if asked, ties it to a key. False means
// that one of the steps failed, and the later ones are then not tried.
bool TestPluginProtocol::inspector(PageClient& page, const QString& boundTo)
{
    if (!page.open(server->port()) || !page.registerAsInspector(server, manager->generatePluginUUID()))
        return false;
    // Stopping here leaves page.frames empty. The greeting below would add a frame, and tests such
    // as broadcasts compare everything the page has received.
    if (boundTo.isEmpty())
        return true;
    // The canvas's greeting of a new inspector, which names its key.
    const int from = page.frames.size();
    // The first argument addresses this page. eventFrames passes an empty one, and the frame then
    // goes to the plugin of the action instead.
    server->sendDidReceiveSettings(page.id, actionA, boundTo, model, {}, 1, 0, 0, false, QStringLiteral("Keypad"));
    // Once the greeting has arrived, the caller can take page.frames.size() as a firm starting
    // point.
    return !page.waitFor(from, [](const QString& f) { return f.contains(QLatin1String("didReceiveSettings")); })
                .isEmpty();
}

void TestPluginProtocol::keyDownFrame_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("context");
    QTest::addColumn<int>("userDesiredState");
    QTest::newRow("multi-actions not mentioned") << "A" << actionA << contextA << 0;
    // This manifest declares SupportedInMultiActions false, so 1 is expected although the key
    // press itself is not in a multi-action.
    QTest::newRow("not supported in multi-actions") << "B" << actionB << contextB << 1;
}

// Sends a connect event and a key press to one plugin and expects exactly those two frames in that
// order. The first is checked by its fields, the second as text.
void TestPluginProtocol::keyDownFrame()
{
    QFETCH(QString, plugin);
    QFETCH(QString, action);
    QFETCH(QString, context);
    QFETCH(int, userDesiredState);
    const QString uuid = plugin == QLatin1String("A") ? uuidA : uuidB;

    const int from = echoFrames(uuid).size();
    // Addressed to one plugin by UUID, whereas the key press after it finds its plugin through the
    // action and the context.
    server->sendDeviceDidConnectTo(uuid, model, QStringLiteral("Deck"));
    server->sendKeyDown(action, context, model, QStringLiteral("Keypad"), {}, 1, 0, 0, false);
    const QStringList frames =
        echoFrames(uuid, from, [](const QString& f) { return f.contains(QLatin1String("keyDown")); });
    // An extra frame before the key press would make this 3, and a time-out makes it 0. The at()
    // calls below are valid only after this check.
    QCOMPARE(frames.size(), 2);

    const QJsonObject connected = parse(frames.at(0));
    // QJsonObject keeps its keys sorted, so the expected lists in this test are alphabetical,
    // whatever order the server inserted them in.
    QCOMPARE(connected.keys(), (QStringList{"device", "deviceInfo", "event"}));
    QCOMPARE(connected.value("event").toString(), QStringLiteral("deviceDidConnect"));
    // Taken from the first frame and put into the expected second one, so the test also proves
    // that both events name the same device.
    const QString device = connected.value("device").toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z0-9]{32}$")).match(device).hasMatch(), qPrintable(device));
    const QJsonObject info = connected.value("deviceInfo").toObject();
    QCOMPARE(info.keys(), (QStringList{"name", "size", "type"}));
    QCOMPARE(info.value("size").toObject().keys(), (QStringList{"columns", "rows"}));

    // Compared as text, so spacing, key order and number format all count. The first arg() fills
    // %1 to %3 in one pass, and the second fills the %4 that is left.
    QCOMPARE(frames.at(1),
             QStringLiteral("{\"action\":\"%1\",\"context\":\"%2\",\"device\":\"%3\",\"event\":\"keyDown\","
                            "\"payload\":{\"controller\":\"Keypad\",\"coordinates\":{\"column\":1,\"row\":0},"
                            "\"isInMultiAction\":false,\"settings\":{},\"state\":0,\"userDesiredState\":%4}}")
                 .arg(action, context, device)
                 .arg(userDesiredState));
}

// The rows are compared as exact text: compact JSON with the keys in alphabetical order, as Qt
// writes them. A row's name is also the key under which eventFrames finds the call to make.
void TestPluginProtocol::eventFrames_data()
{
    // %A plugin A's action, %CA its key, %UA its UUID, %D the deck's id, %L the lamp's id.
    QTest::addColumn<QString>("expected");
    // The part shared by the events of a key. Application, wake-up and global settings events
    // concern the whole plugin and carry none of it.
    const QString key = R"("action":"%A","context":"%CA","device":"%D",)";
    // Unlike the keyDown frame, this row has state 1 and isInMultiAction true, so it shows that
    // both arguments get through.
    QTest::newRow("keyUp") << "{" + key + R"("event":"keyUp","payload":{"controller":"Keypad","coordinates":{"column":1,"row":0},"isInMultiAction":true,"settings":{"s":1},"state":1,"userDesiredState":0}})";
    QTest::newRow("dialDown") << "{" + key + R"("event":"dialDown","payload":{"controller":"Knob","coordinates":{"column":0,"row":1},"settings":{"s":1}}})";
    QTest::newRow("dialUp") << "{" + key + R"("event":"dialUp","payload":{"controller":"Knob","coordinates":{"column":0,"row":1},"settings":{"s":1}}})";
    // The payload names no controller, unlike dialDown and dialUp, and the ticks keep their sign.
    QTest::newRow("dialRotate") << "{" + key + R"("event":"dialRotate","payload":{"coordinates":{"column":0,"row":1},"pressed":true,"settings":{"s":1},"ticks":-3}})";
    QTest::newRow("willDisappear") << "{" + key + R"("event":"willDisappear","payload":{"controller":"Keypad","coordinates":{"column":1,"row":0},"isInMultiAction":true,"settings":{},"state":1}})";
    QTest::newRow("propertyInspectorDidAppear") << "{" + key + R"("event":"propertyInspectorDidAppear"})";
    QTest::newRow("propertyInspectorDidDisappear") << "{" + key + R"("event":"propertyInspectorDidDisappear"})";
    QTest::newRow("didReceiveSettings") << "{" + key + R"("event":"didReceiveSettings","payload":{"controller":"Keypad","coordinates":{"column":1,"row":0},"isInMultiAction":false,"settings":{"s":2},"state":0}})";
    QTest::newRow("didReceiveGlobalSettings") << R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"g":1}}})";
    QTest::newRow("applicationDidLaunch") << R"({"event":"applicationDidLaunch","payload":{"application":"app"}})";
    QTest::newRow("applicationDidTerminate") << R"({"event":"applicationDidTerminate","payload":{"application":"app"}})";
    QTest::newRow("systemDidWakeUp") << R"({"event":"systemDidWakeUp"})";
    // The ids are passed in hexadecimal and appear in two forms. 0x1a2b is the number 6699 in
    // hardwareInfo and 0x0c is 12, while the name has both as four lower-case hexadecimal digits,
    // "1a2b:000c".
    QTest::newRow("lamp deviceDidConnect") << R"({"device":"%L","deviceInfo":{"hardwareInfo":{"pid":12,"serialNumber":"SN1","vid":6699},"name":"1a2b:000c","size":{"columns":1,"rows":1},"type":0},"event":"deviceDidConnect"})";
}

// Makes the one call that belongs to the row, then one that must reach nobody, then a marker. The
// plugin has to receive the first and the last only.
void TestPluginProtocol::eventFrames()
{
    QFETCH(QString, expected);
    // Every row needs an entry of the same name in `calls`. A missing one yields an empty
    // std::function, and calling that throws.
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    const QJsonObject s1{{"s", 1}};
    const QHash<QString, std::function<void()>> calls{
        {"keyUp", [&]() { server->sendKeyUp(actionA, contextA, model, "Keypad", s1, 1, 0, 1, true); }},
        {"dialDown", [&]() { server->sendDialDown(actionA, contextA, model, "Knob", s1, 0, 1); }},
        {"dialUp", [&]() { server->sendDialUp(actionA, contextA, model, "Knob", s1, 0, 1); }},
        {"dialRotate", [&]() { server->sendDialRotate(actionA, contextA, model, s1, 0, 1, -3, true); }},
        {"willDisappear", [&]() { server->sendWillDisappear(actionA, contextA, model, {}, 1, 0, 1, true, "Keypad"); }},
        {"propertyInspectorDidAppear", [&]() { server->sendPropertyInspectorDidAppear(actionA, contextA, model); }},
        {"propertyInspectorDidDisappear",
         [&]() { server->sendPropertyInspectorDidDisappear(actionA, contextA, model); }},
        {"didReceiveSettings",
         [&]() {
             server->sendDidReceiveSettings(QString(), actionA, contextA, model, {{"s", 2}}, 1, 0, 0, false, "Keypad");
         }},
        {"didReceiveGlobalSettings", [&]() { server->sendDidReceiveGlobalSettings(uuidA, {{"g", 1}}); }},
        {"applicationDidLaunch", [&]() { server->sendApplicationDidLaunch(uuidA, "app"); }},
        {"applicationDidTerminate", [&]() { server->sendApplicationDidTerminate(uuidA, "app"); }},
        {"systemDidWakeUp", [&]() { server->sendSystemDidWakeUp(uuidA); }},
        {"lamp deviceDidConnect", [&]() { server->sendLampDeviceDidConnectTo(uuidA, 0x1a2b, 0x0c, "SN1"); }},
    };
    // The ids of the deck and the lamp come from the same helpers for every run, so the table need
    // not hold fixed values.
    expected = fill(expected)
                   .replace(QLatin1String("%A"), actionA)
                   .replace(QLatin1String("%D"), Utilities::getDeviceInfo(model).value("id").toString())
                   .replace(QLatin1String("%L"),
                            Utilities::getDeviceInfoByVidPid(0x1a2b, 0x0c, "SN1").value("id").toString());

    const int from = echoFrames(uuidA).size();
    calls.value(row)();
    // A frame of the same event that must not be sent, then the marker.
    server->sendDidReceiveSettings(manager->generatePluginUUID(), actionA, contextA, model, {}, 1, 0, 0, false,
                                   "Keypad");
    // Goes to the same plugin after the other two calls. The row name inside it does no harm, as
    // only the "marker" key is searched for.
    server->sendDidReceiveGlobalSettings(uuidA, {{"marker", row}});
    const QStringList frames =
        echoFrames(uuidA, from, [](const QString& f) { return f.contains(QLatin1String("\"marker\"")); });
    // The expected frame and the marker. The settings sent to a UUID that nobody registered would
    // make it 3 if they reached this plugin.
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.first(), expected);
}

void TestPluginProtocol::inputEventsLeaveAtOnce_data()
{
    QTest::addColumn<QString>("event");
    // The name serves three times: as the row's name, as the key of the call to make and as the
    // event looked for in the log.
    for (const char* event : {"keyDown", "keyUp", "dialDown", "dialUp", "dialRotate"})
        QTest::newRow(event) << QString::fromLatin1(event);
}

// A pressed key's cell goes on to draw and encode its key before the event
// loop comes round again: the plugin hears a key or dial event without it.
void TestPluginProtocol::inputEventsLeaveAtOnce()
{
    QFETCH(QString, event);
    const QHash<QString, std::function<void()>> calls{
        {"keyDown", [&]() { server->sendKeyDown(actionA, contextA, model, "Keypad", {}, 1, 0, 0, false); }},
        {"keyUp", [&]() { server->sendKeyUp(actionA, contextA, model, "Keypad", {}, 1, 0, 0, false); }},
        {"dialDown", [&]() { server->sendDialDown(actionA, contextA, model, "Knob", {}, 0, 1); }},
        {"dialUp", [&]() { server->sendDialUp(actionA, contextA, model, "Knob", {}, 0, 1); }},
        {"dialRotate", [&]() { server->sendDialRotate(actionA, contextA, model, {}, 0, 1, 2, false); }},
    };
    // Includes the key and the closing quote, so only a frame of exactly this event matches.
    const QString wanted = QStringLiteral("\"event\":\"%1\"").arg(event);
    // Earlier tests have logged the same events, so older frames must not count as heard.
    const int from = echoFrames(uuidA).size();
    calls.value(event)();
    // The plugin's log is read without turning the event loop.
    QDeadlineTimer deadline(10000);
    bool heard = false;
    // Must not become qWaitFor or the waiting echoFrames: both turn the event loop, and a frame
    // the server had merely queued would then go out and the test would pass all the same.
    // Sleeping gives the plugin's process time without giving this thread's event loop any.
    while (!heard && !deadline.hasExpired()) {
        const QStringList frames = echoFrames(uuidA).mid(from);
        heard = std::any_of(frames.cbegin(), frames.cend(), [&](const QString& f) { return f.contains(wanted); });
        if (!heard)
            QThread::msleep(5);
    }
    QVERIFY2(heard, qPrintable(event));
}

// Each expected entry is a line of the recorder: the signal's name, then its arguments, separated
// by spaces. An empty list means that the command raises no signal.
void TestPluginProtocol::commands_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QStringList>("expected");  // %F stands for the frame itself

    // The last two values are the target and the state. When they are absent the signal carries 0
    // and -1.
    QTest::newRow("setTitle, title only") << R"({"event":"setTitle","context":"%CA","payload":{"title":"Hi"}})"
                                          << QStringList{"setTitle %CA Hi 0 -1"};
    QTest::newRow("setTitle, target and state")
        << R"({"event":"setTitle","context":"%CA","payload":{"title":"Hi","target":2,"state":1}})"
        << QStringList{"setTitle %CA Hi 2 1"};
    // Neither value is converted: 1.5 is not rounded and "1" is not parsed. Both fall back to the
    // values used when they are absent.
    QTest::newRow("setTitle, not integers")
        << R"({"event":"setTitle","context":"%CA","payload":{"title":"Hi","target":1.5,"state":"1"}})"
        << QStringList{"setTitle %CA Hi 0 -1"};
    // The title becomes an empty string, which is why two spaces stand between the context and the
    // 0.
    QTest::newRow("setTitle, title not a string")
        << R"({"event":"setTitle","context":"%CA","payload":{"title":7}})" << QStringList{"setTitle %CA  0 -1"};
    QTest::newRow("setImage") << R"({"event":"setImage","context":"%CA","payload":{"image":"data:x","state":0}})"
                              << QStringList{"setImage %CA data:x 0 0"};
    // A state that is not a number falls back to 0 here, not to -1 as in setTitle.
    QTest::newRow("setState, a string") << R"({"event":"setState","context":"%CA","payload":{"state":"x"}})"
                                        << QStringList{"setState %CA 0"};
    QTest::newRow("setState") << R"({"event":"setState","context":"%CA","payload":{"state":1}})"
                              << QStringList{"setState %CA 1"};
    QTest::newRow("showAlert") << R"({"event":"showAlert","context":"%CA"})" << QStringList{"showAlert %CA"};
    QTest::newRow("showOk") << R"({"event":"showOk","context":"%CA"})" << QStringList{"showOk %CA"};
    QTest::newRow("getSettings") << R"({"event":"getSettings","context":"%CA"})" << QStringList{"getSettings %CA"};
    QTest::newRow("setSettings") << R"({"event":"setSettings","context":"%CA","payload":{"k":1}})"
                                 << QStringList{R"(setSettings %CA {"k":1})"};
    // Global settings belong to the plugin, so the context is its UUID rather than that of a key.
    QTest::newRow("getGlobalSettings") << R"({"event":"getGlobalSettings","context":"%UA"})"
                                       << QStringList{"getGlobalSettings %UA"};
    QTest::newRow("setGlobalSettings") << R"({"event":"setGlobalSettings","context":"%UA","payload":{"g":true}})"
                                       << QStringList{R"(setGlobalSettings %UA {"g":true})"};
    // The key is plugin A's own and still does not do: global settings are not answered under a
    // key's context.
    QTest::newRow("global settings under a key's context")
        << R"({"event":"getGlobalSettings","context":"%CA"})" << QStringList{};
    QTest::newRow("switchToProfile")
        << R"({"event":"switchToProfile","context":"%UA","action":"com.test.echo.act","device":"D1","payload":{"profile":"Work"}})"
        << QStringList{"switchToProfile %UA com.test.echo.act D1 Work"};
    // The blank in [1, 2] is deliberate. Parsing the frame and writing it again would lose it, so
    // the row shows that the signal carries the text as it was received.
    QTest::newRow("sendToPropertyInspector")
        << R"({"event":"sendToPropertyInspector","context":"%CA","action":"com.test.echo.act","payload":{"a":[1, 2]}})"
        << QStringList{"sendToPropertyInspector %CA %F com.test.echo.act"};
    // Carries both the original text and the parsed payload; sendToPropertyInspector above has the
    // text only.
    QTest::newRow("sendToPlugin")
        << R"({"event":"sendToPlugin","context":"%CA","action":"com.test.echo.act","payload":{"k":1}})"
        << QStringList{R"(sendToPlugin %CA %F com.test.echo.act {"k":1})"};
    QTest::newRow("sendToDevice")
        << R"({"event":"sendToDevice","context":"%CA","action":"com.test.echo.act","payload":{"d":2}})"
        << QStringList{R"(sendToDevice %CA com.test.echo.act {"d":2})"};
    // Needs no context, which is why commandLinesOf can use this event as its marker.
    QTest::newRow("logMessage") << R"({"event":"logMessage","payload":{"message":"hello"}})"
                                << QStringList{"printLog hello"};
    QTest::newRow("setText, the same log") << R"({"event":"setText","payload":{"message":"hello"}})"
                                           << QStringList{"printLog hello"};
    QTest::newRow("getDetectedSensorsData") << R"({"event":"getDetectedSensorsData","context":"%UA"})"
                                            << QStringList{"sensors %F"};
    // Starts a capture that the next row stops, so the two belong together in this order.
    QTest::newRow("start and stop of the audio capture")
        << R"({"event":"startAudioCapture"})" << QStringList{};
    QTest::newRow("stopAudioCapture") << R"({"event":"stopAudioCapture"})" << QStringList{};

    // Dropped, and the socket stays open.
    QTest::newRow("keyDown from a plugin") << R"({"event":"keyDown","context":"%CA"})" << QStringList{};
    QTest::newRow("touchTap") << R"({"event":"touchTap","context":"%CA"})" << QStringList{};
    QTest::newRow("setFeedback") << R"({"event":"setFeedback","context":"%CA","payload":{}})" << QStringList{};
    QTest::newRow("unknown event") << R"({"event":"fly","context":"%CA"})" << QStringList{};
    QTest::newRow("no event") << R"({"context":"%CA"})" << QStringList{};
    // Cut off after the context key, so it cannot be parsed as JSON.
    QTest::newRow("invalid JSON") << R"({"event":"showOk","context":)" << QStringList{};
    // Well-formed JSON whose command would be valid by itself, but a frame has to be an object.
    QTest::newRow("a JSON array") << R"([{"event":"showOk","context":"%CA"}])" << QStringList{};
    // The counterpart of the logMessage row: showOk concerns a key, so without a context nothing
    // is signalled.
    QTest::newRow("no context") << R"({"event":"showOk"})" << QStringList{};
}

// Each row also shows that the connection survives its frame, because the marker that ends the
// wait travels over the same socket.
void TestPluginProtocol::commands()
{
    QFETCH(QString, frame);
    QFETCH(QStringList, expected);
    frame = fill(frame);
    // The frame is filled in first, so %F stands for the text that is really sent, with the
    // contexts and UUIDs in place.
    for (QString& line : expected)
        line = fill(line).replace(QLatin1String("%F"), frame);
    QCOMPARE(commandLinesOf(frame), expected);
}

// Each sender may use only the contexts that are its own. The test goes through a plugin, an
// inspector tied to a key and a page that never registered.
void TestPluginProtocol::foreignContextsAreRefused()
{
    // Plugin A addresses plugin B's key and B's global settings.
    const QString foreignKey = fill(R"({"event":"setTitle","context":"%CB","payload":{"title":"x"}})");
    const QString foreignSettings = fill(R"({"event":"setGlobalSettings","context":"%UB","payload":{"g":1}})");
    QCOMPARE(commandLinesOf(foreignKey), QStringList());
    QCOMPARE(commandLinesOf(foreignSettings), QStringList());
    // The log shortens both identifiers, so the expected text has to go through the same
    // shortUUID.
    QVERIFY(programLog().contains(
        QStringLiteral("TBPluginServer::onTextMessageReceived Dropped setTitle of %1 com.test.echo.sdPlugin for the "
                       "context '%2', which is not its own")
            .arg(TBPluginManager::shortUUID(uuidA), TBPluginManager::shortUUID(contextB))));

    // An inspector opened for A's key: its own identifier and that key only.
    PageClient page;
    QVERIFY(inspector(page, contextA));
    // The same marker method as commandLinesOf, but over the inspector's socket. The different
    // marker text keeps the two series of numbers apart.
    auto sendAndMark = [&](const QJsonObject& frame) {
        static int markers = 0;
        const QString marker = QStringLiteral("inspector %1").arg(++markers);
        const int from = recorder->lines.size();
        page.send(frame);
        page.send(QJsonObject{{"event", "logMessage"}, {"payload", QJsonObject{{"message", marker}}}});
        return recorder->until(from, QStringLiteral("printLog ") + marker);
    };
    // An inspector may use its own identifier as the context, and the signal then carries that
    // identifier, not the key's.
    QCOMPARE(sendAndMark({{"event", "setSettings"}, {"context", page.id}, {"payload", QJsonObject{{"v", 1}}}}),
             QStringList{QStringLiteral(R"(setSettings %1 {"v":1})").arg(page.id)});
    QCOMPARE(sendAndMark({{"event", "showOk"}, {"context", contextA}}), QStringList{"showOk " + contextA});
    QCOMPARE(sendAndMark({{"event", "showOk"}, {"context", contextB}}), QStringList());
    QCOMPARE(sendAndMark({{"event", "getGlobalSettings"}, {"context", page.id}}),
             QStringList{"getGlobalSettings " + page.id});
    // Refused although this is the plugin of the inspector's own key. For global settings an
    // inspector has to name itself, as in the check before.
    QCOMPARE(sendAndMark({{"event", "getGlobalSettings"}, {"context", uuidA}}), QStringList());
    // Binary frames are read as text.
    const int from = recorder->lines.size();
    // This frame is its own marker: the empty list below means that its signal was the first line
    // to come.
    page.sendBinary({{"event", "showAlert"}, {"context", page.id}});
    QCOMPARE(recorder->until(from, "showAlert " + page.id), QStringList());

    // A page that never registered is heard by nobody.
    PageClient stranger;
    QVERIFY(stranger.open(server->port()));
    // Noted before the stranger sends anything, so the last check covers all the lines that its
    // frames could have caused.
    const int before = recorder->lines.size();
    stranger.send(QJsonObject{{"event", "showOk"}, {"context", contextA}});
    stranger.send(QJsonObject{{"event", "logMessage"}, {"payload", QJsonObject{{"message", "stranger"}}}});
    const QString ownKey = fill(R"({"event":"showOk","context":"%CA"})");
    // Plugin A sends the same command for the same key and is heard. The outcome therefore depends
    // on who is sending, not on the frame.
    QCOMPARE(commandLinesOf(ownKey), QStringList{"showOk " + contextA});
    QVERIFY(!recorder->lines.mid(before).contains(QStringLiteral("printLog stranger")));
}

// openUrl is observed through a handler that stands in for the desktop, so the command is sent
// directly instead of through commandLinesOf.
void TestPluginProtocol::openUrl()
{
    UrlRecorder urls;
    // From here on https addresses go to the recorder instead of a browser. Other schemes are not
    // affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    // The blanks around the address are there to show that it is trimmed before it is opened.
    const QString frame = R"({"event":"openUrl","payload":{"url":"  https://example.test/page  "}})";
    QVERIFY(commandsA.send(frame));
    // Waits with the event loop turning, which the recorder's queued append needs.
    QTRY_COMPARE_WITH_TIMEOUT(urls.urls, QStringList{"https://example.test/page"}, 10000);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The server signals a message together with its sender's context and leaves the choice of
// receiver to the canvas. The two lambdas make that choice here, in both directions.
void TestPluginProtocol::relays()
{
    PageClient page;
    QVERIFY(inspector(page, contextA));
    // The canvas's part: an inspector's message goes to the plugin of its key,
    // a plugin's message to the inspector of the key it names.
    const QMetaObject::Connection toPlugin = connect(
        server, &TBPluginServer::sigSendToPlugin, this,
        [&](const QString& context, const QString& message, const QString& action, const QJsonObject&) {
            // The signal names the inspector, while the plugin knows only its key. The relay
            // therefore passes contextA, and the plugin sees the message under that context.
            if (context == page.id)
                server->relayToPlugin(action, contextA, message);
        });
    const QMetaObject::Connection toInspector = connect(
        server, &TBPluginServer::sigSendToPropertyInspector, this,
        [&](const QString& context, const QString& message, const QString&) {
            if (context == contextA)
                server->relayToPropertyInspector(page.id, contextA, message);
        });

    // The "extra" member is not part of the command. It shows that the relay changes the context
    // and keeps everything else.
    const QJsonObject fromInspector{{"event", "sendToPlugin"},
                                    {"action", actionA},
                                    {"context", page.id},
                                    {"payload", QJsonObject{{"k", 1}}},
                                    {"extra", "kept"}};
    const int from = echoFrames(uuidA).size();
    page.send(fromInspector);
    const QStringList frames =
        echoFrames(uuidA, from, [](const QString& f) { return f.contains(QLatin1String("sendToPlugin")); });
    QCOMPARE(frames.size(), 1);
    // Compared as parsed objects, so the order of the members does not matter, but a lost or added
    // one does.
    QJsonObject expected = fromInspector;
    expected.insert("context", contextA);
    QCOMPARE(parse(frames.first()), expected);

    const QJsonObject fromPlugin{{"event", "sendToPropertyInspector"},
                                 {"action", actionA},
                                 {"context", contextA},
                                 {"payload", QJsonObject{{"j", QJsonArray{1, "two"}}}}};
    const int received = page.frames.size();
    QVERIFY(commandsA.send(compact(fromPlugin)));
    const QStringList answers =
        page.waitFor(received, [](const QString& f) { return f.contains(QLatin1String("sendToPropertyInspector")); });
    QCOMPARE(answers.size(), 1);
    // Nothing is replaced in this direction, as the plugin's message already names the key. The
    // mixed array shows that nested values survive.
    QCOMPARE(parse(answers.first()), fromPlugin);

    // Both lambdas refer to the local page, and their context object lives on after this test.
    // Later tests raise signals on the same server, so the connections have to end here.
    disconnect(toPlugin);
    disconnect(toInspector);
}

void TestPluginProtocol::titleParameters_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("sentColour");
    // The colour arrives in lower case even if it was given in capitals.
    QTest::newRow("bold and italic") << true << true << "#FFAA00" << "Bold Italic" << "#ffaa00";
    QTest::newRow("neither") << false << false << "#123abc" << "Regular" << "#123abc";
    // A colour name is accepted as well and is sent in its #rrggbb form.
    QTest::newRow("bold") << true << false << "red" << "Bold" << "#ff0000";
    // Text that is no colour is sent as white rather than left out.
    QTest::newRow("italic, no colour") << false << true << "not a colour" << "Italic" << "#ffffff";
}

void TestPluginProtocol::titleParameters()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, colour);
    QFETCH(QString, style);
    QFETCH(QString, sentColour);

    const int from = echoFrames(uuidA).size();
    // The call takes italic before bold, the reverse of the table's columns. The rows with only
    // one of them set would fail if the two were swapped. The next two flags are the underline and
    // whether the title is shown.
    server->sendTitleParametersDidChange(actionA, contextA, model, {{"s", 1}}, 1, 0, 1, "Title", "Sans", 12, italic,
                                         bold, true, false, "top", colour, "Keypad");
    const QStringList frames = echoFrames(
        uuidA, from, [](const QString& f) { return f.contains(QLatin1String("titleParametersDidChange")); });
    QCOMPARE(frames.size(), 1);
    const QJsonObject frame = parse(frames.first());
    QCOMPARE(frame.keys(), (QStringList{"action", "context", "device", "event", "payload"}));
    const QJsonObject payload = frame.value("payload").toObject();
    // Unlike the key events, this payload has no isInMultiAction.
    QCOMPARE(payload.keys(), (QStringList{"controller", "coordinates", "settings", "state", "title", "titleParameters"}));
    QCOMPARE(payload.value("titleParameters").toObject(),
             (QJsonObject{{"fontFamily", "Sans"},
                          {"fontSize", 12},
                          {"fontStyle", style},
                          {"fontUnderline", true},
                          {"showTitle", false},
                          {"titleAlignment", "top"},
                          {"titleColor", sentColour}}));
}

void TestPluginProtocol::captureReplies()
{
    PageClient page;
    PageClient stranger;
    // Not tied to a key, so the page has no frames yet and the counts below can start from 0.
    QVERIFY(inspector(page));
    QVERIFY(stranger.open(server->port()));

    // Two requests before the capturer answers: one reply. No sound server
    // here, so the volumes are 0 at once.
    page.send(QJsonObject{{"event", "getSystemAudioVolume"}});
    page.send(QJsonObject{{"event", "getSystemAudioVolume"}});
    const QString volume =
        R"({"event":"getSystemAudioVolume","payload":{"leftChannel":{"volume":0},"rightChannel":{"volume":0}}})";
    // The whole list is compared, so the volume has to be the very first frame the page receives.
    QCOMPARE(page.waitFor(0, [&](const QString& f) { return f == volume; }), QStringList{volume});
    server->sendDidReceiveGlobalSettings(page.id, {{"marker", 1}});
    // The single volume reply and the marker. A second reply to the second request would make it
    // 3.
    QCOMPARE(page.waitFor(0, [](const QString& f) { return f.contains(QLatin1String("marker")); }).size(), 2);

    // A screenshot for the registered page; nothing for one that never registered.
    stranger.send(QJsonObject{{"event", "getScreenshot"}});
    const int from = page.frames.size();
    // Sent after the stranger's request, so that a stranger wrongly kept waiting would be served
    // by this capture.
    page.send(QJsonObject{{"event", "getScreenshot"}});
    const QStringList shots =
        page.waitFor(from, [](const QString& f) { return f.contains(QLatin1String("getScreenshot")); });
    QCOMPARE(shots.size(), 1);
    const QJsonObject shot = parse(shots.first());
    QCOMPARE(shot.keys(), (QStringList{"event", "payload"}));
    // Only the start of the data URL is checked, because the picture depends on the screen.
    QVERIFY(shot.value("payload").toObject().value("image").toString().startsWith("data:image/png;base64,"));
    // Had the stranger waited, its reply would have gone out with the page's:
    // it registers now, and the first frame it gets is the greeting.
    const QString id = manager->generatePluginUUID();
    QVERIFY(stranger.registerAsInspector(server, id));
    server->sendDidReceiveGlobalSettings(id, {{"greeting", 1}});
    // Counts every frame since the socket was opened, so a screenshot sent to the stranger earlier
    // would show up here.
    QCOMPARE(stranger.waitFor(0, [](const QString& f) { return f.contains(QLatin1String("greeting")); }).size(), 1);
}

// Requests that arrive while the system sleeps are dropped, not put off until it wakes.
void TestPluginProtocol::captureWhileSleeping()
{
    PageClient sleeper;
    PageClient waker;
    QVERIFY(inspector(sleeper));
    QVERIFY(inspector(waker));

    server->setSystemSleeping(true);
    const int from = recorder->lines.size();
    sleeper.send(QJsonObject{{"event", "getScreenshot"}});
    sleeper.send(QJsonObject{{"event", "getSystemAudioVolume"}});
    // Messages are still logged during sleep, so this one serves as the marker: when it is seen,
    // both requests before it have been handled in the sleeping state.
    sleeper.send(QJsonObject{{"event", "logMessage"}, {"payload", QJsonObject{{"message", "asleep"}}}});
    QCOMPARE(recorder->until(from, "printLog asleep"), QStringList());
    // Waking any earlier could let the sleeper's requests be handled as ordinary ones.
    server->setSystemSleeping(false);

    // Both captures answer every waiter at once; the sleeper was none.
    waker.send(QJsonObject{{"event", "getScreenshot"}});
    waker.send(QJsonObject{{"event", "getSystemAudioVolume"}});
    // Both waits search from the first frame, so it does not matter which capture answers first.
    QVERIFY(!waker.waitFor(0, [](const QString& f) { return f.contains(QLatin1String("getScreenshot")); }).isEmpty());
    QVERIFY(!waker.waitFor(0, [](const QString& f) { return f.contains(QLatin1String("getSystemAudioVolume")); })
                 .isEmpty());
    server->sendDidReceiveGlobalSettings(sleeper.id, {{"marker", 2}});
    // Only the marker. Had either request been kept, its reply would have reached the sleeper
    // before this and raised the count.
    QCOMPARE(sleeper.waitFor(0, [](const QString& f) { return f.contains(QLatin1String("marker")); }).size(), 1);
}

// Five broadcasts go out. Each plugin gets four of them, and the inspector gets one.
void TestPluginProtocol::broadcasts()
{
    PageClient page;
    QVERIFY(inspector(page));
    // Taken for each plugin separately, as their logs differ in length after the earlier tests.
    const int fromA = echoFrames(uuidA).size();
    const int fromB = echoFrames(uuidB).size();

    server->broadcastDeviceDidConnect(model, "Deck");
    server->broadcastLampDeviceDidConnect(0x1a2b, 0x0c, "SN1");
    server->broadcastDeviceDidDisconnect(model);
    // An event name that is not passed on, which neither the plugins nor the inspector may
    // receive.
    server->broadcastEvent("somethingElse", "x", "y");
    // Comes last because it is the one event that all of them receive, so it also marks the end of
    // the series.
    server->broadcastEvent("systemDidWakeUp", QString(), QString());

    const QString wakeUp = R"({"event":"systemDidWakeUp"})";
    // The inspector hears the wake-up only.
    QCOMPARE(page.waitFor(0, [&](const QString& f) { return f == wakeUp; }), QStringList{wakeUp});
    for (const auto& [uuid, from] : {std::make_pair(uuidA, fromA), std::make_pair(uuidB, fromB)}) {
        const QStringList frames = echoFrames(uuid, from, [&](const QString& f) { return f == wakeUp; });
        // The deck's connect, the lamp's connect, the deck's disconnect and the wake-up, in the
        // order sent. A fifth frame would mean that somethingElse got through.
        QCOMPARE(frames.size(), 4);
        const QString device = Utilities::getDeviceInfo(model).value("id").toString();
        QCOMPARE(parse(frames.at(0)).value("device").toString(), device);
        const QJsonObject lamp = parse(frames.at(1));
        QCOMPARE(lamp.value("event").toString(), QStringLiteral("deviceDidConnect"));
        // Compared as an object, so the members may stand in any order. The ids are the same
        // numbers that the call passed.
        QCOMPARE(lamp.value("deviceInfo").toObject(),
                 (QJsonObject{{"name", "1a2b:000c"},
                              {"size", QJsonObject{{"columns", 1}, {"rows", 1}}},
                              {"type", 0},
                              {"hardwareInfo", QJsonObject{{"vid", 0x1a2b}, {"pid", 0x0c}, {"serialNumber", "SN1"}}}}));
        const QString disconnected = QStringLiteral(R"({"device":"%1","event":"deviceDidDisconnect"})").arg(device);
        QCOMPARE(frames.at(2), disconnected);
    }
}

// The server is called from a second thread while this one turns the event loop. No frame may be
// lost, doubled or overtaken.
void TestPluginProtocol::sendsFromAWorkerThreadKeepTheirOrder()
{
    PageClient page;
    QVERIFY(inspector(page));
    constexpr int count = 500;
    // A copy for the worker, so that it never touches the page, which this thread is using at the
    // same time.
    const QString id = page.id;
    QThread* worker = QThread::create([this, id]() {
        for (int i = 0; i < count; ++i)
            server->sendDidReceiveGlobalSettings(id, {{"n", i}});
    });
    worker->start();
    // Waits for "n":499, the last number sent. No smaller number contains that text, so the wait
    // cannot end early.
    const QStringList frames =
        page.waitFor(0, [](const QString& f) { return f.contains(QStringLiteral("\"n\":%1").arg(count - 1)); });
    // The thread must have finished before it is deleted, since destroying a running QThread
    // aborts the program.
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(frames.size(), count);
    // The frame at index i has to carry the number i, which checks the order and the completeness
    // together.
    for (int i = 0; i < count; ++i)
        QCOMPARE(parse(frames.at(i)).value("payload").toObject().value("settings").toObject().value("n").toInt(), i);
}

// Creates the application object that the sockets, timers and screenshots need, then runs the test
// functions in the order they are declared. The .moc include after it is required because the
// QObject classes are defined in this source file and not in a header.
QTEST_MAIN(TestPluginProtocol)
#include "tst_pluginprotocol.moc"
