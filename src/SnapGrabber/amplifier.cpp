/*
 * Paints an enlarged cut of a fixed snapshot next to the cursor. onPostionChange picks the point,
 * moves the widget and requests a repaint, while onSizeChange only stores numbers that show with
 * the next paint. Everything is drawn in paintEvent from that stored state.
 */
#include "amplifier.h"

#include "screenshot.h"
#include "snapgeometry.h"

#include <QPainter>

#include <algorithm>

Amplifier::Amplifier(const QPixmap& snapshot, QWidget* parent)
    : QWidget(parent), m_snapshot(snapshot)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMouseTracking(true);
    const float scale = screenScaleFactor();
    // At scale 1 the picture is 122 by 90 in a square of 122, leaving 32 rows for the text.
    m_imageWidth = int(scale * 122);
    m_imageHeight = int(scale * 90);
    // Square: the strip below the picture holds the two text lines.
    setFixedSize(m_imageWidth, m_imageWidth);
    hide();
}

// One pixel is read, not the whole snapshot converted: the magnifier paints
// on every move.
QColor Amplifier::colourAt(const QPixmap& snapshot, const QPoint& point)
{
    // Without this check the clamps below would get an upper limit of -1, which is undefined for
    // std::clamp.
    if (snapshot.isNull())
        return QColor(0, 0, 0);
    const int x = std::clamp(point.x(), 0, snapshot.width() - 1);
    const int y = std::clamp(point.y(), 0, snapshot.height() - 1);
    return snapshot.copy(x, y, 1, 1).toImage().pixelColor(0, 0);
}

void Amplifier::onSizeChange(int width, int height)
{
    m_size = QSize(width, height);
}

void Amplifier::onPostionChange(int x, int y)
{
    // Under any other parent the cast gives null, and the point is computed as for an unshaped
    // selection.
    auto* overlay = qobject_cast<Screenshot*>(parentWidget());
    SnapGeometry::CornerState corner;
    bool shaped = false;
    if (overlay) {
        shaped = overlay->isRoundRect;
        corner = overlay->cornerState();
    }
    m_point = SnapGeometry::magnifiedPoint(QPoint(x, y), shaped, corner);
    raise();
    const QSize parent = parentWidget() ? parentWidget()->size() : QSize();
    // The widget's place follows the cursor itself, while the picture follows m_point, which may
    // differ.
    move(SnapGeometry::magnifierPlace(QPoint(x, y), size(), parent));
    update();
}

void Amplifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
    const QSize parent = parentWidget() ? parentWidget()->size() : QSize();
    const QPoint p = m_point;
    // The cut must lie wholly inside the parent: at a width of 1920, x may run from 16 to 1904.
    // Nearer the edge only the dark background shows.
    if (p.x() + 15 < parent.width() && p.x() - 15 > 0 && p.y() + 11 < parent.height() && p.y() - 11 > 0) {
        const QPixmap part = m_snapshot.copy(p.x() - 15, p.y() - 11, 30, 22)
                                 .scaled(m_imageWidth, m_imageHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(0, 0, part);
    }
    QPen cross(QColor(0, 180, 255, 180), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(cross);
    painter.drawLine(m_imageWidth / 2, 0, m_imageWidth / 2, m_imageHeight - 4);
    painter.drawLine(0, m_imageHeight / 2, m_imageWidth, m_imageHeight / 2);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(2, 2, width() - 4, m_imageHeight - 4);
    painter.setPen(QPen(Qt::black, 1));
    // An outline covers one pixel more than the width given, hence the -1.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setPen(Qt::white);
    // Small enough for "RGB:(255, 255, 255)" in the strip's width.
    QFont font = painter.font();
    font.setPixelSize(std::max(8, int(screenScaleFactor() * 10)));
    painter.setFont(font);
    // Shows 0 × 0 until a valid size has been set.
    painter.drawText(6, m_imageHeight + 14,
                     QStringLiteral("%1 × %2").arg(m_size.isValid() ? m_size.width() : 0)
                         .arg(m_size.isValid() ? m_size.height() : 0));
    // Clamped to the snapshot, so the colour is still shown at the edges where the picture is left
    // out.
    const QColor colour = colourAt(m_snapshot, p);
    painter.drawText(6, m_imageHeight + 27,
                     QStringLiteral("RGB:(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
}
