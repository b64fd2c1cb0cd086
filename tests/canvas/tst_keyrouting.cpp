// Deck events through the canvas's router to the key cells: which of keyDown,
// keyUp and a whole press each model family gives, as the echo test plugin
// (Node.js, behind the real plugin server) receives them; the small scene keys,
// events arriving inside a nested event loop, the navigation slots and a click
// on the empty canvas.
#include "calculatorpreview.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "core/tbcoreconfiguration.h"
#include "keycell/tbactioncanvaslabel.h"
#include "languageutilities.h"
#include "pluginhostkit.h"
#include "plugins/tbpluginmanager.h"
#include "plugins/tbpluginserver.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace PluginHostKit;

namespace {

// Feeds raw key codes and event numbers to the canvas's handleKeyEvents and checks the results at
// two ends: the signals of the canvas, caught by spies, and the key frames that the echo plugin
// logs. initTestCase loads the plugins and builds the canvas the tests share; show() then gives a
// model a fresh profile and puts it on the canvas before events are sent. The plugin answers
// asynchronously, so tests that read its frames call sync() first, note how many frames there are,
// and compare only the later ones.
const QString EchoAction = QStringLiteral("com.test.echo.act");
const QString Routine = QStringLiteral("com.velmora.tessaboard.multiactions.routine");
const QString ObsRecord = QStringLiteral("com.velmora.tessaboard.obsstudio.record");

// The static counter gives each call its own ActionID, padded to twelve decimal digits: the first
// call ends in 000000000001. The "Actions" entry is added only when there are steps, so a plain
// key action has none.
QJsonObject action(const QString& uuid, const QJsonObject& settings = {}, const QJsonArray& steps = {})
{
    static int n = 0;
    QJsonObject a{{"UUID", uuid},
                  {"ActionID", QStringLiteral("0e0c0000-0000-4000-8000-%1").arg(++n, 12, 10, QChar('0'))},
                  {"Name", "Key"},
                  {"Settings", settings},
                  {"State", 0},
                  {"States", QJsonArray{QJsonObject()}}};
    if (!steps.isEmpty())
        a.insert("Actions", steps);
    return a;
}

// Has the echo action as its single step, so one run of the routine shows up at the plugin as one
// keyDown and one keyUp. The step's ActionID is fixed, unlike those made by action().
QJsonObject routine(int cycleMode)
{
    const QJsonObject step{{"UUID", EchoAction},
                           {"ActionID", "0e0c0000-0000-4000-8000-5ab000000001"},
                           {"Settings", QJsonObject()},
                           {"MultiActionDelays", QJsonObject{{"Delay1", 1}, {"Delay2", 1}}}};
    return action(Routine, {{"cycleMode", cycleMode}}, {step});
}

} // namespace

class TestKeyRouting : public QObject
{
    Q_OBJECT

    EchoLog log;
    // The UUID under which the echo plugin registered. It picks the plugin's entries out of the
    // log and addresses the settings sent by sync().
    QString echo;
    // Lives across tests, but sceneShiftCells() replaces it, so cells, spies and connections taken
    // from it must not be kept from one test to the next.
    std::unique_ptr<TBActionCanvasWidget> canvas;
    // Grows over the whole run and is never reset, so a marker still in the log from an earlier
    // sync() cannot satisfy a later one.
    int markers = 0;

    TBDeviceDisplayWidget* shown() const { return canvas->getCurrentDisplayWidget(); }

    // The key events the echo plugin received, in order.
    QStringList keyFrames() const
    {
        // Reads the whole log again on each call and returns all key events since the start.
        // Callers therefore take the size first and use mid(from) for what came after.
        QStringList out;
        for (const QJsonObject& entry : log.entries("frame", echo)) {
            // The log entry holds the received frame as a JSON text, so it has to be parsed a
            // second time to reach the event name. Frames of other kinds, such as the settings
            // that carry the markers, are dropped below.
            const QString event =
                QJsonDocument::fromJson(entry.value("frame").toString().toUtf8()).object().value("event").toString();
            if (event == "keyDown" || event == "keyUp")
                out.append(event);
        }
        return out;
    }

    // Everything sent before it has reached the plugin once the marker has.
    bool sync()
    {
        const QString marker = QStringLiteral("marker %1").arg(++markers);
        TBPluginServer::instance()->sendDidReceiveGlobalSettings(echo, {{"marker", marker}});
        // Spins the event loop until the marker shows up and gives false after ten seconds, which
        // is why callers wrap sync() in QVERIFY.
        return QTest::qWaitFor(
            [&]() {
                for (const QJsonObject& entry : log.entries("frame", echo)) {
                    // A substring match is enough because the numbers only rise: "marker 1" also
                    // occurs in "marker 10", but it is looked for long before that one is sent.
                    if (entry.value("frame").toString().contains(marker))
                        return true;
                }
                return false;
            },
            10000);
    }

    // A fresh profile of the model with these actions by key number, shown on the canvas.
    void show(const QString& model, const QHash<int, QJsonObject>& keys)
    {
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData profile = store->createProfile(model, QString());
        QVERIFY(!profile.isEmpty());
        QJsonObject manifest = profile.manifest.object();
        QJsonObject actions;
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            // The manifest stores actions by position, not by key number, and the position depends
            // on the model. Each number is turned into an "x,y" name here.
            const QPoint p = Utilities::getKeyPosition(model, it.key());
            actions.insert(QStringLiteral("%1,%2").arg(p.x()).arg(p.y()), it.value());
        }
        // Replaces the whole object, so keys that are not in the hash have no action; an empty
        // hash gives an empty deck.
        manifest.insert("Actions", actions);
        profile.manifest = QJsonDocument(manifest);
        // The manifest must be stored before the profile is made current and the canvas is
        // switched, because the canvas is handed only the model and not the profile data.
        QVERIFY(store->saveProfile(profile));
        Utilities::setDeviceCurrentProfile(model, profile.profileName, profile.profilePath);
        canvas->setCurrentDevice(model, QString(), true);
        QVERIFY(shown() && shown()->getDeviceUUID() == model);
    }

private slots:
    void initTestCase()
    {
        qputenv("TB_AUDIOCAPTURE", "none");
        // The pointer types must be known to the meta-object system for QSignalSpy to record them
        // as signal arguments; the knob tests read the cell back from such a record.
        qRegisterMetaType<TBDevice*>();
        qRegisterMetaType<TBActionCanvasLabel*>();
        log = EchoLog(QStringLiteral("keyrouting-echo.log"));
        TBPluginManager* manager = TBPluginManager::instance(LanguageUtilities::instance(), nullptr);
        QVERIFY(manager);
        manager->setSoftwareUUID(TBCoreConfiguration::getSoftwareUUID());
        QString registered;
        // Connected before the plugin is loaded so that its registration cannot be missed. The
        // lambda writes to a local variable by reference, so the connection must be cut before
        // this function returns.
        connect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, this,
                [&registered](const QString& uuid) { registered = uuid; });
        manager->loadPlugin(installEcho());
        QVERIFY(QTest::qWaitFor([&]() { return !registered.isEmpty(); }, 10000));
        // Kept before the variable is cleared for the second plugin; otherwise the wait below
        // would end at once on the old value.
        echo = registered;
        // Built-in actions are offered only while a plugin declares them.
        registered.clear();
        const auto declared = [](const QString& uuid) { return QJsonObject{{"UUID", uuid}, {"States", QJsonArray{QJsonObject()}}}; };
        manager->loadPlugin(installEcho("com.test.builtins.sdPlugin",
                                        {{"Actions", QJsonArray{declared(Routine), declared(ObsRecord)}}}));
        QVERIFY(QTest::qWaitFor([&]() { return !registered.isEmpty(); }, 10000));
        disconnect(TBPluginServer::instance(), &TBPluginServer::sigRegisterPlugin, this, nullptr);
        // Created last, when both plugins have registered and the routine and record actions are
        // declared.
        canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
    }

    void cleanupTestCase()
    {
        // The canvas goes first, while the plugin manager, the server and the profile store it was
        // used with still exist.
        canvas.reset();
        TBPluginManager::release();
        TBPluginServer::release();
        TBProfileManager::release();
    }

    // The lists "events" and "expected" run in parallel: expected.at(i) is what the plugin hears
    // of events.at(i) alone. An empty string means that the event reaches the plugin as nothing.
    void familiesGiveTheirKeyEvents_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("key");       // where the action is
        QTest::addColumn<QJsonObject>("bound");
        QTest::addColumn<int>("reported");  // the number the deck reports
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<QStringList>("expected");  // what the plugin hears of each event
        const QJsonObject e = action(EchoAction);
        const QString pair = QStringLiteral("keyDown keyUp");
        // On this deck both event 1 and event 0 count as a whole press, so {1, 0} gives two pairs.
        // The next model tells them apart: 1 is keyDown, 0 is keyUp, and another number such as 2
        // is a whole press again.
        QTest::newRow("one event per press") << "TessaBoard[428]" << 3 << e << 3 << QList<int>{1, 0}
                                             << QStringList{pair, pair};
        QTest::newRow("press") << "TessaBoard[428V4]" << 3 << e << 3 << QList<int>{1} << QStringList{"keyDown"};
        QTest::newRow("release") << "TessaBoard[428V4]" << 3 << e << 3 << QList<int>{0} << QStringList{"keyUp"};
        QTest::newRow("other code") << "TessaBoard[428V4]" << 3 << e << 3 << QList<int>{2} << QStringList{pair};
        // With cycleMode 0 the press sends nothing and the release runs the routine. With
        // cycleMode 1, in the next row, the press itself runs it.
        QTest::newRow("routine once through") << "TessaBoard[428V4]" << 4 << routine(0) << 4 << QList<int>{1, 0}
                                              << QStringList{"", pair};
        QTest::newRow("routine cycling, press") << "TessaBoard[428V4]" << 4 << routine(1) << 4 << QList<int>{1}
                                                << QStringList{pair};
        QTest::newRow("information keys") << "TessaBoard[428S]" << 5 << e << 5 << QList<int>{1, 0}
                                          << QStringList{pair, pair};
        QTest::newRow("six keys") << "J-224" << 2 << e << 2 << QList<int>{1, 0} << QStringList{pair, pair};
        // The same model on both sides of its limit: number 16 holds an action but gives nothing,
        // while 15 gives a pair.
        QTest::newRow("portrait beyond 15") << "TessaBoard[421]" << 16 << e << 16 << QList<int>{1} << QStringList{""};
        QTest::newRow("portrait 15") << "TessaBoard[421]" << 15 << e << 15 << QList<int>{1} << QStringList{pair};
        QTest::newRow("no such key") << "TessaBoard[428V4]" << 3 << e << 99 << QList<int>{1, 0}
                                     << QStringList{"", ""};
        // Knob and strip decks: their keys take the press first, then its release.
        QTest::newRow("knob deck key, one event each") << "QVox-W8" << 2 << e << 2 << QList<int>{1, 0}
                                                       << QStringList{pair, pair};
        // Here 1 and 0 are press and release, and 2 is a whole press, so the three events give
        // four frames in all.
        QTest::newRow("knob deck key with release") << "TB74W8V25" << 2 << e << 2 << QList<int>{1, 0, 2}
                                                    << QStringList{"keyDown", "keyUp", pair};
        QTest::newRow("strip deck key") << "QVox-W6" << 3 << e << 3 << QList<int>{1, 0}
                                        << QStringList{"keyDown", "keyUp"};
        QTest::newRow("six-knob deck key") << "QVox-W3" << 3 << e << 3 << QList<int>{1, 0}
                                           << QStringList{"keyDown", "keyUp"};
        QTest::newRow("calculator key") << "QVox-W7" << 4 << e << 4 << QList<int>{1, 0}
                                        << QStringList{"keyDown", "keyUp"};
        // The function buttons run the keys at list positions 6, 7 and 8.
        QTest::newRow("function button") << "QVox-W8" << 11 << e << 0x30 << QList<int>{1, 0}
                                         << QStringList{pair, pair};
        // The code reported is not the number of the key that runs: 0x25 runs the action on key 10
        // here, and 0x30 the one on key 11 in the row above.
        QTest::newRow("function button with release") << "TB74W8V25" << 10 << e << 0x25 << QList<int>{1, 0}
                                                      << QStringList{"keyDown", "keyUp"};
        // The mode decks: one press per event, or the action on the release.
        QTest::newRow("mode deck") << "TessaBoard[5751D]" << 5 << e << 5 << QList<int>{1, 0}
                                   << QStringList{pair, pair};
        // Only event 0 runs the action, as a whole press. Events 1 and 2 send the plugin nothing,
        // though the canvas still logs a line for each.
        QTest::newRow("mode deck with release") << "U753" << 5 << e << 5 << QList<int>{1, 0, 2}
                                                << QStringList{"", pair, ""};
    }

    void familiesGiveTheirKeyEvents()
    {
        QFETCH(QString, model);
        QFETCH(int, key);
        QFETCH(QJsonObject, bound);
        QFETCH(int, reported);
        QFETCH(QList<int>, events);
        QFETCH(QStringList, expected);

        show(model, {{key, bound}});
        // Made after show(), so lines logged while the deck is being built are not counted.
        QSignalSpy lines(canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        for (int i = 0; i < events.size(); ++i) {
            QVERIFY(sync());
            // Taken after sync(), when the frames of the previous event are all in the log and
            // cannot be counted as this event's.
            const int from = keyFrames().size();
            canvas->handleKeyEvents(shown()->getDevice(), reported, events.at(i));
            // A whole press sends its key-up a moment later.
            const int count = expected.at(i).split(' ', Qt::SkipEmptyParts).size();
            // "keyDown keyUp" splits into two parts, so two frames are awaited. An empty
            // expectation gives none and the wait ends at once.
            QVERIFY(QTest::qWaitFor([&]() { return keyFrames().size() - from >= count; }, 10000));
            // The wait above ends as soon as enough frames are there. This second marker also lets
            // surplus frames arrive, so that one too many fails the comparison.
            QVERIFY(sync());
            QCOMPARE(keyFrames().mid(from).join(' '), expected.at(i));
        }

        QStringList logged;
        for (const QList<QVariant>& line : lines) {
            if (line.at(0).toString().startsWith(QStringLiteral("按键")))
                logged.append(line.at(0).toString());
        }
        QStringList wanted;
        // The canvas logs a key line only when the reported number is itself a key it handles.
        // Function buttons (0x30 is 48, not 11) and the unknown key 99 give no line, and neither
        // does key 16 of the portrait deck.
        const bool found = reported == key && !(model == "TessaBoard[421]" && key > 15);
        for (int event : events) {
            // One line is wanted for every event of a found key, even where the plugin hears
            // nothing. The UUID is that of the bound action, so a routine is logged under its own
            // and not its step's.
            if (found)
                wanted.append(QStringLiteral("按键%1被按下，UUID是'%2' ， keyEvent = '%3'")
                                  .arg(key)
                                  .arg(bound.value("UUID").toString())
                                  .arg(event));
        }
        QCOMPARE(logged, wanted);
    }

    // Knob codes reach the knob's cell with the kind of event; the knob
    // actions themselves are the key cell's.
    void knobCodesReachTheirKnob_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("knob");  // key number of the knob cell, -1: none reached
        // In these rows 0 is a press, 1 a clockwise or plus turn and 2 a counter-clockwise one. It
        // is not compared when no knob is reached.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("logged");
        QTest::newRow("W8 press") << "QVox-W8" << 0x33 << 1 << 8 << 0 << "0x33旋钮被按下";
        QTest::newRow("W8 minus") << "QVox-W8" << 0x90 << 1 << 8 << 2 << "0x90旋钮逆时针旋转";
        QTest::newRow("W8 plus") << "QVox-W8" << 0x91 << 1 << 8 << 1 << "0x91旋钮顺时针旋转";
        QTest::newRow("W8 release acts too") << "QVox-W8" << 0x35 << 0 << 7 << 0 << "0x35旋钮被按下";
        QTest::newRow("press and release: press") << "W8E" << 0x34 << 1 << 9 << 0 << "0x34旋钮被按下";
        // The release is still logged with the words of a press but reaches no knob cell. On the
        // QVox-W8, two rows up, event 0 does reach its knob.
        QTest::newRow("press and release: release") << "W8E" << 0x34 << 0 << -1 << 0 << "0x34旋钮被按下";
        QTest::newRow("press and release: turn") << "W8E" << 0x61 << 0 << 9 << 1 << "J10旋钮顺时针旋转";
        // The cell's key number is worked out from column 1, row 2 instead of written down. The
        // "2" in the logged text is the knob's own number and not this one.
        QTest::newRow("strip knob 2") << "QVox-W6" << 0x35 << 1 << Utilities::getKeyIndex("QVox-W6", 1, 2) << 0
                                      << "2旋钮被按下";
        QTest::newRow("four knobs: column 3") << "EH_T755" << 0x35 << 1 << Utilities::getKeyIndex("EH_T755", 3, 2)
                                              << 0 << "2旋钮被按下";
        QTest::newRow("six knobs") << "QVox-W3" << 0x81 << 1 << Utilities::getKeyIndex("QVox-W3", 5, 2) << 1
                                   << "J7旋钮加";
        QTest::newRow("calculator plus") << "QVox-W7" << 51 << 1 << 18 << 1 << "旋钮加";
        // Code 35 is logged for events 1, 0 and 2 alike, but only event 0 reaches the knob. A
        // turn, code 51 above, reaches it on event 1.
        QTest::newRow("calculator press shows only") << "QVox-W7" << 35 << 1 << -1 << 0 << "旋钮按下";
        QTest::newRow("calculator release runs") << "QVox-W7" << 35 << 0 << 18 << 0 << "旋钮按下";
        QTest::newRow("calculator release as 2") << "QVox-W7" << 35 << 2 << -1 << 0 << "旋钮按下";
        QTest::newRow("no knob cell: the log only") << "J224" << 0x33 << 1 << -1 << 0 << "0x33旋钮被按下";
    }

    void knobCodesReachTheirKnob()
    {
        QFETCH(QString, model);
        QFETCH(int, code);
        QFETCH(int, event);
        QFETCH(int, knob);
        QFETCH(int, type);
        QFETCH(QString, logged);
        show(model, {});
        QSignalSpy reached(canvas.get(), &TBActionCanvasWidget::sigKnobEventRouted);
        QSignalSpy lines(canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        canvas->handleKeyEvents(shown()->getDevice(), code, event);
        // The knob's words first; an upload of its picture may log its own.
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.at(0).at(0).toString(), logged);
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY(!lines.at(i).at(0).toString().contains(QStringLiteral("旋钮")));
        // The size must be exactly one, so a knob told twice about one event fails as well. The
        // check also guards the at(0) calls below.
        QCOMPARE(reached.size(), knob < 0 ? 0 : 1);
        if (knob >= 0) {
            auto* cell = reached.at(0).at(0).value<TBActionCanvasLabel*>();
            QCOMPARE(cell->actionLocation(), knob);
            QCOMPARE(cell->controller(), QString("Knob"));
            QCOMPARE(reached.at(0).at(1).toInt(), type);
        }
    }

    void functionButtonsSwitchProfiles_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("event");
        // Names which of the three profile signals must be sent; the other two must then stay
        // silent.
        QTest::addColumn<QString>("switched");  // previous, default, next or empty
        QTest::addColumn<QString>("logged");
        QTest::newRow("default on every report") << "ZUL58" << 0x30 << 1 << "default" << "第二个按键被按下";
        QTest::newRow("previous, no words") << "ZUL58" << 0x25 << 0 << "previous" << "";
        QTest::newRow("next") << "ZUL58" << 0x31 << 1 << "next" << "第三个按键被按下";
        // This model acts on event 0 only, so the press gives neither a signal nor a log line.
        // ZUL58 switches to the previous profile on event 0 too, but its other two buttons are
        // tried with event 1.
        QTest::newRow("release deck: press nothing") << "LP554" << 0x25 << 1 << "" << "";
        QTest::newRow("release deck: release") << "LP554" << 0x25 << 0 << "previous" << "";
        // Code 0x30 logs the same words as on ZUL58 but sends no profile signal, since on this
        // deck it runs a key.
        QTest::newRow("the knob deck's own keys switch nothing") << "QVox-W8" << 0x30 << 1 << ""
                                                                << "第二个按键被按下";
    }

    void functionButtonsSwitchProfiles()
    {
        QFETCH(QString, model);
        QFETCH(int, code);
        QFETCH(int, event);
        QFETCH(QString, switched);
        QFETCH(QString, logged);
        show(model, {});
        QSignalSpy previous(canvas.get(), &TBActionCanvasWidget::sigSwitchToPreviousProfile);
        QSignalSpy defaults(canvas.get(), &TBActionCanvasWidget::sigSwitchToDefaultProfile);
        QSignalSpy next(canvas.get(), &TBActionCanvasWidget::sigSwitchToNextProfile);
        QSignalSpy lines(canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        canvas->handleKeyEvents(shown()->getDevice(), code, event);
        QCOMPARE(previous.size(), switched == "previous" ? 1 : 0);
        QCOMPARE(defaults.size(), switched == "default" ? 1 : 0);
        QCOMPARE(next.size(), switched == "next" ? 1 : 0);
        for (QSignalSpy* spy : {&previous, &defaults, &next}) {
            if (!spy->isEmpty())
                QCOMPARE(spy->at(0).at(0).toString(), model);
        }
        QStringList words;
        for (const QList<QVariant>& line : lines)
            words.append(line.at(0).toString());
        // Compares the whole log, so an empty expectation means no line at all.
        QCOMPARE(words, logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    void stripSwipesAndTaps()
    {
        show("QVox-W6", {});
        QSignalSpy previous(canvas.get(), &TBActionCanvasWidget::sigSwitchToPreviousProfile);
        QSignalSpy next(canvas.get(), &TBActionCanvasWidget::sigSwitchToNextProfile);
        QSignalSpy reached(canvas.get(), &TBActionCanvasWidget::sigKnobEventRouted);
        QSignalSpy lines(canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        TBDevice* device = shown()->getDevice();

        // With both switches off, the three codes must leave no trace, not even a log line. Sizes
        // cannot be negative, so a sum of zero means that every spy is empty.
        canvas->touchSlideEnabled = false;
        canvas->touchClickEnabled = false;
        for (int code : {0x39, 0x38, 0x41})
            canvas->handleKeyEvents(device, code, 1);
        QCOMPARE(previous.size() + next.size() + reached.size() + lines.size(), 0);

        canvas->touchSlideEnabled = true;
        canvas->touchClickEnabled = true;
        // The higher code, 0x39, goes to the next profile and 0x38 to the previous one.
        canvas->handleKeyEvents(device, 0x39, 1);
        QCOMPARE(next.size(), 1);
        canvas->handleKeyEvents(device, 0x38, 1);
        QCOMPARE(previous.size(), 1);
        canvas->handleKeyEvents(device, 0x41, 1);
        QCOMPARE(reached.size(), 1);
        // A tap with code 0x41 acts as a press, type 0, of the cell that the knob code 0x35
        // reaches on this deck.
        QCOMPARE(reached.at(0).at(0).value<TBActionCanvasLabel*>()->actionLocation(),
                 Utilities::getKeyIndex("QVox-W6", 1, 2));
        QCOMPARE(reached.at(0).at(1).toInt(), 0);
        // One line for each of the three events sent since the switches were turned on, so index 2
        // is the tap's.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2).at(0).toString(), QStringLiteral("2旋钮对应触摸屏按下"));
    }

    void calculatorMovedKeys()
    {
        show("QVox-W7", {{16, action(EchoAction)}});
        QVERIFY(sync());
        const int from = keyFrames().size();
        QSignalSpy lines(canvas.get(), &TBActionCanvasWidget::sigPrintLog);
        // The deck reports 30 for the key numbered 16. The log line below names 16, the number
        // after translation.
        canvas->handleKeyEvents(shown()->getDevice(), 30, 1);
        QVERIFY(QTest::qWaitFor([&]() { return keyFrames().size() > from; }, 10000));
        QVERIFY(sync());
        // Only event 1 was sent, so there is a keyDown and no keyUp; the sync() before this gives
        // a stray one time to arrive.
        QCOMPARE(keyFrames().mid(from), QStringList{"keyDown"});
        QVERIFY(lines.at(0).at(0).toString().startsWith(QStringLiteral("按键16被按下")));
    }

    // The calculator's display-style reports: the style view hides its keys
    // and page bar; a report for a hidden deck waits until it is shown.
    void calculatorStyleReports()
    {
        show("QVox-W7", {});
        TBDeviceDisplayWidget* calculator = shown();
        TBDevice* device = calculator->getDevice();
        QComboBox* combo = calculator->findChild<QComboBox*>();
        QVERIFY(combo);
        // Index 2 is the third style, which is why the pictures compared below are both named
        // caclu3. The choice must hold when the report changes the picture set.
        combo->setCurrentIndex(2);
        QLabel* preview = CalculatorPreview::of(calculator);
        QVERIFY(preview);
        TBActionCanvasLabel* key = calculator->getActionCanvasLabels().last();
        // The label has no pixmap until a picture is set. A null image is returned then, so the
        // comparison fails instead of reading through a null pointer.
        const auto shownImage = [&]() { return preview->pixmap() ? preview->pixmap()->toImage() : QImage(); };

        // Code 187 opens the style view with one set of pictures, 204 changes to the other set,
        // and 170 brings the keys back.
        canvas->handleKeyEvents(device, 187, 255);
        // isHidden() is used because the canvas window is not shown in this test: isVisible()
        // would be false for every child, while isHidden() tells whether the widget itself was
        // hidden.
        QVERIFY(key->isHidden());
        QVERIFY(!preview->isHidden() && !combo->isHidden());
        // QImage treats images of different formats as unequal, so the file's picture is first
        // converted to the format of the one shown.
        QCOMPARE(shownImage(), QImage(":/images/caclu-ca/caclu3.png").convertToFormat(shownImage().format()));
        canvas->handleKeyEvents(device, 204, 255);
        QCOMPARE(shownImage(), QImage(":/images/caclu-dig/caclu3.png").convertToFormat(shownImage().format()));
        canvas->handleKeyEvents(device, 170, 255);
        QVERIFY(!key->isHidden());
        QVERIFY(preview->isHidden() && combo->isHidden());

        // Reported while another deck is shown: applied when the calculator is.
        show("QVox-W8", {});
        // The device is still the calculator's although another deck is on the canvas. The report
        // must be remembered and not change the hidden widgets yet.
        canvas->handleKeyEvents(device, 187, 255);
        QVERIFY(preview->isHidden());
        // Calls setCurrentDevice() directly instead of show(), which would also store a new
        // profile. The pointers taken earlier are used again, so the deck's widget must have been
        // kept.
        canvas->setCurrentDevice("QVox-W7", QString(), true);
        QVERIFY(!preview->isHidden());
        QVERIFY(key->isHidden());
        canvas->handleKeyEvents(device, 170, 255);
        QVERIFY(!key->isHidden());
    }

    // The Scene Shift cells of the six-knob deck: their own profile's actions,
    // kept through the main profile's pages, and a press on every report.
    void sceneShiftCells()
    {
        const QString model = QStringLiteral("QVox-W3");
        TBProfileManager* store = TBProfileManager::instance();
        ProfileData btn = store->createBtnProfile(model, QString());
        QJsonObject manifest = btn.manifest.object();
        // Position "2,3" belongs to the cell with key number 22, which is looked up below.
        manifest.insert("Actions", QJsonObject{{"2,3", action(EchoAction)}});
        btn.manifest = QJsonDocument(manifest);
        QVERIFY(store->saveProfile(btn));
        // A new canvas builds the deck afresh with the stored action.
        canvas = std::make_unique<TBActionCanvasWidget>(nullptr);
        // Replaces only the main profile, so the scene cell's action can come from nowhere but the
        // profile saved above.
        show(model, {{3, action(EchoAction)}});
        TBActionCanvasLabel* scene = nullptr;
        for (TBActionCanvasLabel* cell : shown()->getActionCanvasLabels()) {
            if (cell->actionLocation() == 22)
                scene = cell;
        }
        QVERIFY(scene);
        QCOMPARE(scene->actionUUID(), EchoAction);
        TBPages* bar = shown()->getPages();
        bar->addButton->click();
        // The second page is new and has no actions of its own; the scene cell must keep its
        // action there and after the return to page 1.
        bar->clickPage(2);
        QCOMPARE(scene->actionUUID(), EchoAction);
        bar->clickPage(1);

        QVERIFY(sync());
        const int from = keyFrames().size();
        for (int event : {1, 0}) {
            const int before = keyFrames().size();
            canvas->handleKeyEvents(shown()->getDevice(), 22, event);
            // Waits for both halves of this press before the next event is sent, so that the
            // frames of the two presses cannot mix.
            QVERIFY(QTest::qWaitFor([&]() { return keyFrames().size() - before >= 2; }, 10000));
        }
        QVERIFY(sync());
        QCOMPARE(keyFrames().mid(from).join(' '), QStringLiteral("keyDown keyUp keyDown keyUp"));
    }

    void smallSceneKeys()
    {
        const QString model = QStringLiteral("Y71V25");
        // These spies stay in place through both halves of the test, so their counts add up: one
        // default signal from the first half must still be one at the end.
        QSignalSpy defaults(canvas.get(), &TBActionCanvasWidget::sigSwitchToDefaultProfile);
        QSignalSpy previous(canvas.get(), &TBActionCanvasWidget::sigSwitchToPreviousProfile);
        QSignalSpy next(canvas.get(), &TBActionCanvasWidget::sigSwitchToNextProfile);

        // Without an action of its own the middle key picks the default profile.
        show(model, {});
        canvas->handleKeyEvents(shown()->getDevice(), 17, 1);
        QCOMPARE(defaults.size(), 1);
        QCOMPARE(defaults.at(0).at(0).toString(), model);
        // The release must not switch a second time.
        canvas->handleKeyEvents(shown()->getDevice(), 17, 0);
        QCOMPARE(defaults.size(), 1);

        // With one it runs the action and switches nothing.
        show(model, {{17, action(EchoAction)}});
        QVERIFY(sync());
        const int from = keyFrames().size();
        canvas->handleKeyEvents(shown()->getDevice(), 17, 1);
        canvas->handleKeyEvents(shown()->getDevice(), 17, 0);
        QVERIFY(QTest::qWaitFor([&]() { return keyFrames().size() - from >= 2; }, 10000));
        QVERIFY(sync());
        QCOMPARE(keyFrames().mid(from), (QStringList{"keyDown", "keyUp"}));
        // Still the one signal from the first half, so the key that now has an action added none.
        QCOMPARE(defaults.size(), 1);
        QCOMPARE(previous.size() + next.size(), 0);
    }

    // A key event that arrives while an action waits in a nested event loop is
    // handled after that handler returns, once.
    void eventDuringANestedLoopWaits()
    {
        // Key 1 starts the handler that waits, and key 2 is pressed during that wait. The record
        // action is not the echo plugin's, so the frames seen later belong to key 2.
        show("TessaBoard[428V4]", {{1, action(ObsRecord)}, {2, action(EchoAction)}});
        QVERIFY(sync());
        TBActionCanvasLabel* obs = nullptr;
        for (TBActionCanvasLabel* cell : shown()->getActionCanvasLabels()) {
            if (cell->actionLocation() == 1)
                obs = cell;
        }
        QVERIFY(obs && obs->actionUUID() == ObsRecord);
        TBDevice* device = shown()->getDevice();
        const int from = keyFrames().size();
        QStringList order;
        // This lambda and the next capture local variables by reference, so both connections are
        // cut before the test ends.
        connect(canvas.get(), &TBActionCanvasWidget::sigPrintLog, this, [&](const QString& line) {
            // The prefix is two characters long, so left(3) keeps it and the first digit of the
            // key number, which is enough for keys 1 and 2.
            if (line.startsWith(QStringLiteral("按键")))
                order.append(line.left(3));
        });
        // Runs while the canvas is still handling key 1. The inner call for key 2 has to return
        // without acting, and the event loop inside sync() must not let it through either.
        connect(obs, &TBActionCanvasLabel::sigKeyDownForPrivatePluginAction, this, [&] {
            canvas->handleKeyEvents(device, 2, 1);
            // A real nested loop: the marker's round trip through the plugin.
            QVERIFY(sync());
            order.append(QStringLiteral("inner done"));
        });
        canvas->handleKeyEvents(device, 1, 1);
        disconnect(obs, nullptr, this, nullptr);
        disconnect(canvas.get(), &TBActionCanvasWidget::sigPrintLog, this, nullptr);
        // If the second event were handled at once, its line would stand before "inner done".
        QCOMPARE(order, (QStringList{"按键1", "inner done", "按键2"}));
        QVERIFY(sync());
        // A single keyDown shows that the waiting event was delivered and not repeated.
        QCOMPARE(keyFrames().mid(from), QStringList{"keyDown"});
    }

    void navigationAndEmptyAreaClick()
    {
        const QString model = QStringLiteral("TessaBoard[428V4]");
        show(model, {{1, action(EchoAction)}});
        TBPages* bar = shown()->getPages();
        bar->addButton->click();
        QCOMPARE(bar->pageCount, 2);
        // Goes to page 1 explicitly, so the test does not depend on which page is current after
        // adding one.
        bar->clickPage(1);
        const QString firstPage = bar->currentPage();
        // A device that is not the one shown must leave the page alone; only the shown deck's
        // device turns it.
        TBDevice stranger(nullptr);
        canvas->gotoNextPage(&stranger);
        QCOMPARE(bar->currentPage(), firstPage);
        canvas->gotoNextPage(shown()->getDevice());
        QVERIFY(bar->currentPage() != firstPage);

        canvas->resize(900, 700);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        // Keyboard focus is reported only for the active window, so the focus check below needs
        // the window activated and not merely exposed.
        canvas->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(canvas.get()));
        TBActionCanvasLabel* cell = shown()->getActionCanvasLabels().first();
        cell->select();
        cell->setFocus();
        QVERIFY(cell->isSelected());
        // Two pixels in from the bottom left corner, (2, 698) at a height of 700, which lies
        // outside the key cells. The click must clear the selection and take the focus from the
        // cell.
        QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(2, canvas->height() - 2));
        QVERIFY(!cell->isSelected());
        QCOMPARE(QApplication::focusWidget(), canvas.get());
        canvas->hide();
    }
};

QTEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
