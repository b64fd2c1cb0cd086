#pragma once

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

// The magnifier beside the cursor: the pixels around the point about four
// times enlarged, a crosshair, the selection's size and the point's colour.
class Amplifier : public QWidget
{
    Q_OBJECT

public:
    Amplifier(const QPixmap& snapshot, QWidget* parent);

    QPoint magnifiedPoint() const { return m_point; }
    // The colour shown for a point: the nearest pixel inside the snapshot.
    static QColor colourAt(const QPixmap& snapshot, const QPoint& point);

public slots:
    void onSizeChange(int width, int height);
    void onPostionChange(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    QPoint m_point;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    QPixmap m_snapshot;
};
