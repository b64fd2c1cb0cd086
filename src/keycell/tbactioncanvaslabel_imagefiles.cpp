// The image files an action leaves in its profile.
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QFileInfo>

// Clears the folder that customImageFilePath gives for an empty name, then deletes from the images
// folder the files named by the action's own states and by a state of each non-empty step. Both
// passes over the states share deleteImageOf, which skips a state without an image name.
void TBActionCanvasLabel::deleteActionImageFiles()
{
    const QString customFolder = customImageFilePath(QString());
    for (const QFileInfo& file : QDir(customFolder).entryInfoList(QDir::Files))
        deleteImageFileInside(customFolder, file.fileName());

    const QString images = imagesFolder();
    const auto deleteImageOf = [&](const QJsonObject& state) {
        const QString name = state.value(QStringLiteral("Image")).toString();
        if (!name.isEmpty())
            deleteImageFileInside(images, name);
    };
    for (const QJsonValue& state : qAsConst(m_actionData.States))
        deleteImageOf(state.toObject());
    for (const QJsonValue& step : qAsConst(m_actionData.Actions)) {
        const QJsonObject subAction = step.toObject();
        if (!subAction.isEmpty())
            deleteImageOf(subAction.value(QStringLiteral("States")).toArray().at(m_actionData.State).toObject());
    }
}
