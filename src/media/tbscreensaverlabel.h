#pragma once

#include <QCursor>
#include <QLabel>

// The display's screensaver area: the chosen screensaver image or its hint.
// An editable label offers "ChangeImage" on a right click.
class TBScreensaverLabel : public QLabel
{
    Q_OBJECT

public:
    TBScreensaverLabel(QWidget* parent, bool editable);

public slots:
    // What changing the image should do is not settled; it does nothing.
    void updateImage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool editable = false;
    QCursor lastCursor;
};
