#include "dialogs/tbstandarddialogs.h"

#include "tbdialogseam.h"

QString TBStandardDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter, QString* selectedFilter,
                                           QFileDialog::Options options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("open", caption, dir, filter, &answer))
        return answer.section(QLatin1Char('|'), 0, 0);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QStringList TBStandardDialogs::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                                const QString& filter, QString* selectedFilter,
                                                QFileDialog::Options options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("openMany", caption, dir, filter, &answer))
        return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('|'));
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter, options);
}

QString TBStandardDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter, QString* selectedFilter,
                                           QFileDialog::Options options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("save", caption, dir, filter, &answer))
        return answer.section(QLatin1Char('|'), 0, 0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString TBStandardDialogs::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                                QFileDialog::Options options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("folder", caption, dir, QString(), &answer))
        return answer.section(QLatin1Char('|'), 0, 0);
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QColor TBStandardDialogs::getColor(const QColor& initial, QWidget* parent, const QString& title,
                                   QColorDialog::ColorDialogOptions options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("colour", title, initial.name(), QString(), &answer))
        return answer.isEmpty() ? QColor() : QColor(answer);
    return QColorDialog::getColor(initial, parent, title, options);
}

void TBStandardDialogs::setTestAnswers(const QStringList& answers)
{
    TBDialogSeam::setTestAnswers(answers);
}

void TBStandardDialogs::clearTestAnswers()
{
    TBDialogSeam::clearTestAnswers();
}
