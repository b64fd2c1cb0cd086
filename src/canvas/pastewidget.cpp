/*
 * Draws short-lived icons over pasted cells. A 10 ms timer works out the icon rectangles afresh
 * from the cells' current positions and asks for a repaint; the paint handler draws whatever
 * rectangles it finds and moves the bobbing on by one step.
 */
#include "canvas/pastewidget.h"

#include "keycell/tbactioncanvaslabel.h"
#include "mainwindow/tbmainwindowservices.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cmath>

PasteWidget::PasteWidget(QWidget* parent) : QWidget(parent)
{
}

PasteWidget::~PasteWidget()
{
    // QElapsedTimer is no QObject and has no parent to free it, unlike the timer.
    delete markClock;
}

void PasteWidget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::transparent);
        const QPixmap icon(QStringLiteral(":/images/information.png"));
        for (const QRect& r : qAsConst(pasteRects)) {
            // The sum is cut to an integer: for a y of 100 the icon moves between 98 and 101.
            const int y = int(r.y() + 1.2 * std::sin(bobPhase));
            painter.drawPixmap(QRect(r.x(), y, r.width(), r.height()), icon);
        }
    }
    bobPhase += 0.1;
    QWidget::paintEvent(event);
}

void PasteWidget::showPasteMarks(const QList<TBActionCanvasLabel*>& cells, int duration)
{
    // Deleting the timer also drops its connection, so the earlier lambda can't run again with the
    // clock freed next.
    delete markTimer;
    delete markClock;
    markTimer = new QTimer(this);
    markClock = new QElapsedTimer;
    markClock->start();
    TBMainWindowServices* window = mainWindowServices;
    const auto count = [window](const char* name) {
        return window ? window->changeCount(QLatin1String(name)) : 0;
    };
    // The counts at the start are the baseline; without a window they stay 0 and never exceed it.
    const int devices = count("onUsbDeviceChanged");
    const int profiles = count("onProfileChanged");
    const int pages = count("onPageChanged");
    // A cell may go with its page before the marks end.
    QList<QPointer<TBActionCanvasLabel>> marked;
    for (TBActionCanvasLabel* cell : cells)
        marked << cell;
    QTimer* timer = markTimer;
    QElapsedTimer* clock = markClock;
    connect(
        timer, &QTimer::timeout, this,
        [=] {
            pasteRects.clear();
            for (const QPointer<TBActionCanvasLabel>& cell : marked) {
                if (!cell || cell->controller() != QLatin1String("Keypad"))
                    continue;
                const QPoint p = cell->mapToParent(QPoint(0, 0));
                // A cell at x 100 and 80 wide gets its icon at 100 + 61.5, cut to 161, near its
                // lower right corner.
                pasteRects << QRect(int(p.x() + cell->width() / 1.3), int(p.y() + cell->height() / 1.3), 16, 16);
            }
            if (clock->elapsed() > duration || count("onUsbDeviceChanged") > devices
                || count("onProfileChanged") > profiles || count("onPageChanged") > pages) {
                timer->stop();
                pasteRects.clear();
                hide();
            }
            update();
        },
        Qt::DirectConnection);
    show();
    timer->start(10);
}
