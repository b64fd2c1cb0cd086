#include "utilities.h"

#include <QCoreApplication>
#include <QDir>

QString Utilities::getProgramPath()
{
    const QString overridden = qEnvironmentVariable("TB_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QCoreApplication::applicationDirPath();
}
