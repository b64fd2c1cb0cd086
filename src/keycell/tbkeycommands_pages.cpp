// Pages and profiles: folders, the profile rotation, page navigation. They act
// once, when the key is released.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

namespace B = TBBuiltInActions;
using KeyPressSteps::intOf;
using Waits = TBMultiActionRunner::StepWaits;

void TBKeyCommands::addPagesAndProfiles(Table& t)
{
    // No KeyUp handler is needed in the rows that run on release: the key protocol then runs the
    // KeyDown handler when the key comes up.
    Row& back = t.row(B::BackToParent);
    back.set({KeyDown, FullPress}, [](const Press& p) {
        emit p.cell.doubleClickedReturnAction(p.cell.m_actionData);
        emit p.cell.sigShowSelectActionTipsWidget();
    });
    // OnRelease is looked up for the edited action, so it also holds when that action is not the
    // cell's own.
    back.traits.releaseRun = ReleaseRun::OnRelease;

    Row& child = t.row(B::OpenChild);
    child.set({KeyDown, FullPress}, [](const Press& p) {
        emit p.cell.doubleClickedFolderAction(p.cell.m_actionData);
        emit p.cell.sigShowSelectActionTipsWidget();
    });
    child.traits.releaseRun = ReleaseRun::OnRelease;

    // The profile changes under the key: its old picture is not sent again.
    Row& rotate = t.row(B::ProfileRotate);
    // Holds only when the rotation is the cell's own action. If it is merely the edited action of
    // a cell with another own action, runsOnRelease finds no match for this value and the key acts
    // on press.
    rotate.traits.releaseRun = ReleaseRun::OwnOnRelease;
    rotate.traits.refreshOnRelease = false;
    // The rotation settings come from the edited action but PageIndex from the cell's own, with 1
    // as the default. KeyDown and FullPress differ only in the last argument.
    rotate.on[KeyDown] = [](const Press& p) {
        p.cell.rotateProfile(p.edited, intOf(p.own, QStringLiteral("PageIndex"), 1), true);
    };
    rotate.on[FullPress] = [](const Press& p) {
        p.cell.rotateProfile(p.edited, intOf(p.own, QStringLiteral("PageIndex"), 1), false);
    };
    // Turning moves one profile forward or back and pressing goes to the default one; another kind
    // emits nothing.
    rotate.on[Knob] = [](const Press& p) {
        const QString device = p.cell.deviceUUID();
        if (p.kind == KnobStepPlus)
            emit p.cell.sigSwitchToNextProfile(device);
        else if (p.kind == KnobStepMinus)
            emit p.cell.sigSwitchToPreviousProfile(device);
        else if (p.kind == KnobPress)
            emit p.cell.sigSwitchToDefaultProfile(device);
    };
    // A step hands over its own settings alone; no PageIndex is read from the cell here.
    rotate.step = [](TBMultiActionRunner& runner, const TBMultiActionRunner::Step& step) {
        runner.services().cell->rotateProfile(step.settings);
        return Waits::Both;
    };

    Row& previous = t.row(B::PagePrevious);
    previous.set({KeyDown, FullPress}, [](const Press& p) { emit p.cell.sigPreviousPage(); });
    previous.traits.releaseRun = ReleaseRun::OnRelease;

    Row& next = t.row(B::PageNext);
    next.set({KeyDown, FullPress}, [](const Press& p) { emit p.cell.sigNextPage(); });
    next.traits.releaseRun = ReleaseRun::OnRelease;

    Row& go = t.row(B::PageGoto);
    // Reads the target from the cell's own settings, not the edited ones: a PageIndex of 3 there
    // emits sigGotoPage(3).
    go.set({KeyDown, FullPress}, [](const Press& p) { emit p.cell.sigGotoPage(intOf(p.own, QStringLiteral("PageIndex"), 1)); });
    go.traits.releaseRun = ReleaseRun::OnRelease;

    Row& change = t.row(B::PageChange);
    // Unlike the profile rotation's knob, a press here goes to the next profile, not the default
    // one.
    change.on[Knob] = [](const Press& p) {
        if (p.kind == KnobStepPlus)
            emit p.cell.sigNextPage();
        else if (p.kind == KnobStepMinus)
            emit p.cell.sigPreviousPage();
        else if (p.kind == KnobPress)
            emit p.cell.sigSwitchToNextProfile(p.cell.deviceUUID());
    };
    // Every kind other than KnobStepPlus counts as a turn back, so this handler must be reached
    // for turns only.
    change.on[GroupTurn] = [](const Press& p) {
        if (p.kind == KnobStepPlus)
            emit p.cell.sigNextPage();
        else
            emit p.cell.sigPreviousPage();
    };
}
