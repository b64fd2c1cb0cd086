// Start-up of the capture program on 1920 x 1080: the time from its start to
// its overlay being mapped, against a minimal Qt program that only grabs the
// root window and exits, in the same run and in alternating rounds. Target:
// the median at most twice the reference's median plus 50 ms.
// Runs itself again on an X server of its own (xvfb-run) unless it has one.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace {

// A viewable override-redirect window covering the screen: the overlay.
bool overlayMapped(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect
            && a.width >= 1920 && a.height >= 1080)
            found = true;
    }
    if (children)
        XFree(children);
    return found;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Milliseconds from the start of the reference to its exit.
double referenceRound(const QString& program)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList());
    process.waitForFinished(30000);
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds from the start of the capture program to its overlay mapped.
double captureRound(Display* display, const QString& program)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList{"-language", "en", "-softwareUUID", "X", "-targetQSize", "100,100", "-isRoundRect",
                            "false", "-isTBScale", "false", "-isEllipse", "false"});
    double elapsed = -1;
    while (timer.elapsed() < 30000) {
        if (overlayMapped(display)) {
            elapsed = timer.nsecsElapsed() / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    process.kill();
    process.waitForFinished(5000);
    // The overlay's window is gone before the next round starts.
    while (overlayMapped(display))
        QThread::usleep(500);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("TB_BENCH_INNER")) {
        setenv("TB_BENCH_INNER", "1", 1);
        std::vector<char*> command{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"), const_cast<char*>("-screen 0 1920x1080x24"), argv[0]};
        for (int i = 1; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp("xvfb-run", command.data());
        std::perror("xvfb-run");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    const QDir bin(QStringLiteral(TB_BIN));
    const QString capture = bin.filePath(QStringLiteral("SnapGrabber"));
    const QString reference = QStringLiteral(TB_REFERENCE);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // One untimed round each: the first start reads everything from disk.
    referenceRound(reference);
    captureRound(display, capture);
    std::vector<double> ref;
    std::vector<double> cap;
    for (int i = 0; i < rounds; ++i) {
        ref.push_back(referenceRound(reference));
        const double c = captureRound(display, capture);
        if (c < 0) {
            std::fprintf(stderr, "the overlay never appeared\n");
            return 1;
        }
        cap.push_back(c);
    }
    const double refMedian = median(ref);
    const double capMedian = median(cap);
    const double target = 2 * refMedian + 50;
    std::printf("reference (grab and exit): median %.1f ms, p10-p90 %.1f-%.1f ms\n", refMedian,
                quantile(ref, 0.1), quantile(ref, 0.9));
    std::printf("SnapGrabber to overlay mapped: median %.1f ms, p10-p90 %.1f-%.1f ms\n", capMedian,
                quantile(cap, 0.1), quantile(cap, 0.9));
    std::printf("target at most %.1f ms (2 x reference + 50): %s, %d alternating rounds\n", target,
                capMedian <= target ? "met" : "NOT met", rounds);
    XCloseDisplay(display);
    return 0;
}
