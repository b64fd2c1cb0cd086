#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QElapsedTimer;
class QTimer;

// A transparent overlay over the device canvas that draws a bobbing
// information icon over the cells that were just pasted. The newest display
// widget's layout build puts a fresh one in place; it stays hidden outside the
// paste marks.
class PasteWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PasteWidget(QWidget* parent = nullptr);

    QWidget* mainWindow = nullptr;
    QList<QRect> pasteRects;
    QTimer* markTimer = nullptr;
    QElapsedTimer* markClock = nullptr;
    double bobPhase = 0.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
