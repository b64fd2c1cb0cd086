/*
 * Answers questions about processes, starts and ends them, and keeps the program's autostart
 * entry. Process questions go through ProcessTable, and the list of windowed programs joins it
 * with the X11 window list. The autostart half is a round trip: programBootUp quotes the
 * executable path and writes a desktop entry, and getProgramBootUpInfo reads the same file and
 * undoes that quoting, so the two helpers must stay inverse to each other. The functions keep no
 * state between calls apart from a flag that limits one warning to a single appearance.
 */
#include "utilitieswindows.h"

#include "childprocesshelper.h"
#include "desktopapplicationfinder.h"
#include "processtable.h"
#include "x11desktop.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The leading space separates the flag from the closing quote of the path it is appended to.
const QString runInBackgroundFlag = QStringLiteral(" --RunInBackground");

// An argument inside double quotes of a desktop entry's Exec: the characters
// the entry format reserves are escaped, and a literal percent is doubled.
QString quoteExecArgument(const QString& argument)
{
    QString quoted;
    // For example, /opt/a$b/50% becomes "/opt/a\$b/50%%", quotes included.
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The desktop entry format escapes backslashes once more at the value level.
QString escapeEntryValue(const QString& value)
{
    QString escaped = value;
    // Applied after the quoting, so the \$ made there is stored as \\$ and comes back as \$ when
    // the entry is read.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return escaped;
}

// Exec with its first argument unquoted; the rest is kept as written.
QString unquoteExec(const QString& exec)
{
    // Without an opening quote there is no telling where the path ends, so only the doubled
    // percents are undone, over the whole command.
    if (!exec.startsWith(QLatin1Char('"'))) {
        QString plain = exec;
        return plain.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    QString path;
    // Starts behind the opening quote and stops just past the closing one, leaving i at the rest
    // of the command. "/opt/my app/tb" --RunInBackground thus comes back as /opt/my app/tb
    // --RunInBackground, without quotes.
    int i = 1;
    for (; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A backslash makes the next character literal, so an escaped quote does not end the path.
        if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            path += exec[++i];
        } else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%')) {
            path += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            ++i;
            break;
        } else {
            path += c;
        }
    }
    return path + exec.mid(i);
}

// The program's name in its autostart entry and the entry's file name.
QString entryName()
{
    const QString name = QCoreApplication::applicationName();
    // An unset application name falls back to the executable's file name, so the entry still gets
    // a usable name.
    return name.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : name;
}

} // namespace

bool UtilitiesWindows::applicationIsLaunched(QString application)
{
    const QString wanted = ProcessTable::normalizedName(application);
    // A name that normalizes to nothing counts as not launched.
    if (wanted.isEmpty())
        return false;
    return ProcessTable::launchedNames().contains(wanted);
}

QStringList UtilitiesWindows::getAllProgressInfo()
{
    QStringList paths = ProcessTable::executablePaths();
    for (QString& path : paths)
        path = QDir::toNativeSeparators(path);
    return paths;
}

QList<qint64> UtilitiesWindows::processIdsRunning(const QString& program)
{
    const qint64 self = currentProcessId();
    QList<qint64> running;
    const QList<qint64> pids = ProcessTable::processIds();
    for (qint64 pid : pids) {
        // The comparison is an exact, case-sensitive string match, so a path through a symbolic
        // link does not match the resolved executable.
        if (pid > 1 && pid != self && ProcessTable::executablePath(pid) == program)
            running << pid;
    }
    return running;
}

void UtilitiesWindows::terminateProcess(qint64 pid, bool force)
{
    ::kill(pid_t(pid), force ? SIGKILL : SIGTERM);
}

UtilitiesWindows::DesktopEntry UtilitiesWindows::readDesktopEntry(const QString& path)
{
    const QHash<QString, QString> keys = DesktopApplicationFinder::readEntry(path);
    DesktopEntry entry;
    // A missing key gives an empty string, and the two flags are set only by the exact text
    // "true".
    entry.type = keys.value(QStringLiteral("Type"));
    entry.name = keys.value(QStringLiteral("Name"));
    entry.exec = keys.value(QStringLiteral("Exec"));
    entry.icon = keys.value(QStringLiteral("Icon"));
    entry.workingFolder = keys.value(QStringLiteral("Path"));
    entry.noDisplay = keys.value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    entry.hidden = keys.value(QStringLiteral("Hidden")) == QLatin1String("true");
    return entry;
}

bool UtilitiesWindows::startDesktopEntry(const QString& path)
{
    const DesktopEntry entry = readDesktopEntry(path);
    // The first element is the executable and the rest its arguments; an entry without a command,
    // or a file that cannot be read, ends in an empty list and false.
    const QStringList argv = DesktopApplicationFinder::splitExec(entry.exec);
    if (argv.isEmpty())
        return false;
    const QString folder = entry.workingFolder.isEmpty() ? QDir::homePath() : entry.workingFolder;
    return ChildProcessHelper::startDetached(argv.first(), argv.mid(1), folder);
}

int UtilitiesWindows::runApplicationAsAdministrator(QString path, QStringList arguments, bool wait)
{
    static std::atomic_bool logged{false};
    // The exchange is atomic, so even with calls from several threads the warning appears once,
    // with the path of the first caller.
    if (!logged.exchange(true))
        qWarning() << "runApplicationAsAdministrator: elevated start is not available on this system:"
                   << path;
    return -1;
}

QString UtilitiesWindows::autostartFilePath()
{
    // Both writer and reader of the entry take the file name from here; if the application name
    // changed between the two calls, the earlier entry would no longer be found.
    QString name = entryName();
    // The name becomes a file name: keep it to one path component.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool UtilitiesWindows::programBootUp(bool enable, bool minimised)
{
    const QString filePath = autostartFilePath();
    if (!enable) {
        // Removing an entry that does not exist is success.
        if (QFile::exists(filePath) && !QFile::remove(filePath)) {
            qWarning() << "programBootUp: cannot remove" << filePath;
            return false;
        }
        return true;
    }

    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        qWarning() << "programBootUp: cannot create the autostart folder for" << filePath;
        return false;
    }
    // Two layers of escaping, in this order: quoting for Exec first, then the value-level
    // backslashes when the entry text is built. The background flag is added between them, outside
    // the quotes, so that it stays a separate argument.
    QString exec = quoteExecArgument(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    if (minimised)
        exec += runInBackgroundFlag;
    // Both values go into a single arg call, which substitutes in one pass; chained calls could
    // take a %2 inside the program name for a placeholder.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(escapeEntryValue(entryName()), escapeEntryValue(exec));
    const QByteArray bytes = entry.toUtf8();
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the earlier entry intact.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning() << "programBootUp: cannot write" << filePath << file.errorString();
        return false;
    }
    return true;
}

QString UtilitiesWindows::getProgramBootUpInfo()
{
    const QHash<QString, QString> entry = DesktopApplicationFinder::readEntry(autostartFilePath());
    // A hidden entry counts as removed, so it is reported like a missing one.
    if (entry.value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return {};
    return unquoteExec(entry.value(QStringLiteral("Exec")));
}

QStringList UtilitiesWindows::getAllRunningUIProcessInfo()
{
    QStringList paths;
    // When TB_WINDOW_LIST is set, its file, one path per line, replaces the X11 query completely;
    // if it cannot be read the result is empty rather than the real windows.
    const QString listFile = qEnvironmentVariable("TB_WINDOW_LIST");
    if (!listFile.isEmpty()) {
        QFile file(listFile);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "getAllRunningUIProcessInfo: cannot read" << listFile;
            return {};
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QString path = line.trimmed();
            if (!path.isEmpty() && !paths.contains(path))
                paths.append(path);
        }
        return paths;
    }

    X11Desktop desktop;
    if (!desktop.isOpen())
        return {};
    const QList<quint64> windows = desktop.clientWindows();
    for (quint64 window : windows) {
        // Windows that name no process are passed over. A program with several windows appears
        // once, at the position of its first window.
        const qint64 pid = desktop.windowPid(window);
        if (pid <= 0)
            continue;
        const QString path = QDir::toNativeSeparators(ProcessTable::executablePath(pid));
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

qint64 UtilitiesWindows::currentProcessId()
{
    // Just the system call, which keeps it usable inside a signal handler.
    return qint64(::getpid());
}

quint32 UtilitiesWindows::currentUserId()
{
    return quint32(::getuid());
}

int UtilitiesWindows::forcedEndSignal()
{
    return SIGKILL;
}

qint64 UtilitiesWindows::openFileLimit()
{
    rlimit limit{};
    // RLIM_INFINITY is caught before the conversion to a signed number.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

bool UtilitiesWindows::raiseOpenFileLimit(QString* error)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return true;
    // A process may lift its soft limit up to the hard limit without privileges.
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
        return true;
    // errno is read straight after the failed call, before another call can overwrite it.
    if (error)
        *error = qt_error_string(errno);
    return false;
}
