#pragma once

#include <functional>

// One report of a hook source (the X recorder or the test script), handed from
// the source's thread to Hook, which delivers it on the GUI thread.
struct HookEvent {
    enum Kind { KeyDown, KeyUp, Flags, MousePress, Move };
    Kind kind = KeyDown;
    int value = 0; // virtual-key code, flags value or mouse-button code
    int x = 0;
    int y = 0;

    using Sink = std::function<void(const HookEvent&)>;
    // Asked on the source's thread before a report is worked out, so that
    // nothing is looked at while no hook is on.
    using Wanted = std::function<bool(Kind)>;
};
