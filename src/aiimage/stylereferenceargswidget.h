#pragma once

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// The optional style-reference arguments of the image-to-image form: a tick box
// and, shown only while it is ticked, the identity and style weights and the
// picture index.
class StyleReferenceArgsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StyleReferenceArgsWidget(QWidget* parent = nullptr);

public slots:
    // Ticked (2) shows the six widgets below the tick box; anything else hides them.
    void onCheckboxStateChanged(int state);

private:
    QCheckBox* checkBox;
    QLabel* idWeightLabel;
    QDoubleSpinBox* idWeightInput;
    QLabel* styleWeightLabel;
    QDoubleSpinBox* styleWeightInput;
    QLabel* indexLabel;
    QSpinBox* indexInput;
};
