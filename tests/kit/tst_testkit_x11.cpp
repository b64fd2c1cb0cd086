#include <QWidget>
#include <QtTest>

// An x11 test gets a server of its own, which really shows windows.
class TestKitX11 : public QObject
{
    Q_OBJECT

private slots:
    void ownXServerShowsWindows()
    {
        QVERIFY(!qEnvironmentVariable("DISPLAY").isEmpty());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QWidget w;
        w.resize(120, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 10000));
    }
};

QTEST_MAIN(TestKitX11)
#include "tst_testkit_x11.moc"
