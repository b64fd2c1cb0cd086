#pragma once

#include <QByteArray>
#include <QObject>

// Grabs the whole desktop (every screen) as a PNG data URL, which the plugin
// server forwards to plugins as text. Asynchronous: the result arrives in
// sigCaptureComplete, empty bytes when nothing could be grabbed.
class ScreenCapturer : public QObject
{
    Q_OBJECT

public:
    explicit ScreenCapturer(QObject* parent = nullptr);

    void captureScreen();

signals:
    void sigCaptureComplete(QByteArray image);

private:
    void grab();
    void encodeAndReport(const QImage& image);

    bool grabPending = false;
};
