// The application or file entry of a path, for the actions that open one.
#include "keycell/tbactioncanvaslabel.h"

#include <QFileInfo>

#include "utilities.h"

ApplicationData TBActionCanvasLabel::applicationEntryFromPath(const QString& path)
{
    const QFileInfo info(path);
    QString target = path;
    QString fileName = info.fileName();
    // A program, shortcut or link stands for what it points at.
    if (info.isExecutable() || info.isShortcut() || info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        target = canonical.isEmpty() ? path : canonical;
        fileName = QFileInfo(target).fileName();
    }
    return ApplicationData(info.baseName(), fileName, path, path, target, info.absolutePath(),
                           Utilities::getApplicationIcon(target));
}
