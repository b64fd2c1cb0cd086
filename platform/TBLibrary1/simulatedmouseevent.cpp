/*
 * Translates mouse actions into X button numbers and root-window positions for the process-wide
 * SimulatedInputBackend, with no state in the handle. A click is up to three backend calls in
 * fixed order: move, press, release. A double click is two such clicks. The flag and
 * SimulateFunction arguments have no effect.
 */
#include "simulatedmouseevent.h"

#include "simulatedinputbackend.h"

#include <QDebug>

namespace {

// Only the pair (-1, -1) means stay: (-1, 200) still moves, so a single coordinate of -1 remains
// usable.
void moveUnlessCurrent(int x, int y)
{
    if (x != -1 || y != -1)
        SimulatedInputBackend::instance().moveTo(x, y);
}

} // namespace

int SimulatedMouseEvent::xButton(MouseButton button)
{
    switch (button) {
    case MouseLeftButton: return 1;
    case MouseRightButton: return 3;
    // X has no horizontal-wheel button; both wheels click as the middle one.
    case MouseVerticalWheel: return 2;
    case MouseHorizontalWheel: return 2;
    case MouseSideButton1: return 8;
    case MouseSideButton2: return 9;
    }
    // Reached by a number outside the enum, such as 9 cast to MouseButton; callers must treat 0 as
    // no button.
    return 0;
}

void SimulatedMouseEvent::simulateMouseClick(MouseButton button, int x, int y, bool press,
                                             bool release, bool, SimulateFunction)
{
    // Checked before the move, so an unknown button leaves the pointer untouched.
    const int b = xButton(button);
    if (!b) {
        qWarning() << "simulated mouse: no button" << int(button);
        return;
    }
    moveUnlessCurrent(x, y);
    if (press)
        SimulatedInputBackend::instance().button(b, true);
    if (release)
        SimulatedInputBackend::instance().button(b, false);
}

void SimulatedMouseEvent::simulateMouseDoubleClick(MouseButton button, int x, int y, bool flag,
                                                   SimulateFunction function)
{
    // Back to back, well within any double-click time.
    simulateMouseClick(button, x, y, true, true, flag, function);
    // The first click has already placed the pointer, so (-1, -1) keeps the second one on the same
    // spot.
    simulateMouseClick(button, -1, -1, true, true, flag, function);
}

void SimulatedMouseEvent::simulateMouseMove(int x, int y, bool, SimulateFunction)
{
    SimulatedInputBackend::instance().moveTo(x, y);
}

void SimulatedMouseEvent::simulateMouseWheelMovement(MouseButton wheel, int amount,
                                                     SimulateFunction)
{
    if (wheel != MouseVerticalWheel && wheel != MouseHorizontalWheel) {
        qWarning() << "simulated mouse: no wheel" << int(wheel);
        return;
    }
    SimulatedInputBackend::instance().wheel(wheel == MouseHorizontalWheel, amount);
}

QPoint SimulatedMouseEvent::cursorPos()
{
    return SimulatedInputBackend::instance().cursorPos();
}
