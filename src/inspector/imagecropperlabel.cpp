/*
 * Fits a picture into a label, keeps a crop frame over it and cuts out the framed part. fitImage
 * sets scale and imageRect, which tie label coordinates to picture pixels; the mouse handlers
 * change cropRect in label coordinates and croppedImage converts it back. Zooming resizes the
 * label itself and runs fitImage again on a resampled copy. croppedImageChanged reports drags and
 * zoom steps, not a newly set picture.
 */
#include "inspector/imagecropperlabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ImageCropperLabel::ImageCropperLabel(int width, int height, QWidget* parent) : QLabel(parent)
{
    setFixedSize(width, height);
    setAlignment(Qt::AlignCenter);
    // Moves must arrive with no button down, since the cursor shape follows the hovered part of
    // the frame.
    setMouseTracking(true);
}

void ImageCropperLabel::setCropFrame(int form, QSize fixedSize)
{
    Q_UNUSED(fixedSize)
    frameForm = form;
    resetCropFrame(true);
}

void ImageCropperLabel::setSourceImage(const QPixmap& picture)
{
    sourcePicture = picture;
    fitImage(picture, true);
}

void ImageCropperLabel::fitImage(const QPixmap& picture, bool centreFrame)
{
    sourceImage = picture;
    const int labelWidth = width();
    const int labelHeight = height();
    const int w = picture.width();
    const int h = picture.height();
    // An empty picture stops here, before the divisions by w or h; sourceImage is already
    // replaced, while scale, imageRect and the frame keep their previous values.
    if (w <= 0 || h <= 0)
        return;
    // Compares w/h with labelWidth/labelHeight by cross-multiplying, in 64 bits against overflow.
    // A 400x200 picture in a 200x200 label gives 80000 against 40000, so the width decides: scale
    // 0.5, imageRect at (0, 50), 200 by 100.
    if (qint64(w) * labelHeight < qint64(h) * labelWidth) {
        scale = double(labelHeight) / h;
        const int displayWidth = int(scale * w);
        imageRect = QRect((labelWidth - displayWidth) / 2, 0, displayWidth, labelHeight);
    } else {
        scale = double(labelWidth) / w;
        const int displayHeight = int(scale * h);
        imageRect = QRect(0, (labelHeight - displayHeight) / 2, labelWidth, displayHeight);
    }
    displayImage = sourceImage.scaled(imageRect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(displayImage);
    resetCropFrame(centreFrame);
}

// The frame becomes a square of half the shorter displayed side: 50 for a 200x100 display, centred
// at (75, 75) in a 200x200 label. With centre false the size is reset too, so a zoom step gives up
// a frame's dragged shape.
void ImageCropperLabel::resetCropFrame(bool centre)
{
    const int side = qMin(displayImage.width(), displayImage.height()) / 2;
    if (centre) {
        cropRect = QRect((width() - side) / 2, (height() - side) / 2, side, side);
        return;
    }
    int x = cropRect.left();
    int y = cropRect.top();
    if (x + cropRect.width() > displayImage.width())
        x = displayImage.width() - cropRect.width();
    if (y + cropRect.height() > displayImage.height())
        y = displayImage.height() - cropRect.height();
    cropRect = QRect(x, y, side, side);
}

// Takes off the margin, then undoes the scale: a frame at (75, 75) sized 50x50, with imageRect at
// (0, 50) and scale 0.5, cuts 100x100 pixels at (150, 50). After a zoom sourceImage is the
// resampled copy, so the result has the zoomed resolution.
QPixmap ImageCropperLabel::croppedImage() const
{
    const int left = int((cropRect.left() - imageRect.left()) / scale);
    const int top = int((cropRect.top() - imageRect.top()) / scale);
    const int w = int(cropRect.width() / scale);
    const int h = int(cropRect.height() / scale);
    return sourceImage.copy(left, top, w, h);
}

void ImageCropperLabel::zoomIn()
{
    if (zoomStep <= 20)
        applyZoom(zoomStep + 1);
}

void ImageCropperLabel::zoomOut()
{
    if (zoomStep >= -20)
        applyZoom(zoomStep - 1);
}

// Sizes come from sourcePicture, not the last zoomed copy, so repeated zooming does not pile up
// resampling loss. A 400 pixel side changes by 20 per step: step -16 gives 80, while -17 would
// give 60 and is refused with zoomStep unchanged.
void ImageCropperLabel::applyZoom(int step)
{
    const int w = sourcePicture.width() + sourcePicture.width() / 20 * step;
    const int h = sourcePicture.height() + sourcePicture.height() / 20 * step;
    // Below 70 pixels the frame's drag squares would cover the picture.
    if (w < 70 || h < 70)
        return;
    zoomStep = step;
    // The label is resized first because fitImage reads width() and height(); the two sizes then
    // match, giving scale 1 and no margin.
    setFixedSize(w, h);
    fitImage(sourcePicture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), false);
    emit croppedImageChanged();
}

int ImageCropperLabel::hitTest(const QPoint& point) const
{
    const auto near = [this, &point](const QPoint& spot) {
        return 2 * qAbs(point.x() - spot.x()) <= squareEdge && 2 * qAbs(point.y() - spot.y()) <= squareEdge;
    };
    const QRect& r = cropRect;
    const int midX = r.left() + r.width() / 2;
    const int midY = r.top() + r.height() / 2;
    const QList<QPair<QPoint, int>> spots = {
        {{r.right(), midY}, Right},       {r.bottomRight(), BottomRight}, {{midX, r.bottom()}, Bottom},
        {r.bottomLeft(), BottomLeft},     {{r.left(), midY}, Left},       {r.topLeft(), TopLeft},
        {{midX, r.top()}, Top},           {r.topRight(), TopRight}};
    // The squares reach outside the frame and overlap on a small one, so they are tested before
    // the interior and the first match in list order wins. The frame's own edge pixels between
    // squares count as Outside.
    for (const auto& spot : spots) {
        if (near(spot.first))
            return spot.second;
    }
    return r.contains(point, true) ? Inside : Outside;
}

void ImageCropperLabel::updateCursor()
{
    switch (framePart) {
    case Inside: setCursor(Qt::SizeAllCursor); break;
    case TopLeft:
    case BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case TopRight:
    case BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case Top:
    case Bottom: setCursor(Qt::SizeVerCursor); break;
    case Right:
    case Left: setCursor(Qt::SizeHorCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void ImageCropperLabel::mousePressEvent(QMouseEvent* event)
{
    lastPos = currentPos = event->pos();
    pressed = true;
}

void ImageCropperLabel::mouseMoveEvent(QMouseEvent* event)
{
    currentPos = event->pos();
    // The part is picked afresh until a drag begins and then held until release, so a cursor that
    // outruns the frame does not grab another part.
    if (!positionLocked) {
        framePart = hitTest(currentPos);
        updateCursor();
    }
    if (!pressed || !imageRect.contains(currentPos))
        return;
    positionLocked = true;
    int dx = currentPos.x() - lastPos.x();
    int dy = currentPos.y() - lastPos.y();
    lastPos = currentPos;
    const int x = currentPos.x();
    const int y = currentPos.y();
    QRect& r = cropRect;
    bool changed = true;
    switch (framePart) {
    case Inside:
        // A step that would cross the picture's edge is dropped on that axis alone, which lets the
        // frame slide along the edge.
        if (dx > 0 && r.right() + dx > imageRect.right())
            dx = 0;
        if (dx < 0 && r.left() + dx < imageRect.left())
            dx = 0;
        if (dy > 0 && r.bottom() + dy > imageRect.bottom())
            dy = 0;
        if (dy < 0 && r.top() + dy < imageRect.top())
            dy = 0;
        r.translate(dx, dy);
        break;
    case TopLeft:
        // The opposite edge stays put. With right at 89, x = 73 is accepted and 74 is not; as
        // right() is left + width - 1, the width is then 17.
        if (r.right() - x >= minimumWidth)
            r.setLeft(x);
        if (r.bottom() - y >= minimumHeight)
            r.setTop(y);
        break;
    case Top:
        if (r.bottom() - y >= minimumHeight)
            r.setTop(r.top() + dy);
        break;
    case TopRight:
        if (x - r.left() >= minimumWidth)
            r.setRight(x);
        if (r.bottom() - y >= minimumHeight)
            r.setTop(y);
        break;
    case Right:
        if (x - r.left() >= minimumWidth)
            r.setRight(x);
        break;
    case BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        if (x - r.left() >= minimumWidth)
            r.setRight(x);
        if (y - r.top() >= minimumHeight)
            r.setBottom(y);
        break;
    case Bottom:
        if (y - r.top() >= minimumHeight)
            r.setBottom(r.bottom() + dy);
        break;
    case BottomLeft:
        if (r.right() - x >= minimumWidth)
            r.setLeft(x);
        if (y - r.top() >= minimumHeight)
            r.setBottom(y);
        break;
    case Left:
        if (r.right() - x >= minimumWidth)
            r.setLeft(r.left() + dx);
        break;
    default: changed = false; break;
    }
    if (changed)
        emit croppedImageChanged();
    update();
}

void ImageCropperLabel::mouseReleaseEvent(QMouseEvent* event)
{
    pressed = false;
    positionLocked = false;
    setCursor(Qt::ArrowCursor);
    QLabel::mouseReleaseEvent(event);
}

void ImageCropperLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    if (shadeOutside) {
        QPainterPath outside;
        outside.addRect(imageRect);
        QPainterPath frame;
        frame.addRect(cropRect);
        QColor shade(Qt::black);
        shade.setAlphaF(shadeOpacity);
        painter.fillPath(outside.subtracted(frame), shade);
    }
    if (showSquares) {
        const QRect& r = cropRect;
        const int midX = r.left() + r.width() / 2;
        const int midY = r.top() + r.height() / 2;
        // These spots and squareEdge must agree with hitTest, or the visible squares and the
        // places that react drift apart.
        const QPoint spots[] = {r.topLeft(),        r.topRight(),      r.bottomLeft(),    r.bottomRight(),
                                {r.left(), midY},   {midX, r.top()},   {r.right(), midY}, {midX, r.bottom()}};
        for (const QPoint& spot : spots)
            painter.fillRect(QRect(spot.x() - squareEdge / 2, spot.y() - squareEdge / 2, squareEdge, squareEdge),
                             squareColor);
    }
    if (showBorder) {
        painter.setPen(borderPen);
        painter.drawRect(cropRect);
    }
}
