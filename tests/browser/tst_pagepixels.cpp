// A page drawn by the program's browser view reaches the screen: the pixels on
// the display are the page's colours, with the engine prepared as the program
// prepares it (in software where the machine has no graphics device).

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "browsertestkit.h"
#include "plugins/browserconfiguration.h"
#include "plugins/qtcefviewwidget.h"
#include "qcefcontext.h"

namespace {
constexpr int kWait = 20000;
// The page's left half is one colour, its right half another.
const QColor kLeft(255, 140, 0);
const QColor kRight(30, 144, 255);

// The compositor may round a channel; another colour is far off.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
}
} // namespace

class TestPagePixels : public QObject
{
    Q_OBJECT
private slots:
    void pageColoursReachTheScreen();
};

void TestPagePixels::pageColoursReachTheScreen()
{
    QTemporaryDir dir;
    const QString page = writePage(dir, QStringLiteral("halves.html"),
                                   "<html><body style=\"margin:0;background:rgb(30,144,255)\">"
                                   "<div style=\"position:fixed;left:0;top:0;width:50%;height:100%;"
                                   "background:rgb(255,140,0)\"></div></body></html>");
    QVERIFY(!page.isEmpty());
    QCefSetting setting;
    setting.setBackgroundColor(Qt::black);
    QtCefViewWidget view(page, &setting);
    QSignalSpy ends(&view, &QCefView::loadEnd);
    view.resize(320, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(ends.wait(kWait) || !ends.isEmpty());

    QImage shot;
    const auto pixelAt = [&](int x) { return shot.pixelColor(x, shot.height() / 2); };
    const auto drawn = [&] {
        const QPoint origin = view.mapToGlobal(QPoint(0, 0));
        shot = view.screen()->grabWindow(0, origin.x(), origin.y(), view.width(), view.height()).toImage();
        return !shot.isNull() && near(pixelAt(shot.width() / 4), kLeft) && near(pixelAt(shot.width() * 3 / 4), kRight);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(drawn(), qPrintable(QStringLiteral("left %1, right %2")
                                                      .arg(pixelAt(shot.width() / 4).name(),
                                                           pixelAt(shot.width() * 3 / 4).name())),
                              kWait);
}

// The program's order: the rendering choice before the application object,
// then the engine.
int main(int argc, char* argv[])
{
    QCefContext::prepareRendering();
    QApplication app(argc, argv);
    const QCefConfig config = BrowserConfiguration::config();
    QCefContext context(&app, &config);
    TestPagePixels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagepixels.moc"
