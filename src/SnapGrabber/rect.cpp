/*
 * Paints the selection's size as white text on a translucent dark plate. Size and position arrive
 * through separate slots, and each size change replaces the text.
 */
#include "rect.h"

#include "screenshot.h"
#include "snapgeometry.h"

#include <QPainter>

Rect::Rect(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    const float scale = screenScaleFactor();
    setFixedSize(int(scale * 95), int(scale * 20));
    m_background = QPixmap(size());
    m_background.fill(QColor(8, 8, 8, 160));
    // A size alone only updates the text; the first position makes the label visible.
    hide();
}

void Rect::onSizeChange(int width, int height)
{
    m_text = QStringLiteral("%1 × %2").arg(width).arg(height);
    update();
}

void Rect::onPostionChange(int x, int y)
{
    bool inside = false;
    const QPoint place = SnapGeometry::sizeLabelPlace(QPoint(x, y), height(), &inside);
    if (inside)
        raise();
    move(place);
    show();
}

void Rect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
