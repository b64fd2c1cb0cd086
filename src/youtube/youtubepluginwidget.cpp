#include "youtube/youtubepluginwidget.h"

YouTubePluginWidget::YouTubePluginWidget(QWidget* parent) : QWidget(parent)
{
}

void YouTubePluginWidget::setChatMessage(const QString& message, int length)
{
    Q_UNUSED(length)
    m_chatMessage = message;
}
