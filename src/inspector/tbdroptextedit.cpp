/*
 * Takes part in any drag that does not start in the field itself and leaves the real check to the
 * drop, where only an existing path replaces the whole text.
 */
#include "inspector/tbdroptextedit.h"

#include "utilities.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

TBDropTextEdit::TBDropTextEdit(QWidget* parent) : QTextEdit(parent)
{
}

void TBDropTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

void TBDropTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

void TBDropTextEdit::dropEvent(QDropEvent* event)
{
    const QString path = event->source() == this ? QString() : Utilities::localFileOfDrag(event->mimeData());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        event->ignore();
        return;
    }
    // The existence check above matters here, because canonicalFilePath() returns an empty string
    // for a missing file.
    setPlainText(info.isExecutable() || info.isSymLink() ? info.canonicalFilePath() : path);
    event->acceptProposedAction();
}
