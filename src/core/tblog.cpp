#include "core/tblog.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include "filestatus.h"

namespace {

QMutex s_mutex;
QString s_filePath;  // guarded by s_mutex
// Kept open between messages (opening the file for each one cost more than the
// rest of logging); written unbuffered, so every line is on disk at once.
QFile s_file;          // guarded by s_mutex
qint64 s_stampSecond = -1;  // the second s_stamp shows, guarded by s_mutex
QString s_stamp;
QtMessageHandler s_previousHandler = nullptr;
thread_local bool t_inHandler = false;

// Of a run of identical messages (same level and text), at most this many a
// second are written; the rest are counted, and the count is written before the
// next line that is. A plugin or a device in a loop cannot flood the disk.
constexpr int kRepeatsPerSecond = 10;
QtMsgType s_lastType = QtDebugMsg;  // the last message written, guarded by s_mutex
QString s_lastText;
qint64 s_repeatSecond = -1;
int s_repeatsThisSecond = 0;
qint64 s_droppedRepeats = 0;

// Warnings the image readers print for common, harmless files.
const char* const kIgnoredWarnings[] = {
    "libpng warning: iCCP: known incorrect sRGB profile",
    "libpng warning: iCCP: cHRM chunk does not match sRGB",
    "libpng warning: iCCP: profile 'ICC Profile': 'RGB ': RGB color space not permitted",
};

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

// The name of the n-th older file of the log at path: "log-<start>.<n>.txt".
QString olderFile(const QString& path, int n)
{
    const QString suffix = QStringLiteral(".txt");
    const QString stem = path.endsWith(suffix) ? path.left(path.size() - suffix.size()) : path;
    return stem + QLatin1Char('.') + QString::number(n) + suffix;
}

// Caller holds s_mutex, with s_file closed: the file at s_filePath becomes the
// first older one, each older one the next, and the oldest is dropped.
void rotateLocked()
{
    QFile::remove(olderFile(s_filePath, TBLog::kFileCount - 1));
    for (int n = TBLog::kFileCount - 2; n >= 1; --n)
        QFile::rename(olderFile(s_filePath, n), olderFile(s_filePath, n + 1));
    QFile::rename(s_filePath, olderFile(s_filePath, 1));
}

bool isFileAtPath(const QFile& file)
{
    return FileStatus::ofHandle(file.handle()).isSameFile(FileStatus::ofPath(file.fileName()));
}

// Caller holds s_mutex.
void writeLocked(const QString& line)
{
    if (s_filePath.isEmpty())
        return;
    // Always the file at the path: one deleted (a data reset) or moved away is
    // made anew, as opening it for every line did.
    if (s_file.isOpen() && (s_file.fileName() != s_filePath || !isFileAtPath(s_file)))
        s_file.close();
    const QByteArray bytes = line.toUtf8();
    // However much is logged, the logs of one run take no more than
    // kFileCount files of kFileLimit bytes.
    if (s_file.isOpen() && s_file.size() + bytes.size() > TBLog::kFileLimit) {
        s_file.close();
        rotateLocked();
    }
    // A file that could not be opened is tried again with the next line.
    if (!s_file.isOpen()) {
        s_file.setFileName(s_filePath);
        if (s_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            FileStatus::makeFileOwnerOnly(s_file.handle());
    }
    if (s_file.isOpen() && s_file.write(bytes) < 0)
        s_file.close();
}

// Caller holds s_mutex. False for a repeat beyond the rate, which is counted.
bool admitLocked(QtMsgType type, const QString& text, qint64 second)
{
    if (type != s_lastType || text != s_lastText) {
        s_lastType = type;
        s_lastText = text;
        s_repeatSecond = second;
        s_repeatsThisSecond = 1;
        return true;
    }
    if (second != s_repeatSecond) {
        s_repeatSecond = second;
        s_repeatsThisSecond = 0;
    }
    if (++s_repeatsThisSecond <= kRepeatsPerSecond)
        return true;
    ++s_droppedRepeats;
    return false;
}


}  // namespace

bool TBLog::install(const QString& logsFolder, const QString& startTime)
{
    const bool folderReady = QDir().mkpath(logsFolder);
    // The log names plugins, files and addresses: the user's alone.
    FileStatus::makeFolderOwnerOnly(logsFolder);
    {
        QMutexLocker lock(&s_mutex);
        s_filePath = QDir(logsFolder).filePath(QStringLiteral("log-%1.txt").arg(startTime));
    }
    QtMessageHandler previous = qInstallMessageHandler(&TBLog::messageHandler);
    if (previous != &TBLog::messageHandler)
        s_previousHandler = previous;
    return folderReady;
}

void TBLog::uninstall()
{
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
    QMutexLocker lock(&s_mutex);
    writeDroppedCountLocked();
    s_lastText.clear();
    s_lastType = QtDebugMsg;
    s_filePath.clear();
    s_file.close();
}

QString TBLog::logFilePath()
{
    QMutexLocker lock(&s_mutex);
    return s_filePath;
}

QString TBLog::formatLine(QtMsgType type, const QString& text, const QDateTime& when)
{
    return lineWithStamp(type, text, when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TBLog::writeDroppedCountLocked()
{
    if (s_droppedRepeats == 0)
        return;
    writeLocked(lineWithStamp(
        QtInfoMsg, QStringLiteral("(the line before was repeated %1 more times)").arg(s_droppedRepeats), s_stamp));
    s_droppedRepeats = 0;
}

namespace {

// What names a secret: token, secret, password, passwd, api key, any other
// "-key" or "_key", auth (authorization, oauth, but not author) and code (OAuth
// callbacks).
const QString& secretName()
{
    static const QString name =
        QStringLiteral("(?:token|secret|passw(?:or)?d|api[-_]?key|[-_]key|auth(?!ors?\\b)|code)");
    return name;
}

// An option that announces a secret as the next argument: --token, -password.
bool isSecretOption(const QString& argument)
{
    static const QRegularExpression option(QStringLiteral("^--?[\\w-]*%1[\\w-]*$").arg(secretName()),
                                           QRegularExpression::CaseInsensitiveOption);
    return option.match(argument).hasMatch();
}

}  // namespace

QString TBLog::redacted(const QString& text)
{
    const QString& name = secretName();
    // key=value in URL queries, fragments and arguments (--token=X as well).
    static const QRegularExpression pair(
        QStringLiteral("(^|[?&;#\\s])([^=?&;#\\s]*%1[^=?&;#\\s]*)=([^&;#\\s]*)").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    // --token X, -password X.
    static const QRegularExpression option(
        QStringLiteral("(^|\\s)(--?[\\w-]*%1[\\w-]*)\\s+(?!-)\\S+").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    // "token": "X" in JSON, escaped quotes inside the value included.
    static const QRegularExpression field(
        QStringLiteral("(\"[^\"\\\\]*%1[^\"\\\\]*\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    // Authorization and Proxy-Authorization headers: whatever the scheme (Basic,
    // Digest, a bare key), everything after the scheme word to the end of the
    // line goes, Digest's credentials being a list.
    static const QRegularExpression authorization(
        QStringLiteral("\\b((?:proxy-)?authorization\\s*:\\s*(?:[A-Za-z][\\w-]*\\s+(?=\\S))?)[^\\r\\n]+"),
        QRegularExpression::CaseInsensitiveOption);
    // "token: X", "X-Api-Key: X", "client_secret: X" as headers or unquoted
    // fields. Fewer names than above: "exit code: 3", "auth: ok" and "key: 5"
    // (a deck key) say nothing secret.
    static const QRegularExpression header(
        QStringLiteral("(^|[\\s{,;(\\[])([\\w-]*(?:token|secret|passw(?:or)?d|[-_]key|apikey)[\\w-]*)\\s*:\\s*"
                       "(?:\"(?:[^\"\\\\]|\\\\.)*\"|[^\\s,;}\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("\\b(Bearer)\\s+[A-Za-z0-9._~+/=-]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // scheme://user:password@host: the whole user information, a user name alone
    // being a token often enough.
    static const QRegularExpression userInfo(QStringLiteral("\\b([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\\s]+@"));
    QString result = text;
    result.replace(pair, QStringLiteral("\\1\\2=***"));
    result.replace(option, QStringLiteral("\\1\\2 ***"));
    result.replace(field, QStringLiteral("\\1\"***\""));
    result.replace(authorization, QStringLiteral("\\1***"));
    result.replace(header, QStringLiteral("\\1\\2: ***"));
    result.replace(bearer, QStringLiteral("\\1 ***"));
    result.replace(userInfo, QStringLiteral("\\1***@"));
    return result;
}

QStringList TBLog::redacted(const QStringList& arguments)
{
    // A program's arguments arrive one by one: "--token" and its value are two
    // entries, which the text form never sees side by side.
    QStringList result;
    result.reserve(arguments.size());
    bool secretNext = false;
    for (const QString& argument : arguments) {
        const bool isValue = secretNext && !argument.startsWith(QLatin1Char('-'));
        result.append(isValue ? QStringLiteral("***") : redacted(argument));
        secretNext = !isValue && isSecretOption(argument);
    }
    return result;
}

QString TBLog::lineWithStamp(QtMsgType type, const QString& text, const QString& stamp)
{
    const char* word = levelWord(type);
    if (!word)
        return {};
    for (const char* ignored : kIgnoredWarnings) {
        if (text.contains(QLatin1String(ignored)))
            return {};
    }
    // One message is one line: text from plugins or files cannot forge lines.
    QString flat = redacted(text);
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('[') + stamp + QLatin1String("] ") + QLatin1String(word) + QLatin1Char(' ') + flat
           + QLatin1String("\r\n");
}

void TBLog::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Q_UNUSED(context)
    // Anything logged while writing (by Qt itself) would come straight back here.
    if (t_inHandler)
        return;
    t_inHandler = true;
    if (levelWord(type)) {
        QMutexLocker lock(&s_mutex);
        // The local time is worked out once a second: page switches log a line per key.
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        if (second != s_stampSecond) {
            s_stamp = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            s_stampSecond = second;
        }
        const QString line = lineWithStamp(type, text, s_stamp);
        if (!line.isEmpty() && admitLocked(type, text, second)) {
            writeDroppedCountLocked();
            writeLocked(line);
        }
    }
    t_inHandler = false;
    // A fatal message ends the program once Qt gets control back (abort), which
    // the crash handler reports.
}
