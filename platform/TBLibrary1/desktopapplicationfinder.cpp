/*
 * Searches the XDG desktop entries for an application and turns its Exec line into an argument
 * list. A search first maps entry ids to files over the application folders, then tries the
 * default applications listed for the MIME types, and after that compares categories. Both stages
 * read an entry through the same parser, put it to the same usability test and end in the same
 * Exec splitting. Nothing is kept between calls, so each search reads the folders and files again.
 */
#include "desktopapplicationfinder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// An unset or empty value gives the fallback list. Empty parts are skipped and paths are cleaned,
// so "/a/::/b" gives "/a" and "/b".
QStringList splitPathList(const QString& value, const QString& fallback)
{
    const QString list = value.isEmpty() ? fallback : value;
    QStringList dirs;
    for (const QString& d : list.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << QDir::cleanPath(d);
    return dirs;
}

QString dataHome()
{
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : v;
}

QString configHome()
{
    const QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : v;
}

// Application folders, the user's first.
QStringList applicationDirs()
{
    QStringList dirs{dataHome()};
    dirs << splitPathList(qEnvironmentVariable("XDG_DATA_DIRS"),
                          QStringLiteral("/usr/local/share:/usr/share"));
    for (QString& d : dirs)
        d += QStringLiteral("/applications");
    return dirs;
}

// Works left to right, so an escaped backslash cannot combine with the letter after it: two
// backslashes and an "s" give a backslash and an "s", not a space. Unknown escapes keep their
// backslash, which leaves sequences such as an escaped quote for splitExec to resolve. A lone
// backslash at the end stays.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\'); out += next; break;
        }
    }
    return out;
}

// Desktop-file id to file, the first folder holding an id winning.
QHash<QString, QString> allEntries(QStringList* order)
{
    QHash<QString, QString> byId;
    for (const QString& dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        // The iterator promises no order; sorting makes the search give the same result on each
        // run.
        found.sort();
        for (const QString& path : qAsConst(found)) {
            QString id = QDir(dir).relativeFilePath(path);
            // A file in a subfolder gets its folder name into the id: "kde/calc.desktop" becomes
            // "kde-calc.desktop".
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // A user's entry thus masks the system entry of the same id, even when the user's one
            // turns out to be hidden or unusable. The separate list is needed because QHash keeps
            // no order.
            if (!byId.contains(id)) {
                byId.insert(id, path);
                order->append(id);
            }
        }
    }
    return byId;
}

// A missing Type counts as an application. A TryExec that names no executable rules the entry out,
// as does an empty Exec.
bool usableEntry(const QHash<QString, QString>& entry)
{
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return false;
    if (entry.value(QStringLiteral("Type"), QStringLiteral("Application"))
        != QLatin1String("Application"))
        return false;
    const QString tryExec = entry.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty()
        && !QFileInfo(tryExec).isExecutable())
        return false;
    return !entry.value(QStringLiteral("Exec")).isEmpty();
}

// Default applications of a MIME type from the mimeapps.list files, in order.
QStringList defaultsFor(const QString& mimeType)
{
    // The order of this list is the precedence: the user's configuration, the system
    // configuration, then the application folders. Ids are collected in that order and the caller
    // takes the first usable one.
    QStringList files{configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString& d : splitPathList(qEnvironmentVariable("XDG_CONFIG_DIRS"),
                                          QStringLiteral("/etc/xdg")))
        files << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : applicationDirs())
        files << d + QStringLiteral("/mimeapps.list") << d + QStringLiteral("/defaults.list");

    QStringList ids;
    for (const QString& path : qAsConst(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        bool inDefaults = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            // The "=" belongs to the comparison, so looking for "image/svg" does not pick up a
            // line for "image/svg+xml".
            if (inDefaults && line.startsWith(mimeType + QLatin1Char('=')))
                ids << line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    }
    return ids;
}

} // namespace

QHash<QString, QString> DesktopApplicationFinder::readEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024)
        return keys;
    QTextStream in(&file);
    // QTextStream would otherwise decode with the locale's codec, and names and paths outside
    // ASCII could come out wrong.
    in.setCodec("UTF-8");
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Only the first "=" separates key and value, so "Exec=env A=b app" keeps "env A=b app"
        // whole. Lines without "=" or with nothing before it are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

// Splits into words first and fills in field codes afterwards, so a url with spaces or quotes
// stays one argument. With the url "a b", the text viewer %i --file=%f %% gives "viewer",
// "--file=a b" and "%".
QStringList DesktopApplicationFinder::splitExec(const QString& exec, const QString& url)
{
    QStringList args;
    QString current;
    bool inToken = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote may open in the middle of a word and continues it: x"y z" is the single word
            // "xy z".
            quoted = inToken = true;
        } else if (c.isSpace()) {
            if (inToken)
                args << current;
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    // The last word has no space behind it to end it; an unclosed quote ends here too.
    if (inToken)
        args << current;

    QStringList argv;
    for (const QString& arg : qAsConst(args)) {
        static const QStringList fileCodes{"%u", "%U", "%f", "%F"};
        // A file code standing alone becomes the url, or vanishes without one, so the program is
        // not handed an empty argument.
        if (fileCodes.contains(arg)) {
            if (!url.isEmpty())
                argv << url;
            continue;
        }
        QString out;
        for (int i = 0; i < arg.size(); ++i) {
            if (arg.at(i) != QLatin1Char('%') || i + 1 >= arg.size()) {
                out += arg.at(i);
                continue;
            }
            const QChar code = arg.at(++i);
            if (code == QLatin1Char('%'))
                out += code;
            else if (QStringLiteral("uUfF").contains(code))
                out += url;
            // Every other field code (%i, %c, %k and the deprecated ones) is dropped.
        }
        // An argument made only of dropped codes, such as %i, leaves nothing and is omitted.
        if (!out.isEmpty())
            argv << out;
    }
    return argv;
}

QStringList DesktopApplicationFinder::find(const QStringList& mimeTypes,
                                           const QList<QStringList>& categorySets,
                                           const QString& url)
{
    QStringList order;
    const QHash<QString, QString> entries = allEntries(&order);

    for (const QString& mime : mimeTypes) {
        for (const QString& id : defaultsFor(mime)) {
            const QString path = entries.value(id);
            // The lists may name applications that are not installed in any of the folders.
            if (path.isEmpty())
                continue;
            const auto entry = readEntry(path);
            if (usableEntry(entry))
                return splitExec(entry.value(QStringLiteral("Exec")), url);
        }
    }
    // Keeps entries already read, so a second category set does not read the same files again.
    QHash<QString, QHash<QString, QString>> parsed;
    // The sets form the outer loop: a match for an earlier set in the last folder beats a match
    // for a later set in the user's own folder.
    for (const QStringList& wanted : categorySets) {
        for (const QString& id : qAsConst(order)) {
            if (!parsed.contains(id))
                parsed.insert(id, readEntry(entries.value(id)));
            const auto& entry = parsed[id];
            const QStringList cats =
                entry.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // An empty set matches nothing; starting from true would make it accept the first
            // usable entry.
            bool all = !wanted.isEmpty();
            for (const QString& c : wanted)
                all = all && cats.contains(c);
            if (all && usableEntry(entry))
                return splitExec(entry.value(QStringLiteral("Exec")), url);
        }
    }
    return {};
}
