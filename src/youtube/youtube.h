#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

#include "o2.h"

class O2Google;
class O2Requestor;
class QNetworkRequest;

// The program's client of Google's sign-in and the YouTube Data API: it links a
// Google account through the user's browser, tells which account is linked,
// reads the concurrent viewers of the first active broadcast and posts chat
// messages into it. Every operation ends with exactly one result text (or
// login status); an operation started again replaces its own earlier request,
// never another operation's.
class YouTube : public QObject
{
    Q_OBJECT

public:
    // Where the browser comes back to during the sign-in.
    static constexpr int localPort = 20919;
    static constexpr int requestTimeoutMs = 3000;

    explicit YouTube(QObject* parent = nullptr);

    QString getEmail() const { return email; }
    bool getLinked() const;
    // Runs f once the stored tokens are known (at once when they are).
    void whenTokensKnown(QObject* context, const std::function<void()>& f);

signals:
    void extraTokensReady(QVariantMap extraTokens);
    void linkingFailed();
    void linkingSucceeded();
    void updateLoginStatus(QString status);
    void updateViewersCounts(QString counts);
    void updateGetViewersCountsRequestResult(QString result);
    void updateSendChatMessageRequestResult(QString result);

public slots:
    void doOAuth(O2::GrantFlow grantFlowType);
    void logoutCurrentAccount();
    void handleAuthenticationRequiredError();
    void getGoogleUserInformation();
    void getViewersCounts(const QString& video_id);
    void getViewersCounts();
    void sendChatMessage(const QString& live_chat_id, const QString& message);
    void sendChatMessage(const QString& live_chat_id);
    void sendChatMessage();

    void onLinkingSucceeded();
    void onOpenBrowser(const QUrl& url);
    void onLinkedChanged() {}
    void onCloseBrowser() {}

    void onGetGoogleInformationFinished(int requestId, QNetworkReply::NetworkError error, QByteArray replyData);
    void onStartGetViewersCounts(int requestId, QNetworkReply::NetworkError error, QByteArray replyData);
    void onGetViewersCountsFinished(int requestId, QNetworkReply::NetworkError error, QByteArray replyData);
    void onStartSendChatMessage(int requestId, QNetworkReply::NetworkError error, QByteArray replyData);
    void onSendChatMessageFinished(int requestId, QNetworkReply::NetworkError error, QByteArray replyData);

private:
    // The three operations, each following only its latest request.
    enum Operation { UserInformation, ViewersCount, ChatMessage, OperationCount };
    using Handler = void (YouTube::*)(int, QNetworkReply::NetworkError, QByteArray);

    // Issues an authorized GET (or a POST with body) to host + pathAndQuery;
    // the answer goes to handler when it is still op's latest request.
    void request(Operation op, const QString& host, const char* hostSetting, const QString& pathAndQuery,
                 Handler handler, const QByteArray* body = nullptr);
    using Say = void (YouTube::*)(QString);
    struct Texts
    {
        const char* networkError;  // with %1, the error's number
        const char* bodyError;     // followed by the body
        const char* emptyAnswer;
    };
    // The answer handling every handler shares: false when the answer is stale
    // or has been reported (network error, error body, empty object); else
    // *answer holds the object to evaluate.
    bool screen(Operation op, int requestId, QNetworkReply::NetworkError error, const QByteArray& data,
                const Texts& texts, Say say, QJsonObject* answer);
    // link or refresh, unless a sign-in address was refused.
    void startSignIn();
    // The first item of "items" when it is a live broadcast, else empty.
    static QJsonObject firstLiveBroadcast(const QJsonObject& answer);
    bool checkLinked();

    O2Google* o2 = nullptr;
    int lastRequestId[OperationCount] = {0, 0, 0};
    QString email;
    QString pendingChatMessage;
    // The error text of the answer being handled.
    QString replyErrorString;
    // A Google address that failed its check, with the setting it came from.
    QString refusedSignInAddress;
};
