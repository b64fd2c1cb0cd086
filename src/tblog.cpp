/*
 * Writes Qt's log messages to a text file named after the given start time. install sets the path
 * and puts messageHandler in place; from then on formatLine shapes each message and the handler
 * appends it under s_mutex, until uninstall brings back the earlier handler and clears the path.
 * An empty string means nothing to write, both for a line and for the path.
 */
#include "tblog.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex s_mutex;
QString s_filePath;  // guarded by s_mutex
QtMessageHandler s_previousHandler = nullptr;
thread_local bool t_inHandler = false;

// Warnings the image readers print for common, harmless files.
const char* const kIgnoredWarnings[] = {
    "libpng warning: iCCP: known incorrect sRGB profile",
    "libpng warning: iCCP: cHRM chunk does not match sRGB",
    "libpng warning: iCCP: profile 'ICC Profile': 'RGB ': RGB color space not permitted",
};

// Null marks a type that is not logged: debug messages leave the switch by the break, and
// formatLine turns the null into an empty line.
const char* levelWord(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg:
        return "Info:";
    case QtWarningMsg:
        return "Warning:";
    case QtCriticalMsg:
        return "Critical:";
    case QtFatalMsg:
        return "Fatal:";
    case QtDebugMsg:
        break;
    }
    return nullptr;
}

}  // namespace

bool TBLog::install(const QString& logsFolder, const QString& startTime)
{
    // A folder that cannot be made shows only in the result; the handler is installed all the
    // same.
    const bool folderReady = QDir().mkpath(logsFolder);
    {
        QMutexLocker lock(&s_mutex);
        s_filePath = QDir(logsFolder).filePath(QStringLiteral("log-%1.txt").arg(startTime));
    }
    QtMessageHandler previous = qInstallMessageHandler(&TBLog::messageHandler);
    // On a repeated install Qt hands back this very handler; storing it would make uninstall
    // restore it instead of the earlier one.
    if (previous != &TBLog::messageHandler)
        s_previousHandler = previous;
    return folderReady;
}

void TBLog::uninstall()
{
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
    QMutexLocker lock(&s_mutex);
    s_filePath.clear();
}

QString TBLog::logFilePath()
{
    QMutexLocker lock(&s_mutex);
    return s_filePath;
}

QString TBLog::formatLine(QtMsgType type, const QString& text, const QDateTime& when)
{
    const char* word = levelWord(type);
    if (!word)
        return {};
    for (const char* ignored : kIgnoredWarnings) {
        if (text.contains(QLatin1String(ignored)))
            return {};
    }
    // One message is one line: text from plugins or files cannot forge lines.
    QString flat = text;
    // The pair goes first, so "a\r\nb" becomes "a b" with one blank; replacing the two characters
    // singly would leave two.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('[') + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
           + QLatin1String("] ") + QLatin1String(word) + QLatin1Char(' ') + flat
           + QLatin1String("\r\n");
}

void TBLog::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Q_UNUSED(context)
    // Anything logged while writing (by Qt itself) would come straight back here.
    if (t_inHandler)
        return;
    t_inHandler = true;
    const QString line = formatLine(type, text, QDateTime::currentDateTime());
    if (!line.isEmpty()) {
        QMutexLocker lock(&s_mutex);
        if (!s_filePath.isEmpty()) {
            QFile file(s_filePath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(line.toUtf8());
        }
    }
    t_inHandler = false;
    // A fatal message ends the program once Qt gets control back (abort), which
    // the crash handler reports.
}
