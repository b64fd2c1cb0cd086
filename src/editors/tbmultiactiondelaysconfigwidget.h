#pragma once

#include <QWidget>

// The editor of the two delays of a multi-action step. For now its place in
// the inspector's header, the delays it shows and its signal.
class TBMultiActionDelaysConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBMultiActionDelaysConfigWidget(QWidget* parent = nullptr);
    // Key-down to key-up delay and the delay between actions, kept within 1 to 5000.
    void setDelays(int delay1, int delay2);
    int delay1() const { return m_delay1; }
    int delay2() const { return m_delay2; }

signals:
    void sigDelaysChanged(int delay1, int delay2);

private:
    int m_delay1 = 1;
    int m_delay2 = 100;
};
