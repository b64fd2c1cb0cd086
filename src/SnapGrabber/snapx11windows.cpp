/*
 * Asks the X server about windows and the clipboard over one connection, opened on first use and
 * shared by the functions here. Without a connection, each public method returns its empty answer.
 * windowRectAt repeats childAt level by level, feeding each found window and its origin into the
 * next search until no child contains the point.
 */
#include "snapx11windows.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace {

// The first call must come after QGuiApplication is constructed, because the platform name is read
// once and a null result is kept as well.
Display* display()
{
    static Display* connection = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return static_cast<Display*>(nullptr);
        return XOpenDisplay(nullptr);
    }();
    return connection;
}

struct Found
{
    // 0 means that no child matched, which ends the descent.
    Window window = 0;
    QRect rect;  // root coordinates
};

// The topmost mapped input-output child of `parent` (whose origin in root
// coordinates is `origin`) that contains the point.
Found childAt(Display* dpy, Window parent, const QPoint& origin, const QPoint& point, const QList<WId>& skipped)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Found found;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &count))
        return found;
    // XQueryTree lists children bottom to top.
    for (int i = int(count) - 1; i >= 0; --i) {
        const Window child = children[i];
        // Skipping a window also leaves out everything inside it, since its children are never
        // searched.
        if (skipped.contains(WId(child)))
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, child, &attributes))
            continue;
        if (attributes.map_state != IsViewable || attributes.c_class != InputOutput)
            continue;
        // X gives a child's position as the outer corner of its border, relative to the parent's
        // origin. Adding the border width gives the origin its own children count from: 100 + 10 +
        // 2 = 112.
        const QRect rect(origin.x() + attributes.x + attributes.border_width,
                         origin.y() + attributes.y + attributes.border_width, attributes.width, attributes.height);
        if (rect.contains(point)) {
            found.window = child;
            found.rect = rect;
            break;
        }
    }
    // The list is allocated by Xlib and has to be released with XFree.
    if (children)
        XFree(children);
    return found;
}

}  // namespace

bool SnapX11Windows::available()
{
    return display() != nullptr;
}

QRect SnapX11Windows::windowRectAt(const QPoint& rootPoint, const QList<WId>& skipped)
{
    Display* dpy = display();
    if (!dpy)
        return {};
    // A window that goes away during the search only ends it early.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Found deepest;
    Window current = DefaultRootWindow(dpy);
    QPoint origin(0, 0);
    for (;;) {
        const Found next = childAt(dpy, current, origin, rootPoint, skipped);
        if (!next.window)
            break;
        deepest = next;
        current = next.window;
        origin = next.rect.topLeft();
    }
    // Waits until the server has handled the requests, so late errors still reach the silent
    // handler. The handler applies to the whole process, so the previous one is put back only
    // after this.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return deepest.rect;
}

unsigned long SnapX11Windows::clipboardOwner()
{
    Display* dpy = display();
    if (!dpy)
        return 0;
    // An atom keeps its value while the server runs, so one lookup is enough.
    static const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    return XGetSelectionOwner(dpy, clipboard);
}
