// The YouTube client and its panel in process against fake_google.py: the
// sign-in through the browser and its failures, the viewer count, the chat
// message, overlapping and unanswered requests, expiry and refused tokens,
// the panel's own rules, and the tokens across restarts (in a private session
// bus with a real Secret Service, or without any bus).
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <qt5keychain/keychain.h>

#include "core/tbcoreconfiguration.h"
#include "googlekit.h"
#include "languageutilities.h"
#include "loggedlines.h"
#include "youtube/youtube.h"
#include "youtube/youtubepluginwidget.h"

using namespace GoogleKit;

namespace {

const QString NotLinked = QStringLiteral("ERROR: Application is not linked!");
const QString NoBroadcast =
    QStringLiteral("Could not find an appropriate broadcast. Please make sure that you are live streaming.");
const QString BroadcastsPath =
    QStringLiteral("/youtube/v3/liveBroadcasts?part=snippet,status&broadcastStatus=active&broadcastType=all");

// The body is an object, or a string where a row needs an exact text.
QJsonObject answer(const QJsonValue& body, int status = 200)
{
    return QJsonObject{{"status", status}, {"body", body}};
}

// The chat id is made from the broadcast's: "B1" gets "C-B1".
QJsonObject broadcast(const QString& id, const QString& lifeCycle)
{
    return QJsonObject{{"id", id},
                       {"snippet", QJsonObject{{"title", "Tonight"}, {"liveChatId", "C-" + id}}},
                       {"status", QJsonObject{{"lifeCycleStatus", lifeCycle}}}};
}

// The keychain entry of the client's tokens, read straight from the keychain.
struct Entry
{
    bool finished = false;
    // Starts as an error, so a read that never finishes cannot pass for NoError or EntryNotFound.
    QKeychain::Error error = QKeychain::OtherError;
};

Entry readEntry()
{
    Entry entry;
    auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("keychain.tessaboard.project.app.oauth"));
    // The job has to outlive its finished signal, because error() is read afterwards;
    // deleteLater() below disposes of it.
    job->setAutoDelete(false);
    job->setKey(QStringLiteral("google"));
    QSignalSpy finished(job, &QKeychain::Job::finished);
    job->start();
    // The count is checked first: a job that finished inside start() would emit nothing more, and
    // wait() would run its full ten seconds.
    if (finished.count() > 0 || finished.wait(10000)) {
        entry.finished = true;
        entry.error = job->error();
    }
    job->deleteLater();
    return entry;
}

// Splits the tests into two runs. With the variable set to "session" only tokensLastAcrossRestarts
// runs; otherwise that one is skipped and the others run.
bool sessionKeychain()
{
    return qEnvironmentVariable("TB_KEYCHAIN_TEST") == QLatin1String("session");
}

}  // namespace

// The fake server and the browser live for the whole run, while the panel, and the client inside
// it, is made anew for each test. A test that needs other settings has to call configure() before
// newPanel().
class TestYouTube : public QObject
{
    Q_OBJECT

    FakeGoogle google;
    Browser browser;
    std::unique_ptr<YouTubePluginWidget> panel;

    // The client is looked up as a child of the panel, so a panel has to exist, and the pointer is
    // good only until that panel is reset.
    YouTube* client() const { return panel->findChild<YouTube*>(); }
    template<typename T>
    T* part(const char* name) const
    {
        return panel->findChild<T*>(QLatin1String(name));
    }
    QLabel* label(const char* name) const { return part<QLabel>(name); }

    // The new panel is built before the old one is destroyed. Where the two must not overlap,
    // reset the old one first.
    void newPanel() { panel = std::make_unique<YouTubePluginWidget>(); }

    // Signs in through the panel's login button and the browser.
    void signIn()
    {
        // An existing panel is kept, so spies a test has already put on its client stay attached.
        if (!panel)
            newPanel();
        part<QPushButton>("youTubeLogin")->click();
        // A failed check returns from this helper only; the calling test goes on, with the failure
        // recorded.
        QVERIFY(QTest::qWaitFor([&] { return client()->getEmail() == email(); }, 10000));
        QCOMPARE(label("youTubeAccount")->text(), email());
    }

    // Waits for the end of an operation and returns its full text. The tooltip is read because the
    // label itself may show a shortened text. An earlier result would end the wait at once, so the
    // operation has to have put up its busy text before this is called.
    QString waitResult(const char* labelName, const QString& busyText)
    {
        QLabel* l = label(labelName);
        // While it runs the label shows the busy text, or has it as its tooltip.
        if (!QTest::qWaitFor([&] { return l->text() != busyText && l->toolTip() != busyText && !l->toolTip().isEmpty(); },
                             10000))
            return QStringLiteral("(no result)");
        return l->toolTip();
    }
    // The curly quotes belong to the text compared; straight ones would let the busy text pass as
    // a result.
    QString viewersResult() { return waitResult("youTubeViewersResult", QStringLiteral("Running the “Viewers” operation, please wait...")); }
    QString chatResult() { return waitResult("youTubeChatResult", QStringLiteral("Running the “Chat message” operation, please wait...")); }

private slots:
    void initTestCase()
    {
        // The server comes first: configure() writes its port into the addresses.
        QVERIFY(google.start());
        google.configure();
        LanguageUtilities::instance()->initLanguage(TBCoreConfiguration::editionId());
        // The expected texts in this class are the English ones.
        LanguageUtilities::instance()->setCurrentLanguage(QStringLiteral("en"));
    }

    void init()
    {
        // In the keychain run, the variable's own text becomes the reason for skipping.
        if (sessionKeychain() && !qEnvironmentVariableIsEmpty("TB_KEYCHAIN_UNAVAILABLE"))
            QSKIP(qPrintable(qEnvironmentVariable("TB_KEYCHAIN_UNAVAILABLE")));
        // An empty scenario drops whatever the test before had set up.
        google.setScenario({});
        google.clearLog();
        browser.reset();
    }

    void cleanup()
    {
        // The panel goes first because its client may still be listening for a redirect; only then
        // can the port be found closed. configure() then undoes any settings a test replaced.
        panel.reset();
        google.configure();
        QVERIFY(redirectPortClosed());
    }

    void signInOpensTheBrowserAndFetchesTheAccount()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        // Made here rather than in signIn(), so that the spies are in place before the login
        // button is pressed.
        newPanel();
        QSignalSpy extra(client(), &YouTube::extraTokensReady);
        QSignalSpy succeeded(client(), &YouTube::linkingSucceeded);
        QSignalSpy failed(client(), &YouTube::linkingFailed);
        QSignalSpy status(client(), &YouTube::updateLoginStatus);
        signIn();

        QCOMPARE(browser.opened.size(), 1);
        const QUrl url = browser.opened.first();
        QCOMPARE(url.toString(QUrl::RemoveQuery), google.base() + QStringLiteral("/auth"));
        QCOMPARE(browser.openedQuery(0, "response_type"), QStringLiteral("code"));
        QCOMPARE(browser.openedQuery(0, "client_id"), clientId());
        // The same port that redirectPortClosed() probes.
        QCOMPARE(browser.openedQuery(0, "redirect_uri"), QStringLiteral("http://127.0.0.1:20919/"));
        QCOMPARE(browser.openedQuery(0, "scope"),
                 QStringLiteral("openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/youtube"));
        QCOMPARE(browser.openedQuery(0, "code_challenge_method"), QStringLiteral("S256"));
        QCOMPARE(browser.openedQuery(0, "access_type"), QStringLiteral("offline"));
        QVERIFY(!browser.openedQuery(0, "state").isEmpty());
        const QString challenge = browser.openedQuery(0, "code_challenge");
        QVERIFY(!challenge.isEmpty());

        const QList<QJsonObject> tokens = google.requests("token:authorization_code");
        QCOMPARE(tokens.size(), 1);
        const QJsonObject form = tokens.first().value("form").toObject();
        QCOMPARE(form.value("code").toString(), QStringLiteral("4/abc"));
        QCOMPARE(form.value("redirect_uri").toString(), QStringLiteral("http://127.0.0.1:20919/"));
        QCOMPARE(form.value("client_id").toString(), clientId());
        // Ties the two halves of the sign-in together: the verifier sent with the code has to hash
        // to the challenge given to the browser earlier.
        QCOMPARE(s256(form.value("code_verifier").toString()), challenge);

        QCOMPARE(extra.size(), 1);
        QVERIFY(extra.first().first().toMap().contains("id_token"));
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(failed.size(), 0);
        const QList<QJsonObject> info = google.requests("userinfo");
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().value("authorization").toString(), "Bearer " + accessToken());
        // One signal carries both progress texts and, at the end, the account's address.
        QCOMPARE(status.last().first().toString(), email());
        QCOMPARE(status.first().first().toString(), QStringLiteral("Logging in, please wait..."));
        // Nothing here shows the panel, so isVisible() would be false for both buttons. isHidden()
        // tells which one was hidden on purpose.
        QVERIFY(part<QPushButton>("youTubeLogin")->isHidden());
        QVERIFY(!part<QPushButton>("youTubeLogout")->isHidden());
        // The page reaches the browser through a reply of its own, which may arrive after the
        // address is already known.
        QVERIFY(QTest::qWaitFor([this] { return browser.lastPage.contains("can be closed"); }, 10000));
        QVERIFY(redirectPortClosed());

        part<QPushButton>("youTubeLogout")->click();
        // Logging out takes effect within the click, so nothing is waited for.
        QVERIFY(!client()->getLinked());
        QCOMPARE(client()->getEmail(), QString());
        QCOMPARE(label("youTubeAccount")->text(), QStringLiteral("Please log in"));
        QVERIFY(!part<QPushButton>("youTubeLogin")->isHidden());
    }

    // The two counts tell how far each sign-in gets: whether the browser was opened, and whether
    // the code was exchanged. A foreign state or a denial stops after the browser (0 and 1), a bad
    // token answer after the exchange (1 and 1), and bad settings before either (0 and 0).
    void signInFailures_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<int>("tokenRequests");
        QTest::addColumn<int>("urlsOpened");
        QTest::newRow("another state") << QJsonObject{{"authorize", QJsonObject{{"state", "not-ours"}}}} << QVariantMap()
                                       << 0 << 1;
        QTest::newRow("access denied") << QJsonObject{{"authorize", QJsonObject{{"error", "access_denied"}}}}
                                       << QVariantMap() << 0 << 1;
        QTest::newRow("invalid grant")
            << QJsonObject{{"token:authorization_code", answer(QJsonObject{{"error", "invalid_grant"}}, 400)}}
            << QVariantMap() << 1 << 1;
        // A status of 200 is not enough: without an access token the sign-in still fails.
        QTest::newRow("no access token")
            << QJsonObject{{"token:authorization_code", answer(QJsonObject{{"refresh_token", "x"}, {"expires_in", 3599}})}}
            << QVariantMap() << 1 << 1;
        QTest::newRow("token address refused")
            << QJsonObject() << QVariantMap{{"tokenUrl", QStringLiteral("http://0.0.0.0:%1/token").arg(google.port)}} << 0
            << 0;
        QTest::newRow("no client id") << QJsonObject() << QVariantMap{{"clientId", QString()}} << 0 << 0;
    }

    void signInFailures()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        QFETCH(QJsonObject, scenario);
        QFETCH(QVariantMap, settings);
        QFETCH(int, tokenRequests);
        QFETCH(int, urlsOpened);
        google.setScenario(scenario);
        // Before newPanel(), since the client reads its settings when it is made.
        google.configure(settings);
        newPanel();
        QSignalSpy failed(client(), &YouTube::linkingFailed);
        QSignalSpy succeeded(client(), &YouTube::linkingSucceeded);
        part<QPushButton>("youTubeLogin")->click();
        // Checked straight after the click: a sign-in that opens no browser must not leave a
        // listener behind.
        if (urlsOpened == 0)
            QVERIFY(redirectPortClosed());
        // The failure may come within the click itself, and then wait() would see no further
        // signal.
        QVERIFY(failed.size() > 0 || failed.wait(10000));
        QCOMPARE(succeeded.size(), 0);
        QCOMPARE(label("youTubeAccount")->toolTip(), QStringLiteral("User login failure!"));
        QCOMPARE(google.requests("token:authorization_code").size(), tokenRequests);
        QCOMPARE(browser.opened.size(), urlsOpened);
        // The host each request was addressed to shows whether anything was sent to the refused
        // address.
        for (const QJsonObject& r : google.requests())
            QVERIFY(!r.value("host").toString().startsWith("0.0.0.0"));
        QVERIFY(!client()->getLinked());
        QVERIFY(redirectPortClosed());
    }

    void everySignInHasItsOwnState()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        // The redirect is never followed, so both sign-ins stay unanswered and their addresses can
        // be compared.
        browser.follow = false;
        newPanel();
        client()->doOAuth(O2::GrantFlowAuthorizationCode);
        client()->doOAuth(O2::GrantFlowAuthorizationCode);
        QCOMPARE(browser.opened.size(), 2);
        QVERIFY(browser.openedQuery(0, "state") != browser.openedQuery(1, "state"));
        QVERIFY(browser.openedQuery(0, "code_challenge") != browser.openedQuery(1, "code_challenge"));
        // Still listening for the redirect. cleanup() then checks that destroying the panel closes
        // the port.
        QVERIFY(!redirectPortClosed());
    }

    // The counts column lists every value the panel emits, so an empty list means no signal, while
    // a list with one empty string means one signal without a number. videoRequests tells whether
    // the second step, asking for the video, was reached.
    void viewerCount_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("videoRequests");
        QTest::newRow("live") << QJsonObject() << QStringList{"42"} << "Succeeded in get viewers counts." << 1;
        // Only the first broadcast counts: B0 is still testing, so B1 is not used although it is
        // live.
        QTest::newRow("first testing, second live")
            << QJsonObject{{"broadcasts", answer(QJsonObject{{"items", QJsonArray{broadcast("B0", "testing"), broadcast("B1", "live")}}})}}
            << QStringList() << NoBroadcast << 0;
        QTest::newRow("no items") << QJsonObject{{"broadcasts", answer(QJsonObject{{"items", QJsonArray()}})}}
                                  << QStringList() << NoBroadcast << 0;
        // Details without a viewer number still succeed, with an empty count. Compare the last
        // row, where the details themselves are missing and the result is the no-broadcast text.
        QTest::newRow("no concurrentViewers")
            << QJsonObject{{"videos", answer(QJsonObject{{"items", QJsonArray{QJsonObject{
                                                            {"liveStreamingDetails", QJsonObject{{"actualStartTime", "t"}}}}}}})}}
            << QStringList{""} << "Succeeded in get viewers counts." << 1;
        QTest::newRow("body with error")
            << QJsonObject{{"broadcasts", answer(QStringLiteral("{\"items\":[],\"title\":\"error night\"}"))}}
            << QStringList() << "Unable to get live broadcasts! {\"items\":[],\"title\":\"error night\"}" << 0;
        // The number in the text is Qt's network error code, not the HTTP status: a 500 becomes
        // 401, InternalServerError.
        QTest::newRow("broadcasts 500") << QJsonObject{{"broadcasts", answer(QJsonObject{{"x", 1}}, 500)}} << QStringList()
                                        << "Unable to get live broadcasts! Error: 401" << 0;
        QTest::newRow("broadcasts empty object") << QJsonObject{{"broadcasts", answer(QJsonObject())}} << QStringList()
                                                 << "Account response is undefined or null." << 0;
        QTest::newRow("videos 500") << QJsonObject{{"videos", answer(QJsonObject{{"x", 1}}, 500)}} << QStringList()
                                    << "Unable to get viewers counts! Error: 401" << 1;
        QTest::newRow("videos without details")
            << QJsonObject{{"videos", answer(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "B1"}}}}})}} << QStringList()
            << NoBroadcast << 1;
    }

    void viewerCount()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        QFETCH(QJsonObject, scenario);
        QFETCH(QStringList, counts);
        QFETCH(QString, result);
        QFETCH(int, videoRequests);
        signIn();
        // Set after signing in, so the sign-in itself gets the default answers.
        google.setScenario(scenario);
        QSignalSpy shown(panel.get(), &YouTubePluginWidget::viewersCountsChanged);
        panel->getViewersCounts();
        // Waits for the end of the operation, so the signals and requests checked below are
        // complete.
        QCOMPARE(viewersResult(), result);
        QStringList emitted;
        for (const QList<QVariant>& s : shown)
            emitted.append(s.first().toString());
        QCOMPARE(emitted, counts);
        const QList<QJsonObject> broadcasts = google.requests("broadcasts");
        QCOMPARE(broadcasts.size(), 1);
        QCOMPARE(broadcasts.first().value("path").toString(), BroadcastsPath);
        QCOMPARE(broadcasts.first().value("authorization").toString(), "Bearer " + accessToken());
        const QList<QJsonObject> videos = google.requests("videos");
        QCOMPARE(videos.size(), videoRequests);
        // first() needs a non-empty list, and some rows stop before the video is asked for.
        if (videoRequests) {
            QCOMPARE(videos.first().value("path").toString(),
                     QStringLiteral("/youtube/v3/videos?part=snippet,liveStreamingDetails&id=B1"));
            QCOMPARE(videos.first().value("authorization").toString(), "Bearer " + accessToken());
        }
        if (!counts.isEmpty())
            QCOMPARE(label("youTubeViewersCount")->text(), counts.last());
    }

    void chatMessageIsPosted()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        signIn();
        // The quotes and the backslash have to be escaped in the JSON body; pasted in raw, they
        // would break it.
        panel->sendChatMessage(QStringLiteral("say \"hi\" \\ ok"));
        QCOMPARE(chatResult(), QStringLiteral("Send chat message successfully!"));
        const QList<QJsonObject> chat = google.requests("chat");
        QCOMPARE(chat.size(), 1);
        QCOMPARE(chat.first().value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(chat.first().value("path").toString(), QStringLiteral("/youtube/v3/liveChat/messages?part=snippet"));
        QCOMPARE(chat.first().value("accept").toString(), QStringLiteral("application/json"));
        QCOMPARE(chat.first().value("contentType").toString(), QStringLiteral("application/json"));
        QCOMPARE(chat.first().value("authorization").toString(), "Bearer " + accessToken());
        const QJsonObject expected{
            {"snippet", QJsonObject{{"liveChatId", "C1"},
                                    {"type", "textMessageEvent"},
                                    {"textMessageDetails", QJsonObject{{"messageText", "say \"hi\" \\ ok"}}}}}};
        // Compared as parsed objects, so key order and spacing do not matter.
        QCOMPARE(QJsonDocument::fromJson(chat.first().value("body").toString().toUtf8()).object(), expected);
    }

    // Sending first asks for the broadcast, to learn its chat, and then posts. An empty message is
    // refused before either, hence its 0; the other rows get at least as far as the broadcast.
    void chatFailures_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("broadcastRequests");
        QTest::newRow("empty") << QJsonObject() << QString() << "The chat message cannot be empty!" << 0;
        // Again Qt's code rather than the HTTP status: a 403 becomes 201, ContentAccessDenied.
        QTest::newRow("403") << QJsonObject{{"chat", answer(QJsonObject{{"x", 1}}, 403)}} << "hi"
                             << "Unable to send chat message. Error: 201" << 1;
        // The status is 200 here, so the failure has to be recognised from the body.
        QTest::newRow("chat disabled")
            << QJsonObject{{"chat", answer(QStringLiteral("{\"error\":{\"code\":403}}"), 200)}} << "hi"
            << "Unable to send chat message. Please make sure that live chat is enabled. {\"error\":{\"code\":403}}" << 1;
        QTest::newRow("not live") << QJsonObject{{"broadcasts", answer(QJsonObject{{"items", QJsonArray{broadcast("B0", "testing")}}})}}
                                  << "hi" << NoBroadcast << 1;
        QTest::newRow("broadcasts empty object") << QJsonObject{{"broadcasts", answer(QJsonObject())}} << "hi"
                                                 << "Account response is undefined or null!" << 1;
    }

    void chatFailures()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        QFETCH(QJsonObject, scenario);
        QFETCH(QString, message);
        QFETCH(QString, result);
        QFETCH(int, broadcastRequests);
        signIn();
        google.setScenario(scenario);
        // The panel sends the edit's text for an empty message: the client's own rule.
        client()->sendChatMessage(QString(), message);
        // Made after the call on purpose. The empty message is answered within the call, before
        // the spy exists, and is not waited for. Other results need the event loop, which has not
        // run yet, so none is missed.
        QSignalSpy results(client(), &YouTube::updateSendChatMessageRequestResult);
        if (broadcastRequests)
            QVERIFY(results.wait(10000));
        QCOMPARE(label("youTubeChatResult")->toolTip(), result);
        QCOMPARE(google.requests("broadcasts").size(), broadcastRequests);
    }

    void notLinkedOperationsSaySo()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        newPanel();
        QSignalSpy failed(client(), &YouTube::linkingFailed);
        panel->getViewersCounts();
        panel->sendChatMessage(QStringLiteral("hi"));
        // Read without waiting: both operations refuse within the call. Each one also emits
        // linkingFailed, which makes the two counted below, and nothing reaches the server.
        QCOMPARE(label("youTubeViewersResult")->toolTip(), NotLinked);
        QCOMPARE(label("youTubeChatResult")->toolTip(), NotLinked);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(google.requests().size(), 0);
    }

    // Each operation follows its own latest request: both end with their text.
    void overlappingOperationsBothEnd()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        signIn();
        // Keeps the viewer count unfinished at its second request until the scenario is replaced
        // below.
        google.setScenario({{"videos", QJsonObject{{"held", true}}}});
        panel->getViewersCounts();
        // The chat message is sent only once the video request has arrived, so the two operations
        // really overlap.
        QVERIFY(google.waitForRequests("videos", 1));
        panel->sendChatMessage(QStringLiteral("hi"));
        QCOMPARE(chatResult(), QStringLiteral("Send chat message successfully!"));
        google.setScenario({});
        QCOMPARE(viewersResult(), QStringLiteral("Succeeded in get viewers counts."));
        QCOMPARE(label("youTubeViewersCount")->text(), QStringLiteral("42"));
    }

    void unansweredRequestEndsAndTheNextPressSendsAnew()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        signIn();
        // This request gets no answer at all, so the client has to give up by itself, and within
        // the ten seconds waitResult() allows.
        google.setScenario({{"videos", QJsonObject{{"never", true}}}});
        panel->getViewersCounts();
        // 4 is Qt's TimeoutError.
        QCOMPARE(viewersResult(), QStringLiteral("Unable to get viewers counts! Error: 4"));
        google.setScenario({});
        panel->getViewersCounts();
        // The log is not cleared in between, so 2 means that the new press has sent its own video
        // request. Waiting for it also keeps the result of the first press from being read again.
        QVERIFY(google.waitForRequests("videos", 2));
        QCOMPARE(viewersResult(), QStringLiteral("Succeeded in get viewers counts."));
    }

    void expiringTokenIsRenewedFirst()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        // A token with 30 seconds left counts as expiring, so the client renews it before using
        // it. The renewed one has 30 seconds as well, so further renewals may follow.
        google.setScenario(
            {{"token:authorization_code",
              answer(QJsonObject{{"access_token", accessToken()}, {"refresh_token", refreshToken()}, {"expires_in", 30}})},
             {"token:refresh_token", answer(QJsonObject{{"access_token", "tb-at-renewed"}, {"expires_in", 30}})}});
        signIn();
        // Drops the sign-in's own requests, so that entry 0 is the first one the viewer count
        // causes.
        google.clearLog();
        panel->getViewersCounts();
        QCOMPARE(viewersResult(), QStringLiteral("Succeeded in get viewers counts."));
        QList<QJsonObject> all = google.requests();
        // At least two, since the short-lived tokens may be renewed again before the video
        // request. Only the first two have a fixed order: the renewal, then the broadcasts with
        // the new token.
        QVERIFY(all.size() >= 2);
        QCOMPARE(all.at(0).value("route").toString(), QStringLiteral("token:refresh_token"));
        QCOMPARE(all.at(0).value("form").toObject().value("refresh_token").toString(), refreshToken());
        QCOMPARE(all.at(1).value("route").toString(), QStringLiteral("broadcasts"));
        QCOMPARE(all.at(1).value("authorization").toString(), QStringLiteral("Bearer tb-at-renewed"));
    }

    // Two ways to lose the sign-in: the renewal is refused, or the API itself answers 401.
    void refusedTokenStartsANewSignIn_data()
    {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::newRow("refresh refused")
            << QJsonObject{{"token:authorization_code",
                            answer(QJsonObject{{"access_token", accessToken()}, {"refresh_token", refreshToken()}, {"expires_in", 30}})},
                           {"token:refresh_token", answer(QJsonObject{{"error", "invalid_grant"}}, 400)}};
        QTest::newRow("api 401") << QJsonObject{{"broadcasts", answer(QJsonObject{{"x", 1}}, 401)}};
    }

    void refusedTokenStartsANewSignIn()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        QFETCH(QJsonObject, scenario);
        // The first sign-in has to succeed, so the refusals are taken out for it. In the first row
        // the token has only 30 seconds and may be renewed while signing in, so a good renewal
        // answer is put in place of the refused one.
        QJsonObject signInScenario = scenario;
        signInScenario.remove("token:refresh_token");
        signInScenario.remove("broadcasts");
        if (signInScenario.contains("token:authorization_code"))
            signInScenario.insert("token:refresh_token", answer(QJsonObject{{"access_token", accessToken()}, {"expires_in", 30}}));
        google.setScenario(signInScenario);
        signIn();
        google.setScenario(scenario);
        // The new sign-in is left waiting at the browser, so it can be seen as pending below.
        browser.follow = false;
        panel->getViewersCounts();
        // 204 is Qt's AuthenticationRequiredError, and a refused renewal ends with the same text
        // as a 401 from the API.
        QCOMPARE(viewersResult(), QStringLiteral("Unable to get live broadcasts! Error: 204"));
        QVERIFY(!client()->getLinked());
        // One address from signIn() and one from the sign-in the refusal started.
        QCOMPARE(browser.opened.size(), 2);
        QVERIFY(!redirectPortClosed());
    }

    void panelCountsAndCutsTheMessage()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        newPanel();
        QSignalSpy changed(panel.get(), &YouTubePluginWidget::chatMessageChanged);
        auto* edit = part<QPlainTextEdit>("youTubeMessage");
        // Of the 250 characters typed, 200 are counted and passed on in the signal, while the edit
        // keeps them all.
        edit->insertPlainText(QString(250, QLatin1Char('m')));
        QCOMPARE(label("youTubeCounter")->text(), QStringLiteral("200/200"));
        QCOMPARE(changed.last().first().toString(), QString(200, QLatin1Char('m')));
        QCOMPARE(edit->toPlainText().size(), 250);
        // Setting the message from code must not be reported as a change made by the user, so the
        // count has to stay the same.
        const int before = changed.size();
        panel->setChatMessage(QStringLiteral("abc"), 3);
        QCOMPARE(label("youTubeCounter")->text(), QStringLiteral("3/200"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("abc"));
        QCOMPARE(changed.size(), before);
    }

    void secondPressWhileOneRunsSendsNothing()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        signIn();
        panel->setChatMessage(QStringLiteral("from the edit"), 13);
        google.setScenario({{"broadcasts", QJsonObject{{"held", true}}}});
        // An empty message makes the panel send the text of its edit, which the body checked at
        // the end confirms.
        panel->sendChatMessage(QString());
        // Makes sure the first message is under way before the second is pressed.
        QVERIFY(google.waitForRequests("broadcasts", 1));
        panel->sendChatMessage(QStringLiteral("second"));
        // A viewer count is an operation of its own, so the first call starts while the chat
        // message is held; the second one is dropped.
        panel->getViewersCounts();
        panel->getViewersCounts();
        google.setScenario({});
        QCOMPARE(chatResult(), QStringLiteral("Send chat message successfully!"));
        QCOMPARE(viewersResult(), QStringLiteral("Succeeded in get viewers counts."));
        // One for the chat message and one for the viewer count. Had the dropped presses been
        // sent, there would be four.
        QCOMPARE(google.requests("broadcasts").size(), 2);
        const QList<QJsonObject> chat = google.requests("chat");
        QCOMPARE(chat.size(), 1);
        QVERIFY(chat.first().value("body").toString().contains("from the edit"));
        QCOMPARE(google.requests("videos").size(), 1);
    }

    void panelShowsStatusAndElidesResults()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        newPanel();
        // The client's signals are emitted by hand, so the panel's reaction is tested without any
        // request.
        emit client()->updateLoginStatus(QStringLiteral("Logging in, please wait..."));
        QVERIFY(!part<QPushButton>("youTubeLogin")->isHidden());
        QVERIFY(part<QPushButton>("youTubeLogout")->isHidden());
        emit client()->updateLoginStatus(email());
        QVERIFY(part<QPushButton>("youTubeLogin")->isHidden());
        QVERIFY(!part<QPushButton>("youTubeLogout")->isHidden());
        QCOMPARE(label("youTubeAccount")->text(), email());
        QCOMPARE(label("youTubeAccount")->toolTip(), QString());

        // 329 characters, more than the label shows. The text keeps its beginning, and the tooltip
        // holds the whole, which waitResult() relies on.
        const QString longResult = QStringLiteral("Unable to send chat message. ") + QString(300, QLatin1Char('x'));
        emit client()->updateSendChatMessageRequestResult(longResult);
        QVERIFY(label("youTubeChatResult")->text() != longResult);
        QVERIFY(label("youTubeChatResult")->text().startsWith(QStringLiteral("Unable to send")));
        QCOMPARE(label("youTubeChatResult")->toolTip(), longResult);
    }

    void withoutAKeychainTheTokensLastTheRun()
    {
        if (sessionKeychain())
            QSKIP("runs without a bus");
        // Made before signing in, so that the missing keychain's message is caught.
        LoggedLines logged;
        signIn();
        QCOMPARE(logged.all().filter(QStringLiteral("No keychain")).size(), 1);
        QVERIFY(client()->getLinked());
        // A second client in the same process. The first one's tokens are only in its own memory,
        // so this one has to end up not linked.
        YouTube again;
        bool known = false;
        again.whenTokensKnown(&again, [&known] { known = true; });
        // Whether it is linked can be judged only after its look for stored tokens has ended.
        QVERIFY(QTest::qWaitFor([&] { return known; }, 10000));
        QVERIFY(!again.getLinked());
    }

    void tokensLastAcrossRestarts()
    {
        if (!sessionKeychain())
            QSKIP("runs in a private session bus (keychain-session.sh)");
        signIn();
        // The tokens are stored in the background, so the panel may go only once the entry can be
        // read.
        QVERIFY(QTest::qWaitFor([] { return readEntry().error == QKeychain::NoError; }, 10000));
        panel.reset();

        // A new panel refreshes at once; the refresh waits for the stored tokens.
        google.clearLog();
        newPanel();
        panel->refreshAccount();
        QVERIFY(QTest::qWaitFor([this] { return client()->getEmail() == email(); }, 10000));
        QVERIFY(client()->getLinked());
        const QList<QJsonObject> refreshes = google.requests("token:refresh_token");
        // One renewal with the stored token is all it takes: no code is exchanged, and the only
        // address opened is still the one from the first sign-in.
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(refreshes.first().value("form").toObject().value("refresh_token").toString(), refreshToken());
        QCOMPARE(google.requests("token:authorization_code").size(), 0);
        QCOMPARE(browser.opened.size(), 1);

        // Searches every readable file under the home directory, hidden ones included, for either
        // token in plain text. The fake's own log holds the refresh token, so the temporary
        // directory must lie outside the home directory.
        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains(accessToken().toLatin1()) && !bytes.contains(refreshToken().toLatin1()),
                     qPrintable(f.fileName()));
        }

        part<QPushButton>("youTubeLogout")->click();
        // Logging out also has to delete the stored entry, which happens in the background.
        // Waiting for EntryNotFound, not just any error, tells a deleted entry from a failed read.
        QVERIFY(QTest::qWaitFor([] { return readEntry().error == QKeychain::EntryNotFound; }, 10000));
    }
};

QTEST_MAIN(TestYouTube)
#include "tst_youtube.moc"
