#pragma once

#include <QColor>

// Per-view settings, read when the view is made.
class QCefSetting
{
public:
    QCefSetting() = default;

    // Painted before the page draws anything; an invalid colour keeps the engine's white.
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }

private:
    QColor m_backgroundColor;
};
