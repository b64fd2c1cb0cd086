#pragma once

#include <QWidget>

// The YouTube panel. For now it keeps the chat text and declares what it
// reports; its account, chat and viewer rows come with the YouTube service.
class YouTubePluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit YouTubePluginWidget(QWidget* parent = nullptr);

    void refreshAccount() {}
    void showChatMessageControls() {}
    void showViewersCountControls() {}
    void getViewersCounts() {}
    void sendChatMessage(const QString& message) { Q_UNUSED(message) }
    void setChatMessage(const QString& message, int length);
    QString chatMessage() const { return m_chatMessage; }

signals:
    void chatMessageChanged(QString message);
    void viewersCountsChanged(QString viewersCounts);

private:
    QString m_chatMessage;
};
