// The browser layer itself: loading, JavaScript after load, the bridge in both
// directions, failed loads and inline HTML.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEngineView>
#include <QtTest>

#include "browsertestkit.h"
#include "core/tbloadedlibraries.h"
#include "qcefview_p.h"

namespace {
// Upper limit in milliseconds for each wait. The waits return as soon as their condition holds, so
// a larger value only slows failing runs.
constexpr int kWait = 10000;

// The requests of all queries so far.
QStringList requests(const QSignalSpy& spy)
{
    QStringList out;
    // queryRequest carries the browser id, the frame id and then the query, hence index 2.
    for (const QList<QVariant>& args : spy)
        out << args.at(2).value<QCefQuery>().request();
    return out;
}
// Counts the timer events delivered to one object and its children.
class TimerCount : public QObject
{
public:
    // The filter sits on the application object, so it sees events for every object in the main
    // thread, including children that are created after this counter.
    explicit TimerCount(QObject* watched) : watched(watched) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            // Walks up from the receiver to the root. The watched object can appear only once in a
            // parent chain, so an event adds at most one to the count.
            for (QObject* o = target; o; o = o->parent())
                if (o == watched)
                    ++count;
        }
        // Returning false lets the timer event go on to its receiver; the counter only observes.
        return false;
    }

private:
    // Not owned, and only compared by address, never dereferenced.
    QObject* watched;
};
} // namespace

// Qt Test runs the slots in the order of declaration, after initTestCase(). The test that releases
// the engine's code stands last because its effect covers the whole process, not just its own
// view.
class TestQCefView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startsWithProgramConfiguration();
    void loadsLocalPage_data();
    void loadsLocalPage();
    void javascriptAfterLoadEndReachesProgram();
    void bridgeInvokeAndFailedQuery();
    void anIdlePageRunsNoChannelTimer();
    void failedLoadEndsThenReportsError();
    void stopAndReloadReportFromTheEventLoop();
    void navigateToString_data();
    void navigateToString();
    void pagesLoadAfterTheEngineCodeIsReleased();

private:
    QTemporaryDir dir;
    // Set once in initTestCase() and used as the known good page by most of the later tests.
    QString plainPage;
};

void TestQCefView::initTestCase()
{
    QVERIFY(dir.isValid());
    // The blank in the file name makes each load of this page also a test of how paths are turned
    // into URLs.
    plainPage = writePage(dir, QStringLiteral("plain page.html"),
                          "<html><head><title>plain</title></head><body>plain</body></html>");
    QVERIFY(!plainPage.isEmpty());
}

void TestQCefView::startsWithProgramConfiguration()
{
    // The main function builds the context before the test object runs, so the instance must
    // already exist here.
    QVERIFY(QCefContext::instance());
    QCOMPARE(QCefContext::bridgeObjectName(), QStringLiteral("CallBridge"));
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* expected : {"--log-level=0", "--disable-background-networking",
                                 "--disable-background-timer-throttling", "--disable-renderer-backgrounding"})
        QVERIFY2(flags.contains(expected), flags.constData());
    // No debug setting in the test's environment: no debugging port.
    QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
}

void TestQCefView::loadsLocalPage_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file:/// + absolute path") << QStringLiteral("file:///") + plainPage;
    QTest::newRow("absolute path") << QDir::toNativeSeparators(plainPage);
    QTest::newRow("file url") << QUrl::fromLocalFile(plainPage).toString();
}

void TestQCefView::loadsLocalPage()
{
    QFETCH(QString, url);
    QCefSetting setting;
    setting.setBackgroundColor(QColor("#2D2D2D"));
    QCefView view(url, &setting, nullptr);
    QSignalSpy ends(&view, &QCefView::loadEnd);
    QSignalSpy errors(&view, &QCefView::loadError);
    // The spies are attached after the constructor has been given the address, so this also relies
    // on the load reporting its end from the event loop and not from within the constructor.
    QVERIFY(ends.wait(kWait));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(1).toLongLong(), 0);   // main frame id
    QCOMPARE(ends.at(0).at(2).toBool(), true);
    // A local file has no HTTP exchange, yet a successful load reports status 200; a failed one
    // reports 0, as failedLoadEndsThenReportsError() shows.
    QCOMPARE(ends.at(0).at(3).toInt(), 200);
    QWebEngineView* engine = QCefViewPrivate::engineView(view);
    QCOMPARE(engine->title(), QStringLiteral("plain"));
    QVERIFY(!view.browserIsLoading());
    QCOMPARE(errors.count(), 0);
    QCOMPARE(engine->page()->backgroundColor(), QColor("#2D2D2D"));
}

void TestQCefView::javascriptAfterLoadEndReachesProgram()
{
    QCefView view(QStringLiteral("file:///") + plainPage, nullptr, nullptr);
    QSignalSpy queries(&view, &QCefView::queryRequest);
    // As the plugin pages do: run script at every load end. It asks the program, and
    // its success handler asks again with the answer.
    connect(&view, &QCefView::loadEnd, &view, [&view](int, qint64 frameId, bool, int) {
        // The frame id from the signal is passed on, so the script runs in the frame whose load
        // has ended.
        view.executeJavascript(frameId,
                               "CallBridge.query({request: String(6 * 7) + ':' + navigator.userAgent,"
                               " onSuccess: function (r) { CallBridge.query({request: 'ack:' + r}); }});",
                               QString());
    });
    // This handler answers both queries. The first, "42:TessaBoard", is returned in upper case and
    // comes back as "ack:42:TESSABOARD". That second query has no success handler, so the exchange
    // stops at two.
    connect(&view, &QCefView::queryRequest, &view, [&view](int, qint64, const QCefQuery& query) {
        QCefQuery answer = query;
        answer.setResponseResult(true, query.request().toUpper());
        QVERIFY(view.responseQuery(answer));
        // Each query is answered once.
        QVERIFY(!view.responseQuery(answer));
    });
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 2, kWait);
    QCOMPARE(requests(queries), (QStringList{"42:TessaBoard", "ack:42:TESSABOARD"}));

    // A reload runs the load-end script again.
    view.browserReload();
    // The spy keeps the two queries of the first load, so the reload brings the total to four and
    // mid(2) picks out the new pair.
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 4, kWait);
    QCOMPARE(requests(queries).mid(2), (QStringList{"42:TessaBoard", "ack:42:TESSABOARD"}));
}

void TestQCefView::bridgeInvokeAndFailedQuery()
{
    // The page uses the bridge from its own script, before the channel is up.
    const QString page = writePage(dir, QStringLiteral("bridge.html"), R"(<html><body><script>
        CallBridge.invoke('hello', 1, 'two');
        CallBridge.query({request: 'please',
                          onFailure: function (code, text) { CallBridge.query({request: 'failed:' + code + ':' + text}); }});
        </script></body></html>)");
    QCefView view(QStringLiteral("file:///") + page, nullptr, nullptr);
    QSignalSpy invokes(&view, &QCefView::invokeMethod);
    QSignalSpy queries(&view, &QCefView::queryRequest);
    // Every query is refused with code 5 and text "no". The page turns the first refusal into the
    // query "failed:5:no", which has no failure handler of its own, so no third query follows.
    connect(&view, &QCefView::queryRequest, &view, [&view](int, qint64, const QCefQuery& query) {
        QCefQuery answer = query;
        answer.setResponseResult(false, QStringLiteral("no"), 5);
        view.responseQuery(answer);
    });
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 2, kWait);
    QCOMPARE(requests(queries), (QStringList{"please", "failed:5:no"}));
    // The page calls invoke before its first query, so by the time both queries have arrived the
    // invoke is expected to be in already and needs no wait of its own.
    QCOMPARE(invokes.count(), 1);
    QCOMPARE(invokes.at(0).at(2).toString(), QStringLiteral("hello"));
    // The first argument of invoke becomes the method name at index 2; the remaining ones arrive
    // together as a list at index 3.
    QCOMPARE(invokes.at(0).at(3).toList(), (QVariantList{1, QStringLiteral("two")}));
}

// A page that has set up its bridge and then does nothing costs the program no
// wake-ups: the channel runs no timer for it.
void TestQCefView::anIdlePageRunsNoChannelTimer()
{
    // The page's own pause between its answered query and its marker.
    const QString page = writePage(dir, QStringLiteral("idle.html"), R"(<html><body><script>
        CallBridge.query({request: 'up', onSuccess: function () {
            setTimeout(function () { CallBridge.invoke('marker'); }, 500);
        }});
        </script></body></html>)");
    QCefView view(QStringLiteral("file:///") + page, nullptr, nullptr);
    // The channel is found as a descendant of the view; the test depends on that ownership.
    QWebChannel* channel = view.findChild<QWebChannel*>();
    QVERIFY(channel);
    QSignalSpy invokes(&view, &QCefView::invokeMethod);
    std::unique_ptr<TimerCount> timers;
    connect(&view, &QCefView::queryRequest, &view, [&](int, qint64, const QCefQuery& query) {
        // Counting starts only when the page's query arrives, which leaves out any timer used
        // while the channel was being set up. It covers the answer and the page's 500 ms pause, up
        // to the marker.
        timers = std::make_unique<TimerCount>(channel);
        QCefQuery answer = query;
        answer.setResponseResult(true, QStringLiteral("ok"));
        view.responseQuery(answer);
    });
    QTRY_COMPARE_WITH_TIMEOUT(invokes.count(), 1, kWait);
    QCOMPARE(invokes.at(0).at(2).toString(), QStringLiteral("marker"));
    // Without a query the counter would not exist, so this guards the access on the next line.
    QVERIFY(timers);
    QCOMPARE(timers->count, 0);
}

void TestQCefView::failedLoadEndsThenReportsError()
{
    QCefView view(QStringLiteral("file:///") + dir.filePath(QStringLiteral("missing.html")), nullptr, nullptr);
    // Both signals write to one list because two separate spies could not show which came first.
    QStringList order;
    connect(&view, &QCefView::loadEnd, &view, [&order](int, qint64, bool, int status) {
        order << QStringLiteral("end %1").arg(status);
    });
    connect(&view, &QCefView::loadError, &view, [&order](int, qint64, bool, int, const QString&, const QString& url) {
        // Only the file name is kept, so the expected text doesn't depend on the temporary
        // directory.
        order << QStringLiteral("error ") + QUrl(url).fileName();
    });
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, kWait);
    QCOMPARE(order, (QStringList{"end 0", "error missing.html"}));
}

void TestQCefView::stopAndReloadReportFromTheEventLoop()
{
    // Callers hold locks across these calls: nothing may be reported inside them.
    DownloadServer server;
    // A stalled file announces 64 MiB but sends only this fragment, so the load stays unfinished
    // until the test stops it.
    server.add("slow", {QByteArray(), "<html><body>never ends", true});
    QCefView view(QString(), nullptr, nullptr);
    QStringList order;
    connect(&view, &QCefView::loadStart, &view, [&order](int, qint64, bool, int) { order << "start"; });
    connect(&view, &QCefView::loadEnd, &view, [&order](int, qint64, bool, int status) {
        order << QStringLiteral("end %1").arg(status);
    });
    connect(&view, &QCefView::loadError, &view, [&order](int, qint64, bool, int, const QString&, const QString&) {
        order << "error";
    });
    view.navigateToUrl(server.url("slow"));
    // No event loop has run since the call, so an entry here would mean that navigateToUrl()
    // reported from inside itself. The checks right after browserStopLoad() and browserReload()
    // work the same way.
    QCOMPARE(order, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(view.browserIsLoading() && order == QStringList{"start"}, kWait);
    // Waits until the server has the request, so the stop below interrupts a load that is truly
    // under way.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests, 1, kWait);

    view.browserStopLoad();
    QCOMPARE(order, QStringList{"start"});
    // The loading state changes at once, while the matching end signal only arrives later through
    // the event loop.
    QVERIFY(!view.browserIsLoading());
    // Stopped by the program: it ends, and is no error.
    QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"start", "end 0"}), kWait);

    view.navigateToUrl(QStringLiteral("file:///") + plainPage);
    // Four entries are start and end 0 from the stopped load, then start and end 200 from this
    // one. The reload adds the last two.
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, kWait);
    view.browserReload();
    QCOMPARE(order.size(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"start", "end 0", "start", "end 200", "start", "end 200"}), kWait);
}

void TestQCefView::navigateToString_data()
{
    QTest::addColumn<int>("padding");
    QTest::newRow("small") << 0;
    // 3 MiB of filler exceeds the 2 MB that Qt WebEngine accepts for HTML set directly as content,
    // so the view needs another way to show it.
    QTest::newRow("above the inline limit") << 3 * 1024 * 1024;
}

void TestQCefView::navigateToString()
{
    QFETCH(int, padding);
    QCefView view(QString(), nullptr, nullptr);
    QSignalSpy queries(&view, &QCefView::queryRequest);
    // The title is not ASCII, so it comes back intact only if the encoding survives the trip. The
    // filler sits in an HTML comment and leaves the title unchanged.
    const QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>版本说明</title></head><body>"
                                        "<!-- %1 --><script>CallBridge.query({request: document.title});</script>"
                                        "</body></html>")
                             .arg(QString(padding, QLatin1Char('x')));
    view.navigateToString(html);
    QVERIFY(queries.wait(kWait));
    QCOMPARE(requests(queries), QStringList{QStringLiteral("版本说明")});
}

// The program releases the engine's code once its start is over; pages still
// load and run their scripts after that.
void TestQCefView::pagesLoadAfterTheEngineCodeIsReleased()
{
    {
        // A full load first brings the engine's code into memory, so that there is something to
        // release. The scope destroys this view before the release.
        QCefView started(QStringLiteral("file:///") + plainPage, nullptr, nullptr);
        QSignalSpy ends(&started, &QCefView::loadEnd);
        QVERIFY(ends.wait(kWait));
    }
    constexpr std::size_t MiB = 1024 * 1024;
    const std::size_t before = TBLoadedLibraries::residentBytes();
    QVERIFY(TBLoadedLibraries::releaseReadOnlyPages(QCefContext::engineLibraryAddress()) > 50 * MiB);
    const std::size_t after = TBLoadedLibraries::residentBytes();
    // Adding to the right side avoids subtracting unsigned values, which would wrap to a huge
    // number and pass if memory had grown.
    QVERIFY2(before > after + 10 * MiB, qPrintable(QStringLiteral("%1 -> %2 MiB").arg(before / MiB).arg(after / MiB)));

    // A new view after the release has to run engine code whose pages were just given up, so this
    // load shows that they come back when needed.
    QCefView view(QStringLiteral("file:///") + plainPage, nullptr, nullptr);
    QSignalSpy ends(&view, &QCefView::loadEnd);
    QVERIFY(ends.wait(kWait));
    QWebEngineView* engine = QCefViewPrivate::engineView(view);
    QCOMPARE(engine->title(), QStringLiteral("plain"));
    QVariant answer;
    // The result arrives later through the callback, so answer stays empty until the wait below
    // runs the event loop. The product is computed before the joining, which gives "plain42".
    engine->page()->runJavaScript(QStringLiteral("document.body.textContent + 6 * 7"),
                                  [&answer](const QVariant& result) { answer = result; });
    QTRY_COMPARE_WITH_TIMEOUT(answer.toString(), QStringLiteral("plain42"), kWait);
}

// The generated main creates the application, then the engine context, then the test object. They
// are destroyed in reverse, so the engine outlives every view made by the tests.
TB_BROWSER_TEST_MAIN(TestQCefView)
#include "tst_qcefview.moc"
