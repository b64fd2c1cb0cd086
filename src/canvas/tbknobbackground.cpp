/*
 * Paints a knob as two ellipses: a grey gradient ring over the whole widget, then a flat coloured
 * face inside the rectangle that faceRect computes.
 */
#include "canvas/tbknobbackground.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>

TBKnobBackground::TBKnobBackground(const QColor& color, QWidget* parent) : QWidget(parent), color(color)
{
    setStyleSheet(QStringLiteral("QWidget { border: none; background-color: %1; }").arg(color.name()));
}

QRect TBKnobBackground::faceRect(const QSize& size)
{
    // At 76 px: int(60.8) = 60 and (76 - 60) / 2 + 1 = 9, so the face starts at 9 and is 60 wide.
    const int a = int(size.width() * 0.8);
    const int b = int(size.height() * 0.8);
    return QRect((size.width() - a) / 2 + 1, (size.height() - b) / 2 + 1, a, b);
}

void TBKnobBackground::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        QPen pen = painter.pen();
        pen.setColor(color);
        painter.setPen(pen);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);

        // Centred on the top left corner, so the widget covers just the last quarter turn, 0.75 to
        // 1.0, where the stops are packed.
        QConicalGradient ring(0, 0, 0);
        ring.setColorAt(0.0, Qt::transparent);
        ring.setColorAt(0.75, QColor(75, 75, 75));
        ring.setColorAt(0.8, QColor(35, 35, 35));
        ring.setColorAt(0.85, QColor(0, 0, 0));
        ring.setColorAt(0.88, QColor(75, 75, 75));
        ring.setColorAt(0.9, QColor(110, 110, 110));
        ring.setColorAt(0.95, QColor(35, 35, 35));
        ring.setColorAt(1.0, QColor(0, 0, 0));
        painter.setBrush(ring);
        painter.drawEllipse(rect());

        QRadialGradient face(rect().center(), width() / 2);
        face.setColorAt(0, color);
        face.setColorAt(1, color);
        painter.setBrush(face);
        painter.drawEllipse(faceRect(size()));
    }
    // The inner block has ended the painter by now, so two are not active on the widget at once.
    QWidget::paintEvent(event);
}
