/*
 * Escapes log fields and appends finished lines to a log file; the file is opened and closed again
 * for each line.
 */
#include "tbseamlog.h"

#include <QFile>
#include <QtDebug>

QString TBSeamLog::escaped(QString text)
{
    // Backslashes must be doubled first; done last, the step would also double those added for the
    // other characters, turning "\|" into "\\|".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('|'), QLatin1String("\\|"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

void TBSeamLog::append(const char* variable, const QString& line)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning().noquote() << "Cannot append to the log" << path << "of" << variable;
        return;
    }
    file.write((line + QLatin1Char('\n')).toUtf8());
}
