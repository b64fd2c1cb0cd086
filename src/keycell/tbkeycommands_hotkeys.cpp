// Hotkeys and text: the hotkey family and its press modes, the hotkey switch,
// the super hotkey through the deck's own keyboard report, typed and pasted text.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include <algorithm>
#include <iterator>

#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;
using Waits = TBMultiActionRunner::StepWaits;
using Step = TBMultiActionRunner::Step;

namespace {

// A knob's hotkey slot: 0 turns left, 1 turns right, 2 presses; -1 for another kind.
int knobSlot(int kind)
{
    switch (kind) {
    case KnobStepPlus:
        return 1;
    case KnobStepMinus:
        return 0;
    case KnobPress:
        return 2;
    default:
        return -1;
    }
}

Waits hotkeyStep(TBMultiActionRunner& runner, const Step& step)
{
    const TBMultiActionRunner::Services& s = runner.services();
    const QList<uchar> codes = TBActionCanvasLabel::hotkeyKeyCodesFromSettings(step.settings, 0);
    const int mode = intOf(step.settings, QStringLiteral("hotkeyRadioButtonIndex"), -1);
    const int times = intOf(step.settings, QStringLiteral("executionTimes"), 1);
    if (codes.isEmpty()) {
    } else if (mode == 0 || mode == 1) {
        for (int i = 0; i < times; ++i)
            s.input->keyStroke(codes);
    } else if (mode == 2) {
        // Held until a later step of mode 3 releases them.
        for (uchar code : codes) {
            s.cell->pressHeldKey(code);
            runner.sleep(20);
        }
    } else if (mode == 3) {
        for (uchar code : codes)
            s.cell->releaseHeldKey(code);
    } else {
        s.input->keyStroke(codes);
    }
    return Waits::Both;
}

// On the deck's report the release comes 50 ms after the press, in place of
// the step's first delay.
Waits superHotkeyStep(TBMultiActionRunner& runner, const Step& step)
{
    const TBMultiActionRunner::Services& s = runner.services();
    const QList<uchar> codes = TBActionCanvasLabel::hotkeyKeyCodesFromSettings(step.settings, 0);
    if (hasFunctionKey(codes)) {
        s.input->keyStroke(codes);
        return Waits::Both;
    }
    if (!s.deck->isHidOpen())
        return Waits::Both;
    const QList<QPair<uchar, bool>> pairs = hardwareKeys(codes, true);
    s.deck->keyReport(pairs);
    runner.sleep(50);
    if (!pairs.isEmpty())
        s.deck->keyboardUp(pairs.last());
    return Waits::OnlyDelay2;
}

}  // namespace

void TBKeyCommands::addHotkeysAndText(Table& t)
{
    // The press modes of the keys' hotkey family: its exact ids and its prefixes.
    const QLatin1String hotkeys("hotkey family");
    const Handler hotkeyOn[EventCount] = {
        [](const Press& p) { p.cell.hotkeyKeyDown(); },
        [](const Press& p) { p.cell.hotkeyKeyUp(); },
        [](const Press& p) { p.cell.hotkeyFullPress(); },
    };
    t.rows(hotkeys, {B::Hotkey, B::HardwareHotkey, B::ObsShortcutUp, B::ObsShortcutDown}, [&](Row& row) {
        std::copy(std::begin(hotkeyOn), std::end(hotkeyOn), std::begin(row.on));
        row.step = hotkeyStep;
    });
    for (QLatin1String prefix : {B::HotkeyPresetPrefix, B::KnobHotkeyPrefix}) {
        for (Event event : {KeyDown, KeyUp, FullPress})
            t.families[event].append({hotkeys, prefix, hotkeyOn[event]});
        t.stepFamilies.append({hotkeys, prefix, hotkeyStep});
    }

    // A knob's hotkey has a slot for each direction; the quick ones repeat
    // their chord while the knob turns fast.
    const Handler knobHotkey = [](const Press& p) {
        if (knobSlot(p.kind) >= 0)
            p.cell.knobHotkey(p.kind, knobSlot(p.kind), false);
    };
    const Handler quickHotkey = [](const Press& p) {
        if (knobSlot(p.kind) >= 0)
            p.cell.knobHotkey(p.kind, knobSlot(p.kind), true);
    };
    const Handler groupHotkey = [](const Press& p) { p.cell.groupHotkey(p.kind, p.edited); };
    t.row(B::Hotkey).on[Knob] = knobHotkey;
    t.row(B::Hotkey).on[GroupTurn] = groupHotkey;
    t.families[Knob].append({QLatin1String("knob hotkey family"), B::KnobHotkeyPrefix, knobHotkey});
    t.families[Knob].append({QLatin1String("knob quick hotkey family"), B::KnobQuickHotkeyPrefix, quickHotkey});
    t.families[GroupTurn].append({QLatin1String("knob hotkey family"), B::KnobHotkeyPrefix, groupHotkey});

    Row& hotkeySwitch = t.row(B::HotkeySwitch);
    hotkeySwitch.set({KeyDown, FullPress}, [](const Press& p) { p.cell.hotkeySwitch(); });
    hotkeySwitch.step = hotkeyStep;

    // The super hotkey goes through the deck's report on every event: its
    // exact id and its prefix alike.
    using Phase = TBActionCanvasLabel::SuperPhase;
    const QLatin1String superHotkeys("super hotkey family");
    Row& super = t.row(B::SuperHotkey, superHotkeys);
    super.on[KeyDown] = [](const Press& p) { p.cell.superHotkey(Phase::KeyDown); };
    super.on[KeyUp] = [](const Press& p) { p.cell.superHotkey(Phase::KeyUp); };
    super.on[FullPress] = [](const Press& p) { p.cell.superHotkey(Phase::FullPress); };
    super.on[Knob] = [](const Press& p) {
        if (knobSlot(p.kind) >= 0)
            p.cell.superHotkey(Phase::FullPress, knobSlot(p.kind));
    };
    super.on[GroupTurn] = [](const Press& p) { p.cell.superHotkey(Phase::FullPress, p.kind == KnobStepPlus ? 1 : 0); };
    super.step = superHotkeyStep;
    for (int event = 0; event < EventCount; ++event)
        t.families[event].append({superHotkeys, B::SuperHotkeyPrefix, super.on[event]});
    t.stepFamilies.append({superHotkeys, B::SuperHotkeyPrefix, superHotkeyStep});

    // A password leaves the clipboard as it found it.
    const QLatin1String texts("text family");
    t.rows(texts, {B::Text, B::HardwareText, B::Password, B::HardwarePassword}, [](Row& row) {
        row.set({KeyDown, FullPress}, [](const Press& p) {
            const QString text = stringOf(p.edited, QStringLiteral("pastedText"));
            const bool enter = boolOf(p.edited, QStringLiteral("isSendingEnter"));
            if (boolOf(p.edited, QStringLiteral("useCopyAndPaste")))
                p.cell.pasteText(text, enter, B::isPassword(p.id));
            else
                p.cell.onSendString(text, enter);
        });
        row.step = [](TBMultiActionRunner& runner, const Step& step) {
            const QString text = stringOf(step.settings, QStringLiteral("pastedText"));
            const bool enter = boolOf(step.settings, QStringLiteral("isSendingEnter"));
            if (boolOf(step.settings, QStringLiteral("useCopyAndPaste")))
                runner.services().cell->pasteText(text, enter, B::isPassword(step.uuid));
            else
                runner.services().cell->typeText(text, enter);
            return Waits::Both;
        };
    });
}
