#pragma once

#include <QMessageBox>
#include <QString>

// The updater's boxes and file dialogs, through the program family's test
// seams, and its program folder.
namespace TBFlashSeams {

// An information box; its answer (NoButton when closed).
QMessageBox::StandardButton information(const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons);
// An open-file dialog without parent; empty when cancelled.
QString openFileName(const QString& caption, const QString& dir, const QString& filter);
// $TB_PROGRAM_DIR, else the folder of this program.
QString programFolder();

} // namespace TBFlashSeams
