#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

#include "o0baseauth.h"

class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;

// An OAuth 2.0 client for an installed program. link() sends the user's browser
// to the authorization address (through openBrowser) with a fresh state and a
// PKCE challenge, takes the redirect on 127.0.0.1:localPort (listening only
// until the link ends), exchanges the code for tokens and reports
// linkingSucceeded or linkingFailed exactly once. refresh() renews the access
// token from the refresh token and reports the same way. Every failure the
// underlying flow would only log becomes linkingFailed here.
class O2 : public O0BaseAuth
{
    Q_OBJECT
    Q_PROPERTY(QString scope READ scope WRITE setScope)
    Q_PROPERTY(GrantFlow grantFlow READ grantFlow WRITE setGrantFlow)

public:
    enum GrantFlow { GrantFlowAuthorizationCode, GrantFlowImplicit, GrantFlowResourceOwnerPasswordCredentials };
    Q_ENUM(GrantFlow)

    // An access token ending within this margin is renewed before it is used.
    static constexpr int refreshMarginSecs = 60;
    static constexpr int transferTimeoutMs = 30000;

    explicit O2(QObject* parent = nullptr);
    ~O2() override;

    QString scope() const { return m_scope; }
    void setScope(const QString& scope) { m_scope = scope; }
    GrantFlow grantFlow() const { return m_grantFlow; }
    void setGrantFlow(GrantFlow flow) { m_grantFlow = flow; }

    QUrl requestUrl() const { return m_requestUrl; }
    void setRequestUrl(const QUrl& url) { m_requestUrl = url; }
    QUrl tokenUrl() const { return m_tokenUrl; }
    void setTokenUrl(const QUrl& url) { m_tokenUrl = url; }

    bool isLinking() const { return m_linking; }
    // The access token ends within refreshMarginSecs.
    bool expiresSoon() const;
    // Renews the access token without the linking signals, for a request that
    // waits on it; refreshFinished reports the outcome.
    void renewToken();

public slots:
    void link();
    void unlink();
    void refresh();

signals:
    void refreshFinished(bool ok);

private:
    void modifyParameters(int stage, QVariantMap* parameters);
    void onCallbackReceived(const QVariantMap& values);
    void onTokensReceived(const QVariantMap& tokens);
    void onReplyFinished(QNetworkReply* reply);
    void onRefreshFinished(QNetworkReply* reply);
    void startRefresh(bool quiet);
    void acceptTokens(const QVariantMap& tokens);
    void failLink(const QString& why);
    void stopListening();
    void endRefresh(bool ok, const QString& why);
    void unlinkAfterRefusal();

    QString m_scope;
    GrantFlow m_grantFlow = GrantFlowAuthorizationCode;
    QUrl m_requestUrl;
    QUrl m_tokenUrl;

    QNetworkAccessManager* m_manager = nullptr;
    QOAuth2AuthorizationCodeFlow* m_flow = nullptr;
    QPointer<QOAuthHttpServerReplyHandler> m_handler;
    bool m_linking = false;
    bool m_awaitingToken = false;
    int m_tokenCheck = 0;
    QString m_state;
    QString m_verifier;
    QString m_redirectUri;
    QString m_code;

    QPointer<QNetworkReply> m_refreshReply;
    bool m_refreshQuiet = true;
};
