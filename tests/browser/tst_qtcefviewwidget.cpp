// The program's browser view: popups, page downloads into the data root, the
// rounded mask and page drag regions.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWindow>
#include <QtTest>

#include "browsertestkit.h"
#include "plugins/qtcefviewwidget.h"
#include "testfiles.h"
#include "utilities.h"

namespace {
// Upper bound in milliseconds for the waits below. They return as soon as their condition holds,
// so a large value costs time only when a test is about to fail.
constexpr int kWait = 10000;

// Builds the path with forward slashes and creates nothing on disk. Callers convert it with
// toNativeSeparators before comparing it with a path the view reports.
QString dataRootFile(const QString& folder, const QString& name)
{
    return QDir(Utilities::getAppDataPath()).filePath(folder + QLatin1Char('/') + name);
}

// Every file below the data root's parent, relative to it.
QStringList filesAround()
{
    // The walk starts one level above the data root so that a download escaping through a name
    // like "../x" shows up too. Entries therefore begin with the data root's own folder name.
    const QDir base(QDir(Utilities::getAppDataPath()).filePath(QStringLiteral("..")));
    QStringList out;
    // Hidden files are listed so that a leftover with a dot name is not missed. Folders are not,
    // so creating "downloads" does not count as a change.
    QDirIterator it(base.absolutePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

// QtTest runs the private slots in declaration order, and a slot ending in _data supplies the rows
// for its namesake. The download tests navigate a view to the local server, watch the engine's
// default profile for the resulting item, and then compare signals and files on disk. They share
// one data root that is not emptied between them, so a new test needs file names that no earlier
// one has written.
class TestQtCefViewWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void downloadTargetPath_data();
    void downloadTargetPath();
    void popupIsRefused();
    void downloadLandsUnderFileNamePart_data();
    void downloadLandsUnderFileNamePart();
    void destroyingTheViewCancelsItsDownloads();
    void maskFollowsTheSize();
    void dragRegionsAreReportedAndPressesReachThePage();

private:
    QTemporaryDir dir;
    QString plainPage;
    DownloadServer server;
};

void TestQtCefViewWidget::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the remaining tests, so none of them runs
    // without a folder for its pages.
    QVERIFY(dir.isValid());
    plainPage = writePage(dir, QStringLiteral("plain.html"), "<html><body>plain</body></html>");
    QVERIFY(!plainPage.isEmpty());
}

void TestQtCefViewWidget::downloadTargetPath_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected"); // relative to the data root, empty for refused

    QTest::newRow("plugin package") << "clock.sdPlugin.zip" << "plugins/clock.sdPlugin.zip";
    QTest::newRow("icon pack") << "set.sdIconPack.zip" << "icons/set.sdIconPack.zip";
    QTest::newRow("profile") << "work.sdProfile.zip" << "profiles/work.sdProfile.zip";
    QTest::newRow("other zip") << "misc.zip" << "downloads/misc.zip";
    QTest::newRow("mp3") << "ding.mp3" << "audio/ding.mp3";
    QTest::newRow("mp4") << "clip.mp4" << "audio/clip.mp4";
    // Suffixes are matched case-sensitively: "CLIP.MP4" misses the mp4 rule and falls through to
    // downloads, with its capitals kept.
    QTest::newRow("suffix in capitals") << "CLIP.MP4" << "downloads/CLIP.MP4";
    QTest::newRow("plugin suffix in capitals") << "a.SDPLUGIN.zip" << "downloads/a.SDPLUGIN.zip";
    QTest::newRow("anything else") << "notes.txt" << "downloads/notes.txt";
    QTest::newRow("parent folder") << "../x" << "downloads/x";
    // A backslash separates folders just as a slash does. The name is cut down to "y.mp3", and
    // that suffix then selects audio.
    QTest::newRow("backslashes") << "..\\..\\y.mp3" << "audio/y.mp3";
    QTest::newRow("absolute") << "/etc/passwd" << "downloads/passwd";
    // From here on nothing usable follows the last separator, or the name is a dot entry. Such
    // names must give an empty path rather than a folder.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("ends in a separator") << "a/" << "";
    QTest::newRow("ends in dot dot") << "a/.." << "";
}

void TestQtCefViewWidget::downloadTargetPath()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expected);
    const QString got = QtCefViewWidget::downloadTargetPath(suggested);
    // Refusal needs its own branch: joining an empty expectation to the data root would give the
    // root with a trailing slash, not the empty result wanted.
    if (expected.isEmpty())
        QCOMPARE(got, QString());
    else
        QCOMPARE(got, QDir::toNativeSeparators(Utilities::getAppDataPath() + QLatin1Char('/') + expected));
}

// The page reports the outcome itself: its script tries to open a window, polls the handle every
// 20 ms and sends a query once the handle is null or closed. A popup that stayed open would send
// nothing, and the wait would time out.
void TestQtCefViewWidget::popupIsRefused()
{
    QtCefViewWidget view(QStringLiteral("file:///") + plainPage, nullptr);
    QSignalSpy queries(&view, &QCefView::queryRequest);
    connect(&view, &QCefView::loadEnd, &view, [&view](int, qint64 frameId, bool, int) {
        // The engine may hand out a window object first; a refused one is closed at once.
        view.executeJavascript(frameId,
                               "var w = window.open('about:blank', '_blank');"
                               "var poll = setInterval(function () {"
                               "  if (w === null || w.closed) { clearInterval(poll); CallBridge.query({request: 'refused'}); }"
                               "}, 20);",
                               QString());
    });
    QVERIFY(queries.wait(kWait));
    QCOMPARE(queries.at(0).at(2).value<QCefQuery>().request(), QStringLiteral("refused"));
    // The parentless view is the one top-level widget allowed. Hidden widgets count here as well,
    // so a popup view that was created but not shown would also be noticed.
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
}

void TestQtCefViewWidget::downloadLandsUnderFileNamePart_data()
{
    QTest::addColumn<QByteArray>("attachmentName");
    QTest::addColumn<QString>("expected"); // relative to the data root

    QTest::newRow("plain name") << QByteArray("report.txt") << "downloads/report.txt";
    QTest::newRow("plugin package") << QByteArray("clock.sdPlugin.zip") << "plugins/clock.sdPlugin.zip";
    // Left empty because the engine may rewrite such a name before suggesting it; the test works
    // out the target from the suggestion it actually receives.
    QTest::newRow("parent folder") << QByteArray("../x") << "";
}

void TestQtCefViewWidget::downloadLandsUnderFileNamePart()
{
    QFETCH(QByteArray, attachmentName);
    QFETCH(QString, expected);
    const QByteArray body = "content of " + attachmentName;
    const QByteArray path = "file" + QByteArray::number(server.requests);
    server.add(path, {attachmentName, body, false});

    QStringList suggestedNames;
    // The default profile outlives this function, while the lambda writes to a local list.
    // Destroying guard cuts the connection, and as it is declared after the list it goes first.
    QObject guard;
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, &guard,
            [&suggestedNames](QWebEngineDownloadItem* item) { suggestedNames << item->suggestedFileName(); });
    // Must be taken before navigating. Files left by earlier rows are in it and so drop out of the
    // comparison below.
    const QStringList before = filesAround();

    // Created without a page so that the spies are in place before the one navigation under test.
    QtCefViewWidget view(QString(), nullptr);
    QSignalSpy complete(view.downloadManager().data(), &QtCefDownloadManager::sigItemDownloadComplete);
    QSignalSpy ends(&view, &QCefView::loadEnd);
    QSignalSpy errors(&view, &QCefView::loadError);
    view.navigateToUrl(server.url(path));
    QVERIFY(complete.wait(kWait));
    // The navigation became a download: it ends, but is no failed load.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(errors.count(), 0);

    // Whatever name the engine suggested, only its file-name part is used.
    QCOMPARE(suggestedNames.size(), 1);
    // Takes the text after the last slash: "../x" gives "downloads/x", while a rewritten name such
    // as ".._x" would stay whole.
    if (expected.isEmpty())
        expected = QStringLiteral("downloads/") + suggestedNames.at(0).section(QLatin1Char('/'), -1);
    const QString target = dataRootFile(expected.section(QLatin1Char('/'), 0, 0), expected.section(QLatin1Char('/'), 1));
    QCOMPARE(complete.at(0).at(0).toString(), QDir::toNativeSeparators(target));
    QCOMPARE(TestFiles::readFile(target), body);
    // Exactly that file was added: no temporary file left, nothing outside the data root.
    QStringList added = filesAround();
    // What remains after the removal is new. Overwriting an existing file would leave nothing here
    // and fail the test, hence the distinct names in the rows.
    for (const QString& f : before)
        added.removeOne(f);
    QCOMPARE(added, QStringList{QStringLiteral("TessaBoard/") + expected});
    QCOMPARE(view.downloadManager()->itemCount(), 0);
}

void TestQtCefViewWidget::destroyingTheViewCancelsItsDownloads()
{
    // An earlier file under the same name survives a download that never completes.
    const QString target = dataRootFile(QStringLiteral("downloads"), QStringLiteral("big.bin"));
    // Opening a QFile for writing does not create missing folders, and this test may run without
    // the earlier ones.
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    {
        // The inner scope closes the file, so "old" is on disk before the download starts.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    server.add("big", {"big.bin", QByteArray(4096, 'b'), true});

    // Null until the engine requests the download, which the wait below relies on.
    QPointer<QWebEngineDownloadItem> engineItem;
    QObject guard;
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, &guard,
            [&engineItem](QWebEngineDownloadItem* item) { engineItem = item; });
    auto* view = new QtCefViewWidget(QString(), nullptr);
    QPointer<QtCefDownloadManager> manager = view->downloadManager();
    view->navigateToUrl(server.url("big"));
    // Waiting for the first bytes makes sure that a running transfer is cancelled, not one still
    // about to start.
    QTRY_VERIFY_WITH_TIMEOUT(engineItem && engineItem->receivedBytes() > 0, kWait);
    QCOMPARE(manager->itemCount(), 1);

    delete view;
    // The manager must be gone as soon as delete returns. The engine may cancel later, so its
    // state is polled instead.
    QVERIFY(manager.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(engineItem->state(), QWebEngineDownloadItem::DownloadCancelled, kWait);
    QCOMPARE(TestFiles::readFile(target), QByteArray("old"));
    // The partial file went with the download.
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void TestQtCefViewWidget::maskFollowsTheSize()
{
    QtCefViewWidget view(QString(), nullptr);
    QList<QWindow*> native;
    // Connected before show(), because the window is reported after the first show.
    connect(&view, &QCefView::nativeBrowserCreated, &view, [&native](QWindow* window) { native << window; });
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.mask().boundingRect(), QRect(0, 0, 300, 200));
    // Reported once, after the first show, with the top-level window.
    QTRY_COMPARE_WITH_TIMEOUT(native.count(), 1, kWait);
    QCOMPARE(native.at(0), view.windowHandle());
    view.resize(120, 80);
    QTRY_COMPARE_WITH_TIMEOUT(view.mask().boundingRect(), QRect(0, 0, 120, 80), kWait);
    QVERIFY(view.mask().contains(QPoint(60, 40)));
    // x = 130 lies inside the old 300-wide mask but outside the new 120-wide one, so this fails if
    // the old region was merely added to.
    QVERIFY(!view.mask().contains(QPoint(130, 40)));
    QCOMPARE(native.count(), 1);
}

void TestQtCefViewWidget::dragRegionsAreReportedAndPressesReachThePage()
{
    // With no body margin, page coordinates equal widget coordinates. The drag strip covers 200 by
    // 40 from the origin, and the no-drag box inside it spans x 20 to 49 and y 10 to 29.
    const QString page = writePage(dir, QStringLiteral("drag.html"), R"(<html>
        <body style="margin:0">
        <div style="position:absolute; left:0; top:0; width:200px; height:40px; -webkit-app-region: drag"></div>
        <div style="position:absolute; left:20px; top:10px; width:30px; height:20px; -webkit-app-region: no-drag"></div>
        <script>
        document.addEventListener('mousedown', function (e) {
            CallBridge.query({request: 'down:' + e.button + ':' + e.clientX + ',' + e.clientY});
        });
        </script></body></html>)");
    QtCefViewWidget view(QStringLiteral("file:///") + page, nullptr);
    QSignalSpy regions(&view, &QCefView::draggableRegionChanged);
    QSignalSpy queries(&view, &QCefView::queryRequest);
    QSignalSpy ends(&view, &QCefView::loadEnd);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(regions.count() >= 1, kWait);
    // Regions may be reported more than once while the page is laid out, so the latest report
    // counts. Argument 0 holds the drag region, argument 1 the no-drag one.
    const QRegion drag = regions.last().at(0).value<QRegion>();
    const QRegion noDrag = regions.last().at(1).value<QRegion>();
    QVERIFY(drag.contains(QPoint(100, 20)));
    QVERIFY(!drag.contains(QPoint(100, 100)));
    QVERIFY(noDrag.contains(QPoint(30, 20)));

    // Presses inside and outside the drag region, with either button, reach the page.
    QTRY_VERIFY_WITH_TIMEOUT(!ends.isEmpty() && view.focusProxy(), kWait);
    // Mouse events have to go to the inner widget that takes the engine's input, which the view
    // exposes as its focus proxy.
    QWidget* input = view.focusProxy();
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 2, kWait);
    // The DOM numbers the left button 0 and the right one 2, so the presses arrive as
    // "down:0:100,20" and "down:2:100,100".
    QCOMPARE(queries.at(0).at(2).value<QCefQuery>().request(), QStringLiteral("down:0:100,20"));
    QCOMPARE(queries.at(1).at(2).value<QCefQuery>().request(), QStringLiteral("down:2:100,100"));
}

TB_BROWSER_TEST_MAIN(TestQtCefViewWidget)
#include "tst_qtcefviewwidget.moc"
