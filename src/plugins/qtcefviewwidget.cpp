/*
 * Adds window dragging, a rounded mask and download handling to the browser view. A new download
 * gets a target path from its suggested name, starts into a partial file and is then handed to the
 * download manager, which receives the later updates. The drag region reported by the page is
 * stored and tested on each mouse press. The mask depends on the widget's size, so it is rebuilt
 * on resize, when the native browser window appears and when the screen changes.
 */
#include "plugins/qtcefviewwidget.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>
#include <QWindow>

#include "utilities.h"

QtCefViewWidget::QtCefViewWidget(const QString& url, QCefSetting* setting, QWidget* parent)
    : QCefView(url, setting, parent, Qt::WindowFlags())
{
    // Has no parent, so the destructor must delete it; the guarded pointer then turns null and the
    // download handlers test for that.
    downloadManagerPointer = new QtCefDownloadManager();
    connect(this, &QCefView::draggableRegionChanged, this, &QtCefViewWidget::onDraggableRegionChanged);
    connect(this, &QCefView::nativeBrowserCreated, this, &QtCefViewWidget::onNativeBrowserWindowCreated);
}

QtCefViewWidget::~QtCefViewWidget()
{
    delete downloadManagerPointer.data();
}

QString QtCefViewWidget::downloadTargetPath(const QString& suggestedName)
{
    // Only the last path component counts, whichever separator the page used, so
    // that a name like "../x" cannot leave the folder.
    QString name = suggestedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "..\x.zip" becomes "x.zip", while "a/.." leaves ".." and "a/" leaves nothing, and both of
    // those are refused below.
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};

    // "a.sdPlugin.zip" goes to plugins and "a.mp3" to audio. The tests are case-sensitive, so
    // "a.MP3" stays in downloads, as does a zip with no known inner suffix.
    QString folder = QStringLiteral("downloads");
    if (name.endsWith(QLatin1String(".zip"))) {
        const QString stem = name.left(name.size() - 4);
        if (stem.endsWith(QLatin1String(".sdPlugin")))
            folder = QStringLiteral("plugins");
        else if (stem.endsWith(QLatin1String(".sdIconPack")))
            folder = QStringLiteral("icons");
        else if (stem.endsWith(QLatin1String(".sdProfile")))
            folder = QStringLiteral("profiles");
    } else if (name.endsWith(QLatin1String(".mp3")) || name.endsWith(QLatin1String(".mp4"))) {
        folder = QStringLiteral("audio");
    }
    return QDir::toNativeSeparators(Utilities::getAppDataPath() + QDir::separator() + folder
                                    + QDir::separator() + name);
}

void QtCefViewWidget::mousePressEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && draggableRegion.contains(event->pos())) {
        // The window manager drags the window from here on.
        QWidget* top = window();
        // The handle is null until the top-level window has been created natively.
        QWindow* handle = top ? top->windowHandle() : nullptr;
        if (!handle || !handle->startSystemMove())
            qDebug() << "The window manager does not move windows on request";
    }
    QCefView::mousePressEvent(event);
}

void QtCefViewWidget::resizeEvent(QResizeEvent* event)
{
    // A mask kept from a smaller size would clip the newly gained area.
    updateMask();
    QCefView::resizeEvent(event);
}

bool QtCefViewWidget::onPopupRequest(PopupKind kind)
{
    Q_UNUSED(kind)
    return false;
}

void QtCefViewWidget::onNewDownloadItem(const QSharedPointer<QCefDownloadItem>& item, const QString& suggestedName)
{
    const QString target = downloadTargetPath(suggestedName);
    if (target.isEmpty() || !downloadManagerPointer) {
        qWarning() << "Refusing a page download named" << suggestedName;
        // Returns without starting the item, so nothing is written or tracked.
        return;
    }
    const QFileInfo info(target);
    // For "a.mp3" this gives a name like ".a.mp3.00ab12cd.part": eight zero-padded hex digits keep
    // two downloads of the same name apart. It lies in the target's folder because the final
    // rename cannot cross file systems.
    const QString partial = QDir(info.absolutePath())
                                .filePath(QStringLiteral(".%1.%2.part")
                                              .arg(info.fileName())
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    if (!item->start(partial))
        return;
    // Added only once started, so the manager holds no item that never ran.
    downloadManagerPointer->addItem(item, target);
}

void QtCefViewWidget::onUpdateDownloadItem(const QSharedPointer<QCefDownloadItem>& item)
{
    if (downloadManagerPointer)
        downloadManagerPointer->updateItem(item);
}

void QtCefViewWidget::onScreenChanged(QScreen* screen)
{
    Q_UNUSED(screen)
    if (nativeBrowserWindow)
        updateMask();
}

void QtCefViewWidget::onNativeBrowserWindowCreated(QWindow* window)
{
    nativeBrowserWindow = window;
    if (!window)
        return;
    // The parameter hides the window() method, hence the explicit this.
    QWidget* top = this->window();
    if (top && top->windowHandle())
        connect(top->windowHandle(), &QWindow::screenChanged, this, &QtCefViewWidget::onScreenChanged);
    updateMask();
}

void QtCefViewWidget::onDraggableRegionChanged(QRegion draggableRegion, QRegion nonDraggableRegion)
{
    // Replaces the previous regions whole; a press before the first report finds an empty region
    // and drags nothing.
    this->draggableRegion = draggableRegion;
    this->nonDraggableRegion = nonDraggableRegion;
}

void QtCefViewWidget::updateMask()
{
    QPainterPath path;
    // The radii are absolute, so corners stay 1 pixel round at any widget size.
    path.addRoundedRect(QRectF(rect()), 1.0, 1.0, Qt::AbsoluteSize);
    setMask(QRegion(path.toFillPolygon().toPolygon(), Qt::OddEvenFill));
}
