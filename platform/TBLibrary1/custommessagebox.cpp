/*
 * Shows a modal message box, or returns a prepared answer in its place. The five public kinds
 * differ in their log word and icon and meet in one function, which asks the seam first, then
 * checks that widgets can be used, and only then builds a box. The box runs on the GUI thread: a
 * call from there runs it directly, a call from a worker blocks until the GUI thread has the
 * answer. The seam keeps the state of the answers, none is held here.
 */
#include "custommessagebox.h"

#include "languageutilities.h"
#include "tbmessageboxseam.h"

#include <QApplication>
#include <QAbstractButton>
#include <QThread>
#include <QtDebug>

namespace {

// Button texts by translation key with their default.
struct ButtonText
{
    // The key is looked up in the translation object; the default text goes along with it.
    QMessageBox::StandardButton button;
    const char* key;
    const char* defaultText;
};

// A button that is not in this table keeps the text Qt gives it. The default texts are UTF-8, the
// keys plain Latin-1, and show() decodes them accordingly.
const ButtonText buttonTexts[] = {
    {QMessageBox::Ok, "Ok", "确定"},       {QMessageBox::Cancel, "Cancel", "取消"},
    {QMessageBox::Yes, "Yes", "是"},       {QMessageBox::No, "No", "否"},
    {QMessageBox::Close, "Close", "关闭"}, {QMessageBox::Save, "Save", "保存"},
};

} // namespace

// Names are kept in the seam, so that this class and the seam share one spelling.
QString CustomMessageBox::buttonName(Button button)
{
    return TBMessageBoxSeam::buttonName(button);
}

CustomMessageBox::Button CustomMessageBox::buttonFromName(const QString& name)
{
    return TBMessageBoxSeam::buttonFromName(name);
}

// The answers go to the seam, so they also serve dialogs that ask through logAndTakeSeamAnswer().
void CustomMessageBox::setTestAnswers(const QList<QMessageBox::StandardButton>& answers)
{
    TBMessageBoxSeam::setTestAnswers(answers);
}

void CustomMessageBox::clearTestAnswers()
{
    TBMessageBoxSeam::clearTestAnswers();
}

// A false result means that the caller has to show its own dialog; the log line is written by
// then.
bool CustomMessageBox::logAndTakeSeamAnswer(const char* kind, const QString& title, const QString& text,
                                            Buttons buttons, Button* answer)
{
    return TBMessageBoxSeam::logAndTakeAnswer(kind, title, text, buttons, answer);
}

// The order of the checks matters: the seam is asked before the application is looked at, so
// prepared answers work in a program without widgets.
CustomMessageBox::Button CustomMessageBox::show(const char* kind, QMessageBox::Icon icon,
                                                LanguageUtilities* language, QWidget* parent,
                                                const QString& title, const QString& text,
                                                Buttons buttons, Button defaultButton)
{
    Button answer = QMessageBox::NoButton;
    if (logAndTakeSeamAnswer(kind, title, text, buttons, &answer))
        return answer;

    // A QMessageBox needs a QApplication; a plain QCoreApplication or none at all fails the cast.
    // The caller gets NoButton, the same value as for a box closed without a button.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning() << "CustomMessageBox: no widget application for the box" << title;
        return QMessageBox::NoButton;
    }
    if (!language)
        language = LanguageUtilities::instance();
    // Captures by reference, so the change to parent further down is seen when the box is built.
    // The references stay valid because show() does not return before run() has finished.
    auto run = [&]() -> Button {
        QMessageBox box(icon, title, text, buttons, parent);
        // Texts quote names from outside (packs, plugins): never read as markup.
        box.setTextFormat(Qt::PlainText);
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        // box.button() gives null for a button the box does not have: with Yes | No only those two
        // entries of the table set a text.
        for (const ButtonText& entry : buttonTexts) {
            if (QAbstractButton* button = box.button(entry.button))
                button->setText(language->translate(QString::fromLatin1(entry.key),
                                                    QString::fromUtf8(entry.defaultText)));
        }
        box.exec();
        // When no button was clicked, clickedButton() is null and the result is NoButton.
        return box.standardButton(box.clickedButton());
    };
    if (QThread::currentThread() == qApp->thread())
        return run();

    // Boxes belong to the GUI thread; a worker waits there for the answer and
    // gives up its parent, which lives on another thread.
    parent = nullptr;
    Button result = QMessageBox::NoButton;
    // A blocking queued call to one's own thread would wait for ever, hence the thread check
    // above. The GUI thread must be running its event loop, or the worker stays blocked.
    QMetaObject::invokeMethod(qApp, [&] { result = run(); }, Qt::BlockingQueuedConnection);
    return result;
}

CustomMessageBox::Button CustomMessageBox::showInformation(LanguageUtilities* language,
                                                           QWidget* parent, const QString& title,
                                                           const QString& text, Buttons buttons,
                                                           Button defaultButton)
{
    return show("information", QMessageBox::Information, language, parent, title, text, buttons,
                defaultButton);
}

CustomMessageBox::Button CustomMessageBox::showQuestion(LanguageUtilities* language,
                                                        QWidget* parent, const QString& title,
                                                        const QString& text, Buttons buttons,
                                                        Button defaultButton)
{
    return show("question", QMessageBox::Question, language, parent, title, text, buttons,
                defaultButton);
}

CustomMessageBox::Button CustomMessageBox::showWarning(LanguageUtilities* language,
                                                       QWidget* parent, const QString& title,
                                                       const QString& text, Buttons buttons,
                                                       Button defaultButton)
{
    return show("warning", QMessageBox::Warning, language, parent, title, text, buttons,
                defaultButton);
}

// Uses the same icon as showCritical(); the two differ only in the kind passed on, "error" or
// "critical".
CustomMessageBox::Button CustomMessageBox::showError(LanguageUtilities* language, QWidget* parent,
                                                     const QString& title, const QString& text,
                                                     Buttons buttons, Button defaultButton)
{
    return show("error", QMessageBox::Critical, language, parent, title, text, buttons,
                defaultButton);
}

CustomMessageBox::Button CustomMessageBox::showCritical(LanguageUtilities* language,
                                                        QWidget* parent, const QString& title,
                                                        const QString& text, Buttons buttons,
                                                        Button defaultButton)
{
    return show("critical", QMessageBox::Critical, language, parent, title, text, buttons,
                defaultButton);
}
