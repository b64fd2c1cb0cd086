// Animated key images: the player of the current state's GIF, WebP or ".mbg"
// image, its frames uploaded to the deck one by one, and the temporary files
// that hold decoded animations. GUI thread only.
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "core/tbbuiltinactions.h"
#include "core/tbimagecache.h"
#include "plugins/tbpluginmanager.h"
#include "tbdevice.h"
#include "utilities.h"

namespace {

const QLatin1String gifDataUrlPrefix("data:image/gif;base64,");

bool readsAsImage(const QString& path)
{
    return !path.isEmpty() && QImageReader(path).canRead();
}

} // namespace

void TBActionCanvasLabel::loadActionImage()
{
    QMutexLocker locker(&imageMutex);
    stopAnimation();
    if (!Utilities::isSupportAnimatedImage(deviceModel()))
        return;
    if (state() != 0 && state() >= states().size())
        setState(0);

    const QString& uuid = m_actionData.UUID;
    QString name = stateImage(state(), true);
    if (name.isEmpty()) {
        if (uuid == TBBuiltInActions::Multimedia)
            name = multimediaImageName(actionIdxSetting());
        else if (uuid == TBBuiltInActions::Brightness)
            name = brightnessImageName(actionIdxSetting());
        else if (uuid == TBBuiltInActions::ProfileRotate)
            name = switchProfileImageName();
    }
    if (name.isEmpty()) {
        TBPluginManager* manager = TBPluginManager::instance();
        const QJsonArray manifestStates =
            manager ? manager->actionManifest(uuid).value(QStringLiteral("States")).toArray() : QJsonArray();
        const int current = state();
        if (current >= 0 && current < manifestStates.size())
            name = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();
    }

    // A still image with an animated sibling of its name plays the sibling.
    const QString full =
        Utilities::findAnimationFile(QDir::toNativeSeparators(pluginPath + QDir::separator() + name));
    name = Utilities::findAnimationFile(name);
    if (!name.contains(QLatin1String(".mbg")) && !name.contains(QLatin1Char('.')))
        name += QStringLiteral(".gif");
    const bool dataUrl = name.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive);
    const bool mbg = name.endsWith(QLatin1String(".mbg")) || full.endsWith(QLatin1String(".mbg"));
    if (!dataUrl && !mbg && !name.endsWith(QLatin1String(".gif")) && !name.endsWith(QLatin1String(".webp")))
        return;
    if (name.count(QLatin1String(".gif")) >= 2)
        name.remove(name.lastIndexOf(QLatin1String(".gif")), 4);

    QString source;
    if (name.startsWith(gifDataUrlPrefix, Qt::CaseInsensitive)) {
        source = writeAnimationFile(QByteArray::fromBase64(name.mid(gifDataUrlPrefix.size()).toLatin1()));
    } else if (mbg) {
        QByteArray gif = Utilities::readMbgFile(imageFilePath(name));
        if (gif.isNull())
            gif = Utilities::readMbgFile(full);
        source = writeAnimationFile(gif);
    } else {
        source = animationSourceFile(name);
    }
    startPlayer(source, true);
}

// A plugin's animated setImage plays the number of loops its file holds.
void TBActionCanvasLabel::setImageFromPlugin(QString image)
{
    stopAnimation();
    if (!Utilities::isSupportAnimatedImage(deviceModel()))
        return;
    if (!image.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive) && !image.endsWith(QLatin1String(".gif"))
        && !image.endsWith(QLatin1String(".webp")))
        return;
    const QString source = image.startsWith(gifDataUrlPrefix, Qt::CaseInsensitive)
                               ? writeAnimationFile(QByteArray::fromBase64(image.mid(gifDataUrlPrefix.size()).toLatin1()))
                               : animationSourceFile(image);
    startPlayer(source, false);
}

// The profile's image file of that name, else the plugin folder's.
QString TBActionCanvasLabel::animationSourceFile(const QString& name)
{
    const QString inProfile = imageFilePath(name);
    const QString inPlugin = QDir::toNativeSeparators(pluginPath + QDir::separator() + name);
    return !readsAsImage(inProfile) && readsAsImage(inPlugin) ? inPlugin : inProfile;
}

// A new temporary file of the program's cache holding bytes; its name, or
// empty when it cannot be written. It lives as long as the animation.
QString TBActionCanvasLabel::writeAnimationFile(const QByteArray& bytes)
{
    delete animationFile;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    animationFile = new QTemporaryFile(folder + QStringLiteral("/animation-XXXXXX.gif"));
    if (!animationFile->open() || animationFile->write(bytes) != bytes.size() || !animationFile->flush()) {
        qWarning() << "TBActionCanvasLabel: the animation file cannot be written:" << animationFile->fileName();
        return QString();
    }
    return animationFile->fileName();
}

// Frames arrive queued: the player reports its first frame inside start(),
// and an upload from there could stop (delete) the very player that emits.
void TBActionCanvasLabel::startPlayer(const QString& source, bool loop)
{
    if (!movie)
        movie = new QMovie(this);
    QMovie* player = movie;
    connect(
        player, &QMovie::frameChanged, this, [this, player](int frame) { showAnimationFrame(player, frame); },
        Qt::QueuedConnection);
    if (loop)
        connect(player, &QMovie::finished, player, &QMovie::start, Qt::QueuedConnection);
    // A key without an animation of its own names a file that is not there:
    // nothing plays, and nothing is worth a warning at every load.
    if (!source.isEmpty() && !QFileInfo::exists(source))
        return;
    // QMovie decodes a frame at a time, each as large as its header claims.
    if (!source.isEmpty() && !TBImageCache::animationFitsPixelLimit(source, QStringLiteral("Animation ") + source))
        return;
    player->setFileName(source);
    if (!source.isEmpty())
        player->start();
}

// A frame the player has left behind already is not shown: its successor is queued.
void TBActionCanvasLabel::showAnimationFrame(QMovie* player, int frame)
{
    if (player != movie || player->currentFrameNumber() != frame)
        return;
    {
        // An upload on another thread may be reading the frame.
        QMutexLocker locker(&keyImageUploadMutex());
        animationFrame = player->currentImage();
    }
    if (device && device->isHidDeviceOpen())
        refreshKeyOnDevice();
}

// The player is stopped and cut off at once but deleted later: it may be the
// very sender whose frame led here.
void TBActionCanvasLabel::stopAnimation()
{
    if (movie) {
        movie->stop();
        movie->disconnect();
        movie->deleteLater();
        movie = nullptr;
    }
    delete animationFile;
    animationFile = nullptr;
    animationFrame = QImage();
}
