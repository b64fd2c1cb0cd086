#pragma once

// The calculator deck's style preview on its display widget: the one label of
// the preview's size; null before the widget has one.

#include "canvas/tbdevicedisplaywidget.h"

#include <QLabel>
#include <QSize>

namespace CalculatorPreview {

inline QLabel* of(TBDeviceDisplayWidget* calculator)
{
    QLabel* preview = nullptr;
    for (QLabel* label : calculator->findChildren<QLabel*>()) {
        if (label->size() == QSize(288, 352))
            preview = label;
    }
    return preview;
}

} // namespace CalculatorPreview
