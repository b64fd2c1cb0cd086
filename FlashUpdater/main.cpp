#include <QApplication>

// Not built yet: starts and exits cleanly.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
