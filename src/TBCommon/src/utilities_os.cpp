// Hand-overs to the desktop and facts about the running application.
#include "utilities.h"

#include <QApplication>
#include <QFont>

QString Utilities::getApplicationFontFamily()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QFont().family();
    return QApplication::font().family();
}
