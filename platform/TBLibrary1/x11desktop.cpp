/*
 * Opens a private X11 connection and answers questions about windows by reading window-manager
 * properties through windowListProperty. Without a connection the queries return zero, false or an
 * empty list. For following changes by events, watchActiveWindow has to run first: it looks up the
 * atoms that takeActiveWindowEvents compares with, and watchWindow then adds one further window
 * whose process id matters.
 */
#include "x11desktop.h"

#include <QByteArray>
#include <QDebug>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace {

// Either sign is enough. A Wayland session usually sets DISPLAY as well, for XWayland, so DISPLAY
// alone would not tell the two apart.
bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// A missing property or a window that vanished between two requests is normal
// here; Xlib's default handler would end the process.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

X11Desktop::X11Desktop()
{
    static std::atomic_bool warned{false};
    if (!waylandSession() && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        // The monitors' workers and the input layer each hold a connection.
        XInitThreads();
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        // exchange returns the old value, so only the first object to fail logs, even when several
        // threads construct one at once.
        if (!warned.exchange(true))
            qWarning() << "desktop services: no X11 display, window information is unavailable";
        return;
    }
    // Set once: another part of the library may install its own handler later.
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { XSetErrorHandler(ignoreXErrors); });
}

X11Desktop::~X11Desktop()
{
    if (display)
        XCloseDisplay(display);
}

QList<quint64> X11Desktop::windowListProperty(quint64 window, const char* name) const
{
    QList<quint64> result;
    if (!display)
        return result;
    // True asks for an existing atom only: a name nobody has registered cannot be set on a window,
    // and the lookup ends here.
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return result;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 4096 values. A missing property also counts as Success but has format 0, so the
    // format test is what rejects it.
    if (XGetWindowProperty(display, Window(window), property, 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data)
                == Success
        && data && format == 32) {
        // Xlib hands 32-bit properties over as longs.
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            result.append(quint64(values[i]));
    }
    // Xlib may have allocated data even when the format was rejected, so it is freed on both
    // paths.
    if (data)
        XFree(data);
    return result;
}

quint64 X11Desktop::activeWindow() const
{
    if (!display)
        return 0;
    const QList<quint64> active = windowListProperty(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

qint64 X11Desktop::windowPid(quint64 window) const
{
    if (!display || window == 0)
        return 0;
    const QList<quint64> pid = windowListProperty(window, "_NET_WM_PID");
    return pid.isEmpty() ? 0 : qint64(pid.first());
}

QList<quint64> X11Desktop::clientWindows() const
{
    if (!display)
        return {};
    const Window root = DefaultRootWindow(display);
    QList<quint64> windows = windowListProperty(root, "_NET_CLIENT_LIST_STACKING");
    if (windows.isEmpty())
        windows = windowListProperty(root, "_NET_CLIENT_LIST");
    if (!windows.isEmpty())
        return windows;

    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Neither list is published, so the root's children are taken, which X returns bottom first.
    // Override-redirect windows, such as menus and tooltips, are left out, and a window that
    // vanished meanwhile fails the attribute request and is skipped.
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable && !attributes.override_redirect)
                windows.append(quint64(children[i]));
        }
    }
    if (children)
        XFree(children);
    return windows;
}

void X11Desktop::watchActiveWindow()
{
    // A nonzero activeAtom doubles as the mark that watching has begun. The atoms are created if
    // need be, so they stay valid for a window manager that starts later.
    if (!display || activeAtom)
        return;
    activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    supportedAtom = XInternAtom(display, "_NET_SUPPORTED", False);
    pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XFlush(display);
}

int X11Desktop::connectionFd() const
{
    return display ? ConnectionNumber(display) : -1;
}

bool X11Desktop::takeActiveWindowEvents()
{
    if (!display)
        return false;
    bool changed = false;
    // XPending also reads what waits on the connection, so that nothing is
    // left in Xlib's queue while the caller waits on the descriptor.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != PropertyNotify)
            continue;
        const Atom atom = event.xproperty.atom;
        const Window window = event.xproperty.window;
        // A change of _NET_SUPPORTED counts too, as when another window manager takes over. Events
        // still queued from a window no longer followed match neither branch and are dropped.
        if (window == DefaultRootWindow(display))
            changed = changed || atom == Atom(activeAtom) || atom == Atom(supportedAtom);
        else if (window == Window(watchedWindow))
            changed = changed || atom == Atom(pidAtom);
    }
    return changed;
}

bool X11Desktop::publishesActiveWindow() const
{
    if (!display)
        return false;
    const QList<quint64> supported = windowListProperty(DefaultRootWindow(display), "_NET_SUPPORTED");
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    return active != None && supported.contains(quint64(active));
}

bool X11Desktop::watchWindow(quint64 window)
{
    // With 5 followed, watchWindow(5) returns false and changes nothing, while watchWindow(0)
    // stops following and also returns false.
    if (!display || window == watchedWindow)
        return false;
    // A window that has gone answers with an error, which is ignored.
    if (watchedWindow)
        XSelectInput(display, Window(watchedWindow), NoEventMask);
    watchedWindow = window;
    if (watchedWindow)
        XSelectInput(display, Window(watchedWindow), PropertyChangeMask);
    XFlush(display);
    return watchedWindow != 0;
}
