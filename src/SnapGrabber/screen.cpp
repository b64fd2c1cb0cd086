/*
 * Turns mouse and key input on the selection into a new geometry, and paints the snapshot through
 * it. A move without the button picks the hit code and the fixed anchor; a move with the button
 * then feeds points to onMouseChange or shifts the widget. The resulting move and resize events
 * emit the signals that the size label, magnifier and toolbar follow. Anchor and selection are
 * kept in the overlay's coordinates. One process-wide flag, set on show and cleared on hide, close
 * and destruction, tells the overlay whether a selection is visible.
 */
#include "screen.h"

#include "screenshot.h"
#include "snapgeometry.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

bool s_shown = false;

Qt::CursorShape cursorOf(int hit)
{
    switch (hit) {
    case SnapGeometry::Top:
    case SnapGeometry::Bottom:
        return Qt::SizeVerCursor;
    case SnapGeometry::Left:
    case SnapGeometry::Right:
        return Qt::SizeHorCursor;
    case SnapGeometry::TopLeft:
    case SnapGeometry::BottomRight:
        return Qt::SizeFDiagCursor;
    case SnapGeometry::BottomLeft:
    case SnapGeometry::TopRight:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

}  // namespace

Screen::Screen(const QPixmap& snapshot, const QPoint& anchor, LanguageUtilities* translator, QWidget* parent)
    : QWidget(parent), m_translator(translator), m_anchor(anchor), m_snapshot(snapshot)
{
    connect(this, &Screen::doubleClick, this, &Screen::onSaveScreen);
    setMouseTracking(true);
    hide();
}

Screen::~Screen()
{
    s_shown = false;
}

bool Screen::isSelectionShown()
{
    return s_shown;
}

// Null when the parent is not a Screenshot, which is why the callers test the result before they
// use the options.
Screenshot* Screen::overlay() const
{
    return qobject_cast<Screenshot*>(parentWidget());
}

int Screen::hitTest(const QPoint& p)
{
    if (!s_shown)
        return SnapGeometry::Inside;
    // The point comes in the overlay's coordinates, so the box is built in them too.
    const QRect box(mapToParent(QPoint(0, 0)), size());
    int code = SnapGeometry::hitTest(box, p, m_margin);
    // This relies on the order of the hit codes: those from TopLeft upwards are tested again
    // against the ellipse, this time in global coordinates.
    Screenshot* o = overlay();
    if (o && o->isEllipse && code >= SnapGeometry::TopLeft)
        code = SnapGeometry::ellipseHitTest(mapToGlobal(QPoint(0, 0)), size(), QCursor::pos());
    setCursor(cursorOf(code));
    return code;
}

void Screen::onMouseChange(int x, int y)
{
    // resizeStep computes the rectangle between the fixed anchor and the given point, and updates
    // the drag direction. When it returns false, geometry and selection stay as they were.
    Screenshot* o = overlay();
    const bool lock = o && o->isTBScale;
    const QSize target = o ? o->targetSize : QSize();
    QRect selection;
    if (!SnapGeometry::resizeStep(m_anchor, QPoint(x, y), lock, target, &m_direction, &selection))
        return;
    // Painting and the result read m_selection, not the widget's geometry, so the two have to
    // change together.
    m_selection = selection;
    setGeometry(m_selection);
    show();
    if (o)
        o->update();
}

// Takes a ready rectangle, such as a clicked window, as it is: resizeStep is not involved, so
// aspect lock and target size do not act on it.
void Screen::onMousePressWidthoutMove(QRect rect)
{
    m_selection = rect;
    setGeometry(rect);
    show();
    if (Screenshot* o = overlay())
        o->update();
}

void Screen::quitScreenshot()
{
    closeAll();
}

void Screen::closeAll()
{
    // Hiding clears m_selection, so a result must be produced before this call. The overlay
    // deletes itself later from the event loop, so this child is still valid when its close
    // returns.
    close();
    if (Screenshot* o = overlay())
        o->close();
}

// Other buttons pass to the overlay, where a right click drops the selection.
void Screen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    // The offset keeps the grabbed point under the pointer. With the widget at (100, 50) and a
    // press at global (130, 70) it is (30, 20); a pointer at (140, 75) then moves the widget to
    // (110, 55).
    m_pressOffset = event->globalPos() - pos();
}

void Screen::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (m_hit != SnapGeometry::Inside)
        setCursor(Qt::SizeAllCursor);
}

void Screen::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit doubleClick();
    // An accepted event does not travel on to the overlay, whose own double click also leads to
    // onSaveScreen.
    event->accept();
}

void Screen::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = mapToParent(event->pos());
    const int l = x();
    const int t = y();
    // Right and bottom are the last pixels inside: a left edge of 100 and a width of 50 give 149.
    const int r = l + width() - 1;
    const int b = t + height() - 1;
    // The hit code and anchor found while hovering stay in force for the whole drag. The anchor is
    // a corner that the dragged edge or corner does not touch: for Left it is the top right, for
    // Bottom the top left.
    if (!m_pressed) {
        m_hit = hitTest(p);
        switch (m_hit) {
        case SnapGeometry::Top:
        case SnapGeometry::TopLeft:
            m_anchor = QPoint(r, b);
            break;
        case SnapGeometry::Left:
        case SnapGeometry::BottomLeft:
            m_anchor = QPoint(r, t);
            break;
        case SnapGeometry::TopRight:
            m_anchor = QPoint(l, b);
            break;
        default:
            m_anchor = QPoint(l, t);
            break;
        }
        m_selection = geometry();
        return;
    }
    // An edge drag passes the box's own border for the other axis, so only one coordinate follows
    // the pointer. A corner drag passes both.
    switch (m_hit) {
    case SnapGeometry::Inside:
        move(event->globalPos() - m_pressOffset);
        m_pressOffset = event->globalPos() - pos();
        // A plain move causes no resize event, the other place that emits this signal, so the
        // toolbar would otherwise stay behind.
        emit referRectChanged(QRect(pos(), size()));
        m_selection = geometry();
        break;
    case SnapGeometry::Top:
        onMouseChange(l, p.y());
        break;
    case SnapGeometry::Bottom:
        onMouseChange(r + 1, p.y());
        break;
    case SnapGeometry::Left:
    case SnapGeometry::Right:
        onMouseChange(p.x(), b + 1);
        break;
    default:
        onMouseChange(p.x(), p.y());
        break;
    }
}

void Screen::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        closeAll();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onSaveScreen();
        return;
    default:
        event->ignore();
        QWidget::keyPressEvent(event);
    }
}

void Screen::enterEvent(QEvent*)
{
    setCursor(Qt::SizeAllCursor);
}

void Screen::leaveEvent(QEvent*)
{
    setCursor(Qt::ArrowCursor);
}

// The overlay's copy of the corner values. Painting refreshes it, and so do
// a new size and the result: input that arrives in one burst may reach
// complete before any painting.
SnapGeometry::CornerValues Screen::publishCornerValues()
{
    Screenshot* o = overlay();
    const double radius = o ? o->cornerRadius : 0.0;
    const SnapGeometry::CornerValues corner = SnapGeometry::cornerValues(radius, size(), m_direction);
    // The overlay's cornerState and the rounded result both read these fields, so they are written
    // together from one computation.
    if (o) {
        o->effectiveCornerRadius = corner.radius;
        o->cornerPointX = corner.offset.x();
        o->cornerPointY = corner.offset.y();
        o->dragDirection = m_direction;
        o->selectionSize = size();
    }
    return corner;
}

void Screen::paintEvent(QPaintEvent*)
{
    Screenshot* o = overlay();
    const SnapGeometry::CornerValues corner = publishCornerValues();
    QPainter painter(this);
    if (!o || !o->isRoundRect) {
        // The negative offset lines the snapshot up with the desktop: for a selection at (300,
        // 200), snapshot pixel (300, 200) lands on the widget's (0, 0).
        painter.drawPixmap(-m_selection.x(), -m_selection.y(), m_snapshot);
        QPen pen(QColor(0, 174, 255), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.drawRect(0, 0, width() - 1, height() - 1);
        pen.setWidth(6);
        pen.setColor(Qt::red);
        painter.setPen(pen);
        // With a square cap and a width of 6, each point becomes a small red square.
        painter.drawPoints(m_handles);
        return;
    }
    // The pixmap starts transparent, so the darkened overlay shows through outside the rounded
    // corners. This form has neither border nor handles.
    QPixmap shaped(m_snapshot.size());
    shaped.fill(Qt::transparent);
    {
        QPainter shapedPainter(&shaped);
        shapedPainter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), corner.radius, corner.radius, Qt::AbsoluteSize);
        shapedPainter.setClipPath(path);
        shapedPainter.drawPixmap(-m_selection.x(), -m_selection.y(), m_snapshot);
    }
    painter.drawPixmap(0, 0, shaped);
}

void Screen::moveEvent(QMoveEvent* event)
{
    emit postionChange(x(), y());
    QWidget::moveEvent(event);
}

void Screen::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    // The four corners and the middle of each edge; for 200 by 100 the middles are (100, 0), (100,
    // 100), (0, 50) and (200, 50).
    m_handles = QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(w / 2, 0),
                          QPoint(w / 2, h), QPoint(0, h / 2), QPoint(w, h / 2)});
    publishCornerValues();
    emit referRectChanged(QRect(pos(), size()));
    emit sizeChange(w, h);
    QWidget::resizeEvent(event);
}

void Screen::closeEvent(QCloseEvent* event)
{
    s_shown = false;
    QWidget::closeEvent(event);
}

// The empty override leaves the event accepted, so it does not pass to the overlay.
void Screen::contextMenuEvent(QContextMenuEvent*)
{
}

void Screen::showEvent(QShowEvent* event)
{
    // While this is set, the overlay stops searching for windows under the cursor.
    s_shown = true;
    // The selection's own Return and Enter complete the capture.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void Screen::hideEvent(QHideEvent* event)
{
    // From here on the selection is empty, and cropRect no longer describes the picked region.
    m_selection = QRect();
    m_pressOffset = QPoint(0, 0);
    m_anchor = QPoint(0, 0);
    s_shown = false;
    QWidget::hideEvent(event);
}
