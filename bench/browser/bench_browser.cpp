// What one browser view costs: the time until the first view has loaded (which
// includes starting the engine), the time for a further view, and the resident
// memory of the program with all its engine helper processes before and after.
// Then the view a user opens after the program's start is over, when the
// engine's code has left the resident set (TBLoadedLibraries, as the main
// window does): alternating rounds of a further view with the engine's pages
// kept and of one right after they were released, median against median with
// the spread. The page cache keeps the library file throughout, as it does on
// a machine that just started the program. Nothing else is kept between rounds:
// each round's view is made and deleted.
// The engine needs a display; without one this reruns itself under xvfb-run.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "../benchkit.h"
#include "core/tbloadedlibraries.h"
#include "plugins/browserconfiguration.h"
#include "plugins/qtcefviewwidget.h"
#include "qcefcontext.h"
#include "utilities.h"

namespace {

// Resident kilobytes of this process and every process descended from it.
qint64 residentKiB()
{
    QHash<int, int> parents;
    QHash<int, qint64> rss;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents[pid.toInt()] = line.mid(5).trimmed().toInt();
            else if (line.startsWith("VmRSS:"))
                rss[pid.toInt()] = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    const int self = int(::getpid());
    qint64 total = 0;
    for (auto it = rss.cbegin(); it != rss.cend(); ++it) {
        for (int p = it.key(); p > 1; p = parents.value(p, 0)) {
            if (p == self) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

// Milliseconds from making a view until its page has loaded; the view is kept.
qint64 openView(std::vector<QtCefViewWidget*>& views, const QString& url, QCefSetting* setting)
{
    QElapsedTimer timer;
    timer.start();
    auto* view = new QtCefViewWidget(url, setting);
    view->hide();
    QEventLoop loop;
    QObject::connect(view, &QCefView::loadEnd, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    views.push_back(view);
    return timer.elapsed();
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    if (!rerunUnderXvfbWithoutDisplay(argc, argv, "bench_browser"))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Drawn the way the program draws (in software where there is no graphics device).
    QCefContext::prepareRendering();
    QApplication app(argc, argv);

    const qint64 before = residentKiB();
    const QCefConfig config = BrowserConfiguration::config();
    auto* context = new QCefContext(&app, &config);

    const QString url = Utilities::getProgramPath() + QStringLiteral("/CoreConfiguration/preload_dummy.html");
    QCefSetting setting;
    setting.setBackgroundColor(QColor(QStringLiteral("#2D2D2D")));
    std::vector<QtCefViewWidget*> views;
    const qint64 firstMs = openView(views, url, &setting);
    settle(500);
    const qint64 oneView = residentKiB();
    const qint64 secondMs = openView(views, url, &setting);
    settle(500);
    const qint64 twoViews = residentKiB();

    constexpr int Rounds = 9;
    QList<double> kept, released;
    for (int round = 0; round < Rounds; ++round) {
        // Which case goes first turns every round.
        for (int turn = 0; turn < 2; ++turn) {
            const bool release = (round + turn) % 2 == 1;
            settle(300);
            if (release)
                TBLoadedLibraries::releaseReadOnlyPages(QCefContext::engineLibraryAddress());
            std::vector<QtCefViewWidget*> roundViews;
            const double ms = openView(roundViews, url, &setting);
            (release ? released : kept) << ms;
            delete roundViews.front();
        }
    }
    const auto row = [](const char* name, const QList<double>& values) {
        std::printf("%-52s %6.1f ms [%.1f-%.1f]\n", name, percentile(values, 0.5), percentile(values, 0.0),
                    percentile(values, 1.0));
    };

    std::printf("first view loaded (engine start included): %lld ms\n", static_cast<long long>(firstMs));
    std::printf("second view loaded:                        %lld ms\n", static_cast<long long>(secondMs));
    std::printf("resident memory, program and helpers: before %lld KiB, one view %lld KiB, two views %lld KiB\n",
                static_cast<long long>(before), static_cast<long long>(oneView), static_cast<long long>(twoViews));
    std::printf("a further view, %d alternating rounds, median [fastest-slowest]:\n", Rounds);
    row("  the engine's pages kept", kept);
    row("  right after the engine's read-only pages left", released);

    for (QtCefViewWidget* view : views)
        delete view;
    delete context;
    return 0;
}
