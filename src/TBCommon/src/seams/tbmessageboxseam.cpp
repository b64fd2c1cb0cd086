/*
 * Logs message boxes and answers them while an answer source is active. Each call writes its log
 * line, then seamAnswer picks from the in-process list or, without one, from the script file.
 * Button names for the log and the script both come from Qt's meta-object data, so the two
 * spellings agree. The shared state is one Seam, read and changed under its mutex.
 */
#include "tbmessageboxseam.h"

#include "tbseamlog.h"

#include <QFile>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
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

QMetaEnum buttonEnum()
{
    const QMetaObject& mo = QMessageBox::staticMetaObject;
    return mo.enumerator(mo.indexOfEnumerator("StandardButtons"));
}

// In the order of their values: Ok before Cancel, Yes before No.
QStringList buttonNames(QMessageBox::StandardButtons buttons)
{
    QStringList names;
    // Each standard button is a single bit, so doubling from FirstButton to LastButton tests them
    // one by one; Yes with No is logged as "Yes,No" whichever way the caller combined them.
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons & bit)
            names << TBMessageBoxSeam::buttonName(static_cast<QMessageBox::StandardButton>(bit));
    }
    return names;
}

void appendLog(const char* kind, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    TBSeamLog::append("TB_MSGBOX_LOG", QString::fromLatin1(kind) + QLatin1Char('|') + TBSeamLog::escaped(title)
                                           + QLatin1Char('|') + TBSeamLog::escaped(text) + QLatin1Char('|')
                                           + buttonNames(buttons).join(QLatin1Char(',')));
}

// The answer of a seam, or NoButton with `*answered` false when no seam is on.
QMessageBox::StandardButton seamAnswer(bool* answered)
{
    Seam& s = seam();
    // Held until the return, so the file read and the index step belong together and two threads
    // cannot take the same script entry.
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
            // Blank lines are dropped before counting: with the lines "Yes", "" and "No", the
            // second box gets No. In the dialog script a blank line counts and cancels.
            if (!line.trimmed().isEmpty())
                names << line.trimmed();
        }
    }
    // Advances even when the file cannot be opened or the names have run out; both cases give Ok.
    const int index = s.scriptIndex++;
    if (index >= names.size())
        return QMessageBox::Ok;
    const QMessageBox::StandardButton button = TBMessageBoxSeam::buttonFromName(names.at(index));
    // An unknown name still counts as answered: the caller gets true with NoButton, and the script
    // position has moved on.
    if (button == QMessageBox::NoButton)
        qWarning() << "Message box seam: unknown answer in the script:" << names.at(index);
    return button;
}

} // namespace

QString TBMessageBoxSeam::buttonName(Button button)
{
    const char* key = buttonEnum().valueToKey(button);
    return key ? QString::fromLatin1(key) : QString();
}

TBMessageBoxSeam::Button TBMessageBoxSeam::buttonFromName(const QString& name)
{
    const QMetaEnum e = buttonEnum();
    for (int i = 0; i < e.keyCount(); ++i) {
        // Case is ignored, so a script may say "cancel" for Cancel.
        if (name.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return static_cast<Button>(e.value(i));
    }
    return QMessageBox::NoButton;
}

void TBMessageBoxSeam::setTestAnswers(const QList<Button>& answers)
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    s.inProcess = true;
    s.answers = answers;
}

void TBMessageBoxSeam::clearTestAnswers()
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    s.inProcess = false;
    s.answers.clear();
}

bool TBMessageBoxSeam::logAndTakeAnswer(const char* kind, const QString& title, const QString& text, Buttons buttons,
                                        Button* answer)
{
    appendLog(kind, title, text, buttons);
    bool answered = false;
    *answer = seamAnswer(&answered);
    // This only warns; the answer is passed on unchanged. NoButton is left out because seamAnswer
    // has already warned about an unknown script name.
    if (answered && *answer != QMessageBox::NoButton && !(buttons & *answer))
        qWarning() << "Message box seam: answer" << buttonName(*answer) << "is not a button of the box" << title;
    return answered;
}
