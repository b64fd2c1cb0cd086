#pragma once

#include "hookevent.h"

#include <QString>

#include <memory>
#include <thread>

// Hook reports read from a FIFO (or a file), one per line: "down <vk>",
// "up <vk>", "mouse <vk>", "move <x> <y>", "flags <n>". Tests drive the
// hotkey capture with it where there is no X server to record.
class HookScriptSource
{
public:
    static std::unique_ptr<HookScriptSource> create(const QString& path, HookEvent::Sink sink,
                                                    HookEvent::Wanted wanted);
    ~HookScriptSource();

private:
    HookScriptSource() = default;
    void run();
    void parse(const QByteArray& line);

    HookEvent::Sink m_sink;
    HookEvent::Wanted m_wanted;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    bool m_fifo = false;
    std::thread m_thread;
};
