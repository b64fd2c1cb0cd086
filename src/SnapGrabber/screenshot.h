#pragma once

#include "snapgeometry.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class Amplifier;
class LanguageUtilities;
class Rect;
class Screen;
class ScreenshotTool;

// The desktop's height over 1080, for the sizes of the magnifier and the size
// label (widths too); computed on first use.
float screenScaleFactor();

// The capture overlay: a frozen, darkened copy of the whole desktop above
// everything, on which the user picks a window or drags a region. It owns the
// selection (Screen), the magnifier, the size label and the toolbar.
class Screenshot : public QWidget
{
    Q_OBJECT

public:
    // The one overlay, created on the first call (and anew once the earlier
    // one was closed or hidden).
    static Screenshot* instance(LanguageUtilities* translator, QWidget* parent = nullptr);
    // Whether complete put a result on the clipboard, which must outlive the
    // overlay, and the X11 window that owned the clipboard right after (0 where
    // that is unknown). Another client may take the item before the overlay
    // is gone.
    static bool resultOnClipboard();
    static unsigned long resultOwner();
    static void setResultOnClipboard();

    ~Screenshot() override;

    // Takes the snapshot and shows the overlay.
    void startCapture();

    SnapGeometry::CornerState cornerState() const;
    Screen* selection() const { return m_screen; }
    QRect desktopRect();
    QPixmap snapshot() const { return m_snapshot; }

    // While a dialog or box of the capture is open, the overlay gives up its
    // grabs so that the dialog can take keys and clicks.
    void releaseGrabs();
    void takeGrabs();

    // The options and the values the selection's painting writes.
    int cornerPointX = 0;
    int cornerPointY = 0;
    int dragDirection = 0;
    QSize selectionSize;
    bool isRoundRect = false;
    bool isTBScale = false;
    QSize targetSize;
    bool isEllipse = false;
    double cornerRadius = 0.0;
    double effectiveCornerRadius = 0.0;

signals:
    void cursorPosChange(int x, int y);
    void doubleClick();
    void findChildWind(QRect rect);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit Screenshot(QWidget* parent);

    void findWindowUnderCursor();
    void createScreen(const QPoint& pos);
    void dropSelection(const QPoint& pos);
    void raiseAbove();
    void tryGrabs(int attemptsLeft);

    LanguageUtilities* m_translator = nullptr;
    bool m_pressed = false;
    QPoint m_pressPoint;
    QRect m_desktopRect;
    QPixmap m_darkSnapshot;
    QPixmap m_snapshot;
    Screen* m_screen = nullptr;
    Rect* m_sizeLabel = nullptr;
    Amplifier* m_amplifier = nullptr;
    QRect m_windowRect;
    ScreenshotTool* m_tool = nullptr;
    bool m_grabsWanted = false;
};
