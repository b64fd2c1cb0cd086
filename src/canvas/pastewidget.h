#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QElapsedTimer;
class QTimer;
class TBActionCanvasLabel;
class TBMainWindowServices;

// A transparent overlay over the device canvas that draws a bobbing
// information icon over the cells that were just pasted. The newest display
// widget's layout build puts a fresh one in place; it stays hidden outside the
// paste marks.
class PasteWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PasteWidget(QWidget* parent = nullptr);
    ~PasteWidget() override;

    QWidget* mainWindow = nullptr;
    // The change counters the marks end by; without them only the time ends them.
    void setMainWindowServices(TBMainWindowServices* services) { mainWindowServices = services; }
    QList<QRect> pasteRects;
    QTimer* markTimer = nullptr;
    QElapsedTimer* markClock = nullptr;
    double bobPhase = 0.0;

    // Marks the keypad cells for that many milliseconds, or until the
    // window's device, profile or page changes. The timer and the clock are
    // the widget's; new marks release the earlier ones.
    void showPasteMarks(const QList<TBActionCanvasLabel*>& cells, int duration);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBMainWindowServices* mainWindowServices = nullptr;
};
