#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Finds the desktop's application for a kind of task (a calculator, a music
// player, the settings, the web browser) among the XDG desktop entries and
// gives its command line as argv, ready to start without a shell.
class DesktopApplicationFinder
{
public:
    // The default application of the first MIME type that has one
    // (mimeapps.list), else the first entry whose Categories hold every
    // category of one of the sets, tried in order. `url` replaces the entry's
    // %u/%U/%f/%F field code; other field codes are dropped. Empty when none.
    static QStringList find(const QStringList& mimeTypes,
                            const QList<QStringList>& categorySets,
                            const QString& url = QString());

    // The argv of an Exec value (quoting and field codes of the desktop
    // entry format).
    static QStringList splitExec(const QString& exec, const QString& url = QString());

    // The [Desktop Entry] group of a desktop entry file, key to value, with
    // the value escapes (\s \n \t \r \\) undone; the first of a repeated key
    // wins. Empty when the file cannot be read or is larger than 1 MiB.
    static QHash<QString, QString> readEntry(const QString& path);
};
