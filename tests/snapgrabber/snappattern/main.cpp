// A window showing a known pattern for the capture tests: the colour of each
// pixel is a function of its position in the window (snapkit.h has it).
// "full" covers the whole screen outside the window manager's hands; "x y w h"
// asks for a normal window of that geometry. Once the pattern is on the screen
// it prints "ready x y w h", its client area in root coordinates.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "snapkit.h"

class PatternWindow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, SnapKit::pattern(size()));
        if (!m_reported) {
            m_reported = true;
            // After this paint has gone out to the server.
            QTimer::singleShot(0, this, [this] {
                const QPoint origin = mapToGlobal(QPoint(0, 0));
                std::printf("ready %d %d %d %d\n", origin.x(), origin.y(), width(), height());
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_reported = false;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    PatternWindow window;
    if (args.value(0) == QLatin1String("full")) {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    } else {
        window.setGeometry(args.value(0).toInt(), args.value(1).toInt(), args.value(2).toInt(),
                           args.value(3).toInt());
    }
    window.show();
    return app.exec();
}
