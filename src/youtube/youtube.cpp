/*
 * Signs in to Google through the O2 library and uses that link to read the account's email, count
 * a live broadcast's viewers and post to its chat. Each operation checks the link, then request()
 * sends one call and hands the answer to a handler, which lets screen() report failures. Viewer
 * counts and chat take two calls: the first finds the active broadcast, the second uses its id or
 * chat id. lastRequestId keeps the newest request of each operation, and answers to older ones are
 * dropped. Results leave as signals.
 */
#include "youtube/youtube.h"

#include <QDebug>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include "download/downloader.h"
#include "languageutilities.h"
#include "o0settingsstore.h"
#include "o2google.h"
#include "o2requestor.h"
#include "utilities.h"

namespace {

// The key of this client's entry in the token store.
const char* const kStoreKey = "58203617";
// Google's scope names are fixed URLs, whatever host the API calls go to.
const char* const kScope =
    "openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/youtube";
const char* const kNotLinked = "ERROR: Application is not linked!";
const char* const kNoBroadcast =
    "Could not find an appropriate broadcast. Please make sure that you are live streaming.";
const char* const kBroadcastsPath =
    "/youtube/v3/liveBroadcasts?part=snippet,status&broadcastStatus=active&broadcastType=all";

// The default text is read as UTF-8 because some defaults are Chinese; the key is plain Latin-1.
QString text(const char* key, const char* defaultText)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// A refused address fails at once; its request id is one of its own.
int refusedRequestId()
{
    // Counts down, -1, -2 and so on, so two refusals never share an id and a stale one can be told
    // from the latest.
    static int last = 0;
    return --last;
}

}  // namespace

YouTube::YouTube(QObject* parent) : QObject(parent)
{
    o2 = new O2Google(this);
    o2->setClientId(Utilities::getGoogleClientId());
    o2->setClientSecret(Utilities::getGoogleClientSecret());
    o2->setLocalPort(localPort);
    o2->setScope(QString::fromLatin1(kScope));
    auto* store = new O0SettingsStore(QString::fromLatin1(kStoreKey), this);
    store->setGroupKey(QStringLiteral("google"));
    o2->setStore(store);
    connect(o2, &O2::linkedChanged, this, &YouTube::onLinkedChanged);
    connect(o2, &O2::linkingFailed, this, &YouTube::linkingFailed);
    connect(o2, &O2::linkingSucceeded, this, &YouTube::onLinkingSucceeded);
    connect(o2, &O2::openBrowser, this, &YouTube::onOpenBrowser);
    connect(o2, &O2::closeBrowser, this, &YouTube::onCloseBrowser);

    // The sign-in addresses are settings: each must be one the program fetches
    // from at all before the layer is given it.
    const struct
    {
        const char* setting;
        QString address;
        void (O2::*set)(const QUrl&);
    } signInAddresses[] = {
        {"authorizationUrl", Utilities::getGoogleAuthorizationUrl(), &O2::setRequestUrl},
        {"tokenUrl", Utilities::getGoogleTokenUrl(), &O2::setTokenUrl},
    };
    // An address that is refused is replaced by an empty URL, so the layer is not left with one
    // that was never checked here. The refusal is remembered, and startSignIn() then fails before
    // it touches the network.
    for (const auto& a : signInAddresses) {
        QString why;
        if (Downloader::isAllowedAddress(QUrl(a.address), &why)) {
            (o2->*a.set)(QUrl(a.address));
        } else {
            (o2->*a.set)(QUrl());
            // Only the first refusal is kept: if both addresses are refused, the message names
            // authorizationUrl.
            if (refusedSignInAddress.isEmpty())
                refusedSignInAddress = QStringLiteral("GoogleServices/%1: %2").arg(QLatin1String(a.setting), why);
        }
    }
}

bool YouTube::getLinked() const
{
    return o2->linked();
}

void YouTube::whenTokensKnown(QObject* context, const std::function<void()>& f)
{
    o2->whenStoreRead(context, f);
}

// The flow has to be set before startSignIn(), since link() acts on the flow in force when it is
// called.
void YouTube::doOAuth(O2::GrantFlow grantFlowType)
{
    o2->setGrantFlow(grantFlowType);
    startSignIn();
}

// An account that is already linked only has its token refreshed; the full sign-in runs only when
// there is no link. A refused address ends both ways in linkingFailed.
void YouTube::startSignIn()
{
    if (!refusedSignInAddress.isEmpty()) {
        qWarning().noquote() << "The Google sign-in address is refused:" << refusedSignInAddress;
        emit linkingFailed();
        return;
    }
    if (o2->linked())
        o2->refresh();
    else
        o2->link();
}

void YouTube::logoutCurrentAccount()
{
    o2->unlink();
    // The address belongs to the account just left; the next successful user information answer
    // fills it again.
    email.clear();
}

// Called when Google answers that authentication is required. The link is dropped first, because
// startSignIn() would otherwise try to refresh it instead of signing in anew. The new sign-in uses
// the authorization code flow, whatever flow doOAuth() had chosen.
void YouTube::handleAuthenticationRequiredError()
{
    o2->unlink();
    o2->setGrantFlow(O2::GrantFlowAuthorizationCode);
    startSignIn();
}

void YouTube::onLinkingSucceeded()
{
    if (!o2->linked())
        return;
    // The extra tokens go out before linkingSucceeded, so a listener to that signal can already
    // have them.
    const QVariantMap extraTokens = o2->extraTokens();
    if (!extraTokens.isEmpty())
        emit extraTokensReady(extraTokens);
    emit linkingSucceeded();
    getGoogleUserInformation();
}

void YouTube::onOpenBrowser(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

// Guards every operation that needs a token. A failure emits linkingFailed here; callers with a
// result signal of their own report it there as well.
bool YouTube::checkLinked()
{
    if (o2->linked())
        return true;
    qWarning().noquote() << kNotLinked;
    emit linkingFailed();
    return false;
}

void YouTube::getGoogleUserInformation()
{
    emit updateLoginStatus(text("LoggingInPleaseWait", "正在登录，请稍候..."));
    if (!checkLinked())
        return;
    request(UserInformation, Utilities::getGoogleApiHost(), "apiHost", QStringLiteral("/oauth2/v1/userinfo?"),
            &YouTube::onGetGoogleInformationFinished);
}

void YouTube::getViewersCounts(const QString& video_id)
{
    // The broadcast is always the first active one.
    Q_UNUSED(video_id)
    if (!checkLinked()) {
        emit updateGetViewersCountsRequestResult(QString::fromLatin1(kNotLinked));
        return;
    }
    // First of two steps: the answer goes to onStartGetViewersCounts(), which asks for the figures
    // of the broadcast found.
    request(ViewersCount, Utilities::getGoogleApiHost(), "apiHost", QString::fromLatin1(kBroadcastsPath),
            &YouTube::onStartGetViewersCounts);
}

void YouTube::getViewersCounts()
{
    getViewersCounts(QString());
}

void YouTube::sendChatMessage(const QString& live_chat_id, const QString& message)
{
    // The chat is always that of the first active broadcast.
    Q_UNUSED(live_chat_id)
    if (!checkLinked()) {
        emit updateSendChatMessageRequestResult(QString::fromLatin1(kNotLinked));
        return;
    }
    // Checked before any request, so an empty message costs no network call and leaves
    // pendingChatMessage untouched.
    if (message.isEmpty()) {
        const QString empty = text("ChatMessageCannotBeEmpty", "聊天消息不能为空！");
        qWarning().noquote() << empty;
        emit updateSendChatMessageRequestResult(empty);
        return;
    }
    // The text waits here while the broadcast is looked up. If a second message is sent during
    // that lookup, it replaces the first, and the first lookup's answer is dropped as stale: only
    // the second message is posted.
    pendingChatMessage = message;
    request(ChatMessage, Utilities::getGoogleApiHost(), "apiHost", QString::fromLatin1(kBroadcastsPath),
            &YouTube::onStartSendChatMessage);
}

// Without a text this ends in the empty message report, or in the not linked one if that comes
// first.
void YouTube::sendChatMessage(const QString& live_chat_id)
{
    sendChatMessage(live_chat_id, QString());
}

void YouTube::sendChatMessage()
{
    sendChatMessage(QString(), QString());
}

// Sends a GET, or a JSON POST when a body is given, and records its id as the newest of the
// operation. The handler later receives that id with the error and the data. hostSetting only
// names the setting in the warning about a refused address.
void YouTube::request(Operation op, const QString& host, const char* hostSetting, const QString& pathAndQuery,
                      Handler handler, const QByteArray* body)
{
    const QUrl url(host + pathAndQuery);
    QString why;
    if (!Downloader::isAllowedAddress(url, &why)) {
        qWarning().noquote() << QStringLiteral("The address of GoogleServices/%1 is refused:").arg(QLatin1String(hostSetting))
                             << why;
        // A refusal takes the same road as a failed network call. Its id is recorded first, so the
        // handler accepts it, and the zero timer runs the handler only after request() has
        // returned. A newer request of the same operation made in between turns it stale.
        const int id = refusedRequestId();
        lastRequestId[op] = id;
        QTimer::singleShot(0, this, [this, id, handler] {
            replyErrorString = QStringLiteral("The address is refused");
            (this->*handler)(id, QNetworkReply::ProtocolUnknownError, QByteArray());
        });
        return;
    }
    auto* manager = new QNetworkAccessManager(this);
    auto* requestor = new O2Requestor(manager, o2, this);
    requestor->setAuthorizationHeaderFormat(QStringLiteral("Bearer %1"));
    // One request each: both go once it has its answer.
    connect(requestor, &O2Requestor::finished, this,
            [this, requestor, manager, handler](int id, QNetworkReply::NetworkError error, QByteArray data) {
                // The error text is fetched first, for the handler to use. Deletion is deferred
                // because the requestor is still emitting this signal, and the handler comes last
                // because it may start the next request.
                replyErrorString = requestor->errorString(id);
                requestor->deleteLater();
                manager->deleteLater();
                (this->*handler)(id, error, data);
            });
    QNetworkRequest networkRequest(url);
    if (body) {
        networkRequest.setRawHeader("Accept", "application/json");
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        lastRequestId[op] = requestor->post(networkRequest, *body, requestTimeoutMs);
    } else {
        lastRequestId[op] = requestor->get(networkRequest, requestTimeoutMs);
    }
}

// Returns true only when *answer holds a non-empty object from the newest request of the
// operation. All other outcomes are reported through say, except a stale answer, which is dropped
// silently because the newer request will report for itself.
bool YouTube::screen(Operation op, int requestId, QNetworkReply::NetworkError error, const QByteArray& data,
                     const Texts& texts, Say say, QJsonObject* answer)
{
    if (requestId != lastRequestId[op])
        return false;
    if (error != QNetworkReply::NoError) {
        qWarning().noquote() << QString::fromUtf8(data);
        // The template's %1 takes the numeric error: ContentNotFoundError gives "Unable to get
        // live broadcasts! Error: 203".
        emit(this->*say)(QString::fromLatin1(texts.networkError).arg(int(error)));
        // The failure is reported before the link is dropped and a new sign-in starts. The failed
        // operation is not repeated afterwards.
        if (error == QNetworkReply::AuthenticationRequiredError)
            handleAuthenticationRequiredError();
        return false;
    }
    const QString body = QString::fromUtf8(data);
    // The raw body is searched before parsing, so the report can quote the answer exactly as it
    // came.
    if (body.contains(QLatin1String("error"))) {
        emit(this->*say)(QString::fromLatin1(texts.bodyError) + body);
        return false;
    }
    *answer = QJsonDocument::fromJson(data).object();
    // Malformed JSON and a top-level array both end here as well, since each yields an empty
    // object.
    if (answer->isEmpty()) {
        emit(this->*say)(QString::fromLatin1(texts.emptyAnswer));
        return false;
    }
    return true;
}

// Looks at the first item only and returns an empty object when it does not qualify, which callers
// read as no broadcast. With a first item in state "testing" and a second one "live", the result
// is empty.
QJsonObject YouTube::firstLiveBroadcast(const QJsonObject& answer)
{
    // A missing or empty list gives an undefined value here, which the next test turns away.
    const QJsonValue first = answer.value(QLatin1String("items")).toArray().first();
    if (!first.isObject())
        return {};
    const QJsonObject item = first.toObject();
    const QJsonObject snippet = item.value(QLatin1String("snippet")).toObject();
    const QJsonObject status = item.value(QLatin1String("status")).toObject();
    if (snippet.isEmpty() || status.isEmpty() || status.value(QLatin1String("lifeCycleStatus")).toString() != QLatin1String("live"))
        return {};
    return item;
}

void YouTube::onGetGoogleInformationFinished(int requestId, QNetworkReply::NetworkError error, QByteArray replyData)
{
    // screen() makes this test too, but the error branch below runs before it and must not act on
    // a stale answer.
    if (requestId != lastRequestId[UserInformation])
        return;
    // Network errors are handled here rather than in screen() because this report also carries the
    // error's text, which the shared template has no place for.
    if (error != QNetworkReply::NoError) {
        // The first place is the error's number, the second its text.
        const QString status = QStringLiteral("Unable to get google user information! Error: %1 %2")
                                   .arg(int(error))
                                   .arg(replyErrorString);
        qWarning().noquote() << QString::fromUtf8(replyData);
        emit updateLoginStatus(status);
        if (error == QNetworkReply::AuthenticationRequiredError)
            handleAuthenticationRequiredError();
        return;
    }
    QJsonObject answer;
    const Texts texts{"", "Unable to get google user information! ", "Account response is undefined or null."};
    if (!screen(UserInformation, requestId, error, replyData, texts, &YouTube::updateLoginStatus, &answer))
        return;
    qInfo().noquote() << "Successfully obtained google user information!"
                      << QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    // An answer without an email leaves the member empty, and that empty text is then sent as the
    // login status.
    email = answer.value(QLatin1String("email")).toString();
    emit updateLoginStatus(email);
}

// Second step of the viewer count: takes the broadcast's id from the list and asks for that
// video's live details.
void YouTube::onStartGetViewersCounts(int requestId, QNetworkReply::NetworkError error, QByteArray replyData)
{
    QJsonObject answer;
    const Texts texts{"Unable to get live broadcasts! Error: %1", "Unable to get live broadcasts! ",
                      "Account response is undefined or null."};
    if (!screen(ViewersCount, requestId, error, replyData, texts, &YouTube::updateGetViewersCountsRequestResult, &answer))
        return;
    const QJsonObject live = firstLiveBroadcast(answer);
    if (live.isEmpty()) {
        emit updateGetViewersCountsRequestResult(QString::fromLatin1(kNoBroadcast));
        return;
    }
    const QString id = live.value(QLatin1String("id")).toString();
    // The same operation is used again, so calling getViewersCounts() during this step makes its
    // answer stale. The id is percent-encoded to keep it a single query value: "a&b" would be sent
    // as "a%26b".
    request(ViewersCount, Utilities::getGoogleApiHost(), "apiHost",
            QStringLiteral("/youtube/v3/videos?part=snippet,liveStreamingDetails&id=%1")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(id))),
            &YouTube::onGetViewersCountsFinished);
}

void YouTube::onGetViewersCountsFinished(int requestId, QNetworkReply::NetworkError error, QByteArray replyData)
{
    QJsonObject answer;
    const Texts texts{"Unable to get viewers counts! Error: %1", "Unable to get viewers counts! ",
                      "Account response is undefined or null."};
    if (!screen(ViewersCount, requestId, error, replyData, texts, &YouTube::updateGetViewersCountsRequestResult, &answer))
        return;
    const QJsonValue first = answer.value(QLatin1String("items")).toArray().first();
    const QJsonObject details = first.toObject().value(QLatin1String("liveStreamingDetails")).toObject();
    // A video that is missing from the answer and one without live details are both reported as
    // having no broadcast.
    if (!first.isObject() || details.isEmpty()) {
        emit updateGetViewersCountsRequestResult(QString::fromLatin1(kNoBroadcast));
        return;
    }
    // The count is expected as a JSON string, such as "125". toString() gives an empty text when
    // the field is absent or a number, and that is what listeners then receive.
    const QString counts = details.value(QLatin1String("concurrentViewers")).toString();
    emit updateViewersCounts(counts);
    emit updateGetViewersCountsRequestResult(QStringLiteral("Succeeded in get viewers counts."));
    qInfo().noquote() << "Viewers counts:" << counts;
}

// Second step of sending a chat message: the broadcast's snippet names the chat, and the waiting
// text is posted there.
void YouTube::onStartSendChatMessage(int requestId, QNetworkReply::NetworkError error, QByteArray replyData)
{
    QJsonObject answer;
    const Texts texts{"Unable to get live broadcasts! Error: %1", "Unable to get live broadcasts! ",
                      "Account response is undefined or null!"};
    if (!screen(ChatMessage, requestId, error, replyData, texts, &YouTube::updateSendChatMessageRequestResult, &answer))
        return;
    const QJsonObject live = firstLiveBroadcast(answer);
    if (live.isEmpty()) {
        emit updateSendChatMessageRequestResult(QString::fromLatin1(kNoBroadcast));
        return;
    }
    const QString liveChatId = live.value(QLatin1String("snippet")).toObject().value(QLatin1String("liveChatId")).toString();
    // The message as the API takes it: the chat's id, the event type and the text, all inside
    // "snippet".
    const QJsonObject message{
        {QStringLiteral("snippet"),
         QJsonObject{{QStringLiteral("liveChatId"), liveChatId},
                     {QStringLiteral("type"), QStringLiteral("textMessageEvent")},
                     {QStringLiteral("textMessageDetails"), QJsonObject{{QStringLiteral("messageText"), pendingChatMessage}}}}}};
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // Posting goes to the host of its own setting, not the one used for the lookups. The body is
    // passed by pointer to a local, which is enough because request() reads it before returning.
    request(ChatMessage, Utilities::getYouTubeApiHost(), "youtubeApiHost",
            QStringLiteral("/youtube/v3/liveChat/messages?part=snippet"), &YouTube::onSendChatMessageFinished, &body);
}

// End of the chat chain. A non-empty object that passes screen() counts as success; its contents
// are not looked at.
void YouTube::onSendChatMessageFinished(int requestId, QNetworkReply::NetworkError error, QByteArray replyData)
{
    QJsonObject answer;
    const Texts texts{"Unable to send chat message. Error: %1",
                      "Unable to send chat message. Please make sure that live chat is enabled. ",
                      "Account response is undefined or null!"};
    if (!screen(ChatMessage, requestId, error, replyData, texts, &YouTube::updateSendChatMessageRequestResult, &answer))
        return;
    emit updateSendChatMessageRequestResult(QStringLiteral("Send chat message successfully!"));
}
