// The key cell with its real neighbours: a TBDevice opened on a VirtualDeck, the
// profile store writing a real page manifest in the test's data root, and the
// echo test plugin run by Node.js behind the real plugin server. The frames the
// plugin logs are what a plugin on a user's machine would receive.
//
// "Nothing was sent" is shown without waiting for a while: after the call a
// marker event goes straight through the server to the same plugin socket, and
// the frames before the marker are all the cell sent.

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include "core/tbcoreconfiguration.h"
#include "core/tbmodelcatalogue.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "TBStore/tbstore.h"
#include "testfiles.h"
#include "utilities.h"

using namespace PluginHostKit;
using KeyCellKit::Deck;
using TestFiles::readFile;
using TestFiles::readJson;


namespace {

// These UUIDs have to match the action declared in the manifest of each started plugin. The second
// one is written into a manifest by initTestCase, so changing it here changes both sides.
const QString echoAction = QStringLiteral("com.test.echo.act");
const QString unofferedAction = QStringLiteral("com.test.unoffered.act");
// The two multi-action types behave differently when asked about one plugin's actions: the routine
// passes the events on to its steps, the carousel stays silent. subActionEvents checks both.
const QString routine = QStringLiteral("com.velmora.tessaboard.multiactions.routine");
const QString carousel = QStringLiteral("com.velmora.tessaboard.multiactions.LunBo");
// Five groups of 8, 4, 4, 4 and 12 characters. Letters of either case are accepted beyond the
// hexadecimal ones, so this checks the layout of a generated id, not that it is a strict UUID.
const QString idPattern = QStringLiteral("^[0-9A-Za-z]{8}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{12}$");

// Text that is not a JSON object gives an empty object instead of an error, so a malformed frame
// shows up as a failed comparison of one of its fields.
QJsonObject parse(const QString& frame)
{
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

// Sorted, so the lists compared with the result must be written in alphabetical order. Comparing
// the complete key list also fails on a field that was added, not just on a missing one.
QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Contexts in the frames are action ids without their dashes: 66666666-7777-8888-9999-000000000000
// is sent as 66666666777788889999000000000000. The id is taken by value because remove() edits the
// string in place.
QString withoutDashes(QString id)
{
    return id.remove(QLatin1Char('-'));
}

}  // namespace

// The plugins, the W6 deck and the log are set up once and shared by the test functions. The log
// keeps growing over the whole run, so a test notes the number of frames before it acts and looks
// only at what follows. Profiles and markers are numbered so that the tests don't meet each
// other's files or frames.
class TestKeyCell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void newCellAndReset();
    void bindingSendsWillAppearThenTitleParameters_data();
    void bindingSendsWillAppearThenTitleParameters();
    void missingActionIdIsMadeOnceAndStored();
    void settersStoreAtOnce_data();
    void settersStoreAtOnce();
    void fieldDefaults_data();
    void fieldDefaults();
    void unavailableActionSendsNothingAndReloadSaysGoodbye();
    void subActionEvents();
    void relayAndLampCommands();

private:
    // A page profile in the data root with these stored actions; the cell is
    // told to store into it.
    QString makeProfile(const QJsonObject& actions, QString* profilePath);
    // Binds as a canvas would, and must be given a profile made by makeProfile, because binding an
    // action without an id writes to that page.
    void bind(TBActionCanvasLabel& cell, const QString& profileName, const QString& profilePath, int key,
              const ActionData& action);
    // Everything logged so far for one plugin, without waiting. Frames still on their way are
    // missing from it, so its size is a valid start index only when nothing is in transit.
    QStringList frames(const QString& pluginUUID) const;
    // The frames the plugin received from `from` up to a marker sent now.
    QStringList framesUpToMarker(const QString& pluginUUID, const QString& action, int from);
    // The number of frames once everything sent so far has arrived.
    int settled(const QString& pluginUUID, const QString& action);

    // Both point to singletons. They are given up through the static release() calls in
    // cleanupTestCase and must not be deleted here.
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
    // Replaced by a log with a file name in initTestCase; nothing can be read from it before that.
    EchoLog log;
    // What startEcho returned for each plugin. These pick a plugin's frames out of the log and are
    // not the action UUIDs above.
    QString echoUUID;
    QString unofferedUUID;
    // Held by pointer so that cleanupTestCase can destroy the deck before the singletons are
    // released, rather than whenever the test object itself goes.
    std::unique_ptr<Deck> w6;
    // Number of the last profile made; makeProfile raises it before use, so the first name carries
    // 001.
    int profiles = 0;
    // Number of the last marker. A marker text is never used twice, otherwise an old marker in the
    // log could end a later wait too early.
    int markers = 0;
};

void TestKeyCell::initTestCase()
{
    // The main window hands the store's device lists to the plugin manager; the
    // test has none.
    TBPluginManager::setPluginDevicesProvider(&TBStore::cachedPluginDevices);
    qputenv("TB_AUDIOCAPTURE", "none");
    // Assigned before the plugins start, so that their first frames already belong to this log.
    log = EchoLog(QStringLiteral("keycell-echo.log"));
    // The store's device lists offer the second plugin on another model only.
    TestFiles::writeJson(Utilities::getStoreCachePath() + QStringLiteral("/StoreCache.json"),
              QJsonObject{{"plugins", QJsonArray{QJsonObject{{"fileName", "com.test.unoffered.sdPlugin"},
                                                             {"device", QJsonArray{"QVox-W8"}}}}}});

    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    // Set before the plugins are started below.
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();

    // Starts one copy of the echo plugin under its own folder name, with the given manifest
    // entries changed. An empty result counts as a failed start, which is checked once for both
    // plugins.
    const auto start = [this](const QString& folder, const QJsonObject& changes) {
        return KeyCellKit::startEcho(manager, folder, changes);
    };
    echoUUID = start(QStringLiteral("com.test.echo.sdPlugin"), {});
    // Gives the second plugin a single action of its own with one empty state, so that its action
    // can't be confused with the one of the unchanged echo plugin.
    const QJsonArray unoffered{QJsonObject{{"UUID", unofferedAction}, {"Name", "Unoffered"},
                                           {"States", QJsonArray{QJsonObject()}}}};
    unofferedUUID = start(QStringLiteral("com.test.unoffered.sdPlugin"), {{"Actions", unoffered}});
    // A failure in initTestCase makes Qt Test skip the test functions, so they can rely on both
    // plugins running and on an open W6 deck.
    QVERIFY(!echoUUID.isEmpty() && !unofferedUUID.isEmpty());

    // Checked in two steps, so the failing line tells whether the deck did not start or started
    // but could not be opened by the device.
    w6 = std::make_unique<Deck>(QStringLiteral("QVox-W6"), QStringLiteral("KCW6"));
    QVERIFY(w6->started);
    QVERIFY(w6->opened);
}

void TestKeyCell::cleanupTestCase()
{
    // The deck goes first, while the manager, server and profile store still exist. Qt Test calls
    // this function after a failed initTestCase too; resetting an empty pointer does nothing then.
    w6.reset();
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
}

QString TestKeyCell::makeProfile(const QJsonObject& actions, QString* profilePath)
{
    // The counter is padded with zeros to three digits: the first call gives
    // KCELL001-0000-0000-0000-000000000000.sdProfile, the twelfth KCELL012-.... A fresh name for
    // each call keeps one data row from reading the page of the row before.
    const QString name = QStringLiteral("KCELL%1-0000-0000-0000-000000000000.sdProfile").arg(++profiles, 3, 10,
                                                                                             QLatin1Char('0'));
    *profilePath = QDir::toNativeSeparators(Utilities::getProfilesPath() + QLatin1Char('/') + name);
    // The page names the W6 as its device even when the cell under test sits on a W8; the model a
    // cell works with comes from its TBDevice, not from this entry.
    TestFiles::writeJson(*profilePath + QStringLiteral("/manifest.json"),
              QJsonObject{{"Actions", actions}, {"DeviceUUID", "QVox-W6"}, {"Name", "Keys"}, {"Version", "1.0"}});
    return name;
}

// The order matters. resetAction() derives the coordinates from the location, so the location
// comes first. The profile name and path must be known before setActionData(), because an action
// that lacks an id gets one there and it is stored into the page at once.
void TestKeyCell::bind(TBActionCanvasLabel& cell, const QString& profileName, const QString& profilePath, int key,
                       const ActionData& action)
{
    cell.setActionLocation(key);
    cell.setProfileKey(profileName);
    cell.setProfilePath(profilePath);
    cell.resetAction();
    cell.setActionData(action);
}

QStringList TestKeyCell::frames(const QString& pluginUUID) const
{
    return KeyCellKit::frames(log, pluginUUID);
}

QStringList TestKeyCell::framesUpToMarker(const QString& pluginUUID, const QString& action, int from)
{
    // The W6 is named as the model for the marker whichever device the tested cell uses. The
    // counter is raised in the same expression, giving MARKER1, MARKER2 and so on.
    return KeyCellKit::framesUpToMarker(log, pluginUUID, action, QStringLiteral("QVox-W6"),
                                        QStringLiteral("MARKER%1").arg(++markers), from);
}

// The marker travels on the same socket behind earlier frames, so once it has been seen those are
// in the log too. Use this instead of frames().size() when a binding or another call has just sent
// something; otherwise its late frames would be counted as the result of the next step.
int TestKeyCell::settled(const QString& pluginUUID, const QString& action)
{
    (void)framesUpToMarker(pluginUUID, action, 0);
    // The frames returned above are of no interest, only the fact that the wait is over.
    return frames(pluginUUID).size();
}

// ---- Construction and reset --------------------------------------------------------

void TestKeyCell::newCellAndReset()
{
    // A cell built from a device alone has no place yet: location -1 and coordinates "-1,-1", and
    // no action.
    TBActionCanvasLabel cell(&w6->device);
    QCOMPARE(cell.subActionIndex, -1);
    QCOMPARE(cell.actionLocation(), -1);
    QCOMPARE(cell.controller(), QString("Keypad"));
    QCOMPARE(cell.actionData().coordinates, QString("-1,-1"));
    QVERIFY(!cell.hasAction());
    // Even without an action there is one state with the title defaults filled in. The font size
    // in it is 8 although this is a W6, where a bound state that lacks FontSize reads 13.
    QCOMPARE(cell.states().size(), 1);
    const QJsonObject state = cell.states().at(0).toObject();
    QCOMPARE(state.value("FontSize").toInt(), 8);
    QCOMPARE(state.value("TitleColor").toString(), QString("#ffffff"));
    QCOMPARE(state.value("TitleAlignment").toString(), QString("bottom"));
    QCOMPARE(state.value("FontStyle").toString(), QString("Regular"));
    QCOMPARE(state.value("FontFamily").toString(), Utilities::getApplicationFontFamily());
    QCOMPARE(state.value("ShowTitle").toBool(false), true);
    // The overlay pictures are part of the program.
    QVERIFY(!QImage(":/images/568.png").isNull());
    QVERIFY(!QImage(":/images/OK385.png").isNull());

    // Placed: the reset takes the position of the key from the model's key map.
    const QPoint position = Utilities::getKeyPosition("QVox-W6", 2);
    // x is the column and y the row. A negative column is treated as a key the model doesn't have,
    // and comparing with it would say nothing about a placed cell.
    QVERIFY(position.x() >= 0);
    cell.setActionLocation(2);
    // The index and the plugin title are given values first, so that the checks after the reset
    // show them being cleared and not merely still unset.
    cell.subActionIndex = 0;
    cell.setPluginTitle("old");
    cell.resetAction();
    QCOMPARE(cell.subActionIndex, -1);
    QVERIFY(cell.pluginTitle().isEmpty());
    QCOMPARE(cell.column(), position.x());
    // The coordinates text is "column,row", the same form as the keys of a page's Actions object.
    QCOMPARE(cell.actionData().coordinates, QString("%1,%2").arg(position.x()).arg(position.y()));

    // A button cell keeps its action; a detached cell only copies the record.
    ActionData action;
    action.UUID = unofferedAction;
    // Differs from the default, which is true. The button cell below reads true after binding and
    // the detached cell reads false, and that tells a record that was bound from one that was
    // copied.
    action.UserTitleEnabled = false;
    TBActionCanvasLabel button(&w6->device);
    button.setActionLocation(3);
    button.setActionData(action);
    // The controller is set after the action and before the reset: resetAction() empties an
    // ordinary cell, but with "btn" the action survives it.
    button.setController("btn");
    button.resetAction();
    QCOMPARE(button.uuidOfOwnAction(), unofferedAction);
    // The manifest lacks UserTitleEnabled: bound, it reads its default.
    QVERIFY(button.isUserTitleEnabled());

    TBActionCanvasLabel detached(&w6->device);
    detached.setActionLocation(TBActionCanvasLabel::DetachedLocation);
    // Counted before the detached cell gets its action, so a frame sent by setActionData() would
    // fall into the checked range.
    const int before = settled(echoUUID, echoAction);
    // The W6 may use this action and its plugin is running, so a placed cell would send willAppear
    // here. The empty frame list is therefore due to the detached location.
    action.UUID = echoAction;
    detached.setActionData(action);
    QCOMPARE(detached.actionData().coordinates, QString("-1,-1"));
    QVERIFY(!detached.isUserTitleEnabled());
    QCOMPARE(framesUpToMarker(echoUUID, echoAction, before), QStringList());

    // Three cases: a cell without an action can't become a step, a cell with a plugin action can,
    // and one holding a multi-action can't, so a routine is not nested this way.
    QVERIFY(!cell.canBeSubAction());
    QVERIFY(button.canBeSubAction());
    ActionData multi;
    multi.UUID = routine;
    detached.setActionData(multi);
    QVERIFY(!detached.canBeSubAction());
}

// ---- Binding ---------------------------------------------------------------------------

void TestKeyCell::bindingSendsWillAppearThenTitleParameters_data()
{
    // The same empty state is bound on two models. Only the default font size differs: 13 on the
    // W6 and 8 on the W8.
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("fontSize");
    QTest::newRow("W6 group") << "QVox-W6" << 13;
    QTest::newRow("other model") << "QVox-W8" << 8;
}

void TestKeyCell::bindingSendsWillAppearThenTitleParameters()
{
    QFETCH(QString, model);
    QFETCH(int, fontSize);
    // Declared before the cell, so it is destroyed after it: the cell must not outlive the device
    // it was built with. The W6 row leaves this empty and borrows the shared deck.
    std::unique_ptr<Deck> other;
    TBDevice* device = &w6->device;
    if (model != QLatin1String("QVox-W6")) {
        other = std::make_unique<Deck>(model, QStringLiteral("KCW8"));
        QVERIFY(other->opened);
        device = &other->device;
    }

    // Taken from the key map of the model in this row, because the same key number may lie at
    // another position on another model.
    const QPoint p = Utilities::getKeyPosition(model, 1);
    QVERIFY(p.x() >= 0);
    const QString key = QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    const QString id = QStringLiteral("1A2B3C4D-0000-1111-2222-333344445555");
    const QJsonObject settings{{"colour", "teal"}};
    // The record has its own id and one empty state. With the id given, binding has nothing to
    // store, and with an empty state the title parameters have to come from the defaults.
    const QJsonObject stored{{"ActionID", id}, {"UUID", echoAction}, {"Name", "Echo"}, {"Settings", settings},
                             {"State", 0}, {"States", QJsonArray{QJsonObject()}}};
    QString path;
    const QString name = makeProfile({{key, stored}}, &path);

    TBActionCanvasLabel cell(device);
    // Read without a marker, which is enough because the test before has already waited for its
    // own frames.
    const int from = frames(echoUUID).size();
    bind(cell, name, path, 1, ActionData(stored));
    const QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    // Exactly two frames, and their order is part of the contract: willAppear at index 0
    // introduces the context that the title parameters at index 1 refer to.
    QCOMPARE(received.size(), 2);

    const QJsonObject appear = parse(received.at(0));
    QCOMPARE(appear.value("event").toString(), QString("willAppear"));
    QCOMPARE(appear.value("action").toString(), echoAction);
    QCOMPARE(appear.value("context").toString(), withoutDashes(id));
    const QString deviceId = appear.value("device").toString();
    // The plugin sees a generated device id of 32 capitals or digits, not the model name or the
    // serial. The next check ties it to the id held in the model's device information.
    QVERIFY2(QRegularExpression("^[A-Z0-9]{32}$").match(deviceId).hasMatch(), qPrintable(deviceId));
    QCOMPARE(deviceId, Utilities::getDeviceInfo(model).value("id").toString());
    const QJsonObject payload = appear.value("payload").toObject();
    QCOMPARE(keysOf(payload), (QStringList{"controller", "coordinates", "isInMultiAction", "settings", "state"}));
    QCOMPARE(payload.value("settings").toObject(), settings);
    // The event carries column and row as two numbers, unlike the single "column,row" text used as
    // the key in the page.
    QCOMPARE(payload.value("coordinates").toObject(), (QJsonObject{{"column", p.x()}, {"row", p.y()}}));
    QCOMPARE(payload.value("controller").toString(), QString("Keypad"));
    // The fallback -1 makes a missing state fail; with the usual fallback of 0 it would pass
    // unnoticed. The true in the next check serves the same purpose for isInMultiAction.
    QCOMPARE(payload.value("state").toInt(-1), 0);
    QCOMPARE(payload.value("isInMultiAction").toBool(true), false);

    const QJsonObject title = parse(received.at(1));
    QCOMPARE(title.value("event").toString(), QString("titleParametersDidChange"));
    QCOMPARE(title.value("context").toString(), withoutDashes(id));
    const QJsonObject parameters = title.value("payload").toObject().value("titleParameters").toObject();
    const QJsonObject expected{{"fontFamily", Utilities::getApplicationFontFamily()},
                               {"fontSize", fontSize},
                               {"fontStyle", "Regular"},
                               {"fontUnderline", false},
                               {"showTitle", true},
                               {"titleAlignment", "bottom"},
                               {"titleColor", "#ffffff"}};
    // Compared as a whole object, so an additional, missing or differently typed entry fails as
    // well as a wrong value.
    QCOMPARE(parameters, expected);

    // Binding stores nothing: the page is the caller's to write.
    QCOMPARE(readJson(path + "/manifest.json").value("Actions").toObject().value(key).toObject(), stored);
}

void TestKeyCell::missingActionIdIsMadeOnceAndStored()
{
    const QPoint p = Utilities::getKeyPosition("QVox-W6", 1);
    const QString key = QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    // Has neither ActionID nor State. The first has to be generated, the second is reported as 0
    // in the key event below.
    const QJsonObject stored{{"UUID", echoAction}, {"Name", "Echo"}, {"Settings", QJsonObject()},
                             {"States", QJsonArray{QJsonObject()}}};
    QString path;
    const QString name = makeProfile({{key, stored}}, &path);

    const int from = frames(echoUUID).size();
    QString id;
    {
        // The cell lives only in this block, so it is already destroyed when the frames are read.
        // The exact event list further down thus also shows that destroying a cell sends nothing
        // to the plugin.
        TBActionCanvasLabel cell(&w6->device);
        bind(cell, name, path, 1, ActionData(stored));
        // Read directly after the binding, before a key event is sent: the id must be in the file
        // by then, or a restart would give the same key another context.
        id = readJson(path + "/manifest.json").value("Actions").toObject().value(key).toObject().value("ActionID").toString();
        QVERIFY2(QRegularExpression(idPattern).match(id).hasMatch(), qPrintable(id));
        QCOMPARE(cell.actionID(), id);
        cell.sendKeyDown();
        cell.sendKeyUp();
    }
    const QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    QStringList events;
    // The frames from binding and from the key events must share one context. An id generated anew
    // for each event would fail here at the second frame.
    for (const QString& frame : received) {
        events << parse(frame).value("event").toString();
        QCOMPARE(parse(frame).value("context").toString(), withoutDashes(id));
    }
    QCOMPARE(events, (QStringList{"willAppear", "titleParametersDidChange", "keyDown", "keyUp"}));
    const QJsonObject down = parse(received.at(2)).value("payload").toObject();
    // The fallback -1 separates a real 0 from a missing entry.
    QCOMPARE(down.value("userDesiredState").toInt(-1), 0);

    // A second binding of what the page now holds: the same context.
    const QJsonObject again = readJson(path + "/manifest.json").value("Actions").toObject().value(key).toObject();
    TBActionCanvasLabel second(&w6->device);
    const int before = frames(echoUUID).size();
    bind(second, name, path, 1, ActionData(again));
    const QStringList rebound = framesUpToMarker(echoUUID, echoAction, before);
    QCOMPARE(rebound.size(), 2);
    QCOMPARE(parse(rebound.at(0)).value("context").toString(), withoutDashes(id));

    // A sub-action index past the end names no step: no context, nothing stored.
    const QByteArray file = readFile(path + "/manifest.json");
    // The action has no steps at all, so index 3 is past the end. context() can generate and store
    // an id, which is why the file is compared afterwards.
    second.subActionIndex = 3;
    QVERIFY(second.context().isEmpty());
    QCOMPARE(readFile(path + "/manifest.json"), file);
    QVERIFY(second.subActions().isEmpty());
}

// ---- Setters --------------------------------------------------------------------------

void TestKeyCell::settersStoreAtOnce_data()
{
    // The setter name and, after one space, its argument. The test splits the text at the first
    // space, so a call without a space passes an empty argument.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("fontStyle");   // of both stored states before the call
    QTest::addColumn<QString>("key");         // the state key written, empty: none
    QTest::addColumn<QJsonValue>("expected"); // its value in every state afterwards
    QTest::addColumn<int>("titleFrames");

    // A refused value has no effect at all: 50 is not cut down to a permitted size, the page stays
    // as it is and the plugin hears nothing.
    QTest::newRow("size out of range") << "setFontSize 50" << "Bold" << "" << QJsonValue() << 0;
    QTest::newRow("size") << "setFontSize 20" << "Bold" << "FontSize" << QJsonValue(20) << 1;
    // FontStyle holds both flags in one text, so switching one must keep the other: "Bold Italic"
    // without bold becomes "Italic", and "Bold" without bold becomes an empty text rather than
    // "Regular".
    QTest::newRow("bold off keeps italic") << "setBold 0" << "Bold Italic" << "FontStyle" << QJsonValue("Italic") << 1;
    QTest::newRow("bold off, no italic") << "setBold 0" << "Bold" << "FontStyle" << QJsonValue("") << 1;
    QTest::newRow("italic on") << "setItalic 1" << "Bold" << "FontStyle" << QJsonValue("Bold Italic") << 1;
    // The number is stored as one of three words. 36 gives top, 68 bottom and 132 middle; 33 gives
    // middle as well instead of being refused like an invalid font size.
    QTest::newRow("alignment 33") << "setTitleAlignment 33" << "" << "TitleAlignment" << QJsonValue("middle") << 1;
    QTest::newRow("alignment 132") << "setTitleAlignment 132" << "" << "TitleAlignment" << QJsonValue("middle") << 1;
    QTest::newRow("alignment 68") << "setTitleAlignment 68" << "" << "TitleAlignment" << QJsonValue("bottom") << 1;
    QTest::newRow("alignment 36") << "setTitleAlignment 36" << "" << "TitleAlignment" << QJsonValue("top") << 1;
    // The argument is a Qt::CheckState and works the opposite way to its name: 2, checked, stores
    // false, while 1, partially checked, stores true.
    QTest::newRow("show title ticked") << "setShowTitle 2" << "" << "ShowTitle" << QJsonValue(false) << 1;
    QTest::newRow("show title partly") << "setShowTitle 1" << "" << "ShowTitle" << QJsonValue(true) << 1;
    // A colour name is stored in its #rrggbb form, so the page doesn't depend on how the colour
    // was given.
    QTest::newRow("colour") << "setTitleColor red" << "" << "TitleColor" << QJsonValue("#ff0000") << 1;
    // No argument follows, so the family is an empty text, and that is ignored.
    QTest::newRow("empty family") << "setFontFamily" << "" << "" << QJsonValue() << 0;
    QTest::newRow("title") << "setTitle Hello" << "" << "Title" << QJsonValue("Hello") << 1;
    // The action stored by the test already has FOLDER as its ProfileUUID. Setting the value it
    // has must neither write the page nor send a frame.
    QTest::newRow("same folder") << "setTargetProfileUUID FOLDER" << "" << "" << QJsonValue() << 0;
}

void TestKeyCell::settersStoreAtOnce()
{
    QFETCH(QString, call);
    QFETCH(QString, fontStyle);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    QFETCH(int, titleFrames);

    const QPoint p = Utilities::getKeyPosition("QVox-W6", 3);
    const QString coordinates = QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    // Two equal states, so the checks can tell a setter that writes each state from one that
    // writes only the current one.
    const QJsonObject state{{"FontStyle", fontStyle}, {"Title", "t"}};
    const QJsonObject stored{{"ActionID", "00000000-AAAA-BBBB-CCCC-DDDDDDDDDDDD"},
                             {"UUID", echoAction},
                             {"Name", "Echo"},
                             {"Settings", QJsonObject{{"ProfileUUID", "FOLDER"}}},
                             {"State", 0},
                             {"States", QJsonArray{state, state}}};
    QString path;
    const QString name = makeProfile({{coordinates, stored}}, &path);
    TBActionCanvasLabel cell(&w6->device);
    bind(cell, name, path, 3, ActionData(stored));
    // The page as the canvas leaves it after a binding: stored once.
    TBProfileManager::instance()->onInsertAction(name, path, cell.actionData());
    const QString manifestPath = path + "/manifest.json";
    // Taken after the page was stored once. Comparing with the file from makeProfile would count
    // that first store as a change made by the setter.
    const QByteArray before = readFile(manifestPath);
    // The binding has just sent its own titleParametersDidChange. Waiting for it here keeps it out
    // of the number of frames expected from the setter.
    const int from = settled(echoUUID, echoAction);

    // "setFontSize 20" becomes the name setFontSize and the argument 20. The argument is
    // everything after the first space, so it may contain spaces itself.
    const QString verb = call.section(' ', 0, 0);
    const QString argument = call.section(' ', 1);
    if (verb == "setFontSize")
        cell.setFontSize(argument.toInt());
    else if (verb == "setBold")
        cell.setBold(argument == "1");
    else if (verb == "setItalic")
        cell.setItalic(argument == "1");
    else if (verb == "setTitleAlignment")
        cell.setTitleAlignment(argument.toInt());
    else if (verb == "setShowTitle")
        cell.setShowTitle(Qt::CheckState(argument.toInt()));
    else if (verb == "setTitleColor")
        cell.setTitleColor(QColor(argument));
    else if (verb == "setFontFamily")
        cell.setFontFamily(argument);
    else if (verb == "setTitle")
        cell.setTitle(argument);
    else if (verb == "setTargetProfileUUID")
        cell.setTargetProfileUUID(argument);
    else
        QFAIL("unknown call");

    // One call gives at most one frame although two states are written: the title parameters are
    // sent once per change, not once per state.
    const QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    QCOMPARE(received.size(), titleFrames);
    for (const QString& frame : received)
        QCOMPARE(parse(frame).value("event").toString(), QString("titleParametersDidChange"));

    // Rows without a key are the calls that must be ignored, so the page has to be the same byte
    // for byte.
    if (key.isEmpty()) {
        QCOMPARE(readFile(manifestPath), before);
        return;
    }
    const QJsonObject action = readJson(manifestPath).value("Actions").toObject().value(coordinates).toObject();
    const QJsonArray states = action.value("States").toArray();
    QCOMPARE(states.size(), 2);
    for (const QJsonValue& s : states)
        QCOMPARE(s.toObject().value(key), expected);
    // Met by the "size" row alone. Its frame must carry the new 20 along with the Bold that was
    // stored before, so it is built from the updated state and not from the argument only.
    if (titleFrames > 0 && key == "FontSize") {
        const QJsonObject parameters =
            parse(received.at(0)).value("payload").toObject().value("titleParameters").toObject();
        QCOMPARE(parameters.value("fontSize").toInt(), 20);
        QCOMPARE(parameters.value("fontStyle").toString(), QString("Bold"));
    }
}

void TestKeyCell::fieldDefaults_data()
{
    // Settings and state are put into the record as they are, so a row can hold values of the
    // wrong type. Expected values are texts so that numbers, flags and colours fit into one
    // column.
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    const QJsonObject none;
    QTest::newRow("page absent") << none << none << "pageIndex" << "1";
    // A stored 0 is a valid page and must not be taken for a missing one, whose default is 1.
    QTest::newRow("page 0") << QJsonObject{{"PageIndex", 0}} << none << "pageIndex" << "0";
    QTest::newRow("volume absent") << none << none << "volume" << "50";
    QTest::newRow("browser absent") << none << none << "openInBrowser" << "true";
    QTest::newRow("mouse event absent") << none << none << "mouseEventIndex" << "-1";
    // The volume has to be a number: the text "80" is not converted and reads as the default 50.
    // The font size in the next row does accept a number written as text.
    QTest::newRow("volume of another type") << QJsonObject{{"volume", "80"}} << none << "volume" << "50";
    QTest::newRow("size text") << none << QJsonObject{{"FontSize", "12"}} << "fontSize" << "12";
    // Text that can't be converted is treated like a missing size, so it gives the model's default
    // 13 and not 0.
    QTest::newRow("size garbage") << none << QJsonObject{{"FontSize", "abc"}} << "fontSize" << "13";
    QTest::newRow("size absent on W6") << none << none << "fontSize" << "13";
    // A wrong type and a missing entry differ here: the text "true" reads as false, while an
    // absent ShowTitle reads as true.
    QTest::newRow("show title not a bool") << none << QJsonObject{{"ShowTitle", "true"}} << "isShowTitle" << "false";
    QTest::newRow("show title absent") << none << none << "isShowTitle" << "true";
    QTest::newRow("colour invalid") << none << QJsonObject{{"TitleColor", "nope"}} << "titleColor" << "#ffffff";
    QTest::newRow("alignment empty") << none << QJsonObject{{"TitleAlignment", ""}} << "titleAlignment" << "bottom";
}

void TestKeyCell::fieldDefaults()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QJsonObject, state);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // Detached, so the record is copied without being bound: no profile is needed and the values
    // reach the getters unchanged.
    TBActionCanvasLabel cell(&w6->device);
    cell.setActionLocation(TBActionCanvasLabel::DetachedLocation);
    ActionData action;
    action.UUID = QStringLiteral("com.velmora.tessaboard.system.website");
    action.Settings = settings;
    action.States = QJsonArray{state};
    cell.setActionData(action);

    // Stays empty if a row names a field that isn't handled below. No row expects an empty text,
    // so a misspelt field name fails instead of passing.
    QString value;
    if (field == "pageIndex")
        value = QString::number(cell.pageIndex());
    else if (field == "volume")
        value = QString::number(cell.volume());
    else if (field == "openInBrowser")
        value = cell.openInBrowser() ? "true" : "false";
    else if (field == "mouseEventIndex")
        value = QString::number(cell.mouseEventIndex());
    else if (field == "fontSize")
        value = QString::number(cell.fontSize(0));
    else if (field == "isShowTitle")
        value = cell.isShowTitle(0) ? "true" : "false";
    else if (field == "titleColor")
        value = cell.titleColor(0).name();
    else if (field == "titleAlignment")
        value = cell.titleAlignment(0);
    QCOMPARE(value, expected);

    // Past the end everything reads its default, for the sub-action getters too.
    QCOMPARE(cell.fontSize(5), 13);
    QVERIFY(cell.isShowTitle(5));
    // The action has no steps. A bad sub-action index must not fall back to the action's own
    // settings, so settings() is empty even in the rows that set some.
    cell.subActionIndex = 2;
    QCOMPARE(cell.volume(), 50);
    QVERIFY(cell.settings().isEmpty());
    QVERIFY(cell.title(0).isEmpty());
}

// ---- Availability and reload ---------------------------------------------------------------

void TestKeyCell::unavailableActionSendsNothingAndReloadSaysGoodbye()
{
    // Follows from the store cache written in initTestCase, which lists the second plugin for the
    // W8 only. Without this precondition the silence checked below would prove nothing.
    QVERIFY(TBPluginManager::isActionUnavailable("QVox-W6", unofferedAction));
    QVERIFY(!TBPluginManager::isActionUnavailable("QVox-W8", unofferedAction));

    const QPoint p = Utilities::getKeyPosition("QVox-W6", 4);
    const QString key = QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    const QJsonObject unoffered{{"ActionID", "11111111-2222-3333-4444-555555555555"}, {"UUID", unofferedAction},
                                {"States", QJsonArray{QJsonObject()}}};
    QString path;
    const QString name = makeProfile({{key, unoffered}}, &path);

    TBActionCanvasLabel cell(&w6->device);
    const int from = frames(unofferedUUID).size();
    bind(cell, name, path, 4, ActionData(unoffered));
    TBProfileManager::instance()->onInsertAction(name, path, cell.actionData());
    // Being unavailable doesn't remove the action: the cell and the page keep its UUID, so the
    // user's key is not lost on a model that can't use it.
    QCOMPARE(cell.actionUUID(), unofferedAction);
    QCOMPARE(readJson(path + "/manifest.json").value("Actions").toObject().value(key).toObject().value("UUID").toString(),
             unofferedAction);
    QCOMPARE(framesUpToMarker(unofferedUUID, unofferedAction, from), QStringList());

    // An available action reloaded because its plugin went away.
    const QJsonObject echo{{"ActionID", "66666666-7777-8888-9999-000000000000"}, {"UUID", echoAction},
                           {"Settings", QJsonObject{{"a", 1}}}, {"States", QJsonArray{QJsonObject()}}};
    TBActionCanvasLabel available(&w6->device);
    bind(available, name, path, 4, ActionData(echo));
    // Both spies are created after the binding, so they count the signals of the reload alone.
    QSignalSpy goodbye(&available, &TBActionCanvasLabel::sigWillDisappearForPrivatePluginAction);
    QSignalSpy redrawn(&available, &TBActionCanvasLabel::tryToUpdateChoosingLabelPixmap);
    // Waits for the two frames of the binding, which would otherwise be mistaken for frames of the
    // reload.
    const int before = settled(echoUUID, echoAction);
    available.reloadAction(true, true);
    const QStringList received = framesUpToMarker(echoUUID, echoAction, before);
    // A single frame: the goodbye is not followed by a new willAppear.
    QCOMPARE(received.size(), 1);
    const QJsonObject frame = parse(received.at(0));
    QCOMPARE(frame.value("event").toString(), QString("willDisappear"));
    QCOMPARE(frame.value("context").toString(), QString("66666666777788889999000000000000"));
    // The payload of willDisappear has the same five entries as that of willAppear.
    QCOMPARE(keysOf(frame.value("payload").toObject()),
             (QStringList{"controller", "coordinates", "isInMultiAction", "settings", "state"}));
    QCOMPARE(goodbye.size(), 1);
    QCOMPARE(redrawn.size(), 1);

    // Both flags false: nothing is sent.
    const int quiet = frames(echoUUID).size();
    available.reloadAction(false, false);
    QCOMPARE(framesUpToMarker(echoUUID, echoAction, quiet), QStringList());
}

// ---- Multi-actions ------------------------------------------------------------------------

void TestKeyCell::subActionEvents()
{
    // FontSize and TitleColor stand directly in the step here, not in a state, and both hold
    // unusable values, so the title parameters have to fall back to defaults.
    const QJsonObject first{{"ActionID", "AAAAAAAA-0000-0000-0000-000000000001"}, {"UUID", echoAction},
                            {"Settings", QJsonObject{{"n", 1}}}, {"State", 1},
                            {"FontSize", "0"}, {"TitleColor", "not a colour"}};
    const QJsonObject builtIn{{"ActionID", "AAAAAAAA-0000-0000-0000-000000000002"}, {"UUID", ""}};
    const QJsonObject second{{"ActionID", "AAAAAAAA-0000-0000-0000-000000000003"}, {"UUID", echoAction},
                             {"Settings", QJsonObject{{"n", 2}}}};
    // The outer two steps belong to the echo plugin. The middle one gets no frame, but it still
    // takes index 1, so the last step is index 2.
    const QJsonArray steps{first, builtIn, second};
    const QPoint p = Utilities::getKeyPosition("QVox-W6", 5);
    const QString key = QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    const QJsonObject stored{{"ActionID", "BBBBBBBB-0000-0000-0000-000000000000"}, {"UUID", routine},
                             {"Actions", steps}, {"States", QJsonArray{QJsonObject()}}};
    QString path;
    const QString name = makeProfile({{key, stored}}, &path);

    TBActionCanvasLabel cell(&w6->device);
    bind(cell, name, path, 5, ActionData(stored));
    // Waits until anything caused by the binding has arrived, so that just the two calls below are
    // counted.
    int from = settled(echoUUID, echoAction);
    // An empty list means no filter, while the next call names the actions it is meant for. Both
    // reach the same two steps here.
    cell.sendWillAppearToSubActions({});
    cell.sendTitleParametersDidChangeToSubActions({echoAction});
    QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    // Two steps times two events: the willAppear of steps 0 and 2 at indexes 0 and 1, then their
    // title parameters at 2 and 3.
    QCOMPARE(received.size(), 4);
    const QJsonObject appearFirst = parse(received.at(0));
    QCOMPARE(appearFirst.value("event").toString(), QString("willAppear"));
    QCOMPARE(appearFirst.value("context").toString(), QString("AAAAAAAA000000000000000000000001"));
    QCOMPARE(appearFirst.value("payload").toObject().value("isInMultiAction").toBool(), true);
    // The state comes from the step's own State entry; the surrounding routine has none.
    QCOMPARE(appearFirst.value("payload").toObject().value("state").toInt(), 1);
    QCOMPARE(appearFirst.value("payload").toObject().value("settings").toObject(), (QJsonObject{{"n", 1}}));
    QCOMPARE(parse(received.at(1)).value("context").toString(), QString("AAAAAAAA000000000000000000000003"));
    const QJsonObject titleFirst = parse(received.at(2)).value("payload").toObject().value("titleParameters").toObject();
    // The text "0" is no usable size. The fallback for a step is 8 even on the W6, where a cell's
    // own state falls back to 13.
    QCOMPARE(titleFirst.value("fontSize").toInt(), 8);
    QCOMPARE(titleFirst.value("titleColor").toString(), QString("#ffffff"));

    // Editing one step: its id, its settings, in a multi-action.
    cell.subActionIndex = 2;
    from = frames(echoUUID).size();
    cell.sendKeyDown();
    received = framesUpToMarker(echoUUID, echoAction, from);
    QCOMPARE(received.size(), 1);
    QCOMPARE(parse(received.at(0)).value("context").toString(), QString("AAAAAAAA000000000000000000000003"));
    QCOMPARE(parse(received.at(0)).value("payload").toObject().value("isInMultiAction").toBool(), true);
    QCOMPARE(parse(received.at(0)).value("payload").toObject().value("settings").toObject(), (QJsonObject{{"n", 2}}));

    // A step without id gets one, stored into the step.
    cell.subActionIndex = -1;
    // Replaced through a copy of the step list while no step is selected, so the list is written
    // into the routine itself.
    QJsonArray withoutId = steps;
    withoutId.replace(0, QJsonObject{{"UUID", echoAction}});
    cell.setSubActions(withoutId);
    cell.subActionIndex = 0;
    // context() does more than read: for a step without an id it generates one and writes it into
    // the page, as the next lines confirm.
    const QString made = cell.context();
    const QJsonObject page = readJson(path + "/manifest.json").value("Actions").toObject().value(key).toObject();
    const QString storedId = page.value("Actions").toArray().at(0).toObject().value("ActionID").toString();
    QVERIFY2(QRegularExpression(idPattern).match(storedId).hasMatch(), qPrintable(storedId));
    QCOMPARE(made, withoutDashes(storedId));
    // Storing the id must change one step and leave the other two in the list.
    QCOMPARE(page.value("Actions").toArray().size(), 3);

    // A sub-action's settings keep the folder the step opens.
    cell.subActionIndex = 1;
    cell.setSettings(QJsonObject{{"ProfileUUID", "CHILD"}});
    // The new settings don't mention ProfileUUID. For a step it is carried over from the old ones,
    // so the result holds both entries; other old settings would have to be passed again.
    cell.setSettings(QJsonObject{{"other", true}});
    const QJsonObject step = readJson(path + "/manifest.json")
                                 .value("Actions").toObject().value(key).toObject()
                                 .value("Actions").toArray().at(1).toObject();
    QCOMPARE(step.value("Settings").toObject(), (QJsonObject{{"other", true}, {"ProfileUUID", "CHILD"}}));
    // On the own action the old value goes.
    cell.subActionIndex = -1;
    cell.setSettings(QJsonObject{{"ProfileUUID", "OWN"}});
    // The same two calls with no step selected: here the new settings replace the old ones
    // completely.
    cell.setSettings(QJsonObject{{"other", true}});
    QCOMPARE(cell.settingsObject(), (QJsonObject{{"other", true}}));

    // A title set on a step goes into its states only; the plugin is not told.
    cell.subActionIndex = 2;
    // With a step selected, the states go into that step. The second one is empty, to show that a
    // title is added there too and not just replaced.
    cell.setStates(QJsonArray{QJsonObject{{"Title", "a"}}, QJsonObject()});
    // Drains whatever the calls before may have sent, so the silence checked next is that of
    // setTitle().
    from = settled(echoUUID, echoAction);
    cell.setTitle("step");
    QCOMPARE(framesUpToMarker(echoUUID, echoAction, from), QStringList());
    QJsonArray stepStates = readJson(path + "/manifest.json")
                                .value("Actions").toObject().value(key).toObject()
                                .value("Actions").toArray().at(2).toObject().value("States").toArray();
    QCOMPARE(stepStates, (QJsonArray{QJsonObject{{"Title", "step"}}, QJsonObject{{"Title", "step"}}}));
    QCOMPARE(cell.title(1), QString("step"));
    // Writing one past the last step appends it.
    cell.subActionIndex = -1;
    // The list has three steps, so index 3 is exactly its end and makes it four. The second call
    // with index 3 finds a step there and replaces it, so the number stays four.
    cell.setSubAction(QJsonObject{{"UUID", echoAction}}, 3);
    QCOMPARE(cell.subActions().size(), 4);
    cell.setSubAction(QJsonObject{{"UUID", routine}}, 3);
    QCOMPARE(cell.subActions().size(), 4);
    QCOMPARE(cell.subAction(3).value("UUID").toString(), routine);

    // A carousel asked about one plugin's actions sends nothing.
    const QJsonObject lunbo{{"ActionID", "CCCCCCCC-0000-0000-0000-000000000000"}, {"UUID", carousel},
                            {"Actions", steps}, {"States", QJsonArray{QJsonObject()}}};
    TBActionCanvasLabel carouselCell(&w6->device);
    bind(carouselCell, name, path, 6, ActionData(lunbo));
    from = settled(echoUUID, echoAction);
    carouselCell.sendWillAppearToSubActions({echoAction});
    QCOMPARE(framesUpToMarker(echoUUID, echoAction, from), QStringList());
}

// ---- Relays and lamp commands -------------------------------------------------------------------

void TestKeyCell::relayAndLampCommands()
{
    const QJsonObject stored{{"ActionID", "DDDDDDDD-0000-0000-0000-000000000000"}, {"UUID", echoAction},
                             {"States", QJsonArray{QJsonObject()}}};
    QString path;
    // An empty page is enough: the action brings its own id, so the binding has nothing to store.
    const QString name = makeProfile({}, &path);
    TBActionCanvasLabel cell(&w6->device);
    bind(cell, name, path, 1, ActionData(stored));
    int from = settled(echoUUID, echoAction);
    // The message already has a context. The cell overwrites it with its own, so whoever composed
    // the message can't address another key: "zzz" arrives as the cell's id without dashes.
    cell.sendToPlugin(QStringLiteral("{\"x\":1,\"context\":\"zzz\"}"));
    // Text that isn't JSON is not dropped; it becomes an object that holds nothing but the
    // context.
    cell.sendToPlugin(QStringLiteral("not json"));
    QStringList received = framesUpToMarker(echoUUID, echoAction, from);
    QCOMPARE(received.size(), 2);
    QCOMPARE(parse(received.at(0)), (QJsonObject{{"x", 1}, {"context", "DDDDDDDD000000000000000000000000"}}));
    QCOMPARE(parse(received.at(1)), (QJsonObject{{"context", "DDDDDDDD000000000000000000000000"}}));

    // Dial events carry their own payloads.
    from = frames(echoUUID).size();
    cell.sendDialDown();
    // Turned two steps back while pressed. The sign of the ticks has to reach the plugin, since it
    // gives the direction.
    cell.sendDialRotate(-2, true);
    cell.sendDialUp();
    cell.sendPropertyInspectorDidAppear();
    received = framesUpToMarker(echoUUID, echoAction, from);
    QCOMPARE(received.size(), 4);
    // Compared with willAppear, the dial payload has neither state nor isInMultiAction.
    QCOMPARE(keysOf(parse(received.at(0)).value("payload").toObject()),
             (QStringList{"controller", "coordinates", "settings"}));
    const QJsonObject rotate = parse(received.at(1)).value("payload").toObject();
    QCOMPARE(rotate.value("ticks").toInt(), -2);
    QCOMPARE(rotate.value("pressed").toBool(), true);
    QCOMPARE(parse(received.at(2)).value("event").toString(), QString("dialUp"));
    // The payload is left out altogether here, not sent as an empty object.
    QVERIFY(!parse(received.at(3)).contains("payload"));

    // Lamp commands reach only an open deck: the first, sent before the open,
    // is dropped, so the deck logs exactly one.
    Deck lamp(QStringLiteral("QVox-W8"), QStringLiteral("KCLAMP"));
    QVERIFY(lamp.opened);
    // The deck is open after its construction, so it is closed first to get a device that exists
    // but has no connection.
    lamp.device.closeHidDevice();
    QVERIFY(!lamp.device.isHidDeviceOpen());
    TBActionCanvasLabel lampCell(&lamp.device);
    lampCell.sendLampControlBytes({0x01, 0x02});
    const TBModelInfo* w8 = TBModelCatalogue::find("QVox-W8");
    // Opened again with the ids from the model catalogue and the serial given to the deck above,
    // so the same virtual deck is found.
    QVERIFY(lamp.device.openHidDevice(w8->vendorId, w8->productId, "KCLAMP"));
    lampCell.sendLampControlBytes({0x03});
    // Waits until the deck has logged the command before closing, so that closing can't overtake
    // it.
    QVERIFY(lamp.process.waitFor("lamp"));
    lamp.device.closeHidDevice();
    // The device has been closed twice by now, so the second close entry is awaited. Once it is
    // there, the deck has logged what came before it, and the number of lamp entries read next is
    // final.
    QVERIFY(lamp.process.waitFor("close", 2));
    QCOMPARE(lamp.process.log("lamp").size(), 1);
}

// Supplies main() with an application object and runs the private slots as tests. The .moc file
// has to be included below because a class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TestKeyCell)
#include "tst_keycell.moc"
