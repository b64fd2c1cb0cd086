#pragma once

#include <QPointer>
#include <QRegion>

#include "plugins/qtcefdownloadmanager.h"
#include "qcefview.h"

class QScreen;
class QWindow;

// The program's browser view: plugin pages, property inspectors, the store, the
// release notes and the preload view. Page elements marked as drag regions move
// the top-level window, the corners are rounded by a mask, popups are refused and
// page downloads go into the data root.
class QtCefViewWidget : public QCefView
{
    Q_OBJECT
public:
    QtCefViewWidget(const QString& url, QCefSetting* setting, QWidget* parent = nullptr);
    ~QtCefViewWidget() override;

    QPointer<QtCefDownloadManager> downloadManager() const { return downloadManagerPointer; }

    // Where a page download named suggestedName is stored: its file-name part in the
    // data root folder chosen by its suffix. Empty when no usable name is left.
    static QString downloadTargetPath(const QString& suggestedName);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool onPopupRequest(PopupKind kind) override;
    void onNewDownloadItem(const QSharedPointer<QCefDownloadItem>& item, const QString& suggestedName) override;
    void onUpdateDownloadItem(const QSharedPointer<QCefDownloadItem>& item) override;

private slots:
    void onScreenChanged(QScreen* screen);
    void onNativeBrowserWindowCreated(QWindow* window);
    void onDraggableRegionChanged(QRegion draggableRegion, QRegion nonDraggableRegion);

private:
    void updateMask();

    QWindow* nativeBrowserWindow = nullptr;
    QRegion draggableRegion;
    QRegion nonDraggableRegion;
    QPointer<QtCefDownloadManager> downloadManagerPointer;
};
