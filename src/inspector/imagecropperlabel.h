#pragma once

#include <QColor>
#include <QLabel>
#include <QPen>
#include <QPixmap>

// The picture of the image cropper with a movable, resizable crop frame on
// top. The frame lives in label coordinates; zoom steps resample the picture
// the label was opened with, in twentieths of its size.
class ImageCropperLabel : public QLabel
{
    Q_OBJECT

public:
    // The part of the frame under the cursor.
    enum FramePart {
        Outside = 0,
        Inside,
        TopLeft,
        Top,
        TopRight,
        Right,
        BottomRight,
        Bottom,
        BottomLeft,
        Left
    };

    ImageCropperLabel(int width, int height, QWidget* parent);

    // Only the free rectangle (form 1) is in use; fixedSize serves no caller.
    void setCropFrame(int form, QSize fixedSize);
    void setSourceImage(const QPixmap& picture);
    void fitImage(const QPixmap& picture, bool centreFrame);
    void resetCropFrame(bool centre);
    QPixmap croppedImage() const;
    void zoomIn();
    void zoomOut();

    QRect cropFrame() const { return cropRect; }

    bool shadeOutside = false;
    double shadeOpacity = 0.6;

signals:
    void croppedImageChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int hitTest(const QPoint& point) const;
    void updateCursor();
    void applyZoom(int step);

    QPixmap sourcePicture;
    QPixmap sourceImage;
    QPixmap displayImage;
    int zoomStep = 0;
    bool showBorder = true;
    QPen borderPen{QColor(0, 174, 255, 255), 1};
    int frameForm = 0;
    QRect imageRect;
    QRect cropRect;
    double scale = 1.0;
    bool pressed = false;
    bool positionLocked = false;
    int framePart = Outside;
    QPoint lastPos;
    QPoint currentPos;
    bool showSquares = true;
    int squareEdge = 8;
    QColor squareColor = Qt::red;
    int minimumWidth = 16;
    int minimumHeight = 16;
};
