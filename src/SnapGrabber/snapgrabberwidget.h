#pragma once

#include <QWidget>

class Screenshot;

// A top-level widget that is never shown: it brackets the run and is the
// context of the connection that ends the program with the overlay.
class SnapGrabberWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SnapGrabberWidget(Screenshot* overlay, QWidget* parent = nullptr);

    // Starts the capture; the program ends when the overlay is destroyed, or,
    // after complete, once the clipboard has changed hands (30 s at most).
    void start();

private:
    void finish();

    Screenshot* m_overlay = nullptr;
};
