/*
 * Runs the authorization-code sign-in with PKCE and the renewal of tokens over one network
 * manager. link opens a listener and starts the flow; the redirect reaches onCallbackReceived,
 * which checks the state and takes the code; the token answer passes onReplyFinished and is stored
 * by onTokensReceived. m_linking spans the attempt and m_awaitingToken its second half; once they
 * are cleared, late answers are ignored. Renewal goes around the flow: startRefresh posts by
 * itself, and m_refreshReply tells its answer from the flow's. Both ways end in acceptTokens.
 */
#include "o2.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// Random bytes in the unreserved alphabet, as state and PKCE verifier.
QString randomText(int bytes)
{
    // Base64 makes four characters of three bytes: 18 bytes give a state of 24 characters, 48
    // bytes a verifier of 64, within the 43 to 128 that PKCE allows.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString challengeOf(const QString& verifier)
{
    // The hash covers the verifier's text, not the bytes it was made from; its 32 bytes become 43
    // characters without padding.
    const QByteArray hash = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString decodedOnce(const QVariant& value)
{
    // One level only: %252F becomes %2F, not a slash.
    return QUrl::fromPercentEncoding(value.toString().toUtf8());
}

QVariant encoded(const QString& text)
{
    // Keeps reserved characters from being read as query syntax: a/b+c becomes a%2Fb%2Bc.
    return QUrl::toPercentEncoding(text);
}

const char* const kCallbackPage =
    "<p>The sign-in has its answer. This window can be closed.</p>";

}  // namespace

O2::O2(QObject* parent) : O0BaseAuth(parent)
{
    m_manager = new QNetworkAccessManager(this);
    // A request on which no data moves for this long is aborted and arrives in onReplyFinished as
    // an error, so a silent server cannot keep a link or renewal open.
    m_manager->setTransferTimeout(transferTimeoutMs);
    connect(m_manager, &QNetworkAccessManager::finished, this, &O2::onReplyFinished);
    m_flow = new QOAuth2AuthorizationCodeFlow(m_manager, this);
    m_flow->setModifyParametersFunction(
        [this](QAbstractOAuth::Stage stage, QVariantMap* parameters) { modifyParameters(int(stage), parameters); });
    connect(m_flow, &QOAuth2AuthorizationCodeFlow::authorizeWithBrowser, this, &O2::openBrowser);
    // The flow may report a refusal that onCallbackReceived has already handled; failLink ignores
    // the repeat.
    connect(m_flow, &QAbstractOAuth2::error, this, [this](const QString& error, const QString&, const QUrl&) {
        failLink(QStringLiteral("the authorization answered \"%1\"").arg(error));
    });
}

O2::~O2()
{
    stopListening();
}

bool O2::expiresSoon() const
{
    // An unknown end (0) never counts as soon. With an end at 1000 the answer turns true at 940
    // and stays true once the token has ended, as the difference goes negative.
    return expires() > 0 && expires() - QDateTime::currentSecsSinceEpoch() <= refreshMarginSecs;
}

void O2::link()
{
    // A call refused by these checks emits linkingFailed before it returns and leaves a sign-in
    // already running as it was.
    if (m_grantFlow != GrantFlowAuthorizationCode) {
        qWarning().noquote() << "The sign-in offers only the authorization-code flow";
        emit linkingFailed();
        return;
    }
    if (clientId().isEmpty()) {
        qWarning().noquote() << "The sign-in cannot start: no client id is set";
        emit linkingFailed();
        return;
    }
    if (!m_requestUrl.isValid() || m_requestUrl.isEmpty() || !m_tokenUrl.isValid() || m_tokenUrl.isEmpty()) {
        qWarning().noquote() << "The sign-in cannot start: its authorization or token address is missing";
        emit linkingFailed();
        return;
    }
    // The listener of a link still open must free the port before the next one can bind it.
    stopListening();
    m_linking = false;
    m_awaitingToken = false;

    // The redirect comes from the user's own browser on this computer: nothing
    // else may reach the listener.
    auto* handler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), quint16(localPort()), this);
    if (!handler->isListening()) {
        qWarning().noquote() << QStringLiteral("The sign-in cannot listen on 127.0.0.1:%1").arg(localPort());
        delete handler;
        emit linkingFailed();
        return;
    }
    handler->setCallbackText(QString::fromLatin1(kCallbackPage));
    // Ours first: the flow's own handling of the same callback comes after.
    connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, this, &O2::onCallbackReceived);
    connect(handler, &QAbstractOAuthReplyHandler::tokensReceived, this, &O2::onTokensReceived);
    m_handler = handler;
    // The port is asked of the handler because a localPort of 0 lets the system choose one. Both
    // requests send this same string, as the token endpoint compares it with the one used for the
    // authorization.
    m_redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(handler->port());

    // New for each attempt, so a redirect left over from an earlier one fails the state
    // comparison.
    m_state = randomText(18);
    m_verifier = randomText(48);
    m_code.clear();
    m_flow->setReplyHandler(handler);
    m_flow->setAuthorizationUrl(m_requestUrl);
    m_flow->setAccessTokenUrl(m_tokenUrl);
    m_flow->setClientIdentifier(clientId());
    m_flow->setClientIdentifierSharedKey(clientSecret());
    m_flow->setScope(m_scope);
    m_flow->setState(m_state);
    // The flow renews instead of authorizing when it holds a refresh token.
    m_flow->setRefreshToken(QString());
    // Set before grant: failLink does nothing while m_linking is false, so an error raised inside
    // grant would go unreported.
    m_linking = true;
    m_flow->grant();
}

void O2::unlink()
{
    stopListening();
    m_linking = false;
    m_awaitingToken = false;
    if (m_refreshReply) {
        // abort makes the manager emit finished at once. With m_refreshReply already null and
        // m_awaitingToken false, onReplyFinished ignores it, and the requests waiting on the
        // renewal hear refreshFinished(false) once, from here.
        QNetworkReply* reply = m_refreshReply;
        m_refreshReply = nullptr;
        reply->abort();
        emit refreshFinished(false);
    }
    m_flow->setToken(QString());
    m_flow->setRefreshToken(QString());
    clearTokens();
}

void O2::refresh()
{
    startRefresh(false);
}

void O2::renewToken()
{
    startRefresh(true);
}

void O2::modifyParameters(int stage, QVariantMap* parameters)
{
    switch (QAbstractOAuth::Stage(stage)) {
    case QAbstractOAuth::Stage::RequestingAuthorization:
        parameters->insert(QStringLiteral("redirect_uri"), encoded(m_redirectUri));
        parameters->insert(QStringLiteral("code_challenge"), challengeOf(m_verifier));
        parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        // Google's parameter for asking for a refresh token; without such a token startRefresh can
        // only fail.
        parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
        break;
    case QAbstractOAuth::Stage::RequestingAccessToken:
        // The flow encodes the redirect's (still encoded) code once more; the
        // token endpoint must receive it as the authorization server issued it.
        parameters->insert(QStringLiteral("code"), encoded(m_code));
        parameters->insert(QStringLiteral("redirect_uri"), encoded(m_redirectUri));
        // Sent in the clear here, so that the server can hash it and compare it with the challenge
        // from the first request.
        parameters->insert(QStringLiteral("code_verifier"), m_verifier);
        if (!clientSecret().isEmpty())
            parameters->insert(QStringLiteral("client_secret"), encoded(clientSecret()));
        break;
    default:
        break;
    }
}

void O2::onCallbackReceived(const QVariantMap& values)
{
    // A second redirect is ignored once a code has been taken. Each failure below leaves
    // m_awaitingToken false, so tokens that still came for a rejected redirect would be dropped by
    // onTokensReceived.
    if (!m_linking || m_awaitingToken)
        return;
    // One redirect per link: nothing listens after it.
    if (m_handler)
        m_handler->close();
    if (values.contains(QStringLiteral("error"))) {
        failLink(QStringLiteral("the authorization answered \"%1\"").arg(decodedOnce(values.value(QStringLiteral("error")))));
        return;
    }
    // A redirect without a state decodes to an empty text and fails here too.
    if (decodedOnce(values.value(QStringLiteral("state"))) != m_state) {
        failLink(QStringLiteral("the redirect carries another state"));
        return;
    }
    m_code = decodedOnce(values.value(QStringLiteral("code")));
    if (m_code.isEmpty()) {
        failLink(QStringLiteral("the redirect carries no code"));
        return;
    }
    // m_code and this flag must be set when the flow handles the same callback after us:
    // modifyParameters puts the code into the token request, and the answer counts only while the
    // flag is up.
    m_awaitingToken = true;
    ++m_tokenCheck;
}

void O2::onTokensReceived(const QVariantMap& tokens)
{
    if (!m_awaitingToken)
        return;
    if (tokens.contains(QStringLiteral("error"))) {
        failLink(QStringLiteral("the token answer is the error \"%1\"").arg(tokens.value(QStringLiteral("error")).toString()));
        return;
    }
    if (tokens.value(QStringLiteral("access_token")).toString().isEmpty()) {
        failLink(QStringLiteral("the token answer holds no access token"));
        return;
    }
    // Flags and listener are settled before any signal goes out, so a slot may call link again
    // without the rest of this method undoing it.
    m_awaitingToken = false;
    m_linking = false;
    stopListening();
    acceptTokens(tokens);
    emit closeBrowser();
    emit linkingSucceeded();
}

void O2::onReplyFinished(QNetworkReply* reply)
{
    if (reply == m_refreshReply) {
        onRefreshFinished(reply);
        return;
    }
    if (!m_awaitingToken)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        failLink(QStringLiteral("the token request failed (network error %1, HTTP %2)").arg(int(reply->error())).arg(status));
        return;
    }
    // The flow reads the answer after this signal; an answer it cannot read
    // leaves the link waiting, which the check after it ends.
    const int check = m_tokenCheck;
    QMetaObject::invokeMethod(this, [this, check] {
        if (m_awaitingToken && m_tokenCheck == check)
            failLink(QStringLiteral("the token answer could not be read"));
    }, Qt::QueuedConnection);
}

void O2::startRefresh(bool quiet)
{
    // A call during a renewal joins it instead of posting twice. One loud caller is enough for the
    // linking signals: renewToken followed by refresh gives true && false, so not quiet.
    if (m_refreshReply) {
        m_refreshQuiet = m_refreshQuiet && quiet;
        return;
    }
    m_refreshQuiet = quiet;
    // Fails inside this call: refreshFinished(false) goes out before startRefresh returns.
    if (refreshToken().isEmpty() || clientId().isEmpty() || !m_tokenUrl.isValid() || m_tokenUrl.isEmpty()) {
        endRefresh(false, QStringLiteral("no refresh token, client id or token address"));
        return;
    }
    QUrlQuery body;
    // QUrlQuery leaves a plus sign alone, and a form reader takes it for a space; encoded first,
    // a+b is sent as a%2Bb.
    const auto add = [&body](const QString& key, const QString& value) {
        body.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    add(QStringLiteral("refresh_token"), refreshToken());
    add(QStringLiteral("client_id"), clientId());
    if (!clientSecret().isEmpty())
        add(QStringLiteral("client_secret"), clientSecret());
    QNetworkRequest request(m_tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_refreshReply = m_manager->post(request, body.toString(QUrl::FullyEncoded).toUtf8());
}

void O2::onRefreshFinished(QNetworkReply* reply)
{
    m_refreshReply = nullptr;
    reply->deleteLater();
    const QByteArray data = reply->readAll();
    // Stays 0 when no HTTP answer came. Such a failure, or a 503, keeps the tokens for a later
    // try.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        // A refresh token the server refuses will never work again: the next
        // sign-in must be a new authorization.
        if (status == 400 || status == 401)
            unlinkAfterRefusal();
        endRefresh(false, QStringLiteral("network error %1, HTTP %2").arg(int(reply->error())).arg(status));
        return;
    }
    const QVariantMap tokens = QJsonDocument::fromJson(data).object().toVariantMap();
    if (tokens.contains(QStringLiteral("error")) || tokens.value(QStringLiteral("access_token")).toString().isEmpty()) {
        endRefresh(false, QStringLiteral("the answer holds no access token"));
        return;
    }
    acceptTokens(tokens);
    endRefresh(true, QString());
}

// Drops the tokens only, unlike unlink: a sign-in under way keeps its listener and can still
// succeed.
void O2::unlinkAfterRefusal()
{
    m_flow->setToken(QString());
    m_flow->setRefreshToken(QString());
    clearTokens();
}

void O2::endRefresh(bool ok, const QString& why)
{
    // Copied and reset before the signals, because a slot of refreshFinished may start another
    // renewal that sets m_refreshQuiet anew.
    const bool quiet = m_refreshQuiet;
    m_refreshQuiet = true;
    if (!ok)
        qWarning().noquote() << "Renewing the sign-in failed:" << why;
    emit refreshFinished(ok);
    if (quiet)
        return;
    if (ok)
        emit linkingSucceeded();
    else
        emit linkingFailed();
}

void O2::acceptTokens(const QVariantMap& tokens)
{
    QVariantMap extra = tokens;
    const QString token = extra.take(QStringLiteral("access_token")).toString();
    const QString refresh = extra.take(QStringLiteral("refresh_token")).toString();
    const QVariant expiresIn = extra.take(QStringLiteral("expires_in"));
    // Turns a lifetime into a point in time: 3600 received at 1000 gives 4600. A missing, zero or
    // unreadable lifetime gives 0, unknown.
    const qint64 expires = expiresIn.isValid() && expiresIn.toLongLong() > 0
                               ? QDateTime::currentSecsSinceEpoch() + expiresIn.toLongLong()
                               : 0;
    setTokens(token, refresh, expires, extra);
    setLinked(true);
}

void O2::failLink(const QString& why)
{
    if (!m_linking)
        return;
    // Cleared before the signals, so one attempt fails once, with its first reason, and a slot may
    // link again.
    m_linking = false;
    m_awaitingToken = false;
    stopListening();
    qWarning().noquote() << "The sign-in failed:" << why;
    emit closeBrowser();
    emit linkingFailed();
}

void O2::stopListening()
{
    if (!m_handler)
        return;
    // Closed, not deleted: the flow reads a token answer still on its way
    // through it. It goes with this object.
    m_handler->close();
    m_handler = nullptr;
}
