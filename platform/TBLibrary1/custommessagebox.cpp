#include "custommessagebox.h"

#include "languageutilities.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QAbstractButton>
#include <QStringList>
#include <QThread>
#include <QtDebug>

namespace {

struct Seam
{
    QMutex mutex;
    bool inProcess = false;
    QList<QMessageBox::StandardButton> answers;
    int scriptIndex = 0; // boxes answered from $TB_MSGBOX_SCRIPT so far
};

Seam& seam()
{
    static Seam s;
    return s;
}

// Button texts by translation key with their default.
struct ButtonText
{
    QMessageBox::StandardButton button;
    const char* key;
    const char* defaultText;
};

const ButtonText buttonTexts[] = {
    {QMessageBox::Ok, "Ok", "确定"},       {QMessageBox::Cancel, "Cancel", "取消"},
    {QMessageBox::Yes, "Yes", "是"},       {QMessageBox::No, "No", "否"},
    {QMessageBox::Close, "Close", "关闭"}, {QMessageBox::Save, "Save", "保存"},
};

QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('|'), QLatin1String("\\|"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

QMetaEnum buttonEnum()
{
    const QMetaObject& mo = QMessageBox::staticMetaObject;
    return mo.enumerator(mo.indexOfEnumerator("StandardButtons"));
}

// In the order of their values: Ok before Cancel, Yes before No.
QStringList buttonNames(QMessageBox::StandardButtons buttons)
{
    QStringList names;
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons & bit)
            names << CustomMessageBox::buttonName(static_cast<QMessageBox::StandardButton>(bit));
    }
    return names;
}

void appendLog(const char* kind, const QString& title, const QString& text,
               QMessageBox::StandardButtons buttons)
{
    const QString path = qEnvironmentVariable("TB_MSGBOX_LOG");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning() << "CustomMessageBox: cannot append to" << path;
        return;
    }
    const QString line = QString::fromLatin1(kind) + QLatin1Char('|') + escaped(title)
                         + QLatin1Char('|') + escaped(text) + QLatin1Char('|')
                         + buttonNames(buttons).join(QLatin1Char(',')) + QLatin1Char('\n');
    file.write(line.toUtf8());
}

// The answer of a seam, or NoButton with `*answered` false when no seam is on.
QMessageBox::StandardButton seamAnswer(bool* answered)
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    *answered = true;
    if (s.inProcess)
        return s.answers.isEmpty() ? QMessageBox::Ok : s.answers.takeFirst();

    const QString path = qEnvironmentVariable("TB_MSGBOX_SCRIPT");
    if (path.isEmpty()) {
        *answered = false;
        return QMessageBox::NoButton;
    }
    QStringList names;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (!line.trimmed().isEmpty())
                names << line.trimmed();
        }
    }
    const int index = s.scriptIndex++;
    if (index >= names.size())
        return QMessageBox::Ok;
    const QMessageBox::StandardButton button = CustomMessageBox::buttonFromName(names.at(index));
    if (button == QMessageBox::NoButton)
        qWarning() << "CustomMessageBox: unknown answer in the script:" << names.at(index);
    return button;
}

} // namespace

QString CustomMessageBox::buttonName(Button button)
{
    const char* key = buttonEnum().valueToKey(button);
    return key ? QString::fromLatin1(key) : QString();
}

CustomMessageBox::Button CustomMessageBox::buttonFromName(const QString& name)
{
    const QMetaEnum e = buttonEnum();
    for (int i = 0; i < e.keyCount(); ++i) {
        if (name.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return static_cast<Button>(e.value(i));
    }
    return QMessageBox::NoButton;
}

void CustomMessageBox::setTestAnswers(const QList<QMessageBox::StandardButton>& answers)
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    s.inProcess = true;
    s.answers = answers;
}

void CustomMessageBox::clearTestAnswers()
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    s.inProcess = false;
    s.answers.clear();
}

bool CustomMessageBox::logAndTakeSeamAnswer(const char* kind, const QString& title, const QString& text,
                                            Buttons buttons, Button* answer)
{
    appendLog(kind, title, text, buttons);
    bool answered = false;
    *answer = seamAnswer(&answered);
    if (answered && *answer != QMessageBox::NoButton && !(buttons & *answer))
        qWarning() << "CustomMessageBox: answer" << buttonName(*answer) << "is not a button of the box" << title;
    return answered;
}

CustomMessageBox::Button CustomMessageBox::show(const char* kind, QMessageBox::Icon icon,
                                                LanguageUtilities* language, QWidget* parent,
                                                const QString& title, const QString& text,
                                                Buttons buttons, Button defaultButton)
{
    Button answer = QMessageBox::NoButton;
    if (logAndTakeSeamAnswer(kind, title, text, buttons, &answer))
        return answer;

    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning() << "CustomMessageBox: no widget application for the box" << title;
        return QMessageBox::NoButton;
    }
    if (!language)
        language = LanguageUtilities::instance();
    auto run = [&]() -> Button {
        QMessageBox box(icon, title, text, buttons, parent);
        // Texts quote names from outside (packs, plugins): never read as markup.
        box.setTextFormat(Qt::PlainText);
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        for (const ButtonText& entry : buttonTexts) {
            if (QAbstractButton* button = box.button(entry.button))
                button->setText(language->translate(QString::fromLatin1(entry.key),
                                                    QString::fromUtf8(entry.defaultText)));
        }
        box.exec();
        return box.standardButton(box.clickedButton());
    };
    if (QThread::currentThread() == qApp->thread())
        return run();

    // Boxes belong to the GUI thread; a worker waits there for the answer and
    // gives up its parent, which lives on another thread.
    parent = nullptr;
    Button result = QMessageBox::NoButton;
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
