/*
 * Hands the command line to one splash and shows it.
 */
#include "launchveil.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QList<QByteArray> arguments;
    // Read after QApplication has removed Qt's own options from argv, and kept as raw bytes
    // because parseArguments() decodes the positions in different encodings.
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const LaunchVeil::Arguments parsed = LaunchVeil::parseArguments(arguments);

    LaunchVeil veil;
    veil.setShowTexts(parsed.showTexts);
    veil.setTitle(parsed.title);
    veil.setSubtitle(parsed.subtitle);
    veil.setCentreText(parsed.centreText);
    veil.setBottomText(parsed.bottomText);
    veil.setMovie(parsed.movieFile);
    veil.show();
    return app.exec();
}
