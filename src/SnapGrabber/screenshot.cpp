/*
 * Freezes the desktop into a pixmap, shows a darkened copy over all screens and runs the capture
 * on it. Hovering highlights the window under the cursor, a left press creates the selection, and
 * cursorPosChange feeds the first drag to it until the release cuts that link and shows the
 * toolbar. The event handlers use the magnifier, size label and toolbar without a null test, so
 * startCapture must create them before the widget is shown. The statics hold the one overlay and
 * the facts about the clipboard result, which stay readable after the overlay is gone.
 */
#include "screenshot.h"

#include "amplifier.h"
#include "rect.h"
#include "screen.h"
#include "screenshottool.h"
#include "snapx11windows.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

QMutex s_mutex;
Screenshot* s_overlay = nullptr;
// Turns false as soon as the overlay is hidden or closed, although the object itself may live a
// little longer.
bool s_alive = false;
bool s_resultOnClipboard = false;
unsigned long s_resultOwner = 0;

}  // namespace

float screenScaleFactor()
{
    // Computed once, so a later change of resolution has no effect. The height spans all screens:
    // 2160 gives 2.0, and without a screen the result is 1.0.
    static const float factor = [] {
        QScreen* screen = QGuiApplication::primaryScreen();
        const int height = screen ? screen->virtualGeometry().height() : 1080;
        return float(height) / 1080.0f;
    }();
    return factor;
}

Screenshot* Screenshot::instance(LanguageUtilities* translator, QWidget* parent)
{
    if (s_overlay && s_alive)
        return s_overlay;
    QMutexLocker lock(&s_mutex);
    // A hidden overlay leaves its pointer behind, and it is replaced here; a closed one has
    // already cleared it. Translator and parent matter only when a new overlay is created.
    if (s_overlay && !s_alive) {
        s_overlay->deleteLater();
        s_overlay = nullptr;
    }
    if (!s_overlay) {
        s_overlay = new Screenshot(parent);
        s_alive = true;
        s_overlay->m_translator = translator;
    }
    return s_overlay;
}

bool Screenshot::resultOnClipboard()
{
    return s_resultOnClipboard;
}

unsigned long Screenshot::resultOwner()
{
    return s_resultOwner;
}

void Screenshot::setResultOnClipboard()
{
    s_resultOnClipboard = true;
    s_resultOwner = SnapX11Windows::clipboardOwner();
}

Screenshot::Screenshot(QWidget* parent) : QWidget(parent)
{
    // Above every window and outside the window manager's hands; the grabs
    // bring it the keys and keep clicks from windows below.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::X11BypassWindowManagerHint);
}

Screenshot::~Screenshot()
{
    // An overlay that was already replaced is destroyed later, and must not clear the pointer to
    // its successor.
    if (s_overlay == this)
        s_overlay = nullptr;
}

QRect Screenshot::desktopRect()
{
    // Kept after the first successful query, so snapshot, geometry and painting share the same
    // rectangle.
    if (m_desktopRect.isEmpty()) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_desktopRect = screen->virtualGeometry();
    }
    return m_desktopRect;
}

// Bundles the values last published by the selection, for mouseMoveEvent to pass to reportedPoint.
SnapGeometry::CornerState Screenshot::cornerState() const
{
    SnapGeometry::CornerState corner;
    corner.direction = dragDirection;
    corner.offset = QPoint(cornerPointX, cornerPointY);
    corner.size = selectionSize;
    return corner;
}

void Screenshot::startCapture()
{
    setMouseTracking(true);
    const QRect desktop = desktopRect();
    if (m_darkSnapshot.isNull()) {
        if (m_snapshot.isNull()) {
            // Window 0 stands for the whole desktop. The grab happens before the overlay is shown,
            // or the overlay would appear in its own picture.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                m_snapshot = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
        }
        // The copy shares its pixels until the painter below writes to it, so m_snapshot stays
        // bright.
        m_darkSnapshot = m_snapshot;
        if (!m_darkSnapshot.isNull()) {
            QPixmap shade(m_snapshot.size());
            // An alpha of 160 out of 255 leaves about 37 percent of the brightness: a channel
            // value of 200 drops to about 75.
            shade.fill(QColor(0, 0, 0, 160));
            QPainter painter(&m_darkSnapshot);
            painter.drawPixmap(0, 0, shade);
        }
    }
    setCursor(QCursor(QPixmap(QStringLiteral(":/images/cursor.png")), 15, 23));

    m_amplifier = new Amplifier(m_snapshot, this);
    connect(this, &Screenshot::cursorPosChange, m_amplifier, &Amplifier::onPostionChange);
    m_amplifier->show();
    m_amplifier->raise();

    m_sizeLabel = new Rect(this);
    m_sizeLabel->raise();

    m_tool = new ScreenshotTool(m_translator, this);
    m_tool->hide();

    showFullScreen();
    // Full screen covers a single screen; setting the geometry afterwards stretches the overlay
    // over the whole virtual desktop.
    setGeometry(desktop);
    raiseAbove();
    show();
}

void Screenshot::raiseAbove()
{
    raise();
    activateWindow();
}

void Screenshot::releaseGrabs()
{
    // Also stops a retry that is still waiting on its timer, so it cannot take the input back from
    // an open dialog.
    m_grabsWanted = false;
    if (QWindow* window = windowHandle()) {
        window->setKeyboardGrabEnabled(false);
        window->setMouseGrabEnabled(false);
    }
}

void Screenshot::takeGrabs()
{
    m_grabsWanted = true;
    // With 20 ms between attempts, 100 of them keep trying for about two seconds.
    tryGrabs(100);
}

// The server refuses a grab on a window it has not mapped yet: try again
// shortly until it takes.
void Screenshot::tryGrabs(int attemptsLeft)
{
    QWindow* window = windowHandle();
    if (!m_grabsWanted || !window || !isVisible())
        return;
    activateWindow();
    const bool keyboard = window->setKeyboardGrabEnabled(true);
    const bool mouse = window->setMouseGrabEnabled(true);
    // Both grabs have to succeed; if one is refused, the next round asks for both again.
    if ((keyboard && mouse) || attemptsLeft <= 0)
        return;
    // With the overlay as context object, the timer's call is dropped if the overlay is destroyed
    // first.
    QTimer::singleShot(20, this, [this, attemptsLeft] { tryGrabs(attemptsLeft - 1); });
}

// Stores the rectangle of the window below the cursor in the overlay's coordinates. If nothing is
// found, the previous rectangle stays, and a click would select that one.
void Screenshot::findWindowUnderCursor()
{
    if (!SnapX11Windows::available())
        return;
    // The overlay lies above everything: the search passes it by.
    QList<WId> skipped{winId()};
    const QRect found = SnapX11Windows::windowRectAt(QCursor::pos(), skipped);
    if (!found.isEmpty())
        m_windowRect = QRect(mapFromGlobal(found.topLeft()), found.size());
    m_amplifier->onSizeChange(m_windowRect.width(), m_windowRect.height());
    emit findChildWind(m_windowRect);
    update();
}

void Screenshot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    takeGrabs();
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // Gives the magnifier its first position before the mouse has moved.
    emit cursorPosChange(cursor.x(), cursor.y());
    if (!isEllipse)
        findWindowUnderCursor();
}

void Screenshot::hideEvent(QHideEvent* event)
{
    s_alive = false;
    releaseGrabs();
    QWidget::hideEvent(event);
}

void Screenshot::closeEvent(QCloseEvent* event)
{
    s_alive = false;
    releaseGrabs();
    // Deletion is deferred because close may be called from a child, as Screen::closeAll does,
    // whose code is still running.
    deleteLater();
    if (s_overlay == this)
        s_overlay = nullptr;
    QWidget::closeEvent(event);
}

void Screenshot::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint reported = SnapGeometry::reportedPoint(event->pos(), isRoundRect, cornerState());
    // During the first drag this also drives Screen::onMouseChange, so the selection follows the
    // pointer through this signal.
    emit cursorPosChange(reported.x(), reported.y());
    if (m_pressed) {
        // A drag discards the hovered window; the release then finds the rectangle empty and takes
        // the selection's geometry instead.
        m_windowRect = QRect();
        m_amplifier->raise();
        update();
    } else if (!Screen::isSelectionShown()) {
        raiseAbove();
        if (!isEllipse)
            findWindowUnderCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void Screenshot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        createScreen(event->pos());
    QWidget::mousePressEvent(event);
}

void Screenshot::createScreen(const QPoint& pos)
{
    // A press beside an existing selection starts no second one; a right click has to drop the
    // first.
    if (m_screen)
        return;
    // The press point becomes the fixed anchor. The new widget stays hidden until a drag step or a
    // plain click gives it a geometry.
    m_screen = new Screen(m_snapshot, pos, m_translator, this);
    connect(this, &Screenshot::cursorPosChange, m_screen, &Screen::onMouseChange);
    connect(this, &Screenshot::doubleClick, m_screen, &Screen::onSaveScreen);
    connect(m_screen, &Screen::sizeChange, m_sizeLabel, &Rect::onSizeChange);
    connect(m_screen, &Screen::sizeChange, m_amplifier, &Amplifier::onSizeChange);
    connect(m_screen, &Screen::postionChange, m_sizeLabel, &Rect::onPostionChange);
    connect(m_screen, &Screen::referRectChanged, m_tool, &ScreenshotTool::onReferRectChanged);
    connect(m_tool, &ScreenshotTool::sig_completeCapture, m_screen, &Screen::onSaveScreen);
    connect(m_tool, &ScreenshotTool::sig_saveCapture, m_screen, &Screen::onSaveScreenOther);
    connect(m_tool, &ScreenshotTool::sig_cancelCapture, m_screen, &Screen::quitScreenshot);
    m_pressPoint = pos;
    m_pressed = true;
}

// A right click with a selection: back to hovering.
void Screenshot::dropSelection(const QPoint& pos)
{
    m_sizeLabel->hide();
    m_tool->hide();
    m_amplifier->onPostionChange(pos.x(), pos.y());
    m_amplifier->show();
    if (!isEllipse)
        findWindowUnderCursor();
    // The links are cut by hand because the old selection lives until the event loop deletes it,
    // and toolbar or cursor signals could still reach it.
    disconnect(this, &Screenshot::doubleClick, m_screen, &Screen::onSaveScreen);
    disconnect(m_screen, &Screen::sizeChange, m_sizeLabel, &Rect::onSizeChange);
    disconnect(m_screen, &Screen::postionChange, m_sizeLabel, &Rect::onPostionChange);
    disconnect(m_screen, &Screen::referRectChanged, m_tool, &ScreenshotTool::onReferRectChanged);
    disconnect(m_tool, &ScreenshotTool::sig_completeCapture, m_screen, &Screen::onSaveScreen);
    disconnect(m_tool, &ScreenshotTool::sig_saveCapture, m_screen, &Screen::onSaveScreenOther);
    disconnect(m_tool, &ScreenshotTool::sig_cancelCapture, m_screen, &Screen::quitScreenshot);
    // The feed of cursor points and the magnifier's size may still be joined
    // when the right click comes during the first drag.
    disconnect(this, &Screenshot::cursorPosChange, m_screen, &Screen::onMouseChange);
    disconnect(m_screen, &Screen::sizeChange, m_amplifier, &Amplifier::onSizeChange);
    // Hiding clears the shown flag, which lets mouseMoveEvent search for windows again; the null
    // pointer below lets the next press create a new selection.
    m_screen->hide();
    m_screen->deleteLater();
    m_screen = nullptr;
    m_pressed = false;
    update();
}

void Screenshot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Without a selection a right click ends the capture; with one it only goes back a step.
        if (!m_screen)
            close();
        else
            dropSelection(event->pos());
        return;
    }
    // Only the release that ends the first drag or click counts; m_pressed is false for later
    // clicks beside the selection.
    if (event->button() == Qt::LeftButton && m_pressed && m_screen) {
        // The same point as the press means a click: it selects the highlighted window, or the
        // whole desktop if there is none. Ellipse mode sets a 1 by 1 rectangle instead.
        if (event->pos() == m_pressPoint) {
            if (isEllipse)
                m_screen->setSelectionRect(QRect(0, 0, 1, 1));
            else
                m_screen->onMousePressWidthoutMove(m_windowRect.isEmpty() ? desktopRect() : m_windowRect);
        }
        m_tool->show();
        m_tool->raise();
        // Empty after a drag or a click on the bare desktop; the toolbar is then placed by the
        // selection's own geometry.
        if (m_windowRect.isEmpty())
            m_windowRect = m_screen->geometry();
        m_tool->onReferRectChanged(m_windowRect);
        // Without this cut, later moves over the overlay would go on resizing the finished
        // selection.
        disconnect(this, &Screenshot::cursorPosChange, m_screen, &Screen::onMouseChange);
        m_amplifier->hide();
        disconnect(m_screen, &Screen::sizeChange, m_amplifier, &Amplifier::onSizeChange);
        m_pressed = false;
        m_windowRect = QRect();
    }
    QWidget::mouseReleaseEvent(event);
}

void Screenshot::mouseDoubleClickEvent(QMouseEvent* event)
{
    // createScreen joins this signal to Screen::onSaveScreen, so a double click beside the
    // selection completes the capture too.
    emit doubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

void Screenshot::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    event->ignore();
    QWidget::keyPressEvent(event);
}

void Screenshot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect desktop = desktopRect();
    painter.drawPixmap(QRect(0, 0, desktop.width(), desktop.height()), m_darkSnapshot);
    // Without a highlighted window only the dark picture is drawn; the selection is a child widget
    // and paints itself.
    if (m_windowRect.isEmpty())
        return;
    painter.setPen(QPen(QColor(0, 175, 255), 2));
    // The outline is centred on the edge, and the bright picture drawn afterwards covers its inner
    // part.
    painter.drawRoundedRect(m_windowRect, cornerRadius, cornerRadius, Qt::AbsoluteSize);
    QPixmap lit(m_snapshot.size());
    lit.fill(Qt::transparent);
    {
        QPainter litPainter(&lit);
        litPainter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(m_windowRect, cornerRadius, cornerRadius, Qt::AbsoluteSize);
        litPainter.setClipPath(path);
        // Only the window's part of the bright snapshot is drawn, clipped to the rounded path; the
        // rest stays transparent over the dark copy.
        litPainter.drawPixmap(m_windowRect.topLeft(), m_snapshot.copy(m_windowRect));
    }
    painter.drawPixmap(0, 0, lit);
}
