#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

// SnapGrabber's view of the X11 window tree and clipboard, through a display
// connection of its own. Where X11 is not the platform nothing is found.
class SnapX11Windows
{
public:
    // True when the program runs on X11 and the display can be opened.
    static bool available();

    // The window under a point of the root window: from the root down through
    // the mapped input-output children, topmost first, skipping `skipped`,
    // while a child contains the point. The deepest window's rectangle in root
    // coordinates; empty when no window but the root is there.
    static QRect windowRectAt(const QPoint& rootPoint, const QList<WId>& skipped);

    // The window the X server names as the CLIPBOARD owner (0 for none). Asked
    // of the server, as the toolkit may miss a loss when both owners' times
    // are equal.
    static unsigned long clipboardOwner();
};
