#pragma once

#include <QList>
#include <QtGlobal>

typedef struct _XDisplay Display;

// A private Xlib connection for reading window-manager state (the active
// window, the client list, a window's process id). Each object owns its own
// connection and must be used by one thread only, which lets the monitors read
// the desktop from their worker threads without touching Qt's connection.
class X11Desktop
{
public:
    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // False on Wayland and where no X display can be opened; logged once per process.
    bool isOpen() const { return display != nullptr; }

    // The window the window manager reports active; 0 when none or unknown.
    quint64 activeWindow() const;
    // _NET_WM_PID of a window; 0 when the window does not say.
    qint64 windowPid(quint64 window) const;
    // The managed client windows, bottom of the stack first. Without a window
    // manager: the viewable top-level windows in stacking order.
    QList<quint64> clientWindows() const;

    // Following the active window by events instead of reading it again and
    // again. watchActiveWindow() asks for the root window's property changes,
    // once; connectionFd() becomes readable when some may have arrived.
    // takeActiveWindowEvents() reads every event that came and tells whether
    // the active window (or what the window manager publishes) may have changed.
    void watchActiveWindow();
    int connectionFd() const;
    bool takeActiveWindowEvents();
    // Whether the window manager names the active window (_NET_ACTIVE_WINDOW in
    // _NET_SUPPORTED); where it does not, the active window has to be polled.
    bool publishesActiveWindow() const;
    // Also follow this window's properties until the next call (0: none): its
    // process id may come after its activation. True when a window other than
    // the one followed so far is followed from now on.
    bool watchWindow(quint64 window);

private:
    QList<quint64> windowListProperty(quint64 window, const char* name) const;

    Display* display = nullptr;
    unsigned long activeAtom = 0;
    unsigned long supportedAtom = 0;
    unsigned long pidAtom = 0;
    quint64 watchedWindow = 0;
};
