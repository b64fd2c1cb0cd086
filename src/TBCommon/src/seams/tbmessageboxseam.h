#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

// The answer sources and the log of the message boxes, so that nothing waits
// for a person in a test and a whole-program run can be answered from outside:
//  - in process: setTestAnswers() - the answers in order, then Ok;
//  - for whole programs: the file named by $TB_MSGBOX_SCRIPT - one button name
//    per line ("Ok", "Cancel", "Yes", "No", ... as in
//    QMessageBox::StandardButton; blank lines skipped), read afresh for every
//    box, the n-th box taking the n-th name; Ok once the names run out.
// Whether shown or answered, every box appends one line to the file named by
// $TB_MSGBOX_LOG: kind|title|text|buttons, kind one of information, question,
// warning, error, critical, buttons the names joined by ","; in title and
// text "\" "|" CR and LF are written as \\ \| \r \n.
// Shared by the main program's boxes and the companion programs' own.
class TBMessageBoxSeam
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    static void setTestAnswers(const QList<Button>& answers);
    static void clearTestAnswers();

    // The name used in the script and the log ("Ok", "Cancel", ...), and back;
    // NoButton for an unknown name.
    static QString buttonName(Button button);
    static Button buttonFromName(const QString& name);

    // Appends the box's log line and, while an answer source is active, takes
    // its next answer into *answer and returns true (the box is then not shown).
    static bool logAndTakeAnswer(const char* kind, const QString& title, const QString& text, Buttons buttons,
                                 Button* answer);
};
