// Multi-actions: routines and toggles run by the runner, the carousel's shown
// step, delays, and the knob's action wheel, action trigger and operation group.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

namespace B = TBBuiltInActions;
using KeyPressSteps::intOf;
using Waits = TBMultiActionRunner::StepWaits;
using Step = TBMultiActionRunner::Step;

namespace {

void runShownCarouselStep(const TBKeyCommands::Press& p)
{
    TBActionCanvasLabel& cell = p.cell;
    const int n = cell.subActions().size();
    if (n > 0)
        cell.startPerformMultiAction((cell.carouselCounter - 1) % n);
}

void nothing(const TBKeyCommands::Press&)
{
}

}  // namespace

void TBKeyCommands::addMultiActions(Table& t)
{
    // A second press stops a cycling run; a routine whose release does not
    // stop it (cycle mode 0) starts on release.
    Row& routine = t.row(B::Routine);
    routine.set({KeyDown, FullPress}, [](const Press& p) { p.cell.runner->startOrStop(); });
    routine.on[KeyUp] = [](const Press& p) {
        if (intOf(p.own, QStringLiteral("enablingCycle"), 0) == 1 && intOf(p.own, QStringLiteral("cycleMode"), 0) == 1)
            p.cell.stopRepeatLoops();
    };
    routine.traits.releaseRun = ReleaseRun::OnReleaseInCycleMode0;

    Row& toggle = t.row(B::Toggle);
    toggle.set({KeyDown, FullPress}, [](const Press& p) { p.cell.runner->startOrStop(); });
    toggle.traits.togglesOneStep = true;

    // The carousel runs the step on show when the key comes up.
    Row& carousel = t.row(B::Carousel);
    carousel.on[KeyDown] = nothing;
    carousel.set({KeyUp, FullPress}, runShownCarouselStep);

    // A random multi-action runs nothing of its own, once, on release.
    Row& random = t.row(B::Random);
    random.set({KeyDown, FullPress}, nothing);
    random.traits.releaseRun = ReleaseRun::OnRelease;

    Row& delay = t.row(B::Delay);
    delay.traits.isDelay = true;
    delay.step = [](TBMultiActionRunner& runner, const Step& step) {
        runner.sleep(intOf(step.settings, QStringLiteral("delay"), 1000));
        return Waits::None;
    };

    t.row(B::KnobGroup).on[Knob] = [](const Press& p) { p.cell.performKnobAction(KnobActionType(p.kind)); };
    t.row(B::ActionWheel).on[Knob] = [](const Press& p) { p.cell.actionWheelStep(p.kind); };
    t.row(B::ActionTrigger).on[Knob] = [](const Press& p) { p.cell.actionTriggerStep(p.kind); };
}
