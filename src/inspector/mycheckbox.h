#pragma once

#include <QCheckBox>

// A row check box of a drop-down list: a release toggles it and reports the
// new state, so the list can stay open while boxes are ticked.
class MyCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit MyCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
