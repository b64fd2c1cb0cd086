// The reference of the capture program's start-up benchmark: a minimal Qt
// program that only grabs the root window and exits.
#include <QApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QPixmap snapshot = QGuiApplication::primaryScreen()->grabWindow(0);
    return snapshot.isNull() ? 1 : 0;
}
