#pragma once

// What the capture tests share: the pattern, the programs, the overlay's
// appearance on the X server and the clipboard read through xclip.
#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImageReader>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>

#include <functional>
#include <memory>

namespace SnapKit {

// The pattern's colour at a point of its window.
inline QRgb patternColour(int x, int y)
{
    return qRgb(x % 256, y % 256, ((x / 256) * 37 + (y / 256) * 91 + 64) % 256);
}

inline QImage pattern(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = patternColour(x, y);
    }
    return image;
}

// Whether `image` equals the pattern's region at `origin`.
inline bool showsPattern(const QImage& image, const QPoint& origin, QString* why)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb want = patternColour(origin.x() + x, origin.y() + y);
            if ((rgb.pixel(x, y) & 0xffffff) != (want & 0xffffff)) {
                *why = QStringLiteral("pixel (%1, %2) is %3, the pattern's %4")
                           .arg(x).arg(y).arg(rgb.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                           .arg(want & 0xffffff, 6, 16, QLatin1Char('0'));
                return false;
            }
        }
    }
    return true;
}

inline bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A viewable override-redirect window of at least `size` on the root: the
// overlay (nothing else in the tests bypasses the window manager so large,
// bar the full-screen pattern, which the caller names in `except`).
inline bool overlayMapped(Display* display, const QSize& size, Window except = 0)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (children[i] == except)
            continue;
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect
            && a.width >= size.width() && a.height >= size.height())
            found = true;
    }
    if (children)
        XFree(children);
    return found;
}

// The topmost viewable override-redirect window's id, for the full-screen
// pattern to be told apart from the overlay.
inline Window topOverrideWindow(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (int i = int(count) - 1; i >= 0 && !found; --i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Runs a program to its end with the event loop turning, so that the test's
// own clipboard can answer it.
inline QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = waitFor([&process] { return process.state() == QProcess::NotRunning; });
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

inline QStringList clipboardTargets()
{
    return QString::fromUtf8(run(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QByteArray clipboardData(const QString& target)
{
    return run(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", target, "-o"});
}

inline void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

#ifdef SNAP_PATTERN
// One X server's pattern and capture program for a test: starts them, drives
// the overlay and reads the result.
class SnapSession
{
public:
    Display* display = nullptr;
    std::unique_ptr<QProcess> patternProcess;
    Window patternWindow = 0;
    std::unique_ptr<QProcess> grabber;
    QSize desktop{1920, 1080};

    ~SnapSession()
    {
        stopGrabber();
        stopPattern();
        if (display)
            XCloseDisplay(display);
    }

    bool open()
    {
        display = XOpenDisplay(nullptr);
        return display != nullptr;
    }

    static QString program(const char* name)
    {
        return QDir(qEnvironmentVariable("TB_PROGRAM_DIR")).filePath(QLatin1String(name));
    }

    // Starts the pattern and returns its client area once it is on the screen.
    QRect showPattern(const QStringList& arguments)
    {
        patternProcess = std::make_unique<QProcess>();
        patternProcess->start(QStringLiteral(SNAP_PATTERN), arguments);
        QRect area;
        waitFor([&] {
            const QList<QByteArray> words = patternProcess->readLine().trimmed().split(' ');
            if (words.value(0) == "ready")
                area = QRect(words.value(1).toInt(), words.value(2).toInt(), words.value(3).toInt(),
                             words.value(4).toInt());
            return area.isValid();
        });
        if (arguments.value(0) == QLatin1String("full"))
            patternWindow = topOverrideWindow(display);
        return area;
    }

    void stopPattern()
    {
        if (patternProcess) {
            patternProcess->kill();
            patternProcess->waitForFinished(5000);
            patternProcess.reset();
        }
        patternWindow = 0;
    }

    bool startGrabber(const QStringList& arguments)
    {
        grabber = std::make_unique<QProcess>();
        grabber->setProcessChannelMode(QProcess::ForwardedChannels);
        grabber->start(program("SnapGrabber"), arguments);
        if (!grabber->waitForStarted(10000))
            return false;
        return waitFor([this] { return overlayShown(); });
    }

    void stopGrabber()
    {
        if (grabber && grabber->state() != QProcess::NotRunning) {
            grabber->kill();
            grabber->waitForFinished(5000);
        }
    }

    bool overlayShown() { return overlayMapped(display, desktop, patternWindow); }

    bool overlayGone()
    {
        return waitFor([this] { return !overlayShown(); });
    }

    bool grabberExitedCleanly()
    {
        if (!waitFor([this] { return grabber->state() == QProcess::NotRunning; }))
            return false;
        return grabber->exitStatus() == QProcess::NormalExit && grabber->exitCode() == 0;
    }

    static void drag(const QPoint& from, const QPoint& to)
    {
        const QPoint middle = (from + to) / 2;
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                 "mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousemove",
                 QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    }

    static void clickAt(const QPoint& p, int repeat = 1)
    {
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat",
                 QString::number(repeat), "--delay", "60", "1"});
    }

    static void putText(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
    }

    static QString clipboardText()
    {
        return QString::fromUtf8(clipboardData(QStringLiteral("UTF8_STRING")));
    }

    // The capture on the clipboard; the program still holds it, and ends once
    // another client takes the clipboard.
    QImage takeResult()
    {
        if (!overlayGone())
            return {};
        const QStringList targets = clipboardTargets();
        if (!targets.contains(QStringLiteral("imageByteArrayData")) || !targets.contains(QStringLiteral("TEXT"))
            || clipboardText() != QLatin1String("tessaboard_screenshot")) {
            qWarning() << "clipboard targets" << targets << "text" << clipboardText();
            return {};
        }
        const QByteArray bytes = clipboardData(QStringLiteral("imageByteArrayData"));
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "png");
        const QImage image = reader.read();
        if (grabber->state() != QProcess::Running) {
            qWarning() << "the capture program ended before the clipboard changed hands";
            return {};
        }
        // Another client takes the clipboard: xclip, which then serves it
        // from the background until the next owner comes.
        run(QStringLiteral("sh"),
            {"-c", "echo taken | xclip -selection clipboard -i >/dev/null 2>&1"});
        if (!grabberExitedCleanly()) {
            qWarning() << "the capture program did not end once the clipboard changed hands";
            return {};
        }
        return image;
    }
};
#endif  // SNAP_PATTERN

}  // namespace SnapKit
