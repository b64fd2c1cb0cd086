// Pictures of the sub-actions a multi-action holds, and the faces of action
// wheels and action triggers assembled from them. Nothing is cached: every
// call reads the action and its image files afresh.
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "core/tbbuiltinactions.h"
#include "core/tbimagecache.h"
#include "core/tbkeyimagemodels.h"
#include "keycell/tbunavailableimage.h"
#include "plugins/tbpluginmanager.h"
#include "utilities.h"

namespace {

// Both assembled faces are laid out in absolute pixels on this size: the right-hand pictures end
// at x = 126 + 50 = 176 and 116 + 60 = 176, and the dot spacing repeats the 176 as a literal. A
// change here means changing those numbers too.
const QSize multiActionFaceSize(176, 112);

QImage unavailableImage()
{
    // The static is decoded on the first call and shared by later ones, so callers receive cheap
    // implicitly shared copies.
    static const QImage image =
        QImage::fromData(QByteArray::fromBase64(QByteArray(tbUnavailableImageBase64)), "PNG");
    return image;
}

QString nativePath(const QString& folder, const QString& name)
{
    // An empty name yields the folder path itself, which QImage cannot load. subActionPicture()
    // relies on that null result to move on to its next source.
    return QDir::toNativeSeparators(folder + QDir::separator() + name);
}

// picture scaled into the square of side `box` whose top left corner is at.
void drawInBox(QPainter& painter, const QImage& picture, QPoint at, int box, qreal opacity)
{
    // A sub-action without a picture leaves its place on the face empty, and the others keep their
    // positions.
    if (picture.isNull())
        return;
    // The opacity stays set on the painter after the return, so whoever paints next has to set its
    // own.
    painter.setOpacity(opacity);
    // The aspect ratio is kept and the result is anchored at the top left, not centred: a 100 x 50
    // picture in a box of 50 becomes 50 x 25 and fills the upper half.
    painter.drawImage(at, picture.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QImage transparentFaceCanvas()
{
    // The format needs an alpha channel for the gaps to stay see-through, and a new QImage holds
    // uninitialised pixels until it is filled.
    QImage canvas(multiActionFaceSize, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    return canvas;
}

} // namespace

// The picture of sub-action index before its variant's finishing; null when
// no source gives one.
QImage TBActionCanvasLabel::subActionPicture(int index, SubActionVariant variant)
{
    const QJsonArray actions = m_actionData.Actions;
    if (index >= actions.size())
        return QImage();
    const QJsonObject sub = index >= 0 ? actions.at(index).toObject() : QJsonObject();
    const QString id = sub.value(QStringLiteral("UUID")).toString();
    const int s = sub.value(QStringLiteral("State")).toInt(0);
    const QString model = deviceModel();
    // The variant decides three things. Key takes the key image size, the others the label's size.
    // RoutineStep does not look for the image among the profile's files, and CarouselFrame does
    // not write a repaired image name back into the action.
    const bool keySize = variant == SubActionVariant::Key;
    const bool profileFallBack = variant != SubActionVariant::RoutineStep;
    const bool storesRepair = variant != SubActionVariant::CarouselFrame;
    const QSize target = keySize ? keyImageSize() : size();

    TBPluginManager* manager = TBPluginManager::instance();
    const QString folder = manager ? manager->pluginPathForAction(id) : QString();
    QImage picture;
    // A null manager gives an empty folder and ends in this branch, which is why the other branch
    // can use manager unchecked.
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        picture = unavailableImage();
    } else {
        const QString name = QFileInfo(folder).fileName();
        QJsonObject manifest = manager->pluginManifest(name);
        if (manifest.isEmpty())
            manifest = manager->privatePluginManifest(name);
        // The availability check counts only for plugins whose manifest, public or private, lists
        // at least one action.
        if (!manifest.value(QStringLiteral("Actions")).toArray().isEmpty()
            && TBPluginManager::isActionUnavailable(model, id))
            picture = unavailableImage();
    }

    if (picture.isNull()) {
        const QJsonArray subStates = sub.value(QStringLiteral("States")).toArray();
        // A state number outside the array reads as an undefined value, hence as an empty name,
        // and the defaults below take over.
        QString image = subStates.at(s).toObject().value(QStringLiteral("Image")).toString();
        if (image.isEmpty()) {
            // The default faces read the sub-action's own operation index.
            const int saved = subActionIndex;
            // actionIdxSetting() reads the settings of whichever sub-action subActionIndex points
            // at, so the index is moved for this one call and put back at once.
            subActionIndex = index;
            const int operation = actionIdxSetting();
            subActionIndex = saved;
            if (id == TBBuiltInActions::Multimedia)
                image = multimediaImageName(operation);
            else if (id == TBBuiltInActions::Brightness)
                image = brightnessImageName(operation);
            else if (id == TBBuiltInActions::ProfileRotate)
                image = switchProfileImageName();
        }
        if (image.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive)) {
            picture = TBImageCache::instance()->pictureFromData(Utilities::dataUrlToImageData(image));
        } else {
            // Sources are tried in order: the plugin folder, then the profile's image files, then
            // the image the plugin's manifest names for the same state.
            picture = QImage(nativePath(folder, image));
            if (picture.isNull() && profileFallBack && !image.isEmpty())
                picture = QImage(imageFilePath(image));
            if (picture.isNull()) {
                const QJsonArray manifestStates =
                    manager ? manager->actionManifest(id).value(QStringLiteral("States")).toArray() : QJsonArray();
                if (s >= 0 && s < manifestStates.size()) {
                    image = manifestStates.at(s).toObject().value(QStringLiteral("Image")).toString();
                    picture = QImage(nativePath(folder, image));
                    // The manifest's image name is stored in the sub-action's state so that the
                    // next call finds it directly. This makes a picture request a write to the
                    // action, and setStates() needs subActionIndex on this sub-action while it
                    // runs.
                    if (storesRepair && s < subStates.size()) {
                        QJsonArray repaired = subStates;
                        QJsonObject entry = repaired.at(s).toObject();
                        entry.insert(QStringLiteral("Image"), image);
                        repaired.replace(s, entry);
                        const int saved = subActionIndex;
                        subActionIndex = index;
                        setStates(repaired);
                        subActionIndex = saved;
                    }
                }
            }
        }
        if (picture.isNull())
            return QImage();
    }
    // The picture is stretched to the exact target, so a non-square source loses its proportions
    // here.
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage TBActionCanvasLabel::subActionImage(int index)
{
    // subActionPicture() treats a negative index as an empty sub-action and carries on; here it
    // ends in a null image.
    if (index < 0)
        return QImage();
    QImage picture = subActionPicture(index, SubActionVariant::Key);
    drawTitleOnImage(picture);
    return picture;
}

QImage TBActionCanvasLabel::routineStepImage(int index)
{
    return subActionPicture(index, SubActionVariant::RoutineStep);
}

QImage TBActionCanvasLabel::carouselFrameImage(int index)
{
    return subActionPicture(index, SubActionVariant::CarouselFrame);
}

QPixmap TBActionCanvasLabel::subActionPixmap(int index)
{
    QPixmap pixmap = QPixmap::fromImage(subActionPicture(index, SubActionVariant::Inspector));
    if (pixmap.isNull())
        return pixmap;
    const int w = pixmap.width();
    // The corner radius is two ninths of the width, rounded down: 126 pixels give 28. On a knob,
    // half the width turns a square picture into a circle, except on the W6 models with their
    // fixed 10.
    int radius = (2 * w) / 9;
    if (m_controller == QLatin1String("Knob"))
        radius = TBKeyImageModels::isW6(deviceModel()) ? 10 : w / 2;
    roundCorners(pixmap, radius, radius);
    return pixmap;
}

// Pictures of the given sub-actions as a key shows them, each drawn with the
// sub-action index on it; the controller and the index come back afterwards.
QList<QImage> TBActionCanvasLabel::keySubActionImages(const QList<int>& indexes)
{
    const QString savedController = m_controller;
    const int savedIndex = subActionIndex;
    m_controller = QStringLiteral("Keypad");
    // Pictures come back in the order of the indexes, nulls included, so callers can pick them by
    // position.
    QList<QImage> pictures;
    for (int i : indexes) {
        subActionIndex = i;
        pictures.append(subActionImage(i));
    }
    subActionIndex = savedIndex;
    m_controller = savedController;
    return pictures;
}

QImage TBActionCanvasLabel::actionTriggerFace()
{
    if (m_actionData.Actions.isEmpty())
        return QImage();
    QImage canvas = transparentFaceCanvas();
    // Sub-action 1 goes to the left, 2 to the right and 0, larger and opaque, to the middle.
    const QList<QImage> pictures = keySubActionImages({1, 2, 0});
    QPainter painter(&canvas);
    drawInBox(painter, pictures.at(0), QPoint(0, 30), 50, 0.8);
    drawInBox(painter, pictures.at(1), QPoint(126, 30), 50, 0.8);
    drawInBox(painter, pictures.at(2), QPoint(53, 20), 70, 1.0);
    return canvas;
}

QImage TBActionCanvasLabel::actionWheelFace()
{
    const int n = m_actionData.Actions.size();
    if (n == 0)
        return QImage();
    QImage canvas = transparentFaceCanvas();
    const int d = m_actionData.Settings.value(QStringLiteral("Index")).toInt(0);
    // The neighbours wrap around: with n = 5 and d = 0 they are 4 and 1. Adding n keeps the
    // dividend from going negative at d = 0. With two entries both sides show the same one.
    const QList<QImage> pictures = keySubActionImages({(d + n - 1) % n, (d + 1) % n, d});
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    drawInBox(painter, pictures.at(0), QPoint(0, 20), 60, 0.6);
    drawInBox(painter, pictures.at(1), QPoint(116, 20), 60, 0.6);
    // The selected entry is drawn last because its box overlaps those of its neighbours.
    drawInBox(painter, pictures.at(2), QPoint(53, 10), 80, 1.0);

    // Up to nine position dots; past the eighth entry the last two dots stand
    // for the rest, the very last one small while it is not the marked one.
    const int m = qMin(n, 9);
    int marked = d;
    // With n = 12, entries 0 to 7 mark their own dot, 8 to 10 mark dot 7, and 11 marks dot 8.
    if (d >= 8 && d < n)
        marked = d == n - 1 ? 8 : 7;
    // drawInBox() left its own opacity on the painter.
    painter.setOpacity(1.0);
    for (int i = 0; i < m; ++i) {
        QColor colour = Qt::white;
        int radius = 5;
        if (i == marked)
            colour = QColor(255, 0, 0);
        else if (i == m - 1 && n > 9)
            radius = 3;
        // The dots split the width into m + 1 equal gaps: three dots sit at x = 44, 88 and 132.
        // Multiplying before dividing keeps the rounding error below one pixel.
        const QPoint centre(((i + 1) * 176) / (m + 1), 97);
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawEllipse(QRect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
    }
    return canvas;
}

// The live face of a knob group, toggle, wheel or trigger on the deck; null
// when the still face stands. A knob group's step face ends its animation.
QImage TBActionCanvasLabel::multiActionFace()
{
    const QString& uuid = m_actionData.UUID;
    if (uuid == TBBuiltInActions::ActionWheel)
        return actionWheelFace();
    if (uuid == TBBuiltInActions::ActionTrigger)
        return actionTriggerFace();
    if (uuid == TBBuiltInActions::KnobGroup) {
        const QImage candidate = subActionImage(subActionIndex);
        // The animation is stopped only once there is a picture to replace it; on a null one this
        // method leaves it alone.
        if (!candidate.isNull())
            stopAnimation();
        return candidate;
    }
    // A toggle shows the step it runs next.
    const int n = m_actionData.Actions.size();
    return subActionImage((stateIndexSetting() - 1) % n);
}
