#pragma once

#include <QWidget>

#include "youtube/youtube.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The panel of the two YouTube actions: the Google account's login and logout,
// the chat message with its 200-character counter, the viewer count, and the
// result of the last chat and viewer-count operation. It owns the one YouTube
// client. An operation of each kind runs at a time: a press while one runs is
// ignored until its result text arrives, which every operation brings.
class YouTubePluginWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumMessageLength = 200;

    explicit YouTubePluginWidget(QWidget* parent = nullptr);

    void refreshAccount();
    void setChatMessage(const QString& message, int length);
    void showChatMessageControls();
    void showViewersCountControls();
    void sendChatMessage(const QString& message);
    void getViewersCounts();

signals:
    void chatMessageChanged(QString message);
    void viewersCountsChanged(QString viewersCounts);

public slots:
    void onLinkingFailed();
    void onLinkingSucceeded() {}

private:
    void showLoginStatus(const QString& status);
    void setAccountText(const QString& text);
    void logout();
    void onMessageEdited();
    void showViewersCounts(const QString& counts);
    void setChatMessageResult(const QString& result);
    void setViewersCountResult(const QString& result);
    // The label shows text elided at the right to its width, the whole as tooltip.
    static void setElidedText(QLabel* label, const QString& text);
    void setCounter(int length);

    YouTube youTube;
    bool chatBusy = false;
    bool viewersBusy = false;
    bool refreshWaiting = false;

    QLabel* accountLabel = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* logoutButton = nullptr;
    QWidget* messageWidget = nullptr;
    QPlainTextEdit* messageEdit = nullptr;
    QLabel* counterLabel = nullptr;
    QWidget* viewersRow = nullptr;
    QLabel* viewersCountLabel = nullptr;
    QWidget* chatResultRow = nullptr;
    QLabel* chatResultLabel = nullptr;
    QWidget* viewersResultRow = nullptr;
    QLabel* viewersResultLabel = nullptr;
};
