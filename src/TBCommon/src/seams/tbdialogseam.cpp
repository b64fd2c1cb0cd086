/*
 * Logs file and colour dialogs and answers them while an answer source is active. Each call writes
 * its log line first, then tries the in-process answers, then the script file; a false result
 * means no source is on and *answer is empty. The shared state is one Seam, read and changed under
 * its mutex.
 */
#include "tbdialogseam.h"

#include "tbseamlog.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace {

struct Seam
{
    QMutex mutex;
    bool inProcess = false;
    QStringList answers;
    int scriptIndex = 0; // dialogs answered from $TB_DIALOG_SCRIPT so far
};

Seam& seam()
{
    static Seam s;
    return s;
}

void appendLog(const char* kind, const QString& title, const QString& dir, const QString& filter)
{
    TBSeamLog::append("TB_DIALOG_LOG", QString::fromLatin1(kind) + QLatin1Char('|') + TBSeamLog::escaped(title)
                                           + QLatin1Char('|') + TBSeamLog::escaped(dir) + QLatin1Char('|')
                                           + TBSeamLog::escaped(filter));
}

} // namespace

QString TBDialogSeam::escaped(QString text)
{
    return TBSeamLog::escaped(std::move(text));
}

void TBDialogSeam::setTestAnswers(const QStringList& answers)
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    s.inProcess = true;
    s.answers = answers;
}

void TBDialogSeam::clearTestAnswers()
{
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    s.inProcess = false;
    s.answers.clear();
}

bool TBDialogSeam::logAndTakeAnswer(const char* kind, const QString& title, const QString& dir,
                                    const QString& filter, QString* answer)
{
    appendLog(kind, title, dir, filter);
    answer->clear();
    Seam& s = seam();
    QMutexLocker lock(&s.mutex);
    // The in-process source wins even with an empty list, so used-up answers cancel instead of
    // falling through to the script.
    if (s.inProcess) {
        if (!s.answers.isEmpty())
            *answer = s.answers.takeFirst();
        return true;
    }
    const QString path = qEnvironmentVariable("TB_DIALOG_SCRIPT");
    if (path.isEmpty())
        return false;
    QFile file(path);
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The index advances even when the file cannot be opened or has too few lines; *answer then
    // stays empty, a cancel. It counts for the whole run, and setting or clearing test answers
    // does not reset it.
    const int index = s.scriptIndex++;
    if (index < lines.size())
        *answer = lines.at(index).trimmed();
    return true;
}
