#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The placement and selection rules of the capture overlay as functions of
// values, so that they can be checked without a screen.
namespace SnapGeometry {

// Drag directions of the selection.
enum Direction { UpLeft = 0, DownLeft = 1, UpRight = 2, DownRight = 3 };

// Hit codes of the selection: its four edges, four corners and the inside.
enum Hit { Top = 0, Bottom = 1, Left = 2, Right = 3, TopLeft = 4, BottomLeft = 5, BottomRight = 6, TopRight = 7,
           Inside = 8 };

// What the selection's painting writes into the overlay in shaped mode.
struct CornerState
{
    int direction = UpLeft;
    QPoint offset;  // the rounded corner's point facing the drag, widget coordinates
    QSize size;     // the selection's size
};

// The point reported to the selection for a cursor at p: with a shaped
// selection, where its corner must lie so that the rounded corner passes
// through the cursor.
QPoint reportedPoint(const QPoint& p, bool shaped, const CornerState& corner);
// The inverse, for the magnifier: the cursor's point of a reported point.
QPoint magnifiedPoint(const QPoint& reported, bool shaped, const CornerState& corner);

// Top-left of the magnifier beside the point (x, y) inside a parent of the
// given size: below right, or above / to the left where it would not fit.
QPoint magnifierPlace(const QPoint& p, const QSize& magnifier, const QSize& parent);
// Top-left of the size label for a selection corner at p; *inside is set when
// the label has to sit inside the selection's top edge.
QPoint sizeLabelPlace(const QPoint& p, int labelHeight, bool* inside);
// Top-left of the toolbar under (or above) the reference rectangle on a
// desktop of the given size, never closer than 2 px to its left or top.
QPoint toolbarPlace(const QRect& reference, const QSize& toolbar, const QSize& desktop);

// The hit code of p on a selection whose geometry (overlay coordinates) is
// `selection`, with bands `margin` pixels wide.
int hitTest(const QRect& selection, const QPoint& p, int margin = 6);
// The corner codes of an ellipse selection: the quadrant's code (4 to 7) when
// the cursor lies within 6 px of the outline point on the ray from the centre,
// otherwise Inside; topLeft and cursor in the same (screen) coordinates.
int ellipseHitTest(const QPoint& topLeft, const QSize& size, const QPoint& cursor);

// The resize step: the new drag direction (unchanged along an axis line) and,
// unless the point has a negative coordinate, the new selection. Returns false
// when the point is ignored.
bool resizeStep(const QPoint& anchor, const QPoint& point, bool aspectLock, const QSize& target, int* direction,
                QRect* selection);

// The corner values of a selection of `size` with the overlay's radius
// `radius` for the drag direction: the effective radius and the corner point.
struct CornerValues
{
    double radius = 0.0;
    QPoint offset;
};
CornerValues cornerValues(double radius, const QSize& size, int direction);

}  // namespace SnapGeometry
