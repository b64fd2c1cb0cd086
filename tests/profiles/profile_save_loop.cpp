// Saves one profile over and over until it is killed: the child of the crash
// test. Arguments: profile folder name, profile folder path.
#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

#include "profiles/tbprofilemanager.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    TBProfileManager* store = TBProfileManager::instance();
    // A large setting makes each write long enough to be cut by the kill.
    const QString filler(256 * 1024, QLatin1Char('x'));
    QTextStream out(stdout);
    for (qint64 i = 0;; ++i) {
        ActionData action;
        action.coordinates = QStringLiteral("%1,0").arg(i % 3);
        action.ActionID = store->getNewActionID();
        action.UUID = QStringLiteral("com.velmora.tessaboard.system.text");
        action.Settings = QJsonObject{{QStringLiteral("round"), i}, {QStringLiteral("filler"), filler}};
        if (!store->onInsertAction(args.at(1), args.at(2), action))
            return 1;
        if (i == 0) {
            out << "saving" << Qt::endl;
        }
    }
}
