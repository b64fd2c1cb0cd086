#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class LanguageUtilities;
class QWidget;

// The standard modal boxes of the program. Each returns the button pressed
// (NoButton when the box was closed without one); the texts of the common
// buttons come from the translation object.
//
// So that nothing ever waits for a person in a test, the answer sources of
// TBMessageBoxSeam ($TB_MSGBOX_SCRIPT, in-process answers) replace the box
// when present; then no box is shown. Whether shown or answered, every box
// appends its line to $TB_MSGBOX_LOG (the format is described there).
class CustomMessageBox
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    static Button showInformation(LanguageUtilities* language, QWidget* parent, const QString& title,
                                  const QString& text, Buttons buttons = QMessageBox::Ok,
                                  Button defaultButton = QMessageBox::NoButton);
    static Button showQuestion(LanguageUtilities* language, QWidget* parent, const QString& title,
                               const QString& text,
                               Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                               Button defaultButton = QMessageBox::NoButton);
    static Button showWarning(LanguageUtilities* language, QWidget* parent, const QString& title,
                              const QString& text, Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);
    static Button showError(LanguageUtilities* language, QWidget* parent, const QString& title,
                            const QString& text, Buttons buttons = QMessageBox::Ok,
                            Button defaultButton = QMessageBox::NoButton);
    static Button showCritical(LanguageUtilities* language, QWidget* parent, const QString& title,
                               const QString& text, Buttons buttons = QMessageBox::Ok,
                               Button defaultButton = QMessageBox::NoButton);

    // Answers the following boxes in process, in order, then Ok; takes over
    // from $TB_MSGBOX_SCRIPT until clearTestAnswers().
    static void setTestAnswers(const QList<QMessageBox::StandardButton>& answers);
    static void clearTestAnswers();

    // The name used in the script and the log ("Ok", "Cancel", ...), and back;
    // NoButton for an unknown name.
    static QString buttonName(Button button);
    static Button buttonFromName(const QString& name);

    // For questions of the program's own dialogs: appends the box's log line
    // and, while an answer source is active, takes its next answer into
    // *answer and returns true (the dialog is then not shown).
    static bool logAndTakeSeamAnswer(const char* kind, const QString& title, const QString& text,
                                     Buttons buttons, Button* answer);

private:
    static Button show(const char* kind, QMessageBox::Icon icon, LanguageUtilities* language,
                       QWidget* parent, const QString& title, const QString& text,
                       Buttons buttons, Button defaultButton);
};
