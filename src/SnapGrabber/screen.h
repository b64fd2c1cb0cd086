#pragma once

#include "snapgeometry.h"

#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QWidget>

class LanguageUtilities;
class Screenshot;

// The selected region on the capture overlay, a child whose geometry is the
// selection: it shows the snapshot under it at full brightness, resizes at its
// edges and corners, moves when dragged inside, and produces the result.
class Screen : public QWidget
{
    Q_OBJECT

public:
    Screen(const QPixmap& snapshot, const QPoint& anchor, LanguageUtilities* translator, QWidget* parent);
    ~Screen() override;

    // Set while a selection is shown, in the whole process.
    static bool isSelectionShown();

    QRect selectionRect() const { return m_selection; }
    void setSelectionRect(const QRect& rect) { m_selection = rect; }
    int hitCode() const { return m_hit; }

    // The current local time as "yyyy-MM-dd-HH-mm-ss", proposed as the name
    // of a saved picture.
    virtual QString defaultFileName();

    // The crop of `selection` (times the device pixel ratio) out of `source`
    // with rounded corners of `radius`, transparent outside them; saved to
    // `fileName` in `format` when `save` is set.
    QPixmap roundedClip(QPixmap source, int radius, const QString& format, const QRect& selection,
                        const QString& fileName, bool save);

signals:
    void sizeChange(int width, int height);
    void postionChange(int x, int y);
    void referRectChanged(QRect rect);
    void doubleClick();

public slots:
    void onMouseChange(int x, int y);
    void onMousePressWidthoutMove(QRect rect);
    void onSaveScreen();
    void onSaveScreenOther();
    void quitScreenshot();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Screenshot* overlay() const;
    SnapGeometry::CornerValues publishCornerValues();
    int hitTest(const QPoint& overlayPoint);
    QRect cropRect() const;
    void closeAll();
    void warnSaveFailed();

    int m_margin = 6;
    LanguageUtilities* m_translator = nullptr;
    int m_hit = 8;
    int m_direction = 0;
    QPoint m_anchor;
    bool m_pressed = false;
    QPoint m_pressOffset;
    QPolygon m_handles;
    QPixmap m_snapshot;
    QRect m_selection;
};
