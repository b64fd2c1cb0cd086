// Knob events of a knob cell: each finds the row of the cell's action (a knob
// group's turn, of its selected sub-action) in the command table, and these are
// the knob steps its handlers call: media and volume keys that speed up while
// the knob turns fast, brightness, the microphone, per-direction hotkeys, the
// mouse, action wheels, action triggers and knob operation groups. GUI thread only.
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"

#include <QThread>

#include "core/tbkeyimagemodels.h"
#include "keycell/tbkeycommands.h"
#include "keycell/tbknobrepeatstate.h"
#include "simulatedkeyboardevent.h"
#include "simulatedmouseevent.h"
#include "tbdevice.h"
#include "volumecontroller.h"

using KeyPressSteps::intOf;
using KeyPressSteps::boolOf;

namespace {

// The value of kind: a right turn, a left turn or a press; 0 for another kind.
int byKind(int kind, int right, int left, int press)
{
    switch (kind) {
    case KnobStepPlus:
        return right;
    case KnobStepMinus:
        return left;
    case KnobPress:
        return press;
    default:
        return 0;
    }
}

// Each repetition is a separate key-down and key-up pair, all sent through one keyboard object; a
// count of zero sends nothing.
void tapKey(int vk, int times)
{
    // byKind returns 0 where a kind has no key, so 0 has to end here and not go out as a key code.
    if (vk == 0)
        return;
    SimulatedKeyboardEvent keyboard;
    for (int i = 0; i < times; ++i) {
        keyboard.sendKeyDown(vk);
        keyboard.sendKeyUp(vk);
    }
}

// Takes the same key and count as tapKey, with the same guard for 0, but leaves each press to one
// sendKey call.
void sendKeys(int vk, int times)
{
    if (vk == 0)
        return;
    SimulatedKeyboardEvent keyboard;
    for (int i = 0; i < times; ++i)
        keyboard.sendKey(vk, false);
}

// Both media steps ask this first, so operations 0 and 18 take the same volume path.
bool isVolumeOperation(int operation)
{
    return operation == 0 || operation == 18;
}

// Index 0 turns the vertical wheel and 1 the horizontal one; another index does nothing. The
// direction is in the sign of amount, which callers negate for a left turn.
void wheelStep(int buttonIndex, int amount)
{
    if (buttonIndex == 0 || buttonIndex == 1)
        SimulatedMouseEvent().simulateMouseWheelMovement(buttonIndex == 0 ? MouseVerticalWheel : MouseHorizontalWheel,
                                                         amount, SimulateBySendInput);
}

} // namespace

// Looks up the cell's own UUID in the Knob table and hands the row's handler this cell, its
// settings and the event; the handler then calls back into the steps below. The device must be
// set, as it is used unchecked.
void TBActionCanvasLabel::performDialAction(KnobActionType type, bool isPressed)
{
    // Done before the controller check, so the timer restarts even for a cell that is not a knob.
    device->resetScreenOffTimer(TBDevice::ScreenOffStoredTime);
    if (m_controller != QLatin1String("Knob"))
        return;
    const TBKeyCommands::Found found = TBKeyCommands::find(TBKeyCommands::Knob, m_actionData.UUID);
    if (found.handler)
        found.handler({*this, m_actionData.UUID, editedSettings(), settingsObject(), false, 0, type, isPressed});
}

// A turn changes the brightness by 5. A press changes nothing, yet both display signals still go
// out.
void TBActionCanvasLabel::brightnessStep(int kind)
{
    if (kind == KnobStepPlus)
        device->increaseBrightness(5);
    else if (kind == KnobStepMinus)
        device->decreaseBrightness(5);
    emit sigUpdateDeviceBrightnessDisplay(device);
    emit sigUpdateActionProgressDisplay(device);
}

// A turn changes the level by 2 and a press toggles the mute; another kind does nothing.
void TBActionCanvasLabel::microphoneStep(int kind)
{
    VolumeController volume;
    if (kind == KnobStepPlus)
        volume.increaseMicrophoneVolume(2);
    else if (kind == KnobStepMinus)
        volume.decreaseMicrophoneVolume(2);
    else if (kind == KnobPress)
        volume.toggleMicrophoneMute();
}

// Sends the key codes stored for slot in one of two ways: quick sends the chord repeatedly in one
// call, at the count the shared repeat state gives; otherwise the keys go down and up one by one
// with pauses.
void TBActionCanvasLabel::knobHotkey(int kind, int slot, bool quick)
{
    const QList<uchar> codes = hotkeyKeyCodes(slot);
    // Shown before the codes are checked, so the knob reacts even when the slot holds no hotkey.
    if (TBKeyImageModels::isW6(deviceModel()))
        showKnobFeedback(kind);
    if (quick) {
        // Each repetition is one chord of the whole list, however long it is.
        const int repetitions = TBKnobRepeatState::instance()->quickHotkeyRepetitions();
        if (!codes.isEmpty())
            SimulatedKeyboardEvent().sendChord(codes, repetitions);
        return;
    }
    if (codes.isEmpty())
        return;
    SimulatedKeyboardEvent keyboard;
    // A list that isWinL recognizes goes out whole in one call and skips the paced sequence below.
    if (SimulatedKeyboardEvent::isWinL(codes)) {
        keyboard.implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
        return;
    }
    // The last code is the main key and those before it are held around it. For codes A, B, C the
    // order is A down, B down, C down, C up, B up, A up. With a single code both loops are empty
    // and just the main key is tapped.
    const uchar main = codes.last();
    for (int i = 0; i < codes.size() - 1; ++i)
        keyboard.sendKeyDown(codes.at(i));
    // The three pauses keep the presses apart; together they block the calling GUI thread for at
    // least 30 ms per event.
    QThread::msleep(10);
    keyboard.sendKeyDown(main);
    QThread::msleep(10);
    keyboard.sendKeyUp(main);
    QThread::msleep(10);
    // Releases in reverse order of pressing, starting at the code before the main key, which is
    // already up.
    for (int i = codes.size() - 2; i >= 0; --i)
        keyboard.sendKeyUp(codes.at(i));
}

// The action's operation decides what is sent: volume keys for 0 and 18, track keys for 22,
// nothing for others. The model decides how: accelerating models repeat the volume key by the
// shared Media counter, the rest send it once per event.
void TBActionCanvasLabel::mediaStep(int kind)
{
    const int operation = actionIdxSetting();
    const QString model = deviceModel();
    if (TBKnobRepeatState::acceleratesMedia(model)) {
        TBKnobRepeatState* repeat = TBKnobRepeatState::instance();
        // Read before the step, while advance comes after it, so this event uses the count built
        // up by earlier ones.
        const int count = repeat->repetitions(TBKnobRepeatState::Media, kind);
        if (isVolumeOperation(operation)) {
            // With a count of 3 a left turn taps key 174 three times.
            tapKey(byKind(kind, 175, 174, 173), count);
            emit sigUpdateKnobPressedDisplay(device);
            emit sigUpdateActionProgressDisplay(device);
        } else if (operation == 22) {
            // Track keys ignore the count: a fast turn must not skip several tracks in one event.
            sendKeys(byKind(kind, 176, 177, 179), 1);
            if (TBKnobRepeatState::showsTrackFeedback(model))
                showKnobFeedback(kind);
        }
        // Reached for every operation on these models, including those that sent no key.
        repeat->advance(TBKnobRepeatState::Media);
        return;
    }
    if (isVolumeOperation(operation)) {
        // The press has its own branch because it goes through sendKeys, while turns go through
        // tapKey; the 0 passed to byKind below is therefore not used for a press.
        if (kind == KnobPress)
            sendKeys(173, 1);
        else
            tapKey(byKind(kind, 175, 174, 0), 1);
        emit sigUpdateActionProgressDisplay(device);
        emit sigUpdateKnobPressedDisplay(device);
    } else if (operation == 22) {
        sendKeys(byKind(kind, 176, 177, 179), 1);
        if (TBKeyImageModels::isW6(model))
            showKnobFeedback(kind);
    }
}

// Works like the volume part of mediaStep but without asking the model, and with its own Volume
// counter, so turning one kind of knob does not advance the other's count.
void TBActionCanvasLabel::volumeStep(int kind)
{
    TBKnobRepeatState* repeat = TBKnobRepeatState::instance();
    tapKey(byKind(kind, 175, 174, 173), repeat->repetitions(TBKnobRepeatState::Volume, kind));
    emit sigUpdateActionProgressDisplay(device);
    emit sigUpdateKnobPressedDisplay(device);
    repeat->advance(TBKnobRepeatState::Volume);
}

// Keeps the selected entry as Index in the action's settings. Turns move it, a press performs the
// entry it names, and each of these events stores the settings and redraws the key.
void TBActionCanvasLabel::actionWheelStep(int kind)
{
    // performAction works on the entry subActionIndex addresses, so the member is borrowed for a
    // press and put back afterwards.
    const int saved = subActionIndex;
    const int n = m_actionData.Actions.size();
    int index = intOf(m_actionData.Settings, QStringLiteral("Index"), 0);
    if (n < index)
        return;
    if (kind == KnobStepPlus) {
        // Wraps at the end: with 3 entries a right turn goes from 2 to 0, and a left turn from 0
        // to 2.
        index = index + 1 == n ? 0 : index + 1;
    } else if (kind == KnobStepMinus) {
        index = index - 1 == -1 ? n - 1 : index - 1;
    } else if (kind == KnobPress) {
        subActionIndex = index;
        // The guard above lets an Index equal to the entry count through, so the bounds are
        // checked again before reading; outside them the UUID stays empty.
        const QString entry = index >= 0 && index < n
                                  ? m_actionData.Actions.at(index).toObject().value(QStringLiteral("UUID")).toString()
                                  : QString();
        performAction(true, true, 10, entry);
    }
    subActionIndex = saved;
    // Copied after the press has performed, so a change it made to the settings is kept and just
    // Index is replaced.
    QJsonObject settings = m_actionData.Settings;
    settings.insert(QStringLiteral("Index"), index);
    setOwnSettings(settings);
    refreshKeyOnDevice();
}

// Gives each kind of event a fixed entry: a press performs entry 0, a left turn 1 and a right turn
// 2.
void TBActionCanvasLabel::actionTriggerStep(int kind)
{
    const int saved = subActionIndex;
    // For another kind byKind returns 0, which becomes -1 here and leaves the current
    // subActionIndex in use.
    const int entry = byKind(kind, 3, 2, 1) - 1;
    if (entry >= 0)
        subActionIndex = entry;
    const QJsonObject sub = subAction(subActionIndex);
    performAction(true, true, 10, sub.value(QStringLiteral("UUID")).toString());
    subActionIndex = saved;
}

// Holds the configured modifiers first, then acts: a turn scrolls or moves the pointer, a press
// clicks or double-clicks. Turns read the settings whose names end in Knob or knob, a press the
// plain ones.
void TBActionCanvasLabel::knobMouseEvent(int kind)
{
    const int eventIndex = mouseEventIndex();
    const int buttonIndex = mouseButtonIndex();
    const int x = xCoordinate();
    const int y = yCoordinate();
    // Root-window pixels, which the simulated pointer takes also on a scaled screen.
    const QPoint pointer = SimulatedMouseEvent::cursorPos();
    // Only -1 in both coordinates means the pointer's own place; -1 with 40, for example, is taken
    // as a position.
    const QPoint click = x == -1 && y == -1 ? pointer : QPoint(x, y);
    const QJsonObject& own = m_actionData.Settings;

    // A missing openModifier reads as -1 and so counts as on; only 0 turns the modifiers off.
    if (intOf(own, QStringLiteral("openModifier"), -1) != 0) {
        QList<uchar> modifiers;
        const std::pair<const char*, uchar> keys[] = {{"Win", 0x5B}, {"Shift", 0x10}, {"Ctrl", 0x11}, {"Alt", 0x12}};
        for (const auto& key : keys) {
            if (boolOf(own, QLatin1String(key.first)))
                modifiers.append(key.second);
        }
        // The repeat state gets this cell and two callbacks that press and release through it, so
        // the cell must outlive any hold it started.
        TBKnobRepeatState::instance()->holdModifiers(
            this, modifiers, [this](uchar code) { pressHeldKey(code); }, [this](uchar code) { releaseHeldKey(code); });
    }

    SimulatedMouseEvent mouse;
    const int sign = byKind(kind, 1, -1, 0);
    if (sign != 0) {
        const int knobEvent = intOf(own, QStringLiteral("mouseEventIndexKnob"), 0);
        if (knobEvent == 0) {
            wheelStep(intOf(own, QStringLiteral("mouseButtonIndexKnob"), 0),
                      sign * intOf(own, QStringLiteral("amountOfWheelMovementknob"), 0));
        } else if (knobEvent == 1) {
            // The offset is relative to the pointer: from x 100 with an offset of 20, a right turn
            // goes to 120 and a left turn to 80.
            mouse.simulateMouseMove(pointer.x() + sign * intOf(own, QStringLiteral("xCoordinateKnob"), -1),
                                    pointer.y() + sign * intOf(own, QStringLiteral("yCoordinateKnob"), -1), true,
                                    SimulateBySendInput);
        }
    } else if (kind == KnobPress && buttonIndex >= 0 && buttonIndex <= 5) {
        // The cast relies on the range check above, which lets 0 to 5 through.
        const MouseButton button = MouseButton(buttonIndex);
        if (eventIndex == 0)
            mouse.simulateMouseClick(button, click.x(), click.y(), true, true, true, SimulateBySendInput);
        else if (eventIndex == 1)
            mouse.simulateMouseDoubleClick(button, click.x(), click.y(), true, SimulateBySendInput);
    }
}

// ---- Knob operation groups --------------------------------------------------------------

void TBActionCanvasLabel::performKnobAction(KnobActionType type)
{
    const int kind = type;
    int index = intOf(m_actionData.Settings, QStringLiteral("Index"), 0);
    const int n = m_actionData.Actions.size();
    if (kind == KnobPress) {
        // A press selects the next sub-action and shows it; it performs nothing.
        if (n > 0) {
            // With 3 sub-actions, presses go from 0 to 1, 2 and back to 0.
            index = (index + 1) % n;
            // Stays set after the event, unlike in actionWheelStep, so the cell goes on addressing
            // the newly selected sub-action.
            subActionIndex = index;
            refreshKeyOnDeviceWithImage(subActionImage(index));
            loadActionImage();
        }
    } else if (n > 0 && index >= 0 && index < n) {
        // Set before the turn because the handler's steps work through this cell and may read the
        // addressed sub-action.
        subActionIndex = index;
        groupTurn(kind, m_actionData.Actions.at(index).toObject());
    }
    // Every event stores the group, a turn with its Index unchanged.
    m_actionData.Settings.insert(QStringLiteral("Index"), index);
    storeAction();
}

// A turn of a knob group performs its selected sub-action, which the cell addresses.
void TBActionCanvasLabel::groupTurn(int kind, const QJsonObject& sub)
{
    const QString id = sub.value(QStringLiteral("UUID")).toString();
    if (m_controller != QLatin1String("Knob"))
        return;
    const TBKeyCommands::Found found = TBKeyCommands::find(TBKeyCommands::GroupTurn, id);
    // Passes the sub-action's own Settings, which is why groupHotkey and groupWheelStep take
    // settings as a parameter.
    if (found.handler)
        found.handler({*this, id, sub.value(QStringLiteral("Settings")).toObject(), settingsObject(), false, 0, kind});
}

// A right turn sends the hotkey of slot 1, any other kind that of slot 0.
void TBActionCanvasLabel::groupHotkey(int kind, const QJsonObject& settings)
{
    const QList<uchar> codes = hotkeyKeyCodesFromSettings(settings, kind == KnobStepPlus ? 1 : 0);
    if (TBKeyImageModels::isW6(deviceModel()))
        showKnobFeedback(kind);
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(codes, false, SimulateBySendInput);
}

// Other models leave before any key, signal or counter is touched. A kind that is not a right turn
// counts as left; presses do not come here from performKnobAction, which handles them itself.
void TBActionCanvasLabel::groupVolumeStep(int kind)
{
    if (!TBKnobRepeatState::isW6ExceptPK75(deviceModel()))
        return;
    TBKnobRepeatState* repeat = TBKnobRepeatState::instance();
    sendKeys(kind == KnobStepPlus ? 175 : 174, repeat->repetitions(TBKnobRepeatState::GroupVolume, kind));
    emit sigUpdateKnobPressedDisplay(device);
    emit sigUpdateActionProgressDisplay(device);
    repeat->advance(TBKnobRepeatState::GroupVolume);
}

// With an amount of 3 a right turn scrolls by 3 and a left turn by -3.
void TBActionCanvasLabel::groupWheelStep(int kind, const QJsonObject& settings)
{
    const int amount = intOf(settings, QStringLiteral("amountOfWheelMovement"), 0);
    wheelStep(intOf(settings, QStringLiteral("mouseButtonIndex"), 0), kind == KnobStepPlus ? amount : -amount);
}

// The group's form of mediaStep: the operation comes from the caller, there is no key for a press,
// and acceleration uses the GroupMedia counter.
void TBActionCanvasLabel::groupMediaStep(int kind, int operation)
{
    const QString model = deviceModel();
    const bool right = kind == KnobStepPlus;
    if (TBKnobRepeatState::acceleratesGroupMedia(model)) {
        TBKnobRepeatState* repeat = TBKnobRepeatState::instance();
        const int count = repeat->repetitions(TBKnobRepeatState::GroupMedia, kind);
        if (isVolumeOperation(operation)) {
            sendKeys(right ? 175 : 174, count);
            emit sigUpdateActionProgressDisplay(device);
        } else if (operation == 22) {
            sendKeys(right ? 176 : 177, 1);
        }
        // As in mediaStep, advances after the count was used and whatever the operation was.
        repeat->advance(TBKnobRepeatState::GroupMedia);
        return;
    }
    if (isVolumeOperation(operation)) {
        sendKeys(right ? 175 : 174, 1);
        emit sigUpdateKnobPressedDisplay(device);
        emit sigUpdateActionProgressDisplay(device);
    } else if (operation == 22) {
        sendKeys(right ? 176 : 177, 1);
        if (TBKnobRepeatState::isW6ExceptPK75(model))
            showKnobFeedback(kind);
    }
}
