// The image files an action leaves in its profile, the carousel's timer, and
// the entry of a file or program that an "Open" action opens.
#include "tbactioncanvaslabel.h"

#include "utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// Removes path only when it lies inside folder: an image name of a manifest
// may hold "..".
void deleteInside(const QString& folder, const QString& path)
{
    // canonicalFilePath resolves ".." and links and gives an empty string for a path that does not
    // exist, so a missing file is passed over without an attempt to delete it.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The slash added to the root keeps out folders that merely share its beginning: with root
    // "/p/img", the file "/p/img2/a.png" does not match.
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return;
    Utilities::deleteFile(file);
}

} // namespace

void TBActionCanvasLabel::deleteActionImageFiles()
{
    const QString customFolder = customImageFilePath(QString());
    for (const QFileInfo& file : QDir(customFolder).entryInfoList(QDir::Files))
        deleteInside(customFolder, file.filePath());

    const QString images = imagesFolder();
    const auto deleteImageOf = [&](const QJsonObject& state) {
        const QString name = state.value(QStringLiteral("Image")).toString();
        if (!name.isEmpty())
            deleteInside(images, images + name);
    };
    for (const QJsonValue& state : qAsConst(m_actionData.States))
        deleteImageOf(state.toObject());
    for (const QJsonValue& step : qAsConst(m_actionData.Actions)) {
        const QJsonObject subAction = step.toObject();
        // A State outside the sub-action's array yields an undefined value, hence an empty object
        // and an empty name, and nothing is deleted.
        if (!subAction.isEmpty())
            deleteImageOf(subAction.value(QStringLiteral("States")).toArray().at(m_actionData.State).toObject());
    }
}

void TBActionCanvasLabel::createCarouselTimer()
{
    const QJsonValue step = m_actionData.Settings.value(QStringLiteral("StepTime"));
    // Deleting the former timer also ends its connection, so calling this again never leaves two
    // timers advancing the carousel. The new one is only set up here, not started.
    delete carouselTimer;
    carouselTimer = new QTimer(this);
    carouselTimer->setInterval(step.isDouble() ? step.toInt() : 1500);
    connect(carouselTimer, &QTimer::timeout, this, &TBActionCanvasLabel::showNextCarouselFrame);
}

void TBActionCanvasLabel::showNextCarouselFrame()
{
    const int count = m_actionData.Actions.size();
    if (count == 0)
        return;
    // The counter is raised after the frame is sent: with 3 sub-actions and a counter of 4, frame
    // 1 is shown and 5 is kept. devicePicture relies on this and subtracts one to find the frame
    // on display.
    const int index = carouselCounter % count;
    subActionIndex = index;
    const QImage frame = carouselFrameImage(index).scaled(Utilities::getKeyImageSize(deviceModel(), m_controller, size()),
                                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    refreshKeyOnDeviceWithImage(frame);
    carouselCounter = (carouselCounter + 1) % 1000;
}

ApplicationData TBActionCanvasLabel::applicationEntryFromPath(const QString& path)
{
    const QFileInfo info(path);
    ApplicationData entry;
    entry.baseName = info.baseName();
    entry.fileName = info.fileName();
    entry.path = path;
    entry.givenPath = path;
    entry.targetPath = path;
    entry.folderPath = info.absolutePath();
    // Programs and links open what they stand for.
    if (info.isSymLink() || (info.isFile() && info.isExecutable())) {
        const QString target = info.canonicalFilePath();
        // A link whose target is gone has no canonical path, so the given path stays the target.
        // Only targetPath, fileName and the icon follow the link; baseName and folderPath still
        // describe the path as given.
        entry.targetPath = target.isEmpty() ? path : target;
        entry.fileName = QFileInfo(entry.targetPath).fileName();
    }
    entry.icon = Utilities::getApplicationIcon(entry.targetPath);
    return entry;
}
