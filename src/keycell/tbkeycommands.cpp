// The command table: its lookup and its traits. The rows are filled by the
// family files, the plugin events of any other id here.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include <QTimer>

#include "keycell/tbactioncanvaslabel.h"

using Waits = TBMultiActionRunner::StepWaits;

// Built once, on first use from any thread, and only read afterwards.
const TBKeyCommands::Table& TBKeyCommands::table()
{
    static const Table built = []() {
        Table t;
        addPagesAndProfiles(t);
        addHotkeysAndText(t);
        addMediaAndSound(t);
        addSystem(t);
        addMultiActions(t);
        addStreaming(t);
        addAnyOther(t);
        return t;
    }();
    return built;
}

TBKeyCommands::Found TBKeyCommands::find(Event event, const QString& id, bool available)
{
    if (!available || id.isEmpty())
        return {nullptr, NoRow};
    const Table& t = table();
    const auto exact = t.exact.constFind(id);
    if (exact != t.exact.cend() && exact->on[event])
        return {exact->on[event], exact->name};
    for (const Table::Family& family : t.families[event]) {
        if (id.startsWith(family.prefix))
            return {family.handler, family.name};
    }
    return {t.anyOther[event], AnyOther};
}

TBKeyCommands::FoundStep TBKeyCommands::findStep(const QString& id)
{
    const Table& t = table();
    const auto exact = t.exact.constFind(id);
    if (exact != t.exact.cend() && exact->step)
        return {exact->step, exact->name};
    for (const Table::StepFamily& family : t.stepFamilies) {
        if (id.startsWith(family.prefix))
            return {family.handler, family.name};
    }
    return {t.anyOtherStep, AnyOther};
}

TBKeyCommands::Traits TBKeyCommands::traits(const QString& id)
{
    const Table& t = table();
    const auto exact = t.exact.constFind(id);
    return exact != t.exact.cend() ? exact->traits : Traits();
}

bool TBKeyCommands::runsOnRelease(const TBActionCanvasLabel& cell)
{
    if (traits(cell.uuidOfOwnAction()).releaseRun == ReleaseRun::OwnOnRelease)
        return true;
    switch (traits(cell.actionUUID()).releaseRun) {
    case ReleaseRun::OnRelease:
        return true;
    case ReleaseRun::OnReleaseInCycleMode0:
        return cell.cycleMode() == 0;
    default:
        return false;
    }
}

bool TBKeyCommands::refreshesOnRelease(const TBActionCanvasLabel& cell)
{
    return traits(cell.uuidOfOwnAction()).refreshOnRelease;
}

// ---- Any other id: the events of the action's plugin ------------------------------------

void TBKeyCommands::addAnyOther(Table& t)
{
    t.anyOther[KeyDown] = [](const Press& p) { p.cell.sendKeyDown(); };
    t.anyOther[KeyUp] = [](const Press& p) { p.cell.sendKeyUp(); };
    t.anyOther[FullPress] = [](const Press& p) {
        TBActionCanvasLabel& cell = p.cell;
        cell.sendKeyDown();
        if (!p.releaseKey)
            return;
        const QString longpress = QStringLiteral("longpress");
        const int delay = p.own.contains(longpress) && p.own.value(longpress).toBool() ? 3015 : p.releaseDelay;
        // The release goes to the action pressed, also when the caller
        // addressed a sub-action only for the press.
        const int pressedIndex = cell.subActionIndex;
        QTimer::singleShot(delay, &cell, [&cell, pressedIndex]() {
            const int current = cell.subActionIndex;
            cell.subActionIndex = pressedIndex;
            cell.sendKeyUp();
            cell.subActionIndex = current;
        });
    };
    t.anyOther[Knob] = [](const Press& p) {
        TBActionCanvasLabel& cell = p.cell;
        if (p.kind == KnobPress) {
            cell.sendDialDown();
            QTimer::singleShot(50, &cell, [&cell]() { cell.sendDialUp(); });
        } else if (p.kind == KnobStepPlus || p.kind == KnobStepMinus) {
            cell.sendDialRotate(p.kind == KnobStepPlus ? 1 : -1, p.pressed);
        }
    };
    t.anyOther[GroupTurn] = [](const Press& p) { p.cell.sendDialRotate(p.kind == KnobStepPlus ? 1 : -1, false); };

    // The plugin hears keyDown and, after the step's first delay, keyUp; the
    // plugin server then lets it address the step's context.
    t.anyOtherStep = [](TBMultiActionRunner& runner, const TBMultiActionRunner::Step& step) {
        QJsonObject event = step.event;
        if (step.send)
            step.send(event);
        runner.sleep(step.delay1);
        event.insert(QStringLiteral("event"), QStringLiteral("keyUp"));
        if (step.send)
            step.send(event);
        return Waits::OnlyDelay2;
    };
    // A step of no action waits its delays and does nothing else.
    t.row(QLatin1String()).step = [](TBMultiActionRunner&, const TBMultiActionRunner::Step&) { return Waits::Both; };
}
