/*
 * Turns a request for a picture of the desktop into a queued grab, a PNG encoding on a pool thread
 * and a signal emitted from the application's thread. A grab ends in encodeAndReport even when the
 * image is null, so a failed one still reports, with empty bytes.
 */
#include "screencapturer.h"

#include <QBuffer>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QtConcurrent>

namespace {

QByteArray toDataUrl(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return QByteArrayLiteral("data:image/png;base64,") + png.toBase64();
}

bool grabbingIsPossible()
{
    // Grabs need a real display: not offscreen, not Wayland (which refuses them).
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb");
}

} // namespace

ScreenCapturer::ScreenCapturer(QObject* parent) : QObject(parent) {}

void ScreenCapturer::captureScreen()
{
    // Several requests before the grab share it.
    if (grabPending)
        return;
    grabPending = true;
    // Queued, so the grab waits for the event loop and further requests made until then can join
    // it.
    QMetaObject::invokeMethod(this, &ScreenCapturer::grab, Qt::QueuedConnection);
}

void ScreenCapturer::grab()
{
    // $TB_SCREENCAPTURE=file:<png> stands in for the screen in tests.
    const QString seam = qEnvironmentVariable("TB_SCREENCAPTURE");
    QImage image;
    if (seam.startsWith(QLatin1String("file:"))) {
        if (!image.load(seam.mid(5)))
            qWarning() << "screen capture: cannot read" << seam.mid(5);
    } else if (!grabbingIsPossible()) {
        qWarning() << "screen capture: no X11 display to grab";
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The virtual geometry joins the screens: two of 1920x1080 side by side give one grab of
        // 3840x1080.
        const QRect desktop = screen->virtualGeometry();
        image = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height()).toImage();
        if (image.isNull())
            qWarning() << "screen capture: the grab failed";
    }
    // Cleared before the encoding, so a request made while that runs starts a new grab.
    grabPending = false;
    encodeAndReport(image);
}

void ScreenCapturer::encodeAndReport(const QImage& image)
{
    // Encoding a large desktop takes a while: off the GUI thread.
    QPointer<ScreenCapturer> guard(this);
    QtConcurrent::run([guard, image] {
        const QByteArray url = toDataUrl(image);
        // The guard is tested in the application's thread right before the emit, since the
        // capturer may be gone once the encoding ends.
        QMetaObject::invokeMethod(qApp, [guard, url] {
            if (guard)
                emit guard->sigCaptureComplete(url);
        }, Qt::QueuedConnection);
    });
}
