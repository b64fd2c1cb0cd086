#pragma once

#include <QWidget>

class TBSpinBox;

// The two delays of a multi-action step, shown in the inspector's header: key
// press to key release, and the pause before the next action, both in ms.
class TBMultiActionDelaysConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBMultiActionDelaysConfigWidget(QWidget* parent = nullptr);
    // Shows the stored delays, each kept within 1 to 5000.
    void setDelays(int delay1, int delay2);
    int delay1() const;
    int delay2() const;

    TBSpinBox* delay1SpinBox = nullptr;
    TBSpinBox* delay2SpinBox = nullptr;

signals:
    // Both values, after every change of either box.
    void sigDelaysChanged(int delay1, int delay2);

private slots:
    void onDelayChanged(int value);
};
