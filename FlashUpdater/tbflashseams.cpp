/*
 * Asks a seam for the answer before any box or dialog is opened; only when the seam returns false
 * does the real Qt dialog appear and block until the user is done.
 */
#include "tbflashseams.h"

#include "tbdialogseam.h"
#include "tbmessageboxseam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace TBFlashSeams {

QMessageBox::StandardButton information(const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (TBMessageBoxSeam::logAndTakeAnswer("information", title, text, buttons, &answer))
        return answer;
    return QMessageBox::information(nullptr, title, text, buttons, QMessageBox::NoButton);
}

QString openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("open", caption, dir, filter, &answer))
        return answer;
    return QFileDialog::getOpenFileName(nullptr, caption, dir, filter);
}

// An empty TB_PROGRAM_DIR counts as unset. A set one is normalised, so "/opt/a/../b/" becomes
// "/opt/b".
QString programFolder()
{
    const QString overridden = qEnvironmentVariable("TB_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QCoreApplication::applicationDirPath();
}

} // namespace TBFlashSeams
