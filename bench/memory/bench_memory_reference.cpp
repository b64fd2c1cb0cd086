// The same-run references of bench_memory: a plain Qt Widgets window with one
// label (memory_plain, which links no browser engine), or the same window with
// one web view showing a small page (memory_webview).
// With --retitle-from S the label takes a new text once a second from S
// seconds after the start, as a clock key takes a new title.

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#ifdef TB_REFERENCE_WEB_VIEW
#include <QWebEngineView>
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
#ifdef TB_REFERENCE_WEB_VIEW
    const bool web = true;
#else
    const bool web = false;
#endif
    const int from = args.indexOf(QStringLiteral("--retitle-from"));
    const int retitleFromS = from > 0 ? args.value(from + 1).toInt() : -1;

    QWidget window;
    window.setWindowTitle(web ? QStringLiteral("memory reference web view")
                              : QStringLiteral("memory reference plain"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("K1"), &window);
    layout->addWidget(label);
#ifdef TB_REFERENCE_WEB_VIEW
    auto* view = new QWebEngineView(&window);
    view->setHtml(QStringLiteral("<html><body><p>reference</p></body></html>"));
    layout->addWidget(view);
#endif
    window.resize(800, 600);
    window.show();

    QTimer retitle;
    retitle.setInterval(1000);
    QObject::connect(&retitle, &QTimer::timeout, label, [label] {
        label->setText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")));
    });
    if (retitleFromS >= 0)
        QTimer::singleShot(retitleFromS * 1000, &retitle, [&retitle] { retitle.start(); });
    return app.exec();
}
