// Sends requests to the address given and destroys the application object at
// once, as a quit right after keys sent requests does. Prints how many requests
// had ended by then (the server answers each with an error, which is logged).

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <cstdio>

#include "utilities.h"

namespace {

std::atomic<int> ended{0};

void countEnded(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("request protobufHttp found error")))
        ++ended;
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(countEnded);
    auto* app = new QCoreApplication(argc, argv);
    const QStringList arguments = app->arguments();
    const int requests = arguments.value(2).toInt();
    for (int i = 0; i < requests; ++i)
        Utilities::sendHttpReqult(arguments.value(1), 0);
    delete app;
    std::printf("%d\n", ended.load());
    return 0;
}
