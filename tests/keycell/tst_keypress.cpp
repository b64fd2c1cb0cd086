// Key presses of the key cell with its real neighbours: a TBDevice opened on a
// VirtualDeck, the profile store on real page manifests, the echo test plugin
// behind the real plugin server, the input layer's record back end (every key,
// character, mouse event, lock and launch is one line of $TB_INPUT_BACKEND's
// file) and the fake sound server.
//
// Timed behaviour is checked by order and count: a run has ended when the
// cell's worker count is 0, and "nothing else" is shown by a marker key sent
// afterwards through the same input layer.

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include "core/tbcoreconfiguration.h"
#include "inputrecord.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "pluginprotocolkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "simulatedkeyboardevent.h"
#include "tbdevice.h"
#include "TBStore/tbstore.h"
#include "testfiles.h"
#include "utilities.h"

using namespace PluginHostKit;
using KeyCellKit::Deck;
using TestFiles::readJson;

namespace {

const QString echoAction = QStringLiteral("com.test.echo.act");
// Declared in initTestCase as not supported in multi-actions. pluginActions() expects its frames
// to carry userDesiredState 1.
const QString singleAction = QStringLiteral("com.test.echo.single");
// Its plugin runs, but the store cache written in initTestCase lists it for another deck model, so
// on the deck used here its keys must stay dead.
const QString unofferedAction = QStringLiteral("com.test.unoffered.act");
// Must stay above the ids that follow: objects of one file are initialised in order of definition,
// and those are built from this string at start-up.
const QString prefix = QStringLiteral("com.velmora.tessaboard.");
const QString hotkey = prefix + "system.hotkey";
const QString routine = prefix + "multiactions.routine";
const QString toggle = prefix + "multiactions.toggle";
const QString delay = prefix + "multiactions.delay";

// Built-in actions are available only while a plugin declares them; a copy of
// the echo plugin does, as the program's own folders do.
const QStringList builtIns{
    "system.hotkey", "system.super.hotkey", "system.hotkeySwitch", "system.text", "system.password", "system.multimedia",
    "quickcontrol.sleep", "quicktool.calculator", "mouse.event", "vmix.shortcut", "quickcontrol.microphone",
    "system.open", "system.close", "system.website", "soundboard.playaudio", "system.openApps",
    "device.brightness", "device.devsleep", "page.next", "profile.rotate", "multiactions.routine",
    "multiactions.toggle", "multiactions.delay", "multiactions.LunBo"};

QJsonObject parse(const QString& frame)
{
    // A frame that is not valid JSON gives an empty object, so the comparison that follows fails
    // instead of crashing.
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

// The server names an action in its frames by its id without dashes. Taken by value because
// remove() changes the string in place.
QString withoutDashes(QString id)
{
    return id.remove(QLatin1Char('-'));
}

using InputRecord::recordPath;

// The input recorded so far, one token a line: "162↓", "67↑", "char:G",
// "move:100,120", "button:1↓", "lock", "sleep", "launch:calculator".
QStringList recorded()
{
    // Reads the whole record afresh on each call. Tests remember the size as `from` and later look
    // at what lies behind it, which works because events are added at the end.
    QStringList out;
    for (const QJsonObject& o : InputRecord::recordedEvents()) {
        const QString event = o.value("event").toString();
        // Worked out for each event, but used only for keys and mouse buttons; the other tokens
        // have no direction.
        const QString arrow = o.value("down").toBool() ? QStringLiteral("↓") : QStringLiteral("↑");
        if (event == "key")
            out << QString::number(o.value("vk").toInt()) + arrow;
        else if (event == "char")
            out << "char:" + o.value("text").toString();
        else if (event == "move")
            out << QStringLiteral("move:%1,%2").arg(o.value("x").toInt()).arg(o.value("y").toInt());
        else if (event == "button")
            out << QStringLiteral("button:%1").arg(o.value("button").toInt()) + arrow;
        else if (event == "launch")
            out << "launch:" + o.value("what").toString();
        else if (!event.isEmpty())
            out << event;
    }
    return out;
}

// The tokens from `from` up to a marker key sent now.
QStringList recordedUpToMarker(int from)
{
    // Hands over the function and not its result, because the record has to be read again after
    // the marker key was sent.
    return KeyCellKit::recordedUpToMarker(recorded, from);
}

QStringList tokens(const QString& spaced)
{
    // Skipping empty parts makes "" an empty list. Without it the rows that expect no input would
    // compare against one empty token.
    return spaced.split(' ', Qt::SkipEmptyParts);
}

// One step as a multi-action stores it. It has no ActionID: runnerToggle() adds ids of its own,
// and runnerGivesIdsTheServerHonours() depends on the id being absent. The small default delays
// keep runs short; a test that must act during a step passes a long first delay.
QJsonObject subAction(const QString& uuid, const QJsonObject& settings, int delay1 = 1, int delay2 = 30)
{
    return {{"UUID", uuid}, {"Settings", settings},
            {"MultiActionDelays", QJsonObject{{"Delay1", delay1}, {"Delay2", delay2}}}};
}

// A hotkey step in mode 0, which presses and releases by itself, so tap(65) is recorded as "65↓
// 65↑".
QJsonObject tap(int vk, int delay1 = 1, int delay2 = 30)
{
    return subAction(hotkey, {{"VKeyCode", vk}, {"hotkeyRadioButtonIndex", 0}}, delay1, delay2);
}

// Every message of the program while it is installed.
QStringList messages;
// Kept so that messages can be passed on while the test listens, and put back in cleanupTestCase.
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only critical messages get a mark, so a test can filter by severity although the list holds
    // plain text.
    messages << (type == QtCriticalMsg ? QStringLiteral("Critical: ") : QString()) + text;
    // Passing the message on keeps QtTest's own output and its handling of fatal messages working.
    previousHandler(type, context, text);
}

}  // namespace

// The tests share one plugin manager, one server, one deck and one growing input record, all made
// in initTestCase. A test therefore notes where the record or the frame log ends, acts, and reads
// from there up to a marker; absolute counts would depend on the tests run before it.
class TestKeyPress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void hotkeyPressModes_data();
    void hotkeyPressModes();
    void hotkeyRepeat();
    void hotkeyFullPressLatch();
    void hotkeyStorage_data();
    void hotkeyStorage();
    void storeHotkey_data();
    void storeHotkey();
    void hotkeySwitch_data();
    void hotkeySwitch();
    void superHotkey();
    void typedAndPastedText();
    void passwordClipboardComesBack();

    void builtInRows_data();
    void builtInRows();
    void microphoneAndDeck();
    void programsAndRequests();
    void soundsPagesAndProfiles();

    void pluginActions();
    void runnerRoutine();
    void runnerStops();
    void runnerToggle_data();
    void runnerToggle();
    void runnerGivesIdsTheServerHonours();
    void repeatLoops();
    void lifetime();
    void heldKeysReleased();

private:
    // Without a device the cell sits on the shared deck. A test that breaks its deck or counts its
    // log from zero passes its own.
    std::unique_ptr<TBActionCanvasLabel> cell(const QString& uuid, const QJsonObject& settings,
                                              const QJsonArray& actions = {}, TBDevice* device = nullptr,
                                              int key = 1);
    QStringList frames(const QString& pluginUUID) const;
    // The frames the plugin received after index `from`, up to a marker sent through the same
    // server. Frames still on their way would otherwise be missed or counted in the next step.
    QStringList framesUpToMarker(const QString& pluginUUID, const QString& action, int from);
    // The number of frames once everything sent so far (a binding's too) has arrived.
    int settled(const QString& pluginUUID, const QString& action)
    {
        (void)framesUpToMarker(pluginUUID, action, 0);
        // The marker frame is already counted, so reading from this index starts behind it.
        return frames(pluginUUID).size();
    }
    // Runs the event loop while waiting, which queued calls from the workers need. False means
    // that a worker still ran after 20 seconds.
    bool waitIdle(TBActionCanvasLabel& c) { return QTest::qWaitFor([&]() { return c.runningWorkerCount() == 0; }, 20000); }
    // Reads the action back from the page manifest on disk, so it shows what was saved and not
    // what the cell holds in memory.
    QJsonObject stored(const TBActionCanvasLabel& c) const;

    // Not owned here: the manager and the server are singletons, let go through their release()
    // calls in cleanupTestCase.
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
    EchoLog log;
    PluginProtocolKit::EchoCommands commands;
    // The ids startEcho() gave the three running plugins. They are needed to pick one plugin's
    // frames out of the common log.
    QString echoUUID;
    QString builtInUUID;
    QString unofferedUUID;
    // A pointer, so that cleanupTestCase can close the deck before the singletons go.
    std::unique_ptr<Deck> w6;
    QString volumes;
    // Counts the pages made, so that each cell gets a profile folder of its own and no test sees
    // another's stored actions.
    int profiles = 0;
    // Numbers the markers, so that a marker left in the log by an earlier call is not taken for
    // the present one.
    int markers = 0;
    // Where each cell's page lies, keyed by the cell's address. Entries of destroyed cells stay,
    // but a new cell at the same address replaces the old entry through insert().
    QMap<const TBActionCanvasLabel*, QString> pagePaths;
};

void TestKeyPress::initTestCase()
{
    // The main window hands the store's device lists to the plugin manager; the
    // test has none.
    TBPluginManager::setPluginDevicesProvider(&TBStore::cachedPluginDevices);
    qputenv("TB_AUDIOCAPTURE", "none");
    volumes = qEnvironmentVariable("TB_TEST_TMP") + "/volumes.json";
    // The microphone starts unmuted here, and microphoneAndDeck() relies on that when it expects
    // one press to mute it.
    TestFiles::writeJson(volumes, {{"speakerVolume", 40}, {"speakerMute", false}, {"micVolume", 30},
                                   {"micMute", false}, {"available", true}});
    qputenv("TB_VOLUME_BACKEND", ("fake:" + volumes).toUtf8());
    // Stops at once if no record file is set. All later checks of the input would otherwise have
    // nothing to read.
    QVERIFY(!recordPath().isEmpty());
    log = EchoLog(QStringLiteral("keypress-echo.log"));
    commands = PluginProtocolKit::EchoCommands(QStringLiteral("keypress-echo.cmd"));
    // Lists the unoffered plugin for the W8 model alone. The test's deck is a W6, which is what
    // makes that plugin's action unavailable on it.
    TestFiles::writeJson(Utilities::getStoreCachePath() + QStringLiteral("/StoreCache.json"),
                         QJsonObject{{"plugins", QJsonArray{QJsonObject{{"fileName", "com.test.unoffered.sdPlugin"},
                                                                        {"device", QJsonArray{"QVox-W8"}}}}}});
    // Comes after the store cache was written, so the list is in place by the time the manager
    // exists.
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();

    const auto start = [this](const QString& folder, const QJsonArray& actions) {
        return KeyCellKit::startEcho(manager, folder, {{"Actions", actions}});
    };
    // A declared action needs at least one state, so each gets a single empty one.
    const auto action = [](const QString& uuid) { return QJsonObject{{"UUID", uuid}, {"States", QJsonArray{QJsonObject()}}}; };
    QJsonArray echoActions{action(echoAction), action(singleAction)};
    // at() gives a copy, so the changed object has to be put back with replace() below.
    QJsonObject single = echoActions.at(1).toObject();
    single.insert("SupportedInMultiActions", false);
    echoActions.replace(1, single);
    commands.select();
    echoUUID = start("com.test.echo.sdPlugin", echoActions);
    // Removed once the first plugin has started, so that the two plugins started next do not
    // inherit the command file.
    qunsetenv("TB_ECHO_CMD");
    QJsonArray declared;
    for (const QString& name : builtIns)
        declared.append(action(prefix + name));
    // Declares all the built-in ids in one plugin. Its log then shows which presses of built-in
    // actions still reach a plugin.
    builtInUUID = start("com.test.builtins.sdPlugin", declared);
    unofferedUUID = start("com.test.unoffered.sdPlugin", {action(unofferedAction)});
    // An empty id means that a plugin did not start. Checked here, where the cause is plain, and
    // not in the first test that misses a frame.
    QVERIFY(!echoUUID.isEmpty() && !builtInUUID.isEmpty() && !unofferedUUID.isEmpty());

    w6 = std::make_unique<Deck>("QVox-W6", "KPW6");
    QVERIFY(w6->opened);
    // As the canvas sets it for a model with brightness.
    w6->device.setSupportAdjustBrightness(true);
    // Signal spies and queued calls can only carry the device pointer in an argument once its type
    // is registered.
    qRegisterMetaType<TBDevice*>();
    // Installed last, so the messages of the setup are not collected.
    previousHandler = qInstallMessageHandler(keepMessage);
}

void TestKeyPress::cleanupTestCase()
{
    // Goes first, so that messages sent during the teardown no longer reach the collector. After a
    // setup that failed early the stored handler is null, which brings back Qt's default one.
    qInstallMessageHandler(previousHandler);
    // The deck goes while the manager, the server and the profile store still exist, since closing
    // a device may still need them.
    w6.reset();
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
}

// A cell bound to the action on a page of its own, stored there as the canvas would.
std::unique_ptr<TBActionCanvasLabel> TestKeyPress::cell(const QString& uuid, const QJsonObject& settings,
                                                        const QJsonArray& actions, TBDevice* device, int key)
{
    // A null device stands for the shared deck.
    TBDevice* on = device ? device : &w6->device;
    // Three digits padded with zeros fill the first block of the id to eight characters: the first
    // cell gets KPRES001, the twelfth KPRES012.
    const QString name = QStringLiteral("KPRES%1-0000-0000-0000-000000000000.sdProfile").arg(++profiles, 3, 10,
                                                                                             QLatin1Char('0'));
    const QString path = QDir::toNativeSeparators(Utilities::getProfilesPath() + '/' + name);
    // An empty page has to exist on disk first, because the cell is pointed at it and the action
    // is inserted into it below.
    TestFiles::writeJson(path + "/manifest.json",
                         {{"Actions", QJsonObject()}, {"DeviceUUID", on->getCurrentDeviceUUID()}, {"Name", "Keys"},
                          {"Version", "1.0"}});
    auto c = std::make_unique<TBActionCanvasLabel>(on);
    // Position and page are set before the action, so that the action data is completed for the
    // right key.
    c->setActionLocation(key);
    c->setProfileKey(name);
    c->setProfilePath(path);
    c->resetAction();
    ActionData action;
    // A new id for each cell keeps the frames of different cells apart in the plugin's log.
    action.ActionID = TBProfileManager::instance()->getNewActionID();
    action.UUID = uuid;
    action.Settings = settings;
    action.Actions = actions;
    // Two states, so that an action that switches its state has a second one to go to.
    // hotkeySwitch() takes them away again for its other row.
    action.States = QJsonArray{QJsonObject(), QJsonObject()};
    c->setActionData(action);
    // Stores the cell's copy and not the local one: coordinates were never set on the local one,
    // and stored() finds the action by them.
    TBProfileManager::instance()->onInsertAction(name, path, c->actionData());
    pagePaths.insert(c.get(), path);
    return c;
}

QJsonObject TestKeyPress::stored(const TBActionCanvasLabel& c) const
{
    const QJsonObject actions = readJson(pagePaths.value(&c) + "/manifest.json").value("Actions").toObject();
    // A missing file, page or key gives an empty object here, so a failed save shows as a wrong
    // value in the test.
    return actions.value(c.actionData().coordinates).toObject();
}

QStringList TestKeyPress::frames(const QString& pluginUUID) const
{
    return KeyCellKit::frames(log, pluginUUID);
}

QStringList TestKeyPress::framesUpToMarker(const QString& pluginUUID, const QString& action, int from)
{
    // Sends the workers queued reach the server before the marker.
    QCoreApplication::sendPostedEvents();
    // The marker goes to the same plugin as the frames under test, so once it has arrived
    // everything sent before it has too.
    return KeyCellKit::framesUpToMarker(log, pluginUUID, action, QStringLiteral("QVox-W6"),
                                        QStringLiteral("MARKER%1").arg(++markers), from);
}

// ---- Hotkeys ---------------------------------------------------------------------------

void TestKeyPress::hotkeyPressModes_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("up");

    // Takes the settings by value, so the shared Ctrl+C object stays without a mode and can serve
    // as the row for mode -1.
    const auto with = [](QJsonObject s, int mode) {
        s.insert("hotkeyRadioButtonIndex", mode);
        return s;
    };
    const QJsonObject ctrlC{{"KeyCtrl", true}, {"VKeyCode", 67}};
    QTest::newRow("mode 0 taps") << with(ctrlC, 0) << "162↓ 67↓ 67↑ 162↑" << "";
    // No mode is stored in this row, which counts as -1: the keys stay down until the key-up,
    // released in reverse order.
    QTest::newRow("mode -1 holds") << ctrlC << "162↓ 67↓" << "67↑ 162↑";
    QTest::newRow("mode 2 holds") << with(ctrlC, 2) << "162↓ 67↓" << "67↑ 162↑";
    // Nothing may be sent at the press. At key-up the L and Win keys are released and then the
    // lock is asked for, so no key is left down behind the lock screen.
    QTest::newRow("Win+L locks at key-up") << QJsonObject{{"KeyCmd", true}, {"VKeyCode", 76}} << ""
                                           << "76↑ 91↑ lock";
    // The slot form with an empty list: there is no hotkey to send, and neither press nor release
    // may invent one.
    QTest::newRow("empty slot") << QJsonObject{{"Coalesce", true}, {"Hotkeys", QJsonArray{}}} << "" << "";
}

void TestKeyPress::hotkeyPressModes()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, down);
    QFETCH(QString, up);
    auto c = cell(hotkey, settings);
    // Taken before each half of the press, so that a key sent too early shows up in the first half
    // and not in the second.
    int from = recorded().size();
    c->performActionKeyDown();
    QCOMPARE(recordedUpToMarker(from), tokens(down));
    from = recorded().size();
    c->performActionKeyUp();
    QCOMPARE(recordedUpToMarker(from), tokens(up));
}

void TestKeyPress::hotkeyRepeat()
{
    // Mode 1 repeats the main key while the cell is held.
    auto c = cell(hotkey, {{"KeyCtrl", true}, {"VKeyCode", 67}, {"hotkeyRadioButtonIndex", 1}});
    int from = recorded().size();
    c->performActionKeyDown();
    QVERIFY(TBActionCanvasLabel::isHotkeyRepeatActive());
    // Three presses are the first one and at least two repeats. The count is a lower bound, since
    // the timing decides how many come.
    QVERIFY(QTest::qWaitFor([&]() { return recorded().mid(from).count("67↓") >= 3; }, 10000));
    c->performActionKeyUp();
    QVERIFY(!TBActionCanvasLabel::isHotkeyRepeatActive());
    QStringList got = recordedUpToMarker(from);
    // The modifier goes down once, at the start, and the last two tokens show it coming up once,
    // at the end.
    QCOMPARE(got.mid(0, 2), tokens("162↓ 67↓"));
    QCOMPARE(got.mid(got.size() - 2), tokens("67↑ 162↑"));
    // What is left between the two opening and the two closing tokens. For 162↓ 67↓ 67↓ 67↓ 67↑
    // 162↑ these are the two middle 67↓; a release or a second Ctrl among them would break the
    // count.
    const QStringList repeats = got.mid(2, got.size() - 4);
    QCOMPARE(repeats.count("67↓"), repeats.size());

    // Pressed again while its own repeat runs: the repeat ends, nothing is pressed.
    c->performActionKeyDown();
    QVERIFY(TBActionCanvasLabel::isHotkeyRepeatActive());
    from = recorded().size();
    // This press only ends the repeat. The keys are still down afterwards and wait for the key-up.
    c->performActionKeyDown();
    QVERIFY(!TBActionCanvasLabel::isHotkeyRepeatActive());
    QCOMPARE(recordedUpToMarker(from), QStringList());
    from = recorded().size();
    c->performActionKeyUp();
    // After a key-up the next press presses again.
    c->performActionKeyDown();
    // The first two tokens come from the key-up that releases the keys still held, the last two
    // from the new press.
    QCOMPARE(recordedUpToMarker(from), tokens("67↑ 162↑ 162↓ 67↓"));
    c->performActionKeyUp();
}

void TestKeyPress::hotkeyFullPressLatch()
{
    auto c = cell(hotkey, {{"KeyCtrl", true}, {"VKeyCode", 67}, {"hotkeyRadioButtonIndex", 1}});
    int from = recorded().size();
    // A whole press: the first two arguments ask for key-down and key-up, the third is the delay
    // between them. In mode 1 it acts as a latch, the first one starting the repeat and the next
    // one ending it.
    c->performAction(true, true, 50, QString());
    QVERIFY(TBActionCanvasLabel::isHotkeyRepeatActive());
    QVERIFY(QTest::qWaitFor([&]() { return recorded().mid(from).count("67↓") >= 2; }, 10000));
    c->performAction(true, true, 50, QString());
    QVERIFY(!TBActionCanvasLabel::isHotkeyRepeatActive());
    const QStringList got = recordedUpToMarker(from);
    QCOMPARE(got.mid(0, 2), tokens("162↓ 67↓"));
    QCOMPARE(got.mid(got.size() - 2), tokens("67↑ 162↑"));
    // Ctrl went down a single time, so the second whole press released the keys and did not start
    // over.
    QCOMPARE(got.count("162↓"), 1);

    // Another mode taps, whatever its key-down would do.
    auto held = cell(hotkey, {{"KeyCtrl", true}, {"VKeyCode", 67}});
    from = recorded().size();
    // By itself this cell's key-down would hold the keys. A whole press has its own release, so it
    // taps.
    held->performAction(true, true, 50, QString());
    QCOMPARE(recordedUpToMarker(from), tokens("162↓ 67↓ 67↑ 162↑"));
}

void TestKeyPress::hotkeyStorage_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QList<uchar>>("codes");
    QTest::addColumn<QStringList>("names");

    // The old form with one hotkey directly in the settings. It has no slots, so it answers the
    // same for each slot asked.
    const QJsonObject flat{{"KeyCtrl", true}, {"VKeyCode", 67}};
    for (int slot : {0, 1, 2})
        QTest::addRow("flat, slot %d", slot) << flat << slot << QList<uchar>{162, 67} << QStringList{"L-Ctrl", "C"};
    // The slot form. Slot 2 lies beyond the two entries and must read as empty, not as the last
    // entry.
    const QJsonObject two{{"Coalesce", true}, {"Hotkeys", QJsonArray{flat, QJsonObject{{"VKeyCode", 68}}}}};
    QTest::newRow("two slots, slot 1") << two << 1 << QList<uchar>{68} << QStringList{"D"};
    QTest::newRow("two slots, slot 2") << two << 2 << QList<uchar>{} << QStringList{};
    // The codes and the names are ordered differently: Shift (160) is sent before Alt (164), but
    // the name list puts Alt before Shift.
    QTest::newRow("Ctrl+Alt+Shift+X") << QJsonObject{{"KeyCtrl", true}, {"KeyOption", true}, {"KeyShift", true},
                                                     {"VKeyCode", 88}}
                                      << 0 << QList<uchar>{162, 160, 164, 88}
                                      << QStringList{"L-Ctrl", "L-Alt", "L-Shift", "X"};
    // A main key of -1 means none, so the list ends with the modifier.
    QTest::newRow("modifiers alone") << QJsonObject{{"RKeyCmd", true}, {"VKeyCode", -1}} << 0 << QList<uchar>{92}
                                     << QStringList{"R-Win"};
}

void TestKeyPress::hotkeyStorage()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, slot);
    QFETCH(QList<uchar>, codes);
    QFETCH(QStringList, names);
    auto c = cell(hotkey, settings);
    QCOMPARE(c->hotkeyKeyCodes(slot), codes);
    // The static reader works from bare settings without a cell and has to agree with the cell's
    // own answer.
    QCOMPARE(TBActionCanvasLabel::hotkeyKeyCodesFromSettings(settings, slot), codes);
    QCOMPARE(c->hotkeyKeyList(slot), names);
}

// `stored` is the number of slots before the call, `kept` the slots that must come through it
// unchanged. storeHotkey(1) is called in each row.
void TestKeyPress::storeHotkey_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("kept");

    // On a keypad key of the plain hotkey action no slot is kept, although slot 1 was the one
    // named.
    QTest::newRow("keypad hotkey") << hotkey << "Keypad" << 3 << QList<int>{};
    // Starts with two slots and ends with three: slot 0 stays, slot 1 is blanked and slot 2 is
    // added blank.
    QTest::newRow("hotkey switch") << prefix + "system.hotkeySwitch" << "Keypad" << 2 << QList<int>{0};
    // On a knob each slot stands alone, so storing slot 1 leaves its neighbours 0 and 2 as they
    // were.
    QTest::newRow("knob") << hotkey << "Knob" << 3 << QList<int>{0, 2};
}

void TestKeyPress::storeHotkey()
{
    QFETCH(QString, uuid);
    QFETCH(QString, controller);
    QFETCH(int, stored);
    QFETCH(QList<int>, kept);
    QJsonArray hotkeys;
    for (int i = 0; i < stored; ++i)
        hotkeys.append(QJsonObject{{"VKeyCode", 65 + i}});
    auto c = cell(uuid, {{"Coalesce", true}, {"Hotkeys", hotkeys}});
    // cell() does not choose a controller, and storeHotkey() decides by it which slots to keep, so
    // it is set before the call.
    c->setController(controller);
    c->storeHotkey(1);
    // Written with this-> because the fetched column `stored` hides the method of the same name.
    const QJsonObject settings = this->stored(*c).value("Settings").toObject();
    QVERIFY(settings.value("Coalesce").toBool());
    const QJsonArray written = settings.value("Hotkeys").toArray();
    QCOMPARE(written.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject slot = written.at(i).toObject();
        if (kept.contains(i)) {
            QCOMPARE(slot, hotkeys.at(i).toObject());
            continue;
        }
        QCOMPARE(slot.value("VKeyCode").toInt(), -1);
        QCOMPARE(slot.value("KeyModifiers").toInt(), 65536);
        // The default of true makes a missing entry fail: a blank slot must state that Ctrl is
        // off.
        QCOMPARE(slot.value("KeyCtrl").toBool(true), false);
        QVERIFY(!slot.contains("CapsLock"));
        QVERIFY(c->hotkeyKeyCodes(i).isEmpty());
    }

    // Caps Lock is sent in every edition and named only where the edition says so.
    auto caps = cell(hotkey, {{"CapsLock", true}, {"VKeyCode", 65}});
    QCOMPARE(caps->hotkeyKeyCodes(0), (QList<uchar>{20, 65}));
    QCOMPARE(caps->hotkeyKeyList(0), (QStringList{"A"}));
    // Read before the change and put back before the first comparison. QCOMPARE leaves the
    // function when it fails, which would otherwise leave the edition set for later tests.
    const QByteArray edition = qgetenv("TB_EDITION");
    qputenv("TB_EDITION", "KQT-ONE");
    const QStringList named = caps->hotkeyKeyList(0);
    const QList<uchar> sent = caps->hotkeyKeyCodes(0);
    edition.isEmpty() ? qunsetenv("TB_EDITION") : qputenv("TB_EDITION", edition);
    QCOMPARE(named, (QStringList{"Caps", "A"}));
    // The codes are the same as without the edition, so only the naming depends on it.
    QCOMPARE(sent, (QList<uchar>{20, 65}));
}

void TestKeyPress::hotkeySwitch_data()
{
    QTest::addColumn<bool>("withStates");
    QTest::newRow("two states") << true;
    QTest::newRow("no states") << false;
}

void TestKeyPress::hotkeySwitch()
{
    QFETCH(bool, withStates);
    // Two hotkeys used in turn, starting at index 0.
    const QJsonArray hotkeys{QJsonObject{{"VKeyCode", 65}}, QJsonObject{{"VKeyCode", 66}}};
    auto c = cell(prefix + "system.hotkeySwitch", {{"Coalesce", true}, {"Hotkeys", hotkeys}, {"Index", 0}});
    // Without states there is nothing for the picture to switch to, but the hotkeys must alternate
    // all the same.
    if (!withStates)
        c->setStates({});
    QSignalSpy radio(c.get(), &TBActionCanvasLabel::sigHotkeySwitchRadio);
    const int from = recorded().size();
    for (int i = 0; i < 3; ++i) {
        c->performActionKeyDown();
        c->performActionKeyUp();
    }
    // A, B, A: each press taps the current hotkey once and moves the index on. The key-ups add
    // nothing.
    QCOMPARE(recordedUpToMarker(from), tokens("65↓ 65↑ 66↓ 66↑ 65↓ 65↑"));
    const QJsonObject action = stored(*c);
    // The index goes 0, 1, 0, 1 over the three presses and is written to the page, so the order
    // goes on after a restart.
    QCOMPARE(action.value("Settings").toObject().value("Index").toInt(), 1);
    // The stored state follows the index when the action has states and stays 0 when it has none.
    QCOMPARE(action.value("State").toInt(), withStates ? 1 : 0);
    QCOMPARE(radio.size(), 3);
    QCOMPARE(radio.last().at(1).toInt(), 1);
}

void TestKeyPress::superHotkey()
{
    // Ctrl+Shift+C through the deck's own keyboard report.
    Deck deck("QVox-W6", "KPSUPER");
    QVERIFY(deck.opened);
    const QJsonObject keys{{"KeyCtrl", true}, {"KeyShift", true}, {"VKeyCode", 67}};
    auto c = cell(prefix + "system.super.hotkey", keys, {}, &deck.device);
    int from = recorded().size();
    c->performActionKeyDown();
    // The report travels to the deck the way an image does, so it turns up in the deck's image
    // log, told apart by its type.
    QVERIFY(deck.process.waitFor("image"));
    QCOMPARE(deck.process.log("image").last().value("type").toInt(), 15);
    QFile report(deck.process.imagePath(15, 0, "bin"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    // Compared as a whole, because the order of the bytes is part of what the deck expects.
    QCOMPARE(report.readAll().toHex(' '), QByteArray("43 52 54 00 00 4b 45 59 00 00 03 00 06 00 00 00"));
    c->performActionKeyUp();
    QVERIFY(deck.process.waitFor("keyboardUp"));
    QCOMPARE(deck.process.log("keyboardUp").last().value("pairs").toArray(), (QJsonArray{QJsonArray{6, false}}));
    // A whole press: the report, then the key-up of its last pair.
    c->performAction(true, true, 50, QString());
    // Two in total: one from the separate key-up above and one from this whole press.
    QVERIFY(deck.process.waitFor("keyboardUp", 2));
    QCOMPARE(deck.process.log("image").size(), 2);
    // The deck types these keys itself. If the computer's input layer sent them as well, each
    // would arrive twice.
    QCOMPARE(recordedUpToMarker(from), QStringList());

    // A function key cannot go through the report: simulated at key-down and key-up.
    auto function = cell(prefix + "system.super.hotkey", {{"KeyCtrl", true}, {"VKeyCode", 116}}, {}, &deck.device);
    from = recorded().size();
    function->performActionKeyDown();
    function->performActionKeyUp();
    // Both halves of the press send a complete tap, so the hotkey appears twice and no key stays
    // down in between.
    QCOMPARE(recordedUpToMarker(from), tokens("162↓ 116↓ 116↑ 162↑ 162↓ 116↓ 116↑ 162↑"));
}

// ---- Text --------------------------------------------------------------------------------

void TestKeyPress::typedAndPastedText()
{
    // Letters outside ASCII and a blank, so the text cannot be typed by simple key codes.
    const QString text = QStringLiteral("Grüße 1");
    auto typed = cell(prefix + "system.text", {{"pastedText", text}, {"isSendingEnter", true}});
    int from = recorded().size();
    // Typing sends one character event for each letter, and Enter follows as a real key with code
    // 13.
    typed->performActionKeyDown();
    QStringList expected;
    for (const QChar ch : text)
        expected << "char:" + QString(ch);
    expected << "13↓" << "13↑";
    QCOMPARE(recordedUpToMarker(from), expected);

    auto pasted = cell(prefix + "system.text",
                       {{"pastedText", text}, {"isSendingEnter", true}, {"useCopyAndPaste", true}});
    from = recorded().size();
    // The same text through the clipboard: Ctrl+V and then Enter, with no character events.
    pasted->performAction(true, true, 50, QString());
    QCOMPARE(recordedUpToMarker(from), tokens("162↓ 86↓ 86↑ 162↑ 13↓ 13↑"));
    // The pasted text is still on the clipboard after the paste. The password action below
    // differs, as it brings the earlier content back.
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestKeyPress::passwordClipboardComesBack()
{
    const QString secret = QStringLiteral("s3cret-Pa55");
    QGuiApplication::clipboard()->setText("earlier");
    // Cleared here, so that the search for the password covers the messages of this paste.
    messages.clear();
    auto c = cell(prefix + "system.password", {{"pastedText", secret}, {"useCopyAndPaste", true}});
    const int from = recorded().size();
    c->performActionKeyDown();
    QCOMPARE(recordedUpToMarker(from), tokens("162↓ 86↓ 86↑ 162↑"));
    // The target program reads the clipboard after the keys arrive, so the password must still be
    // there at this point. Restoring too soon would paste the earlier text.
    QCOMPARE(QGuiApplication::clipboard()->text(), secret);
    // The earlier content comes back by itself some time later, so this waits instead of checking
    // once.
    QVERIFY(QTest::qWaitFor([]() { return QGuiApplication::clipboard()->text() == "earlier"; }, 10000));
    // The password must not show up in a log, whatever the level of the message.
    for (const QString& line : qAsConst(messages))
        QVERIFY2(!line.contains(secret), qPrintable(line));
    // The stored text stays as it was entered.
    QCOMPARE(stored(*c).value("Settings").toObject().value("pastedText").toString(), secret);
}

// ---- Built-in actions -------------------------------------------------------------------

void TestKeyPress::builtInRows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("expected");
    // One frame means that the key-up went on to the plugin. Zero means that the program keeps the
    // key-up to itself, as for the multimedia rows.
    QTest::addColumn<int>("keyUps");  // plugin keyUp frames of the key-up

    QTest::newRow("sleep") << "quickcontrol.sleep" << QJsonObject() << "sleep" << 1;
    QTest::newRow("calculator") << "quicktool.calculator" << QJsonObject() << "launch:calculator" << 1;
    // The pointer is moved first, so that the click lands at the stored position.
    QTest::newRow("mouse click") << "mouse.event"
                                 << QJsonObject{{"mouseEventIndex", 0}, {"mouseButtonIndex", 0},
                                                {"xCoordinate", 100}, {"yCoordinate", 120}}
                                 << "move:100,120 button:1↓ button:1↑" << 1;
    // Index 10 is the letter A, code 65.
    QTest::newRow("vmix") << "vmix.shortcut" << QJsonObject{{"shortcutIdx", 10}} << "65↓ 65↑" << 1;
    // An index beyond the known shortcuts sends nothing, while the plugin still hears the key-up.
    QTest::newRow("vmix out of range") << "vmix.shortcut" << QJsonObject{{"shortcutIdx", 13}} << "" << 1;
    QTest::newRow("play/pause") << "system.multimedia" << QJsonObject{{"actionIdx", 1}} << "179↓ 179↑" << 0;
    // An index without a media key behind it sends nothing.
    QTest::newRow("media 7") << "system.multimedia" << QJsonObject{{"actionIdx", 7}} << "" << 0;
    QTest::newRow("app beyond the list")
        << "system.openApps" << QJsonObject{{"appId", 1}, {"applications", QJsonArray{QJsonObject{{"path", "/bin/true"}}}}}
        << "" << 1;
}

void TestKeyPress::builtInRows()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, expected);
    QFETCH(int, keyUps);
    auto c = cell(prefix + action, settings);
    const int from = recorded().size();
    // Taken after everything sent so far has arrived, and before the key-down. These actions
    // handle their key-down themselves, so a keyDown frame would fail the checks at the end.
    const int frameFrom = settled(builtInUUID, prefix + action);
    c->performActionKeyDown();
    QCOMPARE(recordedUpToMarker(from), tokens(expected));
    // Some actions do their work in a worker. Waiting here keeps that work from mixing with the
    // key-up.
    QVERIFY(waitIdle(*c));
    // Key-up: at most the plugin's keyUp.
    c->performActionKeyUp();
    const QStringList received = framesUpToMarker(builtInUUID, prefix + action, frameFrom);
    QCOMPARE(received.size(), keyUps);
    for (const QString& frame : received)
        QCOMPARE(parse(frame).value("event").toString(), QString("keyUp"));
}

void TestKeyPress::microphoneAndDeck()
{
    auto mic = cell(prefix + "quickcontrol.microphone", {});
    QSignalSpy progress(mic.get(), &TBActionCanvasLabel::sigUpdateActionProgressDisplay);
    mic->performActionKeyDown();
    // Checked without waiting, so the volume file must be written before the key-down returns.
    QCOMPARE(readJson(volumes).value("micMute").toBool(), true);
    QCOMPARE(progress.size(), 1);

    // One step of brightness per whole press, down by 5.
    auto brightness = cell(prefix + "device.brightness", {{"actionIdx", 1}});
    // The shared deck's log already holds earlier entries, so new ones are counted on top of them.
    const int lines = w6->process.log("brightness").size();
    brightness->performAction(true, true, 50, QString());
    QVERIFY(w6->process.waitFor("brightness", lines + 1));
    // A whole press makes a single step. A worker running here would mean that a repeat loop had
    // been started with no key-up left to end it.
    QCOMPARE(brightness->runningWorkerCount(), 0);
    const int queuedBefore = w6->process.log("screenOffQueued").size();

    // The screens go dark and the plugin hears nothing.
    auto sleep = cell(prefix + "device.devsleep", {});
    const int frameFrom = settled(builtInUUID, prefix + "device.devsleep");
    sleep->performAction(true, true, 50, QString());
    QVERIFY(w6->process.waitFor("screenOffQueued", queuedBefore + 1));
    // Separate halves: the key-down only reaches the plugin, and the key-up darkens the screens.
    // That makes two screen-off entries together with the whole press above.
    sleep->performActionKeyDown();
    sleep->performActionKeyUp();
    QVERIFY(w6->process.waitFor("screenOffQueued", queuedBefore + 2));
    const QStringList received = framesUpToMarker(builtInUUID, prefix + "device.devsleep", frameFrom);
    // The one frame is the keyDown of the separate press. Neither the whole press nor the key-up
    // sent the plugin anything.
    QCOMPARE(received.size(), 1);
    QCOMPARE(parse(received.at(0)).value("event").toString(), QString("keyDown"));
    QCOMPARE(w6->process.log("brightness").last().value("step").toInt(), -5);
}

void TestKeyPress::programsAndRequests()
{
    const QString folder = qEnvironmentVariable("TB_TEST_TMP");
    // A program of the test's folder, started with the arguments split at blanks.
    const QString script = folder + "/args.sh";
    const QString out = folder + "/args.out";
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script writes each argument on a line of its own, so the way the argument string was
    // split can be read from the file.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(out).toUtf8());
    // Closed before it is started: Linux refuses to run a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto open = cell(prefix + "system.open", {{"path", script}, {"appArguments", " a  b "}});
    open->performActionKeyDown();
    // The blanks around and between give no empty arguments: " a  b " arrives as the two arguments
    // a and b.
    QVERIFY(QTest::qWaitFor([&]() { return TestFiles::readFile(out) == "a\nb\n"; }, 10000));

    // A copy of sleep the test started is ended.
    const QString sleeper = folder + "/kpsleep";
    // A copy under its own path, because the close action looks for a program by path and must not
    // end another sleep running on the machine.
    QVERIFY(QFile::copy("/bin/sleep", sleeper));
    QProcess process;
    process.start(sleeper, {"600"});
    QVERIFY(process.waitForStarted());
    auto close = cell(prefix + "system.close", {{"path", sleeper}});
    close->performActionKeyDown();
    QVERIFY(process.waitForFinished(10000));

    // A plain request: one GET reaches a loopback server.
    QTcpServer http;
    // Port 0 lets the system pick a free one, which is read back for the address below.
    QVERIFY(http.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    connect(&http, &QTcpServer::newConnection, this, [&]() {
        QTcpSocket* socket = http.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, this, [&request, socket]() {
            // Collected over several reads, because TCP may deliver the header in pieces. The
            // blank line marks its end, and only then is the answer sent.
            request += socket->readAll();
            if (request.contains("\r\n\r\n"))
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        });
    });
    auto web = cell(prefix + "system.website",
                    {{"path", QStringLiteral("http://127.0.0.1:%1/ping").arg(http.serverPort())}, {"openInBrowser", false}});
    web->performActionKeyDown();
    QVERIFY(QTest::qWaitFor([&]() { return request.contains("\r\n\r\n"); }, 10000));
    // The blank after the path makes the match exact: a longer path or an added query would fail.
    QVERIFY2(request.startsWith("GET /ping "), request.constData());
}

void TestKeyPress::soundsPagesAndProfiles()
{
    messages.clear();
    auto audio = cell(prefix + "soundboard.playaudio", {{"path", "/nonexistent/sound.mp3"}});
    QSignalSpy play(audio.get(), &TBActionCanvasLabel::sigStartAudioPlay);
    audio->performActionKeyDown();
    // A missing file must not start the player. One critical message reports it instead.
    QCOMPARE(play.size(), 0);
    QVERIFY(messages.filter("Critical: ").filter(QStringLiteral("音频文件不存在")).size() == 1);

    auto next = cell(prefix + "page.next", {});
    QSignalSpy nextPage(next.get(), &TBActionCanvasLabel::sigNextPage);
    next->performActionKeyDown();
    QCOMPARE(nextPage.size(), 1);

    // profile.rotate: to another profile, or only the page of the one on show.
    auto rotate = cell(prefix + "profile.rotate", {{"ProfileUUID", ""}});
    // The signal has two overloads, with and without a page, so each spy has to name the one it
    // watches.
    QSignalSpy switched(rotate.get(), QOverload<QString, QString>::of(&TBActionCanvasLabel::sigSwitchProfile));
    QSignalSpy switchedToPage(rotate.get(),
                              QOverload<QString, QString, int>::of(&TBActionCanvasLabel::sigSwitchProfile));
    QSignalSpy gotoPage(rotate.get(), &TBActionCanvasLabel::sigGotoPage);
    rotate->performActionKeyDown();
    QCOMPARE(switched.size(), 1);
    // An empty profile id is still passed on as a switch, and the receiver has to deal with it.
    QCOMPARE(switched.at(0).at(1).toString(), QString());

    const QString shown = QStringLiteral("ROTAT000-0000-0000-0000-000000000000");
    const QString shownPath = QDir::toNativeSeparators(Utilities::getProfilesPath() + '/' + shown + ".sdProfile");
    // A profile with two pages, which the cell is then told is the one on show.
    TestFiles::writeJson(shownPath + "/manifest.json",
                         {{"Actions", QJsonObject()}, {"DeviceUUID", "QVox-W6"}, {"Name", "Shown"}, {"Version", "1.0"},
                          {"Pages", QJsonObject{{"Current", "PAGEA"}, {"Pages", QJsonArray{"PAGEA", "PAGEB"}}}}});
    rotate->setCurrentProfileName(shown + ".sdProfile");
    rotate->setMainProfilePath(shownPath);
    rotate->setSettings({{"ProfileUUID", shown}});
    const int images = w6->process.log("image").size();
    rotate->performActionKeyDown();
    // The target is already on show and no page is given, so there is nowhere to go. The image
    // that arrives proves that the press was handled before the two spies are checked for silence.
    QVERIFY(w6->process.waitFor("image", images + 1));
    QCOMPARE(gotoPage.size(), 0);
    QCOMPARE(switchedToPage.size(), 0);

    // The same profile with a page: only the page changes, so the page signal comes and no profile
    // switch.
    rotate->setOwnSettings({{"ProfileUUID", shown}, {"PageIndex", 2}});
    rotate->performActionKeyDown();
    QCOMPARE(gotoPage.size(), 1);
    QCOMPARE(gotoPage.at(0).at(0).toInt(), 2);
    // Another profile with a page: both go out in one signal, and its third argument is the page.
    rotate->setOwnSettings({{"ProfileUUID", "OTHER000-0000-0000-0000-000000000000"}, {"PageIndex", 2}});
    rotate->performActionKeyDown();
    QCOMPARE(switchedToPage.size(), 1);
    QCOMPARE(switchedToPage.at(0).at(2).toInt(), 2);
}

// ---- Plugin actions --------------------------------------------------------------------

void TestKeyPress::pluginActions()
{
    // Reduces frames to their event names, since order and number are what most checks here
    // compare.
    const auto events = [](const QStringList& received) {
        QStringList out;
        for (const QString& frame : received)
            out << parse(frame).value("event").toString();
        return out;
    };
    auto c = cell(echoAction, {});
    int from = settled(echoUUID, echoAction);
    c->performActionKeyDown();
    c->performActionKeyUp();
    QCOMPARE(events(framesUpToMarker(echoUUID, echoAction, from)), (QStringList{"keyDown", "keyUp"}));

    // A whole press sends keyUp after its delay, also after a long press's.
    for (bool longpress : {false, true}) {
        // The settings are changed before the start index is taken, and both variants must give
        // the same two frames.
        c->setOwnSettings(longpress ? QJsonObject{{"longpress", true}} : QJsonObject());
        from = frames(echoUUID).size();
        c->performAction(true, true, 50, QString());
        // The keyUp is sent only after the delay. A marker sent at once would overtake it, so both
        // frames are awaited first.
        QVERIFY(QTest::qWaitFor([&]() { return frames(echoUUID).size() >= from + 2; }, 10000));
        QCOMPARE(events(framesUpToMarker(echoUUID, echoAction, from)), (QStringList{"keyDown", "keyUp"}));
    }

    // Only the release: keyUp alone, whatever id is given.
    from = frames(echoUUID).size();
    // The id in the last argument names another action. The frame must still go to the plugin of
    // the cell's own action.
    c->performAction(false, true, 50, hotkey);
    QCOMPARE(events(framesUpToMarker(echoUUID, echoAction, from)), (QStringList{"keyUp"}));

    auto single = cell(singleAction, {});
    // The marker uses the other action of the same plugin, which is enough because both share one
    // log and one connection.
    from = settled(echoUUID, echoAction);
    single->performActionKeyDown();
    single->performActionKeyUp();
    const QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    QCOMPARE(received.size(), 2);
    for (const QString& frame : received)
        QCOMPARE(parse(frame).value("payload").toObject().value("userDesiredState").toInt(), 1);

    auto unoffered = cell(unofferedAction, {});
    from = settled(unofferedUUID, unofferedAction);
    // Key-down, key-up and a whole press are each tried, because each enters the cell by a
    // different path. None may reach the plugin.
    unoffered->performActionKeyDown();
    unoffered->performActionKeyUp();
    unoffered->performAction(true, true, 0, QString());
    QCOMPARE(framesUpToMarker(unofferedUUID, unofferedAction, from), QStringList());
}

// ---- The runner ---------------------------------------------------------------------------

void TestKeyPress::runnerRoutine()
{
    // The pause in the middle makes the order visible: B must wait for the delay step and not
    // start beside it.
    auto c = cell(routine, {}, {tap(65, 100, 30), subAction(delay, {{"delay", 200}}), tap(66)});
    int from = recorded().size();
    c->performActionKeyDown();
    // The key-up comes while the run has hardly begun, and must neither cut it short nor start
    // another.
    c->performActionKeyUp();
    QVERIFY(waitIdle(*c));
    QCOMPARE(recordedUpToMarker(from), tokens("65↓ 65↑ 66↓ 66↑"));

    // A stored negative delay waits nothing instead of for ever.
    auto negative = cell(routine, {}, {tap(65, -1, -1), tap(66, -1)});
    from = recorded().size();
    negative->performActionKeyDown();
    QVERIFY(waitIdle(*negative));
    QCOMPARE(recordedUpToMarker(from), tokens("65↓ 65↑ 66↓ 66↑"));

    // Without cycling a second press starts a second run, after the first.
    auto twice = cell(routine, {}, {tap(65), subAction(delay, {{"delay", 300}}), tap(66)});
    from = recorded().size();
    // Two presses without a wait between them. The runs must follow each other; if they
    // overlapped, the second 65↓ would come before the first 66↓.
    twice->performActionKeyDown();
    twice->performActionKeyDown();
    QVERIFY(waitIdle(*twice));
    QCOMPARE(recordedUpToMarker(from), tokens("65↓ 65↑ 66↓ 66↑ 65↓ 65↑ 66↓ 66↑"));

    // A carousel runs at key-up the step it shows (the counter is past it);
    // before it has shown one, the whole list.
    auto carousel = cell(prefix + "multiactions.LunBo", {}, {tap(65), tap(66)});
    from = recorded().size();
    // A counter of 2 means that the second step is shown, so the key-up runs the tap of 66 alone.
    carousel->carouselCounter = 2;
    carousel->performActionKeyDown();
    carousel->performActionKeyUp();
    QVERIFY(waitIdle(*carousel));
    // Counter 0 means that no step was shown yet, so the whole list runs and adds 65 and then 66.
    carousel->carouselCounter = 0;
    carousel->performActionKeyUp();
    QVERIFY(waitIdle(*carousel));
    QCOMPARE(recordedUpToMarker(from), tokens("66↓ 66↑ 65↓ 65↑ 66↓ 66↑"));
}

void TestKeyPress::runnerStops()
{
    // A second press of a cycling routine ends it after the step in progress.
    auto c = cell(routine, {{"enablingCycle", 1}, {"cycleNumber", 5}, {"cycleDelay", 500}}, {tap(65, 100)});
    int from = recorded().size();
    c->performActionKeyDown();
    // Waits for the first pass to finish its tap, so the second press arrives while the routine is
    // under way.
    QVERIFY(QTest::qWaitFor([&]() { return recorded().mid(from).contains("65↑"); }, 10000));
    c->performActionKeyDown();
    QVERIFY(waitIdle(*c));
    // Five passes would mean that the second press was ignored. How many run before the stop
    // depends on timing, so only the upper bound is checked.
    QVERIFY(recordedUpToMarker(from).count("65↓") < 5);

    // A stop from outside ends a cycling run for good.
    c->performActionKeyDown();
    c->stopRepeatLoops();
    QVERIFY(waitIdle(*c));
}

// Steps A, B and C of the echo plugin. Without cycling each press runs one
// step; a cycling toggle runs the next one on every pass, and a second press
// during the first pass stops it after that pass.
void TestKeyPress::runnerToggle_data()
{
    QTest::addColumn<QJsonObject>("cycling");
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("secondPressStops");
    // `shownSteps` holds the step stored and shown next, counted from 1. `ran` holds the steps
    // that ran, counted from 0. `storedIndex` is the value left in the settings.
    QTest::addColumn<QList<int>>("shownSteps");
    QTest::addColumn<QList<int>>("ran");
    QTest::addColumn<int>("storedIndex");

    // Step 0 runs and 2 is stored, step 1 runs and 3 is stored, step 2 runs and the index wraps to
    // 1. The wrap goes to 1 and not to the starting 0, and both values mean the first step.
    QTest::newRow("one step a press") << QJsonObject() << 3 << false << QList<int>{2, 3, 1} << QList<int>{0, 1, 2}
                                      << 1;
    const QJsonObject cycling{{"enablingCycle", 1}, {"cycleNumber", 3}};
    QTest::newRow("cycling: the next step every pass")
        << cycling << 1 << false << QList<int>{2, 3, 1} << QList<int>{0, 1, 2} << 1;
    // Only the first step runs, but its successor is already stored, so the next press goes on
    // with step 2.
    QTest::newRow("cycling: stopped in the first pass")
        << cycling << 1 << true << QList<int>{2} << QList<int>{0} << 2;
}

void TestKeyPress::runnerToggle()
{
    QFETCH(QJsonObject, cycling);
    QFETCH(int, presses);
    QFETCH(bool, secondPressStops);
    QFETCH(QList<int>, shownSteps);
    QFETCH(QList<int>, ran);
    QFETCH(int, storedIndex);

    QJsonArray steps;
    QStringList contexts;
    for (int i = 0; i < 3; ++i) {
        // Fixed ids, so that each frame can be traced to its step by its context.
        const QString id = QStringLiteral("7066000%1-0000-0000-0000-000000000000").arg(i);
        // The first step lasts long enough for a second press to come during it.
        QJsonObject step = subAction(echoAction, {{"n", i}}, secondPressStops && i == 0 ? 3000 : 1);
        step.insert("ActionID", id);
        steps.append(step);
        contexts << withoutDashes(id);
    }
    QJsonObject settings = cycling;
    settings.insert("Index", 0);
    auto c = cell(toggle, settings, steps);
    QSignalSpy step(c.get(), &TBActionCanvasLabel::sigUpdatePropertyInspectorStep);
    // Taken after binding the cell, so that frames caused by the binding are not counted as steps.
    const int from = settled(echoUUID, echoAction);
    QList<int> indexes;
    for (int i = 0; i < presses; ++i) {
        c->performActionKeyDown();
        if (secondPressStops) {
            // The first frame proves that step A has begun. With its delay of 3000 the second
            // press then falls inside the first pass.
            QTRY_VERIFY_WITH_TIMEOUT(frames(echoUUID).size() > from, 10000);
            c->performActionKeyDown();
        }
        QVERIFY(waitIdle(*c));
        // Read after each run, because a single look at the end could not tell one step a press
        // from a jump.
        indexes << stored(*c).value("Settings").toObject().value("Index").toInt();
    }
    // Without cycling each press has stored its next step when its run ends.
    if (cycling.isEmpty())
        QCOMPARE(indexes, shownSteps);
    // The later passes' steps reach the cell queued.
    QTRY_COMPARE_WITH_TIMEOUT(step.size(), shownSteps.size(), 10000);
    QList<int> shown;
    for (const QList<QVariant>& arguments : qAsConst(step))
        shown << arguments.at(0).toInt();
    // The inspector is told the same numbers that are stored, in the order of the passes.
    QCOMPARE(shown, shownSteps);
    QCOMPARE(stored(*c).value("Settings").toObject().value("Index").toInt(), storedIndex);
    const QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    // Each step that ran gives a keyDown and a keyUp, so one frame more or less means a step run
    // twice or cut off.
    QCOMPARE(received.size(), 2 * ran.size());
    for (int i = 0; i < received.size(); ++i) {
        const QJsonObject frame = parse(received.at(i));
        QCOMPARE(frame.value("event").toString(), QString(i % 2 ? "keyUp" : "keyDown"));
        // Frames 0 and 1 belong to the first step that ran, frames 2 and 3 to the second, hence i
        // / 2.
        QCOMPARE(frame.value("context").toString(), contexts.at(ran.at(i / 2)));
        const QJsonObject payload = frame.value("payload").toObject();
        QCOMPARE(payload.value("isInMultiAction").toBool(), true);
        QCOMPARE(payload.value("settings").toObject(), (QJsonObject{{"n", ran.at(i / 2)}}));
        // The default of -1 makes a missing value fail, since 0 has to be sent explicitly.
        QCOMPARE(payload.value("userDesiredState").toInt(-1), 0);
    }
}

void TestKeyPress::runnerGivesIdsTheServerHonours()
{
    auto c = cell(routine, {}, {});
    // Set after the cell was stored and without an ActionID, so the id has to be made on the way
    // to the run.
    c->setSubActions({subAction(echoAction, {{"fresh", true}})});
    const int from = settled(echoUUID, echoAction);
    c->performActionKeyDown();
    QVERIFY(waitIdle(*c));
    // Read from the manifest, so the new id must also be saved. An id known to the run alone would
    // be lost for later messages.
    const QString id = stored(*c).value("Actions").toArray().at(0).toObject().value("ActionID").toString();
    // Eight letters or digits and then a dash: the shape the id must have for its context to be
    // recognised.
    QVERIFY2(QRegularExpression("^[0-9A-Za-z]{8}-").match(id).hasMatch(), qPrintable(id));
    const QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    QCOMPARE(received.size(), 2);
    QCOMPARE(parse(received.at(0)).value("context").toString(), withoutDashes(id));

    QSignalSpy title(server, &TBPluginServer::sigSetTitle);
    // The plugin answers with the context it was given. The title signal shows that the server
    // accepts that context as an action it knows.
    QVERIFY(commands.send(PluginProtocolKit::compact(
        {{"event", "setTitle"}, {"context", withoutDashes(id)}, {"payload", QJsonObject{{"title", "fresh"}}}})));
    // wait() only sees signals that come after it starts, so a title that arrived earlier is
    // caught by the second condition.
    QVERIFY(title.wait(10000) || !title.isEmpty());
    QCOMPARE(title.at(0).at(0).toString(), withoutDashes(id));
}

// ---- Repeat loops and lifetime ----------------------------------------------------------------

void TestKeyPress::repeatLoops()
{
    // Volume up repeats for as long as the key is held, from a worker that the key-up stops.
    auto volume = cell(prefix + "system.multimedia", {{"actionIdx", 5}});
    int from = recorded().size();
    volume->performActionKeyDown();
    QVERIFY(QTest::qWaitFor([&]() { return recorded().mid(from).count("175↓") >= 3; }, 10000));
    volume->performActionKeyUp();
    QVERIFY(waitIdle(*volume));
    QStringList got = recordedUpToMarker(from);
    // The loop may only stop between taps: an odd count would mean that the volume key was left
    // down.
    QCOMPARE(got.size() % 2, 0);
    for (int i = 0; i < got.size(); i += 2)
        QCOMPARE(got.mid(i, 2), tokens("175↓ 175↑"));

    // Released in the same turn of the event loop: the loop still ends.
    from = recorded().size();
    volume->performActionKeyDown();
    volume->performActionKeyUp();
    QVERIFY(waitIdle(*volume));
    // One tap and no more: the first comes with the press itself, and the release must reach the
    // loop even though it had no time to start.
    QCOMPARE(recordedUpToMarker(from), tokens("175↓ 175↑"));

    auto brightness = cell(prefix + "device.brightness", {{"actionIdx", 0}});
    const int lines = w6->process.log("brightness").size();
    brightness->performActionKeyDown();
    // Two steps from one key-down show that the brightness repeats.
    QVERIFY(w6->process.waitFor("brightness", lines + 2));
    brightness->performActionKeyUp();
    QVERIFY(waitIdle(*brightness));
    // A whole press adds exactly one more: the loop has stopped.
    const int after = w6->process.log("brightness").size();
    brightness->performAction(true, true, 50, QString());
    QVERIFY(w6->process.waitFor("brightness", after + 1));
    // Exact and not a lower bound: a loop still running would have added steps of its own.
    QCOMPARE(w6->process.log("brightness").size(), after + 1);
}

void TestKeyPress::lifetime()
{
    // The delay of a minute keeps the run in its middle step while the cell is destroyed.
    auto c = cell(routine, {}, {tap(65, 1), subAction(delay, {{"delay", 60000}}), tap(66)});
    const int from = recorded().size();
    c->performActionKeyDown();
    QVERIFY(QTest::qWaitFor([&]() { return recorded().mid(from).contains("65↑"); }, 10000));
    // Makes sure that a worker really is waiting, so the next line tests destruction during a run.
    QCOMPARE(c->runningWorkerCount(), 1);
    // The destructor has to end the waiting worker. A worker that outlived its cell would use
    // freed memory and send 66 later.
    c.reset();
    QCOMPARE(recordedUpToMarker(from), tokens("65↓ 65↑"));
}

void TestKeyPress::heldKeysReleased()
{
    // A deck of its own, because the I/O error below makes it unusable and the other tests need
    // the shared one.
    Deck deck("QVox-W6", "KPHELD");
    QVERIFY(deck.opened);
    const QJsonObject ctrlC{{"KeyCtrl", true}, {"VKeyCode", 67}};
    auto c = cell(hotkey, ctrlC, {}, &deck.device);
    int from = recorded().size();
    c->performActionKeyDown();
    QVERIFY(deck.process.control("ioerror"));
    // Ctrl is released last, so once it is up the whole release has been recorded. No key-up is
    // sent here: the failing deck alone must let the keys go, or Ctrl would stay down for the
    // whole system.
    QVERIFY(QTest::qWaitFor([&]() { return recorded().mid(from).contains("162↑"); }, 10000));
    QCOMPARE(recordedUpToMarker(from), tokens("162↓ 67↓ 67↑ 162↑"));

    // Bound to another action.
    auto rebound = cell(hotkey, ctrlC);
    from = recorded().size();
    rebound->performActionKeyDown();
    ActionData other;
    other.UUID = echoAction;
    // The new action knows nothing of the old one's keys, so they are released while the hotkey is
    // still bound.
    rebound->setActionData(other);
    QCOMPARE(recordedUpToMarker(from), tokens("162↓ 67↓ 67↑ 162↑"));
    // Nothing is left to release at the key-up that follows.
    from = recorded().size();
    // Destroying the cell is another moment at which held keys are let go. The empty result shows
    // that rebinding had already cleared them.
    rebound.reset();
    QCOMPARE(recordedUpToMarker(from), QStringList());
}

// A full GUI application, because the clipboard and the cells, which are widgets, need one.
QTEST_MAIN(TestKeyPress)
#include "tst_keypress.moc"
