#include <QCoreApplication>

// Not built yet: starts and exits cleanly.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
