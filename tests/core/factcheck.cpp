/*
 * Checks the C and C++ sources below src and platform for two things: string literals that spell a
 * known id outside the files that may hold it, and quoted includes that reach a file on a higher
 * floor. programIds gathers the ids from the catalogue, the JSON resources and the declared
 * built-ins, and its result is what scan expects. scan then cuts each file into tokens, resolves
 * the includes to paths below the root and compares the literals with the id sets. Nothing is kept
 * between calls.
 */
#include "factcheck.h"

#include "core/tbbuiltinactions.h"
#include "core/tbmodelcatalogue.h"
#include "utilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// Bottom to top; the first entry a path matches gives its floor. An entry
// ending in '/' is a folder, any other one file.
struct FloorEntry
{
    // Relative to the root, with forward slashes.
    const char* path;
    // A file may include from its own floor or a lower one.
    int floor;
};

// Single files and inner folders must stand before the folders around them:
// "src/TBCommon/src/tbtypes.h" also begins with "src/TBCommon/src/", and would get 3 instead of 0
// if that entry came first.
constexpr FloorEntry floors[] = {
    {"src/TBCommon/src/imagestruct.h", 0},
    {"src/TBCommon/src/profileinformation.h", 0},
    {"src/TBCommon/src/tbtypes.h", 0},
    {"src/TBCommon/src/tbtypes.cpp", 0},
    {"src/TBCommon/src/language/", 0},
    {"src/TBCommon/src/seams/", 0},
    {"platform/", 1},
    {"src/core/", 2},
    {"src/TBCommon/src/", 3},  // Utilities
    {"src/profiles/", 4},
    {"src/plugins/", 5},
    {"src/", 6},
};

// Folders a quoted include is looked up in after the including file's own,
// in the order the build's include paths have them.
const QStringList includeFolders = {
    QStringLiteral("src"),
    QStringLiteral("src/TBCommon/src"),
    QStringLiteral("src/TBCommon/src/language"),
    QStringLiteral("src/TBCommon/src/seams"),
};

// The home tests look at the bare file name, so the folder plays no part. A prefix lets a header
// and its .cpp through alike.
bool isModelHome(const QString& base)
{
    return base.startsWith(QLatin1String("tbmodelcatalogue")) || base == QLatin1String("tbkeyimagemodels.h")
           || base == QLatin1String("tbpagemodels.h");
}

bool isEditionHome(const QString& base)
{
    return base.startsWith(QLatin1String("tbcoreconfiguration"));
}

// The full name is compared here, so the header alone is a home.
bool isBuiltInHome(const QString& base)
{
    return base == QLatin1String("tbbuiltinactions.h");
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A backslash-newline at i (LF or CRLF); the length it takes, 0 for none.
int spliceAt(const QString& s, int i)
{
    // i must be a valid index; the characters after it are checked against the size first.
    if (s.at(i) != QLatin1Char('\\'))
        return 0;
    if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
        return 2;
    if (i + 2 < s.size() && s.at(i + 1) == QLatin1Char('\r') && s.at(i + 2) == QLatin1Char('\n'))
        return 3;
    return 0;
}

bool isRawPrefix(const QStringRef& word)
{
    // The whole word has to match, so an identifier that merely ends in R does not start a raw
    // string.
    return word == QLatin1String("R") || word == QLatin1String("u8R") || word == QLatin1String("uR")
           || word == QLatin1String("UR") || word == QLatin1String("LR");
}

} // namespace

QString FactFault::toString() const
{
    // text and kind go in with one arg call, so a "%4" inside the literal is printed as it is and
    // not replaced by the kind.
    QString s = QStringLiteral("%1:%2: \"%3\" %4").arg(file).arg(line).arg(text, kind);
    if (!detail.isEmpty())
        s += QLatin1Char(' ') + detail;
    return s;
}

FactIds FactCheck::programIds(const QString& root)
{
    FactIds ids;
    const QStringList models = TBModelCatalogue::modelIds();
    // Sets, because scan looks up every literal of every file in them.
    ids.models = QSet<QString>(models.begin(), models.end());

    // The field, not the file name: several files belong to one edition.
    const QDir editions(root + QStringLiteral("/src/resources/editions"));
    for (const QString& name : editions.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const QString id = Utilities::readJsonFile(editions.filePath(name)).value(QLatin1String("SoftwareUUID")).toString();
        // An empty id is left out: it would match every empty literal in the sources.
        if (!id.isEmpty())
            ids.editions.insert(id);
    }

    const QDir plugins(root + QStringLiteral("/src/resources/programfolder/plugins"));
    for (const QString& folder : plugins.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QJsonObject manifest = Utilities::readJsonFile(plugins.filePath(folder + QStringLiteral("/manifest.json")));
        for (const QJsonValue& action : manifest.value(QLatin1String("Actions")).toArray()) {
            const QString id = action.toObject().value(QLatin1String("UUID")).toString();
            if (!id.isEmpty())
                ids.builtIns.insert(id);
        }
    }
    // Ids that a manifest has already given merge in the set.
    for (const QString& id : TBBuiltInActions::declaredIds())
        ids.builtIns.insert(id);
    return ids;
}

int FactCheck::floorOf(const QString& path)
{
    for (const FloorEntry& e : floors) {
        const QLatin1String entry(e.path);
        // "src/core/tblog.h" matches the folder entry "src/core/" and gets 2; an entry without the
        // final slash needs the very same path.
        if (entry.endsWith(QLatin1Char('/')) ? path.startsWith(entry) : path == entry)
            return e.floor;
    }
    // No floor, as for a path below tests/. It is lower than all real floors, so including such a
    // file is never upward.
    return -1;
}

QVector<FactCheck::Token> FactCheck::tokens(const QString& s)
{
    // One pass over the text: each branch below takes a whole piece, moves i behind it and starts
    // the loop again. Comments and character literals have to be taken whole, or a quote inside
    // them would open a false string.
    QVector<Token> out;
    const int n = s.size();
    int i = 0;
    int line = 1;
    bool lineStart = true;  // nothing but blanks and comments since the last newline
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\f')
            || c == QLatin1Char('\v')) {
            ++i;
            continue;
        }
        // lineStart stays as it is, since a spliced line goes on logically; only the line count
        // moves.
        if (const int splice = spliceAt(s, i)) {
            i += splice;
            ++line;
            continue;
        }
        if (s.midRef(i, 2) == QLatin1String("//")) {
            // A backslash at its end carries a line comment on to the next line.
            while (i < n && s.at(i) != QLatin1Char('\n')) {
                // The newline that ends the comment is left to the main loop, which counts it and
                // sets lineStart.
                if (const int splice = spliceAt(s, i)) {
                    i += splice;
                    ++line;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (s.midRef(i, 2) == QLatin1String("/*")) {
            int end = s.indexOf(QLatin1String("*/"), i + 2);
            // A comment that is never closed takes the rest of the text.
            end = end < 0 ? n : end + 2;
            line += s.midRef(i, end - i).count(QLatin1Char('\n'));
            i = end;
            continue;
        }
        // A # later in a line, such as the one that makes a string of a macro argument, is no
        // directive.
        if (c == QLatin1Char('#') && lineStart) {
            lineStart = false;
            int j = i + 1;
            while (j < n && (s.at(j) == QLatin1Char(' ') || s.at(j) == QLatin1Char('\t')))
                ++j;
            int w = j;
            while (w < n && isWordChar(s.at(w)))
                ++w;
            if (s.midRef(j, w - j) == QLatin1String("include")) {
                while (w < n && (s.at(w) == QLatin1Char(' ') || s.at(w) == QLatin1Char('\t')))
                    ++w;
                if (w < n && s.at(w) == QLatin1Char('"')) {
                    const int close = s.indexOf(QLatin1Char('"'), w + 1);
                    const int eol = s.indexOf(QLatin1Char('\n'), w + 1);
                    // The closing quote must come before the end of the line. The name is taken
                    // without reading escapes, as it is a path and not a string.
                    if (close > 0 && (eol < 0 || close < eol)) {
                        out.append({Token::Include, line, s.mid(w + 1, close - w - 1)});
                        i = close + 1;
                        continue;
                    }
                }
            }
            // Other directives are read on as code: a macro's literals count.
            i = w;
            // w is at least one past the #, so the loop moves on. An include in angle brackets
            // also ends here and gives no token.
            continue;
        }
        lineStart = false;
        if (c == QLatin1Char('\'')) {
            // A character literal ('"', '\''), never past the end of its line.
            int j = i + 1;
            // A backslash takes the next character with it, so the middle quote of '\'' does not
            // end the literal. j may pass n this way, which the loop conditions allow for.
            while (j < n && s.at(j) != QLatin1Char('\'') && s.at(j) != QLatin1Char('\n'))
                j += s.at(j) == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The token carries the line its literal opens on, even when splices carry it further
            // down.
            const int startLine = line;
            QString text;
            int j = i + 1;
            while (j < n && s.at(j) != QLatin1Char('"') && s.at(j) != QLatin1Char('\n')) {
                // A splice leaves no trace in the text: "ab", backslash, newline, "cd" reads as
                // abcd.
                if (const int splice = spliceAt(s, j)) {
                    j += splice;
                    ++line;
                } else if (s.at(j) == QLatin1Char('\\') && j + 1 < n) {
                    // Both characters are kept as written. That steps over an escaped quote, and
                    // the text compared later is the source spelling, not the decoded value.
                    text += s.midRef(j, 2);
                    j += 2;
                } else {
                    text += s.at(j);
                    ++j;
                }
            }
            out.append({Token::Literal, startLine, text});
            i = j + 1;
            continue;
        }
        // Words are taken whole, so that the prefix test sees the complete word before a quote.
        if (isWordChar(c)) {
            // A number may hold digit separators (1'000), which are no character literal.
            const bool number = c.isDigit();
            int j = i;
            while (j < n
                   && (isWordChar(s.at(j))
                       || (number && s.at(j) == QLatin1Char('\'') && j + 1 < n && isWordChar(s.at(j + 1)))))
                ++j;
            if (j < n && s.at(j) == QLatin1Char('"') && isRawPrefix(s.midRef(i, j - i))) {
                const int open = s.indexOf(QLatin1Char('('), j + 1);
                if (open < 0)
                    break;
                // For R"x(a"b)x" the delimiter is )x" and the text is a"b; quotes, backslashes and
                // newlines inside are plain text.
                const QString delimiter = QLatin1Char(')') + s.mid(j + 1, open - j - 1) + QLatin1Char('"');
                int close = s.indexOf(delimiter, open + 1);
                if (close < 0)
                    close = n;
                out.append({Token::Literal, line, s.mid(open + 1, close - open - 1)});
                // For an unclosed raw string close is n, and adding the delimiter would run past
                // the end.
                const int end = std::min(n, close + int(delimiter.size()));
                line += s.midRef(i, end - i).count(QLatin1Char('\n'));
                i = end;
                continue;
            }
            // Other prefixes (u8, u, U, L) end here and their literal is read next.
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

QVector<FactFault> FactCheck::scan(const QString& root, const FactIds& ids)
{
    const QDir rootDir(root);
    QStringList files;
    for (const QString& top : {QStringLiteral("src"), QStringLiteral("platform")}) {
        // The iterator promises no order, hence the sort below, which makes the faults come out
        // the same on each run.
        QDirIterator it(rootDir.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.c")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = rootDir.relativeFilePath(it.next());
            if (!rel.startsWith(QLatin1String("src/resources/")))
                files << rel;
        }
    }
    std::sort(files.begin(), files.end());

    // The order counts: the first folder that holds the name decides which file is meant.
    QStringList folders = includeFolders;
    for (const QString& lib : QDir(rootDir.filePath(QStringLiteral("platform"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << QStringLiteral("platform/") + lib;

    const QString prefix = TBBuiltInActions::Prefix;
    QSet<QString> suffixes;
    for (const QString& id : ids.builtIns) {
        // Code can build an id from the prefix and a literal, so the remainder is looked for by
        // itself too.
        if (id.startsWith(prefix))
            suffixes.insert(id.mid(prefix.size()));
    }

    auto resolve = [&](const QString& file, const QString& name) -> QString {
        QStringList candidates{QFileInfo(file).path() + QLatin1Char('/') + name};
        for (const QString& folder : folders)
            candidates << folder + QLatin1Char('/') + name;
        for (const QString& candidate : candidates) {
            // floorOf compares plain prefixes, so "src/core/../plugins/a.h" must become
            // "src/plugins/a.h" before it is asked.
            const QString clean = QDir::cleanPath(candidate);
            if (QFileInfo(rootDir.filePath(clean)).isFile())
                return clean;
        }
        return QString();  // Qt's or the system's
    };

    QVector<FactFault> faults;
    for (const QString& file : files) {
        QFile f(rootDir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) {
            faults.append({file, 0, QString(), QStringLiteral("unreadable"), QString()});
            continue;
        }
        const QString base = QFileInfo(file).fileName();
        const int floor = floorOf(file);
        for (const Token& t : tokens(QString::fromUtf8(f.readAll()))) {
            if (t.kind == Token::Include) {
                const QString target = resolve(file, t.text);
                const int targetFloor = target.isEmpty() ? -1 : floorOf(target);
                // From src/core/ (2) to src/plugins/ (5) is a fault, shown as "floor 2 -> 5". An
                // unresolved include has -1 and passes, as every scanned file is on floor 0 or
                // above.
                if (targetFloor > floor) {
                    faults.append({file, t.line, t.text, QStringLiteral("upward include"),
                                   QStringLiteral("of %1 (floor %2 -> %3)").arg(target).arg(floor).arg(targetFloor)});
                }
                continue;
            }
            // An id of two kinds may sit in the home of either.
            QStringList kinds;
            bool atHome = false;
            // The literal must equal the id; an id inside a longer text does not count.
            if (ids.models.contains(t.text)) {
                kinds << QStringLiteral("model id");
                atHome = atHome || isModelHome(base);
            }
            if (ids.editions.contains(t.text)) {
                kinds << QStringLiteral("edition id");
                atHome = atHome || isEditionHome(base);
            }
            // At most one built-in kind is named, the whole id before the form with = and that
            // before the suffix.
            QString builtIn;
            if (ids.builtIns.contains(t.text))
                builtIn = QStringLiteral("built-in id");
            else if (t.text.startsWith(QLatin1Char('=')) && ids.builtIns.contains(t.text.mid(1)))
                builtIn = QStringLiteral("built-in =id");
            else if (suffixes.contains(t.text))
                builtIn = QStringLiteral("built-in suffix");
            if (!builtIn.isEmpty()) {
                kinds << builtIn;
                atHome = atHome || isBuiltInHome(base);
            }
            // One fault per literal, with its kinds joined, as in "model id + edition id".
            if (!kinds.isEmpty() && !atHome)
                faults.append({file, t.line, t.text, kinds.join(QStringLiteral(" + ")), QString()});
        }
    }
    return faults;
}
