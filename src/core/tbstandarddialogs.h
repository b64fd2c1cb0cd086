#pragma once

#include <QColor>
#include <QColorDialog>
#include <QString>
#include <QStringList>

class QWidget;

// The program's standard dialogs in one place, so a test can answer them in
// process instead of a person.
class TBStandardDialogs
{
public:
    // The colour dialog; an invalid colour when it is cancelled.
    static QColor getColor(const QColor& initial = Qt::white, QWidget* parent = nullptr,
                           const QString& title = QString(),
                           QColorDialog::ColorDialogOptions options = QColorDialog::ColorDialogOptions());

    // Answers given in order instead of the dialogs: "#rrggbb" is a colour, an
    // empty answer (or none left) cancels.
    static void setTestAnswers(const QStringList& answers);
    static void clearTestAnswers();
};
