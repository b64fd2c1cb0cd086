#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include "core/tbbuiltinactions.h"
#include "keycell/tbmultiactionrunner.h"

class TBActionCanvasLabel;

// What the built-in actions do on each event of a key cell: one row per
// built-in id with its key-down, key-up, full-press, knob, knob-group-turn and
// multi-action-step handlers and its traits. A new behaviour of a key press is
// a row and a handler here, not a branch elsewhere.
//
// A lookup tries the exact ids first, then the families of ids defined by
// prefix, each event with its own, in their order; an id with no handler for
// an event gets that event's row for any other id (a plugin's event).
//
// The handlers are key cell code (the family files tbkeycommands_*.cpp); the
// ids and the traits that other code asks of a built-in action stay in
// core/tbbuiltinactions.h.
class TBKeyCommands
{
public:
    enum Event { KeyDown, KeyUp, FullPress, Knob, GroupTurn, EventCount };

    // What a key handler is handed; GUI thread.
    struct Press
    {
        TBActionCanvasLabel& cell;
        const QString& id;        // the action dispatched on
        QJsonObject edited;       // settings of the edited action
        QJsonObject own;          // settings of the cell's own action
        bool releaseKey = false;  // full press: the release follows
        int releaseDelay = 0;
        int kind = 0;             // knob: a KnobActionType
        bool pressed = false;     // knob: turned while held down
    };
    using Handler = void (*)(const Press& press);
    using StepHandler = TBMultiActionRunner::StepWaits (*)(TBMultiActionRunner& runner,
                                                           const TBMultiActionRunner::Step& step);

    // The row an event reaches: its name (the id of an exact row, a family's
    // name, or AnyOther) and its handler. An unavailable action and an empty id
    // reach no row: nothing happens at all.
    struct Found
    {
        Handler handler = nullptr;
        QLatin1String row;
    };
    static constexpr QLatin1String NoRow = TBBuiltInActions::literal("");
    static constexpr QLatin1String AnyOther = TBBuiltInActions::literal("any other");
    static Found find(Event event, const QString& id, bool available = true);

    struct FoundStep
    {
        StepHandler handler = nullptr;
        QLatin1String row;
    };
    // Never null: an empty id waits its delays and does nothing else.
    static FoundStep findStep(const QString& id);
    static StepHandler stepHandler(const QString& id) { return findStep(id).handler; }

    // When a key of the canvas's key protocol acts.
    enum class ReleaseRun {
        OnPress,
        OnRelease,
        // On release when it is the cell's own action, whatever the edited one.
        OwnOnRelease,
        // On release while the cycle mode is 0 (releasing does not stop the run).
        OnReleaseInCycleMode0
    };
    struct Traits
    {
        ReleaseRun releaseRun = ReleaseRun::OnPress;
        // The key image is sent again when the key is released.
        bool refreshOnRelease = true;
        // A run performs the next step only and advances "Index".
        bool togglesOneStep = false;
        // A step that only waits.
        bool isDelay = false;
    };
    static Traits traits(const QString& id);
    // The release-run set of the key protocol: key-down runs when the key is
    // released, and key-up never.
    static bool runsOnRelease(const TBActionCanvasLabel& cell);
    static bool refreshesOnRelease(const TBActionCanvasLabel& cell);

    // In tbkeycommands_p.h, for the family files.
    struct Row;
    struct Table;

private:
    static const Table& table();
    // The family files.
    static void addPagesAndProfiles(Table& table);
    static void addHotkeysAndText(Table& table);
    static void addMediaAndSound(Table& table);
    static void addSystem(Table& table);
    static void addMultiActions(Table& table);
    static void addStreaming(Table& table);
    static void addAnyOther(Table& table);
};
