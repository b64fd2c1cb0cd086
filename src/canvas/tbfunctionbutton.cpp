#include "canvas/tbfunctionbutton.h"

#include <QImage>
#include <QPainter>

TBFunctionButton::TBFunctionButton(const QString& imagePath, QWidget* parent)
    : QLabel(parent), imagePath(imagePath)
{
}

void TBFunctionButton::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Read again on every paint: the picture may be replaced while shown.
        const QImage image(imagePath);
        const QImage scaled = image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Drawn into the whole rect, so a picture of another aspect fills it.
        if (!scaled.isNull())
            painter.drawImage(rect(), scaled);
    }
    QLabel::paintEvent(event);
}
