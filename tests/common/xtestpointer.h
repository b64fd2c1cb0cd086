#pragma once

// Real pointer input through the X server (XTest), as a person's mouse would
// give it.
#include <QPoint>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

class XTestPointer
{
public:
    XTestPointer() : display(XOpenDisplay(nullptr)) {}
    ~XTestPointer()
    {
        if (display)
            XCloseDisplay(display);
    }
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    bool isOpen() const { return display; }
    void moveTo(const QPoint& p)
    {
        XTestFakeMotionEvent(display, -1, p.x(), p.y(), CurrentTime);
        XFlush(display);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XFlush(display);
    }

private:
    Display* display;
};
