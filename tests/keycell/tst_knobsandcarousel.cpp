// Knob events of knob cells, and carousel keys, on TBDevices opened on VirtualDecks: the input
// layer's record back end shows what the built-in knob actions send, the echo
// test plugin behind the real plugin server what plugins receive, and the
// profile store's page manifests what the knob stores.
//
// Fast turns are events delivered within one turn of the event loop: no time-out
// of the knobs' repeat windows can run between them. A pause is waited for
// through the repeat state's own values, never by sleeping.

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "core/tbcoreconfiguration.h"
#include "inputrecord.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbknobrepeatstate.h"
#include "keycellkit.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "simulatedkeyboardevent.h"
#include "tbdevice.h"
#include "testfiles.h"
#include "utilities.h"

using namespace PluginHostKit;
using KeyCellKit::Deck;
using TestFiles::readJson;

namespace {

const QString echoAction = QStringLiteral("com.test.echo.act");
const QString prefix = QStringLiteral("com.velmora.tessaboard.");
const QString volume = prefix + "system.volume";
const QString multimedia = prefix + "system.multimedia";
const QString mouseEvent = prefix + "mouse.event";
const QString groupAction = prefix + "system.KnobOperatingGroup";
const QString wheel = prefix + "multiactions.ActionWheel";
const QString trigger = prefix + "multiactions.ActionTrigger";
const QString carousel = prefix + "multiactions.LunBo";
const QString quickHotkey = QStringLiteral("com.quorvex.tessaboard.knob.quick.hotkey.test");

using InputRecord::recordPath;

// The input recorded so far, one token a line: "175↓", "175↑", "wheel:-3".
QStringList recorded()
{
    // A key record becomes its code and an arrow, so vk 175 going down reads 175↓. A wheel record
    // keeps just its name, and a record without an event name is dropped. The index of a token is
    // therefore its place among named events, which is why tests take recorded().size() as their
    // starting point.
    QStringList out;
    for (const QJsonObject& o : InputRecord::recordedEvents()) {
        const QString event = o.value("event").toString();
        if (event == "key")
            out << QString::number(o.value("vk").toInt()) + (o.value("down").toBool() ? "↓" : "↑");
        else if (event == "wheel")
            out << "wheel";
        else if (!event.isEmpty())
            out << event;
    }
    return out;
}

// The tokens from `from` up to a marker key sent now.
QStringList recordedUpToMarker(int from)
{
    return KeyCellKit::recordedUpToMarker(recorded, from);
}

// A single flat colour lets a test identify an uploaded image from its centre pixel alone.
QImage solid(QColor colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The PNG is written into memory through the buffer, which must be open for writing before save()
// is called. The result can stand in a state's Image field without any file on disk.
QString dataUrl(QColor colour)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solid(colour).save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

// The number n makes the ActionID unique and is padded to twelve decimal digits: n = 11 gives
// a1b2c3d4-0000-4000-8000-000000000011. Entries used in one test need different numbers, because
// their contexts are derived from this ID and would otherwise be equal.
QJsonObject entry(const QString& uuid, int n, const QJsonObject& settings = {}, const QString& image = QString())
{
    return {{"UUID", uuid},
            {"ActionID", QStringLiteral("a1b2c3d4-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))},
            {"Settings", settings},
            {"States", QJsonArray{QJsonObject{{"Image", image}}}}};
}

// Plugin frames name a sub-action by its ActionID without the dashes, so entry 11 is expected as
// a1b2c3d4000040008000000000000011.
QString contextOf(const QJsonObject& sub)
{
    return sub.value("ActionID").toString().remove('-');
}

// A run is at rest when its count is back at 1 and no last kind is held. The repeat state is one
// instance for the whole process, so a test that expects the first step of a run must wait here,
// or turns of an earlier test could still count. Returns false after ten seconds.
bool waitForRunReset(TBKnobRepeatState::Run run)
{
    TBKnobRepeatState* state = TBKnobRepeatState::instance();
    return QTest::qWaitFor([&]() { return state->count(run) == 1 && state->lastKind(run) == -1; }, 10000);
}

}  // namespace

// Qt Test calls the private slots in the order they are declared, so moving one changes what state
// the next one finds. The decks, the plugins and the repeat state are shared by the tests, while
// each knob() call gives its cell a fresh page.
class TestKnob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // First: it needs a process where no quick-hotkey event came before.
    void quickHotkeyBursts();
    void volumeSpeedsUp();
    void trackKeyFeedback_data();
    void trackKeyFeedback();
    void keypadCellResetsTheScreenTimerOnly();
    void mouseEventHoldsModifiers();
    void pluginDialEvents();
    void knobGroup_data();
    void knobGroup();
    void actionWheel();
    void actionTrigger();

    void carouselSteps();
    void carouselWithoutSubActions();

private:
    // The cell is built on the deck's device, so it must be destroyed before that deck. Tests get
    // this by holding it in a local variable declared after the deck.
    std::unique_ptr<TBActionCanvasLabel> knob(Deck& deck, const QString& uuid, const QJsonObject& settings,
                                              const QJsonArray& actions = {}, const QString& controller = "Knob");
    // Reads the page manifest from disk at every call, so it shows what was really saved and not
    // what the cell holds in memory.
    QJsonObject stored(const TBActionCanvasLabel& c) const;
    // The echo plugin's frames from `from` up to a marker sent now.
    QList<QJsonObject> echoFramesUpToMarker(int from);
    // A count taken before an action serves as the starting index for the frames that the action
    // causes.
    int echoFrames() const { return log.entries("frame", echoUUID).size(); }

    // Both point to singletons that are freed through release() in cleanupTestCase(), never
    // deleted here.
    TBPluginManager* manager = nullptr;
    TBPluginServer* server = nullptr;
    EchoLog log;
    QString echoUUID;
    std::unique_ptr<Deck> w6;
    std::unique_ptr<Deck> w7;
    // The two counters only grow, so no page folder name and no marker text is used twice in a
    // run.
    int profiles = 0;
    int markers = 0;
    // Maps a cell to its page folder for stored(). Entries are not removed when a cell goes; a
    // later cell at the same address overwrites the old entry in knob().
    QMap<const TBActionCanvasLabel*, QString> pagePaths;
};

void TestKnob::initTestCase()
{
    // The environment is set before the plugin manager, the server and the decks are created, so
    // whatever reads it during their start finds these values.
    qputenv("TB_AUDIOCAPTURE", "none");
    const QString volumes = qEnvironmentVariable("TB_TEST_TMP") + "/volumes.json";
    TestFiles::writeJson(volumes, {{"speakerVolume", 40}, {"speakerMute", false}, {"micVolume", 30},
                                   {"micMute", false}, {"available", true}});
    qputenv("TB_VOLUME_BACKEND", ("fake:" + volumes).toUtf8());
    // Without a record file the key checks would have nothing to read, so the whole run stops
    // here.
    QVERIFY(!recordPath().isEmpty());
    log = EchoLog(QStringLiteral("knob-echo.log"));
    manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
    QVERIFY(manager);
    manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
    server = TBPluginServer::instance();

    // Starts an echo plugin that declares the given actions and returns its UUID; an empty result
    // means it did not start and fails the checks below.
    const auto start = [this](const QString& folder, const QJsonArray& actions) {
        return KeyCellKit::startEcho(manager, folder, {{"Actions", actions}});
    };
    const auto action = [](const QString& uuid) { return QJsonObject{{"UUID", uuid}, {"States", QJsonArray{QJsonObject()}}}; };
    echoUUID = start("com.test.echo.sdPlugin", {action(echoAction)});
    // Built-in actions are available while a plugin declares them.
    QJsonArray builtIns;
    for (const QString& id : QStringList{volume, multimedia, mouseEvent, groupAction, wheel, trigger, carousel, quickHotkey})
        builtIns.append(action(id));
    QVERIFY(!start("com.test.builtins.sdPlugin", builtIns).isEmpty());
    QVERIFY(!echoUUID.isEmpty());

    // The decks open after both plugins have declared their actions, so the actions are known by
    // the time a cell is bound to one.
    w6 = std::make_unique<Deck>("QVox-W6", "KNW6");
    w7 = std::make_unique<Deck>("QVox-W7", "KNW7");
    QVERIFY(w6->opened && w7->opened);
}

void TestKnob::cleanupTestCase()
{
    // The decks go first, so that no open device outlives the managers released after them.
    w6.reset();
    w7.reset();
    TBPluginManager::release();
    TBPluginServer::release();
    TBProfileManager::release();
}

// A knob cell bound to the action on a page of its own, stored there as the canvas would.
std::unique_ptr<TBActionCanvasLabel> TestKnob::knob(Deck& deck, const QString& uuid, const QJsonObject& settings,
                                                    const QJsonArray& actions, const QString& controller)
{
    // The counter is padded to four digits, so the first cell gets
    // KNOB0001-0000-0000-0000-000000000000.sdProfile.
    const QString name =
        QStringLiteral("KNOB%1-0000-0000-0000-000000000000.sdProfile").arg(++profiles, 4, 10, QLatin1Char('0'));
    const QString path = QDir::toNativeSeparators(Utilities::getProfilesPath() + '/' + name);
    // The manifest must be on disk before onInsertAction() below, which adds the action to this
    // page. It starts with no actions and names the deck's own UUID as its device.
    TestFiles::writeJson(path + "/manifest.json", {{"Actions", QJsonObject()},
                                                   {"DeviceUUID", deck.device.getCurrentDeviceUUID()},
                                                   {"Name", "Knobs"},
                                                   {"Version", "1.0"}});
    // Location, controller and page are set before the action data, so that the cell already knows
    // its place when the action arrives.
    auto c = std::make_unique<TBActionCanvasLabel>(&deck.device);
    c->resize(80, 80);
    c->setActionLocation(1);
    c->setController(controller);
    c->setProfileKey(name);
    c->setProfilePath(path);
    c->resetAction();
    ActionData action;
    action.ActionID = TBProfileManager::instance()->getNewActionID();
    action.UUID = uuid;
    action.Settings = settings;
    action.Actions = actions;
    action.States = QJsonArray{QJsonObject()};
    c->setActionData(action);
    // What is stored is the cell's own copy of the data, not the local one. stored() later finds
    // the entry by the coordinates in that copy, so the two have to agree.
    TBProfileManager::instance()->onInsertAction(name, path, c->actionData());
    pagePaths.insert(c.get(), path);
    return c;
}

QJsonObject TestKnob::stored(const TBActionCanvasLabel& c) const
{
    // A missing file, page entry or key ends in an empty object rather than an error. A caller
    // that needs to tell a missing number from 0 has to pass its own default, as actionWheel()
    // does with -1.
    const QJsonObject actions = readJson(pagePaths.value(&c) + "/manifest.json").value("Actions").toObject();
    return actions.value(c.actionData().coordinates).toObject();
}

QList<QJsonObject> TestKnob::echoFramesUpToMarker(int from)
{
    // Events already posted are delivered first, so that frames they cause are sent ahead of the
    // marker and fall inside the returned range.
    QCoreApplication::sendPostedEvents();
    return KeyCellKit::frameObjectsUpToMarker(log, echoUUID, echoAction, QStringLiteral("QVox-W6"),
                                              QStringLiteral("KNOBMARKER%1").arg(++markers), from);
}

// ---- Repeats -------------------------------------------------------------------------

void TestKnob::quickHotkeyBursts()
{
    TBKnobRepeatState* state = TBKnobRepeatState::instance();
    // The turn to the right takes the middle of the three Hotkeys entries; the outer two stay
    // empty.
    QJsonObject turnRight{{"VKeyCode", 65}};
    auto c = knob(*w6, quickHotkey, {{"Coalesce", true}, {"Hotkeys", QJsonArray{QJsonObject(), turnRight, QJsonObject()}}});
    // Chords are counted straight after each event, without returning to the event loop, so the
    // result shows how many chords that one event sent. A burst of n events gives a list of n
    // counts.
    const auto burst = [&](int events) {
        QList<int> chords;
        for (int i = 0; i < events; ++i) {
            const int from = recorded().size();
            c->performDialAction(KnobStepPlus, false);
            chords << recorded().mid(from).count("65↓");
        }
        return chords;
    };
    // The very first event after the start counts as a follow-up.
    QCOMPARE(burst(5), (QList<int>{10, 10, 20, 20, 30}));
    // After the pause the next event counts as a first one and sends a single chord. The five that
    // follow repeat the numbers of the first burst: 10, 10, 20, 20, 30.
    QVERIFY(QTest::qWaitFor([&]() { return state->quickHotkeyIdle(); }, 10000));
    QCOMPARE(burst(6), (QList<int>{1, 10, 10, 20, 20, 30}));

    // Every modifier flag, Caps Lock and a key: the whole list is one chord.
    QJsonObject everything{{"VKeyCode", 65}, {"CapsLock", true}};
    // Eight modifier flags, Caps Lock and the key make ten keys, so one chord leaves twenty
    // tokens: ten down, then ten up.
    for (const char* flag : {"KeyCmd", "RKeyCmd", "KeyCtrl", "RKeyCtrl", "KeyShift", "RKeyShift", "KeyOption", "RKeyOption"})
        everything.insert(flag, true);
    auto all = knob(*w6, quickHotkey, {{"Coalesce", true}, {"Hotkeys", QJsonArray{QJsonObject(), everything, QJsonObject()}}});
    // Without this wait the event would still count as a follow-up of the burst above and send ten
    // chords instead of one.
    QVERIFY(QTest::qWaitFor([&]() { return state->quickHotkeyIdle(); }, 10000));
    const int from = recorded().size();
    all->performDialAction(KnobStepPlus, false);
    const QStringList keys = recordedUpToMarker(from);
    QCOMPARE(keys.size(), 20);
    for (int i = 0; i < 10; ++i) {
        // Keys are released in the reverse order of their presses, so token i pairs with token 19
        // - i: the first key down is the last one up. chopped(1) takes the arrow off to compare
        // the codes.
        QVERIFY2(keys.at(i).endsWith("↓") && keys.at(19 - i).endsWith("↑"), qPrintable(keys.join(' ')));
        QCOMPARE(keys.at(19 - i).chopped(1), keys.at(i).chopped(1));
    }
    // The plain key goes down last, after everything that modifies it, and Caps Lock comes just
    // before it.
    QCOMPARE(keys.at(9), QString("65↓"));
    QCOMPARE(keys.at(8), QString("20↓"));
}

void TestKnob::volumeSpeedsUp()
{
    auto c = knob(*w6, volume, {});
    QVERIFY(waitForRunReset(TBKnobRepeatState::Volume));
    // Counts the presses of one key that a single dial event sends. The count is taken at once, so
    // later events cannot add to it.
    const auto presses = [&](KnobActionType type, const QString& key) {
        const int from = recorded().size();
        c->performDialAction(type, false);
        return recorded().mid(from).count(key);
    };
    // Within one run the nth event sends n presses up to the fifth, and the sixth sends none: 1,
    // 2, 3, 4, 5, 0.
    QList<int> counts;
    for (int i = 0; i < 6; ++i)
        counts << presses(KnobStepPlus, "175↓");
    QCOMPARE(counts, (QList<int>{1, 2, 3, 4, 5, 0}));
    // Once the run has timed out, the next two events start again at 1 and 2, which shows that the
    // 0 above belonged to the run and was no lasting stop.
    QVERIFY(waitForRunReset(TBKnobRepeatState::Volume));
    QCOMPARE(presses(KnobStepPlus, "175↓"), 1);
    QCOMPARE(presses(KnobStepPlus, "175↓"), 2);
    // Another direction starts again.
    QCOMPARE(presses(KnobStepMinus, "174↓"), 1);
    // The event that changes direction sends one press and leaves no last kind behind, as after a
    // pause.
    QCOMPARE(TBKnobRepeatState::instance()->lastKind(TBKnobRepeatState::Volume), -1);
}

// The number is how many images the knob itself uploads for one turn, apart from the refresh that
// the test asks for.
void TestKnob::trackKeyFeedback_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("feedbackImages");
    QTest::newRow("W6V25 speeds up, no feedback") << "W6V25" << 0;
    QTest::newRow("PK75W6V25 shows feedback") << "PK75W6V25" << 1;
}

void TestKnob::trackKeyFeedback()
{
    QFETCH(QString, model);
    QFETCH(int, feedbackImages);
    // Each row opens a deck of its own, with a serial number made from the model, so the image
    // counts of the rows cannot mix.
    Deck deck(model, "KNTR" + model);
    QVERIFY(deck.opened);
    auto c = knob(deck, multimedia, {{"actionIdx", 22}});
    // The deck differs from row to row but the repeat state does not, so the second row has to
    // wait until the first row's run is over.
    QVERIFY(waitForRunReset(TBKnobRepeatState::Media));
    const int images = deck.images();
    const int from = recorded().size();
    c->performDialAction(KnobStepPlus, false);
    QCOMPARE(recordedUpToMarker(from), (QStringList{"176↓", "176↑"}));
    // A refresh behind it shows what came before.
    c->refreshKeyOnDevice();
    // The refresh is the last image expected, so its arrival bounds the wait: one image more
    // without feedback, two more with it. This lets the first row prove that nothing came before
    // the refresh.
    QVERIFY(deck.process.waitFor("image", images + feedbackImages + 1));
    // The feedback's own restore may follow later.
    if (feedbackImages == 0)
        QCOMPARE(deck.images(), images + 1);
}

void TestKnob::keypadCellResetsTheScreenTimerOnly()
{
    // Same action as in volumeSpeedsUp(), but the controller is Keypad. The dial event must then
    // send no key, and the marker proves that none is still on its way.
    auto c = knob(*w6, volume, {}, {}, "Keypad");
    const int timers = w6->process.log("screenOffTimer").size();
    const int from = recorded().size();
    c->performDialAction(KnobStepPlus, false);
    QCOMPARE(recordedUpToMarker(from), QStringList());
    // The log is read only after one more entry has arrived; otherwise last() could return an
    // older one.
    QVERIFY(w6->process.waitFor("screenOffTimer", timers + 1));
    QCOMPARE(w6->process.log("screenOffTimer").last().value("value").toInt(), -1);
}

void TestKnob::mouseEventHoldsModifiers()
{
    TBKnobRepeatState* state = TBKnobRepeatState::instance();
    // The held modifiers are shared state too. If one were still down from before, the first turn
    // would not record the 17↓ expected below.
    QVERIFY(QTest::qWaitFor([&]() { return state->modifiersReleased(); }, 10000));
    auto c = knob(*w6, mouseEvent,
                  {{"openModifier", 1}, {"Ctrl", true}, {"mouseEventIndexKnob", 0}, {"amountOfWheelMovementknob", 3}});
    const int from = recorded().size();
    for (int i = 0; i < 3; ++i)
        c->performDialAction(KnobStepPlus, false);
    QVERIFY(!state->modifiersReleased());
    // Three fast turns press Ctrl once and scroll three times. No 17↑ has come yet, because the
    // release waits for a time-out that needs the event loop.
    QCOMPARE(recorded().mid(from), (QStringList{"17↓", "wheel", "wheel", "wheel"}));
    // This wait runs the event loop, so the time-out can fire and add the closing 17↑.
    QVERIFY(QTest::qWaitFor([&]() { return state->modifiersReleased(); }, 10000));
    QCOMPARE(recordedUpToMarker(from), (QStringList{"17↓", "wheel", "wheel", "wheel", "17↑"}));

    // A cell that goes lets go of them at once.
    const int again = recorded().size();
    // The cell is destroyed straight after its turn, before any time-out can run, so the 17↑ can
    // only come from its going.
    c->performDialAction(KnobStepMinus, false);
    c.reset();
    QVERIFY(state->modifiersReleased());
    QCOMPARE(recordedUpToMarker(again), (QStringList{"17↓", "wheel", "17↑"}));
}

// ---- Plugins, groups, wheels and triggers ---------------------------------------------

void TestKnob::pluginDialEvents()
{
    auto c = knob(*w6, echoAction, {});
    // A marker is sent and waited for first, so frames caused by setting up the cell are already
    // counted when from is taken again.
    int from = echoFrames();
    (void)echoFramesUpToMarker(from);
    from = echoFrames();
    c->performDialAction(KnobPress, false);
    // The turns start only when both frames of the press are in, which fixes the order compared
    // below.
    QVERIFY(QTest::qWaitFor([&]() { return echoFrames() >= from + 2; }, 10000));
    c->performDialAction(KnobStepPlus, false);
    c->performDialAction(KnobStepMinus, true);
    const QList<QJsonObject> frames = echoFramesUpToMarker(from);
    QStringList events;
    for (const QJsonObject& f : frames)
        events << f.value("event").toString();
    QCOMPARE(events, (QStringList{"dialDown", "dialUp", "dialRotate", "dialRotate"}));
    const QJsonObject right = frames.at(2).value("payload").toObject();
    const QJsonObject left = frames.at(3).value("payload").toObject();
    // The defaults are chosen so that a missing field fails: toBool(true) must come out false here
    // and toBool(false) must come out true below, while a missing ticks would read 0.
    QCOMPARE(right.value("ticks").toInt(), 1);
    QCOMPARE(right.value("pressed").toBool(true), false);
    QCOMPARE(left.value("ticks").toInt(), -1);
    QCOMPARE(left.value("pressed").toBool(false), true);
}

void TestKnob::knobGroup_data()
{
    QTest::addColumn<bool>("onW6");
    QTest::addColumn<QStringList>("turn");
    QTest::newRow("QVox-W6 steps the volume") << true << QStringList{"175↓", "175↑"};
    // The same group is used on both decks; an empty list means the turn must record no key at
    // all.
    QTest::newRow("QVox-W7 has no group volume step") << false << QStringList();
}

void TestKnob::knobGroup()
{
    QFETCH(bool, onW6);
    QFETCH(QStringList, turn);
    Deck& deck = onW6 ? *w6 : *w7;
    // Only the first sub-action has an image, in red, so a red key shows that the group has moved
    // on to it.
    const QJsonArray subs{entry(volume, 1, {}, dataUrl(Qt::red)), entry(echoAction, 2), entry(echoAction, 3)};
    // Index 2 is the last of three sub-actions, so the press has to wrap round to 0.
    auto c = knob(deck, groupAction, {{"Index", 2}}, subs);
    QVERIFY(waitForRunReset(TBKnobRepeatState::GroupVolume));
    const int images = deck.images();
    int from = recorded().size();
    c->performDialAction(KnobPress, false);
    QCOMPARE(stored(*c).value("Settings").toObject().value("Index").toInt(), 0);
    QCOMPARE(c->subActionIndex, 0);
    QVERIFY(deck.process.waitFor("image", images + 1));
    if (onW6) {
        const QImage shown(deck.process.imagePath(5, 1, "jpg"));
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // The image comes back as a JPEG, which does not keep colours exactly, so the check uses
        // limits instead of pure red.
        QVERIFY2(centre.red() > 200 && centre.green() < 60, qPrintable(centre.name()));
    }
    // Pressing just selects the sub-action; it must not run the volume step.
    QCOMPARE(recordedUpToMarker(from), QStringList());

    from = recorded().size();
    c->performDialAction(KnobStepPlus, false);
    QCOMPARE(recordedUpToMarker(from), turn);
    // A turn works on the selected sub-action and leaves both the selection and the list of three
    // as they were.
    const QJsonObject after = stored(*c);
    QCOMPARE(after.value("Settings").toObject().value("Index").toInt(), 0);
    QCOMPARE(after.value("Actions").toArray().size(), 3);
}

void TestKnob::actionWheel()
{
    const QJsonArray entries{entry(echoAction, 11), entry(echoAction, 12), entry(echoAction, 13)};
    auto c = knob(*w6, wheel, {{"Index", 2}}, entries);
    // The default of -1 keeps a missing Index from passing as the valid index 0.
    const auto storedIndex = [&]() { return stored(*c).value("Settings").toObject().value("Index").toInt(-1); };
    // From index 2 a turn to the right wraps to 0, and a turn back wraps to 2 again, so both ends
    // of the list are crossed.
    c->performDialAction(KnobStepPlus, false);
    QCOMPARE(storedIndex(), 0);
    c->performDialAction(KnobStepMinus, false);
    QCOMPARE(storedIndex(), 2);

    int from = echoFrames();
    (void)echoFramesUpToMarker(from);
    from = echoFrames();
    c->performDialAction(KnobPress, false);
    QVERIFY(QTest::qWaitFor([&]() { return echoFrames() >= from + 2; }, 10000));
    const QList<QJsonObject> frames = echoFramesUpToMarker(from);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).value("event").toString(), QString("keyDown"));
    QCOMPARE(frames.at(1).value("event").toString(), QString("keyUp"));
    // Both frames must carry the context of entry 13, the one at index 2, and not that of the
    // wheel's own action.
    for (const QJsonObject& f : frames)
        QCOMPARE(f.value("context").toString(), contextOf(entries.at(2).toObject()));
    QCOMPARE(storedIndex(), 2);
    // The sub-action index is back at -1 after the press, unlike in a knob group, where it stays
    // on the selected entry.
    QCOMPARE(c->subActionIndex, -1);

    // Past the last entry a press adds no entry.
    c->setOwnSettings({{"Index", 3}});
    c->performDialAction(KnobPress, false);
    // The list is checked on disk and in the cell, since an extra entry could turn up in either.
    // Index 3 is one past the last of the three.
    QCOMPARE(stored(*c).value("Actions").toArray().size(), 3);
    QCOMPARE(c->actionData().Actions.size(), 3);
}

void TestKnob::actionTrigger()
{
    const QJsonArray entries{entry(echoAction, 21), entry(echoAction, 22), entry(echoAction, 23)};
    auto c = knob(*w6, trigger, {}, entries);
    int from = echoFrames();
    (void)echoFramesUpToMarker(from);
    from = echoFrames();
    // Each kind of event has its fixed entry: a press runs the first, a turn left the second and a
    // turn right the third.
    for (KnobActionType type : {KnobPress, KnobStepMinus, KnobStepPlus}) {
        const int before = echoFrames();
        c->performDialAction(type, false);
        QCOMPARE(c->subActionIndex, -1);
        // The next event waits for the keyDown and keyUp of this one, so the frames of different
        // entries cannot interleave.
        QVERIFY(QTest::qWaitFor([&]() { return echoFrames() >= before + 2; }, 10000));
    }
    QStringList contexts;
    for (const QJsonObject& f : echoFramesUpToMarker(from))
        contexts << f.value("event").toString() + ":" + f.value("context").toString();
    QStringList expected;
    for (int i : {0, 1, 2}) {
        const QString context = contextOf(entries.at(i).toObject());
        expected << "keyDown:" + context << "keyUp:" + context;
    }
    QCOMPARE(contexts, expected);
}

// ---- Carousel --------------------------------------------------------------------------

void TestKnob::carouselSteps()
{
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    QJsonArray subs;
    // The entries get the numbers 31 to 33 and a colour each, so a shown image tells which
    // sub-action it belongs to.
    for (int i = 0; i < 3; ++i)
        subs.append(entry(echoAction, 31 + i, {}, dataUrl(colours.at(i))));
    auto c = knob(*w6, carousel, {{"StepTime", 300}}, subs, "Keypad");
    c->createCarouselTimer();
    QVERIFY(c->carouselTimer);
    c->carouselTimer->start();
    QVERIFY(c->carouselTimer->isActive());
    QCOMPARE(c->carouselTimer->interval(), 300);
    // The test steps the carousel itself.
    c->carouselTimer->stop();

    // Gives the index of the colour in the list above, or -1 if no channel is clearly on. The
    // limit of 200 leaves room for JPEG loss.
    const auto colourOf = [](const QImage& image) {
        const QColor p = image.pixelColor(image.width() / 2, image.height() / 2);
        return p.red() > 200 ? 0 : p.green() > 200 ? 1 : p.blue() > 200 ? 2 : -1;
    };
    QList<int> shown;
    for (int i = 0; i < 4; ++i) {
        // The image file is read only after one more upload has been counted, or the previous
        // frame could be read again.
        const int images = w6->images();
        c->showNextCarouselFrame();
        QVERIFY(w6->process.waitFor("image", images + 1));
        shown << colourOf(QImage(w6->process.imagePath(5, 1, "jpg")));
    }
    // Three sub-actions and four steps: the fourth step wraps round to the first.
    QCOMPARE(shown, (QList<int>{0, 1, 2, 0}));

    // A press acts on the sub-action on show.
    c->carouselCounter = 2;
    int from = echoFrames();
    (void)echoFramesUpToMarker(from);
    from = echoFrames();
    c->performActionKeyDown();
    c->performActionKeyUp();
    // Key-down and key-up are handled by workers, so the test waits until none is running and both
    // frames have arrived.
    QVERIFY(QTest::qWaitFor([&]() { return c->runningWorkerCount() == 0 && echoFrames() >= from + 2; }, 20000));
    QStringList events;
    for (const QJsonObject& f : echoFramesUpToMarker(from))
        events << f.value("event").toString() + ":" + f.value("context").toString();
    // The counter names the frame that comes next, so with a counter of 2 the one on show is at
    // index 1, which is entry 32.
    const QString shownContext = contextOf(subs.at(1).toObject());
    QCOMPARE(events, (QStringList{"keyDown:" + shownContext, "keyUp:" + shownContext}));
}

void TestKnob::carouselWithoutSubActions()
{
    auto c = knob(*w6, carousel, {}, {}, "Keypad");
    c->createCarouselTimer();
    // Without a StepTime setting the interval falls back to 1500.
    QCOMPARE(c->carouselTimer->interval(), 1500);
    const int images = w6->images();
    c->showNextCarouselFrame();
    // An upload behind it is the only image.
    c->refreshKeyOnDevice();
    QVERIFY(w6->process.waitFor("image", images + 1));
    // Had the empty carousel uploaded anything, the count would be higher by the time the refresh
    // arrived. The counter must not move either, as there is no frame to step to.
    QCOMPARE(w6->images(), images + 1);
    QCOMPARE(c->carouselCounter, 0);
}

// The cells are widgets, so this main has to create a full application object. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKnob)
#include "tst_knobsandcarousel.moc"
