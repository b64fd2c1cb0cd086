// The hidden preload view of the main window, made and closed as the main window
// does. Run by no-leftover-processes.sh, which then checks that no helper process
// of the engine outlives the program.

#include <QDir>
#include <QPointer>
#include <QtTest>

#include "browsertestkit.h"
#include "plugins/qtcefviewwidget.h"
#include "utilities.h"

class TestPreloadView : public QObject
{
    Q_OBJECT
private slots:
    void createdAndClosedCleanly();
};

void TestPreloadView::createdAndClosedCleanly()
{
    const QString url = Utilities::getProgramPath() + QDir::separator() + QStringLiteral("CoreConfiguration")
                        + QDir::separator() + QStringLiteral("preload_dummy.html");
    QVERIFY(QFileInfo::exists(url));
    QCefSetting setting;
    setting.setBackgroundColor(QColor(QStringLiteral("#2D2D2D")));
    QPointer<QtCefViewWidget> preloadWebView = new QtCefViewWidget(url, &setting);
    preloadWebView->setObjectName(QStringLiteral("TBPreloadWebView"));
    preloadWebView->hide();
    QSignalSpy ends(preloadWebView.data(), &QCefView::loadEnd);
    QVERIFY(ends.wait(10000));
    QCOMPARE(ends.at(0).at(3).toInt(), 200);
    QVERIFY(!preloadWebView->isVisible());

    // The quit path of the main window.
    preloadWebView->disconnect();
    if (preloadWebView->browserIsLoading())
        preloadWebView->browserStopLoad();
    preloadWebView->close();
    delete preloadWebView.data();
    QVERIFY(preloadWebView.isNull());
}

TB_BROWSER_TEST_MAIN(TestPreloadView)
#include "tst_preloadview.moc"
