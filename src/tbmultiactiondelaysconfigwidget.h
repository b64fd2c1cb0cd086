#pragma once

#include <QWidget>

// The editor of the two delays of a multi-action step. For now only its place
// in the inspector's header and its signal.
class TBMultiActionDelaysConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBMultiActionDelaysConfigWidget(QWidget* parent = nullptr);

signals:
    void sigDelaysChanged(int delay1, int delay2);
};
