/*
 * Asks the user for files, folders or a colour, or takes a prepared answer instead. Each public
 * call first offers its question to TBDialogSeam::logAndTakeAnswer(); only when that returns false
 * is a Qt dialog built, placed by openOver() and run modally. The four file questions share
 * askFiles() and differ in file mode and accept mode. A cancelled dialog comes back as an empty
 * string, an empty list or an invalid colour, the same values an empty prepared answer gives.
 */
#include "dialogs/tbstandarddialogs.h"

#include "tbdialogseam.h"

#include <QWindow>

namespace {

// A dialog opens over the window that asks for it but takes nothing of that
// window's style sheet: the dark windows' "QWidget { background-color: ... }"
// would reach the dialog's lists, whose text keeps the palette's black, and
// leave the file names black on near-black. So the dialog has no parent
// widget: the asking window is only its transient parent (the window manager
// keeps it above that window) and the dialog is centred on it.
void openOver(QDialog& dialog, QWidget* parent)
{
    if (parent == nullptr)
        return;
    QWidget* window = parent->window();
    // winId() forces the native window into being; before that windowHandle() is null and no
    // transient parent could be set.
    dialog.winId();
    if (dialog.windowHandle() != nullptr && window->windowHandle() != nullptr)
        dialog.windowHandle()->setTransientParent(window->windowHandle());
    // A frame of 800x600 at (100,100) has its centre at (499,399); a 400x300 dialog has (199,149),
    // so it moves to (300,250).
    dialog.move(window->frameGeometry().center() - dialog.rect().center());
}

struct FileQuestion
{
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
};

QStringList askFiles(const FileQuestion& question, QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    QFileDialog dialog(nullptr, caption, dir, filter);
    dialog.setFileMode(question.mode);
    dialog.setAcceptMode(question.accept);
    dialog.setOptions(options);
    // An empty filter name is not passed on, so the dialog keeps its own first choice.
    if (selectedFilter != nullptr && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    openOver(dialog, parent);
    // On cancel *selectedFilter keeps what the caller put there; it is written only after an
    // accepted dialog.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter != nullptr)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

} // namespace

QString TBStandardDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter, QString* selectedFilter,
                                           QFileDialog::Options options)
{
    QString answer;
    // A prepared answer may hold several names parted by "|"; a single-file question takes the
    // first, so "a|b" gives "a".
    if (TBDialogSeam::logAndTakeAnswer("open", caption, dir, filter, &answer))
        return answer.section(QLatin1Char('|'), 0, 0);
    // value(0) gives an empty string for the empty list of a cancelled dialog, where at(0) would
    // be out of range.
    return askFiles({QFileDialog::ExistingFile, QFileDialog::AcceptOpen}, parent, caption, dir, filter,
                    selectedFilter, options)
        .value(0);
}

QStringList TBStandardDialogs::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                                const QString& filter, QString* selectedFilter,
                                                QFileDialog::Options options)
{
    QString answer;
    // Splitting an empty string would give a list with one empty name, so the cancel case is told
    // apart first.
    if (TBDialogSeam::logAndTakeAnswer("openMany", caption, dir, filter, &answer))
        return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('|'));
    return askFiles({QFileDialog::ExistingFiles, QFileDialog::AcceptOpen}, parent, caption, dir, filter,
                    selectedFilter, options);
}

QString TBStandardDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter, QString* selectedFilter,
                                           QFileDialog::Options options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("save", caption, dir, filter, &answer))
        return answer.section(QLatin1Char('|'), 0, 0);
    // AnyFile lets the user type a name that does not exist yet.
    return askFiles({QFileDialog::AnyFile, QFileDialog::AcceptSave}, parent, caption, dir, filter, selectedFilter,
                    options)
        .value(0);
}

QString TBStandardDialogs::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                                QFileDialog::Options options)
{
    QString answer;
    if (TBDialogSeam::logAndTakeAnswer("folder", caption, dir, QString(), &answer))
        return answer.section(QLatin1Char('|'), 0, 0);
    return askFiles({QFileDialog::Directory, QFileDialog::AcceptOpen}, parent, caption, dir, QString(), nullptr,
                    options)
        .value(0);
}

QColor TBStandardDialogs::getColor(const QColor& initial, QWidget* parent, const QString& title,
                                   QColorDialog::ColorDialogOptions options)
{
    QString answer;
    // The seam has no colour field: the title goes in as the caption and the initial colour, as
    // "#rrggbb", in the place of the folder.
    if (TBDialogSeam::logAndTakeAnswer("colour", title, initial.name(), QString(), &answer))
        return answer.isEmpty() ? QColor() : QColor(answer);
    QColorDialog dialog(initial);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setOptions(options);
    openOver(dialog, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
}

void TBStandardDialogs::setTestAnswers(const QStringList& answers)
{
    TBDialogSeam::setTestAnswers(answers);
}

void TBStandardDialogs::clearTestAnswers()
{
    TBDialogSeam::clearTestAnswers();
}
