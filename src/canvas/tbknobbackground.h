#pragma once

#include <QColor>
#include <QWidget>

// The metallic ring around a knob cell or a decorative knob, with the knob's
// face in its colour.
class TBKnobBackground : public QWidget
{
    Q_OBJECT

public:
    TBKnobBackground(const QColor& color, QWidget* parent);

    // The knob face inside the ring: 80 % of the widget, centred.
    static QRect faceRect(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color;
};
