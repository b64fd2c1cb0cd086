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

    // For HTML from outside (release notes): no page script, no "CallBridge",
    // and a page loaded from a local file reaches neither other files nor the network.
    void setUntrustedContent(bool untrusted) { m_untrusted = untrusted; }
    bool untrustedContent() const { return m_untrusted; }

private:
    QColor m_backgroundColor;
    bool m_untrusted = false;
};
