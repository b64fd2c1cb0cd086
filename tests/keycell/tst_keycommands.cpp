// The command table's lookup: which row each event of an id reaches, exact ids
// before the families of ids, each event with families of its own, and the
// traits the canvas's key protocol and the runner ask of a row. What the rows'
// handlers do is shown through the key cell by tst_keypress and
// tst_knobsandcarousel.

#include <QtTest>

#include "core/tbbuiltinactions.h"
#include "keycell/tbkeycommands.h"

namespace B = TBBuiltInActions;
using Commands = TBKeyCommands;

// Lets the event travel through a QtTest data column: addColumn and QFETCH need the type known to
// the meta-type system, and the macro has to stand outside every namespace.
Q_DECLARE_METATYPE(TBKeyCommands::Event)

namespace {

// A family has no single id to report, so the lookup names its row with these words. They must
// match the table's own spelling exactly.
const QString hotkeys = QStringLiteral("hotkey family");
const QString superHotkeys = QStringLiteral("super hotkey family");
// The fallback row, reached when no exact id and no family of the given event claims the id.
const QString anyOther = QString(Commands::AnyOther);
const QString pluginAction = QStringLiteral("com.example.plugin.act");
// Ids of the families that only their prefix names.
const QString presetHotkey = QString(B::HotkeyPresetPrefix) + QStringLiteral(".browser.back");
// One id, two families: key events must give the hotkey family, while a knob turn gives the knob
// hotkey family.
const QString knobHotkey = QString(B::KnobHotkeyPrefix) + QStringLiteral(".custom");
const QString quickHotkey = QString(B::KnobQuickHotkeyPrefix) + QStringLiteral(".custom");
const QString superPreset = QString(B::SuperHotkeyPrefix) + QStringLiteral(".copy");

}  // namespace

class TestKeyCommands : public QObject
{
    Q_OBJECT

private slots:
    void rowReached_data();
    void rowReached();
    void nothingWithoutAnAvailableAction();
    void stepRowReached_data();
    void stepRowReached();
    void traits();
};

void TestKeyCommands::rowReached_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<TBKeyCommands::Event>("event");
    QTest::addColumn<QString>("row");

    // Takes QStrings so that the table's Latin-1 constants, the prefix ids and the family names
    // all fit the same call.
    const auto row = [](const char* name, const QString& id, Commands::Event event, const QString& reached) {
        QTest::newRow(name) << id << event << reached;
    };
    // One row of each family file.
    row("page next, key-down", B::PageNext, Commands::KeyDown, B::PageNext);
    // The lookup goes by event and id together: the id has a key-down row, yet its key-up falls
    // through to the fallback.
    row("page next, key-up: the plugin's keyUp", B::PageNext, Commands::KeyUp, anyOther);
    row("profile rotate, knob", B::ProfileRotate, Commands::Knob, B::ProfileRotate);
    row("brightness, key-up", B::Brightness, Commands::KeyUp, B::Brightness);
    row("multimedia, knob group turn", B::Multimedia, Commands::GroupTurn, B::Multimedia);
    row("routine, key-up", B::Routine, Commands::KeyUp, B::Routine);
    row("toggle, key-up: the plugin's keyUp", B::Toggle, Commands::KeyUp, anyOther);
    // The carousel needs a row of its own here. Falling through to the fallback would send the
    // plugin a key-down.
    row("carousel, key-down does nothing of the plugin's", B::Carousel, Commands::KeyDown, B::Carousel);
    row("OBS scene, full press", B::ObsScene, Commands::FullPress, QStringLiteral("OBS family"));
    row("YouTube viewers, key-down", B::YouTubeViewers, Commands::KeyDown, B::YouTubeViewers);
    row("text, key-down", B::Password, Commands::KeyDown, QStringLiteral("text family"));
    // The hotkey families: the keys' and the knob's differ.
    row("hotkey, key-down", B::Hotkey, Commands::KeyDown, hotkeys);
    row("hardware hotkey, key-up", B::HardwareHotkey, Commands::KeyUp, hotkeys);
    // The id is in the hotkey family for key events only. A lookup that shared families between
    // events would give the hotkey family here.
    row("hardware hotkey, knob: not a knob hotkey", B::HardwareHotkey, Commands::Knob, anyOther);
    row("preset hotkey by prefix, key-down", presetHotkey, Commands::KeyDown, hotkeys);
    row("preset hotkey by prefix, knob", presetHotkey, Commands::Knob, anyOther);
    row("knob hotkey by prefix, key-up", knobHotkey, Commands::KeyUp, hotkeys);
    row("knob hotkey by prefix, knob", knobHotkey, Commands::Knob, QStringLiteral("knob hotkey family"));
    // The reverse case: this prefix is known to the knob event alone, so key-down and group turn
    // both reach the fallback.
    row("quick knob hotkey, key-down", quickHotkey, Commands::KeyDown, anyOther);
    row("quick knob hotkey, knob", quickHotkey, Commands::Knob, QStringLiteral("knob quick hotkey family"));
    row("quick knob hotkey, group turn", quickHotkey, Commands::GroupTurn, anyOther);
    row("super hotkey, knob", B::SuperHotkey, Commands::Knob, superHotkeys);
    row("super hotkey by prefix, key-up", superPreset, Commands::KeyUp, superHotkeys);
    // An id with rows of some events only.
    row("device sleep, key-down", B::DeviceSleep, Commands::KeyDown, anyOther);
    // Key-up and full press have rows while key-down has none, so one physical press meets the
    // fallback first and the action's own row afterwards.
    row("device sleep, key-up", B::DeviceSleep, Commands::KeyUp, B::DeviceSleep);
    row("device sleep, full press", B::DeviceSleep, Commands::FullPress, B::DeviceSleep);
    row("page change, key-down", B::PageChange, Commands::KeyDown, anyOther);
    row("page change, knob", B::PageChange, Commands::Knob, B::PageChange);
    row("knob group, knob", B::KnobGroup, Commands::Knob, B::KnobGroup);
    row("unknown id, key-down", pluginAction, Commands::KeyDown, anyOther);
    row("unknown id, knob", pluginAction, Commands::Knob, anyOther);
}

void TestKeyCommands::rowReached()
{
    QFETCH(QString, id);
    QFETCH(TBKeyCommands::Event, event);
    QFETCH(QString, row);
    // Availability is left at its default, which must mean available, or no row would be found.
    const Commands::Found found = Commands::find(event, id);
    QCOMPARE(QString(found.row), row);
    // A row name alone is not enough: the caller runs the handler, so each row must carry one.
    QVERIFY(found.handler);
}

// The common start of every key event: an action that cannot run here, or no
// action, reaches no row at all, not even the plugin's.
void TestKeyCommands::nothingWithoutAnAvailableAction()
{
    // Walks the enum as numbers, which needs the events to be contiguous from 0 with EventCount
    // after the last. An event added that way is covered here without a change.
    for (int event = 0; event < Commands::EventCount; ++event) {
        for (const QString& id : {QString(B::PageNext), pluginAction}) {
            const Commands::Found found = Commands::find(Commands::Event(event), id, false);
            QVERIFY(!found.handler);
            QCOMPARE(QString(found.row), QString(Commands::NoRow));
        }
        // With no id there is no handler even though availability is left at its default, so the
        // empty id is checked apart from the flag.
        QVERIFY(!Commands::find(Commands::Event(event), QString()).handler);
    }
}

void TestKeyCommands::stepRowReached_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("row");

    QTest::newRow("delay") << QString(B::Delay) << QString(B::Delay);
    QTest::newRow("hotkey switch") << QString(B::HotkeySwitch) << QString(B::HotkeySwitch);
    QTest::newRow("preset hotkey by prefix") << presetHotkey << hotkeys;
    QTest::newRow("super hotkey by prefix") << superPreset << superHotkeys;
    QTest::newRow("device sleep") << QString(B::DeviceSleep) << QString(B::DeviceSleep);
    // Navigation and nested multi-actions are plugin steps in a run.
    QTest::newRow("page next") << QString(B::PageNext) << anyOther;
    // A routine has a key-up row of its own in find(), but as a step inside a run it must reach
    // the fallback. The two lookups may therefore differ for one id.
    QTest::newRow("nested routine") << QString(B::Routine) << anyOther;
    QTest::newRow("plugin action") << pluginAction << anyOther;
    // Unlike find(), findStep() gives a handler even for an empty id, with an empty row name, so a
    // run can take such a step without testing for null.
    QTest::newRow("no action") << QString() << QString();
}

void TestKeyCommands::stepRowReached()
{
    QFETCH(QString, id);
    QFETCH(QString, row);
    const Commands::FoundStep found = Commands::findStep(id);
    QCOMPARE(QString(found.row), row);
    QVERIFY(found.handler);
}

void TestKeyCommands::traits()
{
    using Run = Commands::ReleaseRun;
    // The release mode tells when the action runs. This id has a mode of its own and is also the
    // one checked here that turns the refresh at release off.
    QCOMPARE(Commands::traits(B::ProfileRotate).releaseRun, Run::OwnOnRelease);
    QVERIFY(!Commands::traits(B::ProfileRotate).refreshOnRelease);
    // Actions that wait for the release. One of them slipping back to the default would run at the
    // press instead.
    for (QLatin1String id : {B::BackToParent, B::OpenChild, B::PagePrevious, B::PageNext, B::PageGoto, B::Random})
        QCOMPARE(Commands::traits(id).releaseRun, Run::OnRelease);
    // Here the release mode depends on the cell's settings as well as on the id, so the trait
    // names the condition and not a plain yes or no.
    QCOMPARE(Commands::traits(B::Routine).releaseRun, Run::OnReleaseInCycleMode0);
    QCOMPARE(Commands::traits(B::Toggle).releaseRun, Run::OnPress);
    QVERIFY(Commands::traits(B::Toggle).togglesOneStep);
    QVERIFY(!Commands::traits(B::Routine).togglesOneStep);
    QVERIFY(Commands::traits(B::Delay).isDelay);
    // An id without a row gets the defaults: run at the press, refresh at release, no step
    // toggling, no delay. Changing a default changes every plugin action.
    const Commands::Traits plugin = Commands::traits(pluginAction);
    QCOMPARE(plugin.releaseRun, Run::OnPress);
    QVERIFY(plugin.refreshOnRelease && !plugin.togglesOneStep && !plugin.isDelay);
}

// The lookup needs no widgets or display, so a plain core application is enough and the test can
// run without a screen.
QTEST_GUILESS_MAIN(TestKeyCommands)
#include "tst_keycommands.moc"
