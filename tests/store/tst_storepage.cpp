// The store window with the page in the real browser view: the page is shown,
// told the server's port, admitted with the engine's own Origin, and answered.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../browser/browsertestkit.h"
#include "TBStore/tbstore.h"
#include "custommessagebox.h"
#include "language/languageutilities.h"
#include "plugins/qtcefviewwidget.h"

// Runs TBStore against a temporary program directory, once with a page under store/page and once
// without. watch() connects to the store's view and gathers what the page sends in reports, which
// the first test polls with timeouts while events are processed. The second test reads the message
// box log instead. init() empties both records before each test, so nothing left by an earlier one
// can satisfy a wait.
class TestStorePage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(qEnvironmentVariable("TB_MSGBOX_LOG"));
        reports.clear();
    }

    void pageIsShownToldAndAnswered()
    {
        QTemporaryDir program;
        QVERIFY(QDir().mkpath(program.filePath("store/page")));
        QVERIFY(QFile::copy(QStringLiteral(TB_TEST_FIXTURES "/store/index.html"),
                            program.filePath("store/page/index.html")));
        // Set before the store exists, so the copied page is in place however early the directory
        // is looked up.
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(program.path()));
        TBStore store;
        QVERIFY(!store.isVisible());

        store.loadStore(QStringLiteral("discover"));
        // Nothing in the test waits between the load and this connection, as a report sent earlier
        // would not be recorded.
        watch(store);
        QTRY_VERIFY_WITH_TIMEOUT(store.isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains("answer:ABC"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains(QStringLiteral("connectSocket:%1").arg(store.port())), 10000);
        const QJsonObject hello = waitForHello();
        QCOMPARE(hello.value("tessaboardStoreModule").toString(), QStringLiteral("test"));
        QCOMPARE(hello.value("payload").toObject().value("defaultDisplay").toString(), QStringLiteral("discover"));

        // A reload for another model loads the page again but leaves the window alone.
        store.hide();
        // Without this the strings of the first load would satisfy the waits below at once.
        reports.clear();
        store.reloadStore();
        // The view is looked up again after the reload. Were it still the same one, reports would
        // arrive twice, which the contains() checks tolerate.
        watch(store);
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains(QStringLiteral("connectSocket:%1").arg(store.port())), 10000);
        QVERIFY(!waitForHello().isEmpty());
        // Checked after the second hello, when the page has loaded and had its chance to show the
        // window.
        QVERIFY(!store.isVisible());
        qunsetenv("TB_PROGRAM_DIR");
    }

    void missingPageIsReported()
    {
        QTemporaryDir program;
        qputenv("TB_PROGRAM_DIR", QFile::encodeName(program.path()));
        TBStore store;
        store.loadStore(QStringLiteral("discover"));
        // Built with the same translation calls and fallbacks, so the comparison does not depend
        // on the language in use.
        const QString line = QStringLiteral("error|%1|%2|Ok")
                                 .arg(LanguageUtilities::instance()->translate("Error", QStringLiteral("错误")),
                                      LanguageUtilities::instance()->translate("StoreLoadingFailure",
                                                                               QStringLiteral("商店加载失败！")));
        QTRY_VERIFY_WITH_TIMEOUT(boxLines().contains(line), 20000);
        qunsetenv("TB_PROGRAM_DIR");
    }

private:
    // What the page reports through the bridge of the store's view.
    void watch(TBStore& store)
    {
        auto* view = store.findChild<QtCefViewWidget*>(QStringLiteral("TBStoreWebView"));
        QVERIFY(view);
        connect(view, &QCefView::queryRequest, this,
                [this](int, qint64, const QCefQuery& query) { reports << query.request(); });
    }

    // Rescans all reports every 10 ms for up to 1000 rounds, about ten seconds, and returns an
    // empty object when no hello came.
    QJsonObject waitForHello()
    {
        for (int round = 0; round < 1000; ++round) {
            for (const QString& report : qAsConst(reports)) {
                if (!report.startsWith("frame:"))
                    continue;
                // "frame:" is six characters long, and the rest is JSON. Text that does not parse
                // gives an empty object and is passed over.
                const QJsonObject frame = QJsonDocument::fromJson(report.mid(6).toUtf8()).object();
                if (frame.value("tessaboardStoreEvent") == "hello")
                    return frame;
            }
            QTest::qWait(10);
        }
        return {};
    }

    // A log that cannot be opened counts as no lines, so callers can poll before the first box is
    // written.
    static QStringList boxLines()
    {
        QFile log(qEnvironmentVariable("TB_MSGBOX_LOG"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QStringList reports;
};

TB_BROWSER_TEST_MAIN(TestStorePage)
#include "tst_storepage.moc"
