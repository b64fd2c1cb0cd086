#include "snapgrabberwidget.h"

#include "screenshot.h"
#include "snapx11windows.h"

#include <QApplication>
#include <QTimer>

namespace {

constexpr int kOwnerPollMs = 50;
constexpr int kHoldLimitMs = 30000;

}  // namespace

SnapGrabberWidget::SnapGrabberWidget(Screenshot* overlay, QWidget* parent) : QWidget(parent), m_overlay(overlay)
{
    hide();
}

void SnapGrabberWidget::start()
{
    m_overlay->startCapture();
    connect(m_overlay, &QObject::destroyed, this, [this] { finish(); });
}

// An X11 clipboard lives in its owner: after complete the process stays until
// the X server names another owner (the main program taking the item, or a
// clipboard manager), 30 s at most.
void SnapGrabberWidget::finish()
{
    const unsigned long owner = Screenshot::resultOwner();
    if (!Screenshot::resultOnClipboard() || owner == 0 || SnapX11Windows::clipboardOwner() != owner) {
        QApplication::quit();
        return;
    }
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [owner] {
        if (SnapX11Windows::clipboardOwner() != owner)
            QApplication::quit();
    });
    poll->start(kOwnerPollMs);
    QTimer::singleShot(kHoldLimitMs, this, &QApplication::quit);
}
