#pragma once

#include "simulatedinputtypes.h"

#include <QPoint>

// A cheap handle for simulated mouse input, made per use on any thread; all
// handles share the process-wide sender. Positions are root-window pixels,
// the same space the hook reports (device pixels, not Qt's scaled ones).
class SimulatedMouseEvent
{
public:
    SimulatedMouseEvent() = default;

    // Moves to (x, y), then presses and/or releases the button. (-1, -1)
    // keeps the pointer where it is.
    void simulateMouseClick(MouseButton button, int x, int y, bool press, bool release,
                            bool flag, SimulateFunction function);
    void simulateMouseDoubleClick(MouseButton button, int x, int y, bool flag,
                                  SimulateFunction function);
    void simulateMouseMove(int x, int y, bool flag, SimulateFunction function);
    // wheel: MouseVerticalWheel or MouseHorizontalWheel. The amount is in
    // wheel-delta units, 120 a notch; positive turns up or to the right.
    void simulateMouseWheelMovement(MouseButton wheel, int amount, SimulateFunction function);

    // The pointer position now.
    static QPoint cursorPos();

    // The X button of a MouseButton; 0 for none.
    static int xButton(MouseButton button);
};
