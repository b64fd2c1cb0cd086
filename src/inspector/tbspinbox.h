#pragma once

#include <QSpinBox>

// A spin box without context menu whose text can be kept from being selected.
class TBSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit TBSpinBox(QWidget* parent = nullptr);
    void setSelectionGuard(bool on);

public slots:
    void onSelectionChanged();
};
