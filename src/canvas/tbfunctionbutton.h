#pragma once

#include <QLabel>

// A picture of a function button or knob: the image file, scaled into the
// widget's whole area on every paint.
class TBFunctionButton : public QLabel
{
    Q_OBJECT

public:
    TBFunctionButton(const QString& imagePath, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imagePath;
};
