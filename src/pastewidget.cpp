/*
 * Draws the icon over each paste rectangle and moves the bob on by one step per paint, so its
 * speed follows the repaint rate.
 */
#include "pastewidget.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

PasteWidget::PasteWidget(QWidget* parent) : QWidget(parent)
{
}

void PasteWidget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::transparent);
        const QPixmap icon(QStringLiteral(":/images/information.png"));
        for (const QRect& r : qAsConst(pasteRects)) {
            // For r.y() 10 the sum spans 8.8 to 11.2, cut to 8 through 11.
            const int y = int(r.y() + 1.2 * std::sin(bobPhase));
            painter.drawPixmap(QRect(r.x(), y, r.width(), r.height()), icon);
        }
    }
    bobPhase += 0.1;
    QWidget::paintEvent(event);
}
