#pragma once

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QString>
#include <QStringList>

// The file and colour dialogs of the program: Qt's dialogs with the arguments
// of its static functions, opened over the asking window but drawn without its
// style sheet, unless an answer source of TBDialogSeam answers in their place
// (then no dialog is shown). Every call is logged there.
class TBStandardDialogs
{
public:
    static QString getOpenFileName(QWidget* parent = nullptr, const QString& caption = QString(),
                                   const QString& dir = QString(), const QString& filter = QString(),
                                   QString* selectedFilter = nullptr, QFileDialog::Options options = {});
    static QStringList getOpenFileNames(QWidget* parent = nullptr, const QString& caption = QString(),
                                        const QString& dir = QString(), const QString& filter = QString(),
                                        QString* selectedFilter = nullptr, QFileDialog::Options options = {});
    static QString getSaveFileName(QWidget* parent = nullptr, const QString& caption = QString(),
                                   const QString& dir = QString(), const QString& filter = QString(),
                                   QString* selectedFilter = nullptr, QFileDialog::Options options = {});
    static QString getExistingDirectory(QWidget* parent = nullptr, const QString& caption = QString(),
                                        const QString& dir = QString(),
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);
    static QColor getColor(const QColor& initial = Qt::white, QWidget* parent = nullptr,
                           const QString& title = QString(), QColorDialog::ColorDialogOptions options = {});

    // In-process answers (TBDialogSeam): in order, then cancel.
    static void setTestAnswers(const QStringList& answers);
    static void clearTestAnswers();
};
