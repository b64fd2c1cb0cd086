// The carousel multi-action: its timer steps through the sub-actions, each
// shown on the key in turn; a press acts on the one on show.
#include "keycell/tbactioncanvaslabel.h"

#include <QTimer>

#include "utilities.h"

void TBActionCanvasLabel::createCarouselTimer()
{
    const QJsonValue stepTime = m_actionData.Settings.value(QStringLiteral("StepTime"));
    auto* timer = new QTimer(this);
    timer->setInterval(stepTime.isDouble() ? stepTime.toInt() : 1500);
    connect(timer, &QTimer::timeout, this, &TBActionCanvasLabel::showNextCarouselFrame);
    carouselTimer = timer;
}

void TBActionCanvasLabel::showNextCarouselFrame()
{
    const int n = m_actionData.Actions.size();
    if (n == 0)
        return;
    stopAnimation();
    const int index = carouselCounter % n;
    subActionIndex = index;
    const QImage frame = carouselFrameImage(index).scaled(
        Utilities::getKeyImageSize(deviceModel(), m_controller, size()), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    refreshKeyOnDeviceWithImage(frame);
    carouselCounter = (carouselCounter + 1) % 1000;
}
