// A press on a page's drag region moves the window, under a real window manager
// and with real pointer input (XTest); a press elsewhere only reaches the page.

#include <QtTest>

#include "browsertestkit.h"
#include "plugins/qtcefviewwidget.h"

#include "xtestpointer.h"

namespace {
constexpr int kWait = 10000;

class Pointer : public XTestPointer
{
public:
    // Press at from; once pressed() holds (the program has seen the press), move in
    // small steps to to and release there.
    template <typename Pressed>
    void drag(const QPoint& from, const QPoint& to, Pressed pressed)
    {
        moveTo(from);
        QTest::qWait(50);
        button(true);
        QTRY_VERIFY_WITH_TIMEOUT(pressed(), kWait);
        // Give the window manager a moment to take the pointer over, if asked to.
        QTest::qWait(200);
        for (int i = 1; i <= 10; ++i) {
            moveTo(from + (to - from) * i / 10);
            QTest::qWait(30);
        }
        button(false);
    }
};
} // namespace

class TestDragMove : public QObject
{
    Q_OBJECT
private slots:
    void pressOnDragRegionMovesTheWindow();

private:
    QTemporaryDir dir;
};

void TestDragMove::pressOnDragRegionMovesTheWindow()
{
    Pointer pointer;
    QVERIFY(pointer.isOpen());
    const QString page = writePage(dir, QStringLiteral("drag.html"), R"(<html>
        <body style="margin:0; user-select:none">
        <div style="position:absolute; left:0; top:0; width:400px; height:60px; -webkit-app-region: drag"></div>
        <script>
        document.addEventListener('mousedown', function (e) { CallBridge.query({request: 'down'}); });
        document.addEventListener('mouseup', function (e) { CallBridge.query({request: 'up'}); });
        </script></body></html>)");
    QtCefViewWidget view(QStringLiteral("file:///") + page, nullptr);
    QSignalSpy regions(&view, &QCefView::draggableRegionChanged);
    QStringList events;
    connect(&view, &QCefView::queryRequest, &view,
            [&events](int, qint64, const QCefQuery& query) { events << query.request(); });
    view.setGeometry(200, 200, 400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!regions.isEmpty(), kWait);
    const QPoint start = view.mapToGlobal(QPoint(0, 0));

    // Outside the region: the page sees press and release, the window stays.
    auto pressedTimes = [&events](int n) { return [&events, n] { return events.count(QStringLiteral("down")) == n; }; };
    pointer.drag(view.mapToGlobal(QPoint(200, 150)), view.mapToGlobal(QPoint(300, 250)), pressedTimes(1));
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList{"down", "up"}), kWait);
    QCOMPARE(view.mapToGlobal(QPoint(0, 0)), start);

    // Inside: the page still sees the press, and the window follows the pointer.
    const QPoint delta(150, 100);
    pointer.drag(view.mapToGlobal(QPoint(200, 30)), view.mapToGlobal(QPoint(200, 30)) + delta, pressedTimes(2));
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT((view.mapToGlobal(QPoint(0, 0)) - start - delta).manhattanLength() <= 4, kWait);
}

TB_BROWSER_TEST_MAIN(TestDragMove)
#include "tst_dragmove.moc"
