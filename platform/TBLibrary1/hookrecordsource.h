#pragma once

#include "hookevent.h"

#include <memory>

// Watches the X server's keyboard and mouse through the RECORD extension: a
// recording context on a connection and thread of its own, reporting key
// presses (as virtual-key codes), button presses and pointer motion of every
// client's input, XTest's included.
class HookRecordSource
{
public:
    // Null without an X11 display or without RECORD.
    static std::unique_ptr<HookRecordSource> create(HookEvent::Sink sink, HookEvent::Wanted wanted);
    ~HookRecordSource();

    struct Private;

private:
    explicit HookRecordSource(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
