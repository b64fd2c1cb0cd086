#pragma once

#include "hookevent.h"

#include <QObject>
#include <QPoint>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <memory>

class HookRecordSource;
class HookScriptSource;

// Global keyboard and mouse reports, for capturing hotkeys and showing the
// pointer position. Reports are Windows virtual-key codes (the stored form),
// one key-down per physical press (autorepeat is dropped, because every
// key-down of a modifier toggles it in the capture), and are always emitted on
// the GUI thread.
//
// instance() is null where nothing can be watched: no X11 display, Wayland, or
// an X server without the RECORD extension. TB_HOOK_BACKEND=script:<fifo>
// reads the reports from a FIFO instead (lines "down <vk>", "up <vk>",
// "mouse <vk>", "move <x> <y>", "flags <n>"), display or not.
class Hook : public QObject
{
    Q_OBJECT
public:
    static Hook* instance();
    // Stops the source, joins its thread and deletes the instance.
    static void release(bool wait = true);

    bool isKeyboardHookEnabled() const;
    bool isMouseHookEnabled() const;
    void enableKeyboardHook();
    void enableMouseHook();
    void disableMouseHook();
    // Stops both the key and the mouse reports.
    void disableHook();

signals:
    void sendKeyDownValue(uint vk);
    void sendKeyUpValue(uint vk);
    void sendFlagsValue(int flags);
    // Mouse buttons as key codes: 1 left, 2 right, 4 middle, 5 and 6 the side
    // buttons. The wheel is not reported.
    void sendMousePressValue(uint vk);
    // Root-window pixels, at most about 60 times a second.
    void sendCurrentMouseCoordinate(int x, int y);

private:
    Hook();
    ~Hook() override;
    bool start();
    bool wanted(HookEvent::Kind kind) const;
    void post(const HookEvent& event);
    void deliver(const HookEvent& event);
    void emitMove();

    std::atomic<bool> m_keyboard{false};
    std::atomic<bool> m_mouse{false};
    QSet<int> m_down;
    QTimer m_moveTimer;
    QPoint m_lastMove;
    bool m_movePending = false;
    std::unique_ptr<HookRecordSource> m_record;
    std::unique_ptr<HookScriptSource> m_script;
};
