#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName("VelMora");
    QApplication::setApplicationName("TessaBoard");
    QApplication app(argc, argv);
    return 0;
}
