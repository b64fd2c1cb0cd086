// The window under the pointer offered by the capture program: a click
// without movement takes that window's pixels, or the whole desktop where
// there is none. Built twice: on a bare X server and under a window manager
// (SNAP_UNDER_WM), where the offered rectangle is the client area.
#include <QApplication>
#include <QtTest>

// Last: Xlib defines names that Qt's headers use.
#include "snapkit.h"

using namespace SnapKit;

namespace {

const QStringList kPlain{"-language", "en", "-softwareUUID", "X", "-targetQSize", "100,100",
                         "-isRoundRect", "false", "-isTBScale", "false", "-isEllipse", "false"};

}  // namespace

class TestSnapWindows : public QObject
{
    Q_OBJECT

    SnapSession session;

private slots:
    void initTestCase()
    {
        QVERIFY(session.open());
    }

    void cleanup()
    {
        session.stopGrabber();
        session.stopPattern();
    }

    void clickTakesTheWindowUnderThePointer()
    {
        const QRect area = session.showPattern({"300", "200", "400", "300"});
        QCOMPARE(area.size(), QSize(400, 300));
#ifndef SNAP_UNDER_WM
        QCOMPARE(area.topLeft(), QPoint(300, 200));
#endif
        QVERIFY(session.startGrabber(kPlain));
        const QPoint inside = area.center();
        xdotool({"mousemove", QString::number(inside.x() + 5), QString::number(inside.y() + 5)});
        SnapSession::clickAt(inside);
        SnapSession::clickAt(inside, 2);
        const QImage image = session.takeResult();
        QCOMPARE(image.size(), QSize(400, 300));
        QString why;
        QVERIFY2(showsPattern(image, {0, 0}, &why), qPrintable(why));
    }

#ifndef SNAP_UNDER_WM
    void clickOverTheEmptyDesktopTakesItAll()
    {
        QVERIFY(session.startGrabber(kPlain));
        xdotool({"mousemove", "600", "600"});
        SnapSession::clickAt({500, 500});
        SnapSession::clickAt({500, 500}, 2);
        QCOMPARE(session.takeResult().size(), QSize(1920, 1080));
    }
#endif
};

QTEST_MAIN(TestSnapWindows)
#include "tst_snapwindows.moc"
