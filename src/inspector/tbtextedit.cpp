/*
 * Sorts each key press into cases tried in order: the listed keys, select-all and copy go to
 * QTextEdit, paste is swallowed, a single hex digit is inserted, and the rest ends in an error
 * box.
 */
#include "inspector/tbtextedit.h"

#include "custommessagebox.h"
#include "languageutilities.h"

#include <QKeyEvent>

TBTextEdit::TBTextEdit(QWidget* parent) : QTextEdit(parent)
{
}

void TBTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Modifier and lock keys arrive as key presses of their own: without Shift in this list,
    // typing a capital A would raise the error box.
    static const QList<int> editingKeys{
        Qt::Key_Tab,      Qt::Key_Backspace, Qt::Key_Insert,   Qt::Key_Delete,     Qt::Key_Pause,
        Qt::Key_Home,     Qt::Key_End,       Qt::Key_Left,     Qt::Key_Up,         Qt::Key_Right,
        Qt::Key_Down,     Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Shift,      Qt::Key_Control,
        Qt::Key_Meta,     Qt::Key_Alt,       Qt::Key_CapsLock, Qt::Key_NumLock,    Qt::Key_ScrollLock,
        Qt::Key_Menu};
    if (editingKeys.contains(event->key()) || event->matches(QKeySequence::SelectAll)
        || event->matches(QKeySequence::Copy)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    static const QString hexDigits = QStringLiteral("0123456789abcdefABCDEF");
    if (typed.size() == 1 && hexDigits.contains(typed.at(0))) {
        const QString current = toPlainText();
        // A space is due after a full pair: "01" (size 2) and "01 0a" (character 3 is "0") get
        // one, "01 0" (character 2 is the space) does not.
        const bool pairDone = current.size() == 2 || (current.size() > 2 && current.at(current.size() - 2) != u' ');
        if (pairDone)
            insertPlainText(QStringLiteral(" "));
        insertPlainText(typed);
        event->accept();
        return;
    }
    event->ignore();
    LanguageUtilities* language = LanguageUtilities::instance();
    CustomMessageBox::showError(
        language, nullptr, language->translate(QStringLiteral("Error"), QStringLiteral("错误")),
        language->translate(QStringLiteral("PleaseEnterCorrectFormat"),
                            QStringLiteral("请输入正确的格式 0-9 a-f A-F 例如01 0a 0F")),
        QMessageBox::Ok, QMessageBox::NoButton);
}
