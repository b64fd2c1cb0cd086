#include "tbdroptextedit.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The drop's local path: its first local-file URL, else its text when that is
// a file URL. QUrl keeps the leading "/", which cutting "file:///" would lose.
QString droppedPath(const QMimeData* data)
{
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    const QString text = data->text();
    if (text.startsWith(QLatin1String("file:///")))
        return QUrl(text.trimmed()).toLocalFile();
    return {};
}

} // namespace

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
    const QString path = event->source() == this ? QString() : droppedPath(event->mimeData());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        event->ignore();
        return;
    }
    setPlainText(info.isExecutable() || info.isSymLink() ? info.canonicalFilePath() : path);
    event->acceptProposedAction();
}
