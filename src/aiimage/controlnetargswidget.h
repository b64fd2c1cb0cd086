#pragma once

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The optional ControlNet arguments of the image-to-image form: a tick box
// and, shown only while it is ticked, the type, strength and picture index.
class ControlnetArgsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ControlnetArgsWidget(QWidget* parent = nullptr);

public slots:
    // Ticked (2) shows the six widgets below the tick box; anything else hides them.
    void onCheckboxStateChanged(int state);

private:
    QCheckBox* checkBox;
    QLabel* typeLabel;
    QLineEdit* typeInput;
    QLabel* strengthLabel;
    QDoubleSpinBox* strengthInput;
    QLabel* indexLabel;
    QSpinBox* indexInput;
};
