#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The program's log file: one line per message,
// "[yyyy-MM-dd hh:mm:ss] Info: text" ending in CR LF, appended to
// <logs>/log-<start time>.txt under a lock from any thread. Debug messages and
// a few harmless image-library warnings are not written; secrets are masked in
// every line (see redacted); a run of identical lines is thinned to a rate, with
// a count of what was left out. A file about to grow past kFileLimit becomes
// "log-<start time>.1.txt" (the one before becoming .2, and so on) and a new one
// is begun: a run's log takes at most kFileCount files.
class TBLog
{
public:
    static constexpr qint64 kFileLimit = 10 * 1024 * 1024;
    static constexpr int kFileCount = 5;

    // Creates the logs folder (the first lines come before anything else makes
    // it) and installs the message handler. False when the folder cannot be made;
    // the handler is installed anyway and keeps trying the file.
    static bool install(const QString& logsFolder, const QString& startTime);
    static void uninstall();
    static QString logFilePath();

    static void messageHandler(QtMsgType type, const QMessageLogContext& context,
                               const QString& text);

    // The text with the values of secrets replaced by "***": key=value pairs
    // (URL queries, arguments), "--token X" options, JSON string fields and
    // "Bearer X", for keys named like token, secret, password, passwd, api key,
    // "-key", auth or code; "token: X" and "X-Api-Key: X" headers and fields;
    // the credentials of any Authorization header; the user information of URLs.
    static QString redacted(const QString& text);
    // A program's arguments or a second instance's message split at ';': each
    // entry as above, and the entry after a secret-named option ("--token", "X")
    // masked whole.
    static QStringList redacted(const QStringList& arguments);

    // The line for one message ("" for a message that is not written).
    static QString formatLine(QtMsgType type, const QString& text, const QDateTime& when);

private:
    static QString lineWithStamp(QtMsgType type, const QString& text, const QString& stamp);
    // The count of repeats left out, if any (caller holds the lock).
    static void writeDroppedCountLocked();
};
