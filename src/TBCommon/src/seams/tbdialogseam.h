#pragma once

#include <QString>
#include <QStringList>

// The answer sources and the log of the program's file and colour dialogs, so
// that nothing waits for a person in a test and a whole-program run can be
// answered from outside:
//  - in process: setTestAnswers() - the answers in order, then cancel;
//  - for whole programs: the file named by $TB_DIALOG_SCRIPT - one answer per
//    line, read afresh for every dialog, the n-th dialog taking the n-th line:
//    a path, several paths joined by "|", a colour as "#rrggbb"; an empty line
//    or the end of the file cancels.
// Whether shown or answered, every dialog appends one line to the file named by
// $TB_DIALOG_LOG: kind|title|dir|filter, kind one of open, openMany, save,
// folder, colour; "\" "|" CR and LF written as \\ \| \r \n.
// Qt Core only: the companion programs' dialogs follow the same sources.
class TBDialogSeam
{
public:
    static void setTestAnswers(const QStringList& answers);
    static void clearTestAnswers();

    // Appends the dialog's log line and, while an answer source is active,
    // takes its next answer into *answer (empty: cancel) and returns true.
    static bool logAndTakeAnswer(const char* kind, const QString& title, const QString& dir, const QString& filter,
                                 QString* answer);
    // The text as the log writes it.
    static QString escaped(QString text);
};
