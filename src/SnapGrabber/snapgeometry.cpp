/*
 * Plain arithmetic in pixels, with y growing downwards. Nothing is stored between calls, so the
 * caller carries the direction, the selection and the corner state from one step to the next.
 * cornerValues finds the point on the rounded corner, and reportedPoint and magnifiedPoint use
 * such an offset to convert between the cursor and the selection's true corner. resizeStep turns a
 * point into a rectangle, and the other functions place widgets around a selection or classify a
 * cursor position.
 */
#include "snapgeometry.h"


#include <algorithm>
#include <cmath>

namespace SnapGeometry {

// Subtracting the offset gives the selection's top-left, and adding the height or width then moves
// to the dragged corner. With size 200x100, DownRight and offset (192, 92), a cursor at (300, 200)
// is reported as (308, 208).
QPoint reportedPoint(const QPoint& p, bool shaped, const CornerState& corner)
{
    if (!shaped)
        return p;
    // A default QSize is -1 by -1, so an invalid size has to count as zero or it would shift the
    // point.
    const int w = corner.size.isValid() ? corner.size.width() : 0;
    const int h = corner.size.isValid() ? corner.size.height() : 0;
    QPoint out = p - corner.offset;
    if (corner.direction == DownLeft || corner.direction == DownRight)
        out.ry() += h;
    if (corner.direction == UpRight || corner.direction == DownRight)
        out.rx() += w;
    return out;
}

// Undoes reportedPoint only when given the same corner state: (308, 208) with the values above
// returns to (300, 200).
QPoint magnifiedPoint(const QPoint& reported, bool shaped, const CornerState& corner)
{
    if (!shaped)
        return reported;
    const int w = corner.size.isValid() ? corner.size.width() : 0;
    const int h = corner.size.isValid() ? corner.size.height() : 0;
    QPoint out = reported + corner.offset;
    if (corner.direction == DownLeft || corner.direction == DownRight)
        out.ry() -= h;
    if (corner.direction == UpRight || corner.direction == DownRight)
        out.rx() -= w;
    return out;
}

// Each axis flips on its own. With a parent 1080 high and a magnifier 100 high, y = 954 just fits
// and gives top 980, while y = 960 flips to 960 - 100 - 26 = 834.
QPoint magnifierPlace(const QPoint& p, const QSize& magnifier, const QSize& parent)
{
    int left = p.x() + 4;
    int top = p.y() + 26;
    if (parent.height() < magnifier.height() + p.y() + 26)
        top = p.y() - magnifier.height() - 26;
    if (parent.width() < magnifier.width() + p.x() + 4)
        left = p.x() - magnifier.width() - 4;
    return {left, top};
}

// The inside pointer must not be null. For a label 20 high, y = 21 gives top 0 above the
// selection, while y = 20 would give -1, so the label goes inside at top 20.
QPoint sizeLabelPlace(const QPoint& p, int labelHeight, bool* inside)
{
    const int left = std::max(p.x(), 0);
    const int y0 = std::max(p.y(), 0);
    int top = y0 - labelHeight - 1;
    *inside = top < 0;
    if (*inside)
        top = y0;
    return {left, top};
}

// Aligns the toolbar's right edge with the reference. The final clamp matters for a selection as
// high as the desktop: neither below nor above fits, so the toolbar lands at top 2, over the
// selection.
QPoint toolbarPlace(const QRect& reference, const QSize& toolbar, const QSize& desktop)
{
    int left = reference.x() + reference.width() - toolbar.width();
    int top = reference.y() + reference.height() + 2;
    if (desktop.width() < toolbar.width() + left)
        left = desktop.width() - toolbar.width();
    if (desktop.height() < toolbar.height() + top)
        top = reference.y() - 2 - toolbar.height();
    return {std::max(left, 2), std::max(top, 2)};
}

int hitTest(const QRect& selection, const QPoint& p, int margin)
{
    const int l = selection.x();
    const int t = selection.y();
    // Last column inside the selection, not the one after it; the same holds for the bottom row.
    const int r = l + selection.width() - 1;
    const int b = t + selection.height() - 1;
    const bool nearLeft = l <= p.x() && p.x() <= l + margin;
    const bool nearRight = r - margin <= p.x() && p.x() <= r;
    const bool nearTop = t <= p.y() && p.y() <= t + margin;
    const bool nearBottom = b - margin <= p.y() && p.y() <= b;
    // Corners must be tested before edges, because a point in a corner satisfies both of its edge
    // tests as well.
    if (nearLeft && nearTop)
        return TopLeft;
    if (nearRight && nearBottom)
        return BottomRight;
    if (nearLeft && nearBottom)
        return BottomLeft;
    if (nearRight && nearTop)
        return TopRight;
    if (nearLeft)
        return Left;
    if (nearRight)
        return Right;
    if (nearTop)
        return Top;
    if (nearBottom)
        return Bottom;
    return Inside;
}

int ellipseHitTest(const QPoint& topLeft, const QSize& size, const QPoint& cursor)
{
    const int w = size.width();
    const int h = size.height();
    const double cx = topLeft.x() + w * 0.5;
    const double cy = topLeft.y() + h * 0.5;
    // Adding about a quarter turn makes the sine below follow x and the cosine follow y downwards.
    // For a 100x100 circle at (0, 0) and a cursor at (85, 15), the outline point comes out as (85,
    // 14), so the result is TopRight.
    const double angle = std::atan2(cy - cursor.y(), cursor.x() - cx) + 1.57;
    int code;
    // A cursor exactly on either centre line belongs to no quadrant and ends as Inside.
    if (cursor.x() > cx && cursor.y() < cy)
        code = TopRight;
    else if (cursor.x() > cx && cursor.y() > cy)
        code = BottomRight;
    else if (cursor.x() < cx && cursor.y() < cy)
        code = TopLeft;
    else if (cursor.x() < cx && cursor.y() > cy)
        code = BottomLeft;
    else
        return Inside;
    const int ox = int(w / 2 + w * 0.5 * std::sin(angle));
    const int oy = int(h / 2 + h * 0.5 * std::cos(angle));
    const int px = topLeft.x() + ox;
    const int py = topLeft.y() + oy;
    if (px - 6 < cursor.x() && cursor.x() < px + 6 && py - 6 < cursor.y() && cursor.y() < py + 6)
        return code;
    return Inside;
}

// Both pointers must be valid, and *direction must hold the previous direction on entry, since a
// zero dx or dy leaves it unchanged. The direction is updated before the negative test, so it can
// change even when false is returned and the selection stays as it was.
bool resizeStep(const QPoint& anchor, const QPoint& point, bool aspectLock, const QSize& target, int* direction,
                QRect* selection)
{
    const int x = point.x();
    const int y = point.y();
    const int dx = x - anchor.x();
    const int dy = y - anchor.y();
    if (dx > 0 && dy > 0)
        *direction = DownRight;
    else if (dx > 0 && dy < 0)
        *direction = UpRight;
    else if (dx < 0 && dy > 0)
        *direction = DownLeft;
    else if (dx < 0 && dy < 0)
        *direction = UpLeft;
    if (x < 0 || y < 0)
        return false;
    // The lock needs a target of positive size; the program always sends one,
    // and any other keeps the free rectangle rather than a division by zero.
    if (!aspectLock || target.width() <= 0 || target.height() <= 0) {
        *selection = QRect(std::min(x, anchor.x()), std::min(y, anchor.y()), std::abs(dx), std::abs(dy));
        return true;
    }
    const double tw = target.width();
    const double th = target.height();
    const double ax = anchor.x();
    const double ay = anchor.y();
    // Scale taken from the width first; each case switches to the height when the rectangle would
    // pass the point vertically. For anchor (100, 100), point (300, 150) and target 100x100, k
    // starts at 2, but 150 < 300 makes it 0.5, giving 50x50.
    double k = std::abs(dx) / tw;
    switch (*direction) {
    case DownRight:
        if (y < th * k + ay)
            k = std::abs(dy) / th;
        *selection = QRect(anchor.x(), anchor.y(), int(tw * k), int(th * k));
        break;
    case UpRight:
        if (ay - th * k < y)
            k = std::abs(dy) / th;
        *selection = QRect(anchor.x(), int(ay - th * k), int(tw * k), int(th * k));
        break;
    case DownLeft:
        if (y < th * k + ay)
            k = std::abs(dy) / th;
        *selection = QRect(int(ax - tw * k), anchor.y(), int(tw * k), int(th * k));
        break;
    // UpLeft, and also any value outside the enum.
    default:
        if (ay - th * k < y)
            k = std::abs(dy) / th;
        *selection = QRect(int(ax - tw * k), int(ay - th * k), int(tw * k), int(th * k));
        break;
    }
    return true;
}

CornerValues cornerValues(double radius, const QSize& size, int direction)
{
    const double w = size.width();
    const double h = size.height();
    // Capped at half the shorter side, so a very large radius turns a square selection into a
    // circle: 999 on 100x100 becomes 50.
    const double r = std::min(radius, std::min(w * 0.5, h * 0.5));
    double angle;
    double cx;
    double cy;
    // Angles are in radians, measured from straight down towards the right, and (cx, cy) is the
    // centre of the corner's arc. For radius 25 on 200x100 and DownRight, the centre is (175, 75)
    // and the offset is (192, 92).
    switch (direction) {
    case DownRight:
        angle = 0.78539815;
        cx = w - r;
        cy = h - r;
        break;
    case UpRight:
        angle = 2.35619445;
        cx = w - r;
        cy = r;
        break;
    case DownLeft:
        angle = 5.49778705;
        cx = r;
        cy = h - r;
        break;
    default:
        angle = 3.92699075;
        cx = r;
        cy = r;
        break;
    }
    CornerValues out;
    out.radius = r;
    out.offset = QPoint(int(r * std::sin(angle) + cx), int(r * std::cos(angle) + cy));
    return out;
}

}  // namespace SnapGeometry
