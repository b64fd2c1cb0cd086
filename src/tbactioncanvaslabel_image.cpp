// The cell's look: its style sheet, the default faces of built-in actions, the
// composition of its picture from the action, and its display on the canvas.
#include "tbactioncanvaslabel.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include "tbcoreconfiguration.h"
#include "tbdevice.h"
#include "tbimagecache.h"
#include "tbkeyimagemodels.h"
#include "tbpluginmanager.h"
#include "tbprofilemanager.h"
#include "tbunavailableimage.h"
#include "utilities.h"
#include "volumecontroller.h"

using namespace TBKeyImageModels;

namespace {

// The places %1 to %3 take the border colour and %4 the corner radius; framedStyle fills them in
// that order.
const QString framed3 = QStringLiteral(
    "QLabel {    border-width: 3px;   border-style: solid;   border-color: rgb(%1, %2, %3);   "
    "border-radius: %4px;   background-color: rgb(35, 35, 35);}");
// The thinner frame for the models hasThinKeyFrame names. The places are the same as in framed3,
// so framedStyle can fill either text.
const QString framed1 = QStringLiteral(
    "QLabel {    border-width: 1px;   border-style: solid;   border-color: rgb(%1, %2, %3);   "
    "border-radius: %4px;   background-color: rgb(35, 35, 35);}");

// Square corners and no frame, so the darker background is the one sign of selection.
QString flatStyle(bool selected)
{
    return selected ? QStringLiteral("QLabel { border: none; background-color: rgb(0, 0, 0); }")
                    : QStringLiteral("QLabel { border: none; background-color: rgb(20, 20, 20); }");
}

// Selection shows through the background alone, as in flatStyle; the caller works out the radius
// in pixels from the cell's width or gives a fixed one.
QString roundedStyle(bool selected, int radius)
{
    return (selected ? QStringLiteral("QLabel { border: none; background-color: rgb(0, 0, 0); border-radius: %1px; }")
                     : QStringLiteral("QLabel { border: none; background-color: rgb(20, 20, 20); border-radius: %1px; }"))
        .arg(radius);
}

QString roundedKeyStyle(bool selected, int radius)
{
    return (selected ? QStringLiteral("QLabel { border: none; background-color: rgb(0, 0, 0);border-radius: %1px; }")
                     : QStringLiteral("QLabel { border: none; background-color: rgb(20, 20, 20);border-radius: %1px; }"))
        .arg(radius);
}

// The three-argument arg() fills %1 to %3 in one pass, and the second call then fills the lowest
// place left, %4. Selected gives the blue rgb(0, 120, 255), otherwise the grey rgb(71, 71, 71).
QString framedStyle(const QString& text, bool selected, int radius)
{
    return selected ? text.arg(QStringLiteral("0"), QStringLiteral("120"), QStringLiteral("255")).arg(radius)
                    : text.arg(QStringLiteral("71"), QStringLiteral("71"), QStringLiteral("71")).arg(radius);
}

// Tells a picture stored inline in the state from a file name. Such a name must never reach the
// folder lookups, where it would be joined to a path.
bool startsWithDataImage(const QString& name)
{
    return name.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive);
}

// Pictures come decoded from the shared cache: a page switch composes every
// key twice, and pages switched back and forth show the same pictures again.
QImage loadImage(const QString& path)
{
    return TBImageCache::instance()->picture(path);
}

// Callers pass "GIF" for the contents of an ".mbg" file and leave the format out for data URLs.
QImage decode(const QByteArray& bytes, const char* format = nullptr)
{
    return TBImageCache::instance()->pictureFromData(bytes, format);
}

} // namespace

// The Base64 text is decoded at the first call and kept in the static; later calls return a shared
// copy, so composing many unavailable keys costs one decode.
QByteArray TBActionCanvasLabel::unavailableImageBytes()
{
    static const QByteArray bytes = QByteArray::fromBase64(QByteArray(tbUnavailableImageBase64));
    return bytes;
}

QSize TBActionCanvasLabel::keyImageSize() const
{
    return Utilities::getKeyImageSize(deviceModel(), m_controller, size());
}

// The model alone is not enough: just the key at index (3, 0) of such a model is large, and
// pictureTargetSize then gives it 140 x 140.
bool TBActionCanvasLabel::isLargeKey() const
{
    const QString model = deviceModel();
    return isW8LargeKey(model) && m_actionLocation == Utilities::getKeyIndex(model, 3, 0);
}

// ---- Style ----------------------------------------------------------------------

void TBActionCanvasLabel::updateStyle(bool isSelected)
{
    // Each setStyleSheet call replaces the whole sheet, so the last matching rule below wins. The
    // general rule for the controller comes first and the exceptions for models and single keys
    // follow; moving an exception up would let the general rule overwrite it.
    const QString model = deviceModel();
    const int w = width();
    if (m_controller == QLatin1String("Keypad")) {
        // The radius follows the cell's width in whole pixels: a width of 100 gives 25 here, and
        // 12 for a W7 key, which uses an eighth.
        setStyleSheet(framedStyle(framed3, isSelected, w / 4));
        if (isW7(model))
            setStyleSheet(framedStyle(framed3, isSelected, w / 8));
        else if (hasThinKeyFrame(model))
            setStyleSheet(framedStyle(framed1, isSelected, w / 4));
    } else if (m_controller == QLatin1String("Information")) {
        setStyleSheet(flatStyle(isSelected));
    } else if (m_controller == QLatin1String("Knob") || m_controller == QLatin1String("btn")) {
        // Half the width turns a square cell into a circle.
        setStyleSheet(roundedStyle(isSelected, w / 2));
    } else if (m_controller == QLatin1String("SecondaryScreen")) {
        setStyleSheet(QStringLiteral("QLabel { border: none; background-color: transparent; }"));
    }

    // The first and middle extra keys of this model lose the frame set above; its other keypad
    // cells keep it.
    if (isW7(model) && m_controller == QLatin1String("Keypad")) {
        if (m_actionLocation == ImageStruct::FirstExtraKey || m_actionLocation == ImageStruct::MiddleExtraKey)
            setStyleSheet(flatStyle(isSelected));
    } else if (isW6(model) && m_controller == QLatin1String("Knob")) {
        // A fixed radius of 10 replaces the half width set above. canvasCornerRadius uses the same
        // 10 for the picture, so change both together, or picture and background will have
        // different corners.
        setStyleSheet(roundedStyle(isSelected, 10));
    }

    // Round keys drop the frame as well, and canvasCornerRadius likewise gives their picture half
    // its width.
    if (m_controller == QLatin1String("Keypad") && isRoundKey(model, m_actionLocation))
        setStyleSheet(roundedKeyStyle(isSelected, w / 2));

    // Scene keys come last because their fixed pictures replace any earlier sheet. These sheets
    // ignore isSelected, so the three keys look the same whether selected or not.
    if (hasSceneKeys(model) && m_controller == QLatin1String("Keypad")) {
        if (m_actionLocation == ImageStruct::FirstExtraKey)
            setStyleSheet(QStringLiteral("border-radius: 38px;  border-image:  url(:/images/previousScene.jpg)"));
        else if (m_actionLocation == ImageStruct::MiddleExtraKey)
            setStyleSheet(QStringLiteral("border-radius: 38px;   border-image:  url( :/images/defaultScene.jpg)"));
        else if (m_actionLocation == ImageStruct::LastExtraKey)
            setStyleSheet(QStringLiteral("border-radius: 38px;  border-image: url(:/images/nextScene.jpg)"));
    }
}

// ---- Image files and default faces --------------------------------------------------

QString TBActionCanvasLabel::imagesFolder() const
{
    // The result ends in a separator, so callers append a file name directly.
    return QDir::toNativeSeparators(m_profilePath + QDir::separator() + QStringLiteral("Images") + QDir::separator());
}

// Gives the full path for an image name, and may do more than that: it creates the Images folder,
// and for "state0.png" it moves the old file, rewrites the current state and redraws the cell.
// Composition calls it, so a redraw can change stored data.
QString TBActionCanvasLabel::imageFilePath(const QString& name)
{
    const QString folder = imagesFolder();
    // A cell of no profile has no folder to make (it would land at the root).
    // Looked for once per folder: every composition asks for it.
    if (!m_profilePath.isEmpty() && folder != m_imagesFolder) {
        // The folder is remembered once it exists or was made. After a failed mkpath the member
        // keeps its old value, and the next call tries again.
        if (QDir(folder).exists() || QDir().mkpath(folder))
            m_imagesFolder = folder;
    }
    // Other names are joined to the folder without a check that the file exists. An empty name
    // gives the folder itself, which is why faceFromStateImage tests the name before it loads the
    // path.
    if (name != QLatin1String("state0.png"))
        return folder + name;

    // A key image left in the older per-key folder layout moves into Images.
    TBProfileManager* store = m_profilePath.isEmpty() ? nullptr : TBProfileManager::instance();
    // Without a profile path or a store the new name stays empty, and the test below then leaves
    // the old file and its reference alone.
    const QString fresh = store ? store->getNewImageFileName(m_profilePath, QStringLiteral("png")) : QString();
    // The older folder is named by column and row: column 2, row 1 gives "2,1", then CustomImages
    // and state0.png below it.
    const QString source = QDir::toNativeSeparators(
        m_profilePath + QDir::separator() + QStringLiteral("%1,%2").arg(m_column).arg(m_row) + QDir::separator()
        + QStringLiteral("CustomImages") + QDir::separator() + QStringLiteral("state0.png"));
    // The old file is the only copy until the new one exists: on a failed copy
    // it stays, and so does the reference to it.
    if (fresh.isEmpty() || !QFile::copy(source, folder + fresh))
        return folder + name;
    Utilities::deleteFile(source);
    // The current state must name the new file before the redraw below. Composition comes back
    // here for its path, and with the old name still stored it would look for a source that has
    // just been deleted.
    QJsonArray all = states();
    const int current = state();
    if (current >= 0 && current < all.size()) {
        QJsonObject entry = all.at(current).toObject();
        entry.insert(QStringLiteral("Image"), fresh);
        all.replace(current, entry);
        setStates(all);
    }
    updateDisplay();
    return folder + fresh;
}

// Takes 0 for increase and 1 for decrease. Another value gives an empty name, and
// faceFromStateImage then falls back to the image in the plugin's manifest.
QString TBActionCanvasLabel::brightnessImageName(int which) const
{
    const QString model = deviceModel();
    const bool knob = m_controller == QLatin1String("Knob");
    const bool grey = isGreyed();
    if (which == 0) {
        if (isW6(model) && knob)
            return grey ? QStringLiteral("Images/W6_btn_keybrightness_increase_grey")
                        : QStringLiteral("Images/W6_btn_keybrightness_increase");
        // This knob face has no greyed form, so the answer is the same whether or not the cell is
        // greyed.
        if (isW8KnobBrightness(model) && knob)
            return QStringLiteral("Images/W8_btn_keybrightness_increase");
        return grey ? QStringLiteral("Images/btn_keybrightness_increase_grey")
                    : QStringLiteral("Images/btn_keybrightness_increase");
    }
    if (which == 1)
        return grey ? QStringLiteral("Images/btn_keybrightness_decrease_grey")
                    : QStringLiteral("Images/btn_keybrightness_decrease");
    return QString();
}

// Chooses the plain face first and adds the grey mark at the end, so a new entry in the table
// needs a greyed picture under the same name with "_grey". Operation 18 returns early and does not
// follow that step.
QString TBActionCanvasLabel::multimediaImageName(int index) const
{
    // Faces of operations 2 to 17; 0, 1, 18 and 22 depend on the control.
    static const char* const faces[] = {
        nullptr, nullptr, "btn_media_next_track", "btn_media_stop", "btn_media_mute",
        "btn_media_volume_up", "btn_media_volume_down", "btn_media_brightness_up",
        "btn_media_brightness_down", "btn_media_contrast_up", "btn_media_contrast_down",
        "btn_media_eject", "btn_media_video_mirror", "btn_media_fast_forward", "btn_media_rewind",
        "btn_media_kbdbrightness_up", "btn_media_kbdbrightness_down", "btn_media_kbdbacklight"};
    const QString model = deviceModel();
    const bool knob = m_controller == QLatin1String("Knob");
    const bool grey = isGreyed();
    QString face;
    if (index == 0) {
        face = knob && isW6(model) ? QStringLiteral("Images/W6_btn_media_volume.png")
               : knob              ? QStringLiteral("Images/btn_media_volume")
                                   : QStringLiteral("Images/btn_media_prev_track");
    } else if (index == 1 || index == 22) {
        face = knob && isW6(model) ? QStringLiteral("Images/W6_btn_media_play_pause")
                                   : QStringLiteral("Images/btn_media_play_pause");
    } else if (index >= 2 && index <= 17) {
        // The operation is the table index itself: 4 gives "Images/btn_media_mute", and
        // "Images/btn_media_mute_grey" when greyed. The two null entries keep the numbering
        // aligned and must not be reached from here.
        face = QStringLiteral("Images/") + QLatin1String(faces[index]);
    } else if (index == 18) {
        // The model alone decides here, not the controller, and a greyed face is given for W6
        // only.
        if (isW6(model))
            return grey ? QStringLiteral("Images/W6_btn_media_volume_grey")
                        : QStringLiteral("Images/W6_btn_media_volume");
        return QStringLiteral("Images/btn_media_volume");
    } else {
        return QString();
    }
    // For example "Images/W6_btn_media_volume.png" becomes "Images/W6_btn_media_volume_grey.png",
    // while a name without an ending just gets "_grey" after it.
    if (!grey)
        return face;
    // The greyed copy carries "_grey" before a ".png" ending, else at the end.
    if (face.endsWith(QLatin1String(".png")))
        return face.left(face.size() - 4) + QStringLiteral("_grey.png");
    return face + QStringLiteral("_grey");
}

QString TBActionCanvasLabel::switchProfileImageName() const
{
    if (m_controller == QLatin1String("Knob"))
        return isW6ProfileKnob(deviceModel()) ? QStringLiteral("Images/W6_btn_switchProfile_knob")
                                               : QStringLiteral("Images/btn_switchProfile_knob");
    return QStringLiteral("Images/btn_switchProfile");
}

QString TBActionCanvasLabel::volumeImageName() const
{
    return isW6(deviceModel()) ? QStringLiteral("Images/W6_btn_media_volume")
                               : QStringLiteral("Images/btn_media_volume");
}

QString TBActionCanvasLabel::pageChangeImageName() const
{
    const bool grey = isGreyed();
    if (isW6(deviceModel())) {
        // The page list of the current profile gives this cell's page a number. Without a store
        // the list is empty, and the general face at the end is used.
        TBProfileManager* store = TBProfileManager::instance();
        const QJsonArray pages = store ? store->getPages(currentProfileName, mainProfilePath)
                                             .value(QStringLiteral("Pages"))
                                             .toArray()
                                       : QJsonArray();
        // Positions count from 1, so 0 means the page was not found. If the key were listed twice,
        // the later place would count.
        int position = 0;
        for (int i = 0; i < pages.size(); ++i) {
            if (pages.at(i).toString() == m_profileKey)
                position = i + 1;
        }
        // Numbered faces are used for pages 1 to 10: the third page gives "Images/W6_changePage3".
        // An eleventh page, or one not found, takes the general face.
        if (position >= 1 && position <= 10)
            return (grey ? QStringLiteral("Images/W6_changePage%1_grey") : QStringLiteral("Images/W6_changePage%1"))
                .arg(position);
    }
    return grey ? QStringLiteral("Images/changePage_grey") : QStringLiteral("Images/changePage");
}

// ---- States, greying ----------------------------------------------------------------

QString TBActionCanvasLabel::stateImage(int stateIndex, bool followToggle) const
{
    // An index outside the list and an entry without "Image" both give an empty string, which
    // callers treat as "no image named".
    auto imageOf = [stateIndex](const QJsonArray& list) {
        if (stateIndex < 0 || stateIndex >= list.size())
            return QString();
        const QJsonObject entry = list.at(stateIndex).toObject();
        return entry.contains(QStringLiteral("Image")) ? entry.value(QStringLiteral("Image")).toString()
                                                       : QString();
    };
    // With followToggle, a toggle answers with the image of the sub-action it stands on. Index
    // counts from 1, so 2 means subs.at(1); 0, an index past the end or a sub-action without an
    // image falls through to the states below.
    if (followToggle && m_actionData.UUID == QLatin1String("com.velmora.tessaboard.multiactions.toggle")) {
        const int index = m_actionData.Settings.value(QStringLiteral("Index")).toInt(0);
        const QJsonArray subs = m_actionData.Actions;
        if (index > 0 && subs.size() >= index) {
            const QJsonArray subStates = subs.at(index - 1).toObject().value(QStringLiteral("States")).toArray();
            if (stateIndex >= 0 && stateIndex < subStates.size()
                && subStates.at(stateIndex).toObject().contains(QStringLiteral("Image")))
                return subStates.at(stateIndex).toObject().value(QStringLiteral("Image")).toString();
        }
    }
    // While a sub-action is being edited, its states stand in for the cell's own.
    if (editsSubAction())
        return imageOf(editedSubAction().value(QStringLiteral("States")).toArray());
    return imageOf(m_actionData.States);
}

// Compares the current state's image with the one the plugin's manifest names for that state; a
// difference means the user or a plugin has set another.
bool TBActionCanvasLabel::hasCustomStateImage() const
{
    TBPluginManager* manager = TBPluginManager::instance();
    const QJsonArray manifestStates =
        manager ? manager->actionManifest(m_actionData.UUID).value(QStringLiteral("States")).toArray() : QJsonArray();
    const int current = state();
    // A state the manifest does not list has no default to compare with, so it counts as custom.
    // The same happens when there is no plugin manager, since the list is then empty.
    if (current >= manifestStates.size())
        return true;
    QString manifestImage = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();
    // For a sub-action edited inside a knob group the default is this fixed face, not the one the
    // group's manifest names.
    if (m_actionData.UUID == QLatin1String("com.velmora.tessaboard.system.KnobOperatingGroup") && editsSubAction())
        manifestImage = QStringLiteral("Images/W6_Knob_btn_custom_trigger_hotkey");
    return manifestImage != stateImage(current, false);
}

// Three things must hold together: the cell does not belong to the current profile's own key, its
// coordinates are in the greyed list, and its current state carries isGrey. A state index outside
// the list counts as not greyed.
bool TBActionCanvasLabel::isGreyed() const
{
    if (m_profileKey == currentProfileName)
        return false;
    if (!greyedCoordinates.contains(m_actionData.coordinates))
        return false;
    const int current = m_actionData.State;
    if (current < 0 || current >= m_actionData.States.size())
        return false;
    return m_actionData.States.at(current).toObject().value(QStringLiteral("isGrey")).toBool(false);
}

// ---- Helpers of composition ------------------------------------------------------------

void TBActionCanvasLabel::fitImageIntoSize(QImage& image, const QSize& target) const
{
    // A picture of the shared cache keeps its fitted copies beside it.
    image = TBImageCache::instance()->fitted(image, target);
}

// Draws a percentage and a level bar over the finished face of a W6 knob; on other cells it does
// nothing. The positions are fixed pixels, so the target must already have its final size.
void TBActionCanvasLabel::drawLevelOverlay(QPaintDevice* target, const QString& actionUUID)
{
    if (!target || !isW6(deviceModel()) || m_controller != QLatin1String("Knob"))
        return;
    // Either the cell's own action or the one passed in may match, which lets a caller draw the
    // level of a sub-action. composeKeyImage passes an empty id, leaving the cell's own action to
    // decide.
    auto is = [&](const char* id) {
        return m_actionData.UUID == QLatin1String(id) || actionUUID == QLatin1String(id);
    };
    int level = 0;
    if (is("com.velmora.tessaboard.system.multimedia") || is("com.velmora.tessaboard.system.volume")) {
        // Among the operations just 0 and 18 show a volume; the others, such as mute or stop, have
        // no level to draw.
        const int operation = actionIdxSetting();
        if (operation != 0 && operation != 18)
            return;
        level = VolumeController().getLoudspeakerVolume();
    } else if (is("com.velmora.tessaboard.device.brightness")) {
        level = Utilities::getDeviceBrightness(TBCoreConfiguration::getSoftwareUUID(), deviceModel());
    } else if (is("com.velmora.tessaboard.quickcontrol.microphone")) {
        level = VolumeController().getMicrophoneVolume();
    } else {
        return;
    }
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(75, 83, 90, 5), 3, 3);
    painter.fillPath(track, QColor(132, 132, 132, 255));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A negative level means there is no usable reading: the text becomes "!%" and the bar is left
    // out, while the empty track stays.
    if (level < 0) {
        painter.drawText(QPoint(100, 70), QStringLiteral("!%"));
        return;
    }
    painter.drawText(QPoint(100, 75), QString::number(level) + QLatin1Char('%'));
    QPainterPath bar;
    // A full level fills 88 of the track's 90 pixels. The sum is in whole pixels: level 50 gives
    // 50 * 88 / 100 = 44, and level 1 gives 0.
    bar.addRoundedRect(QRectF(75, 84, level * 88 / 100, 3), 2, 2);
    painter.fillPath(bar, Qt::white);
}

// The faces of knob groups, toggles, routine steps, wheels and triggers, and
// animations, come with their own work; until then they give nothing and the
// still images stand.
QImage TBActionCanvasLabel::subActionImage(int index)
{
    Q_UNUSED(index);
    return QImage();
}

QImage TBActionCanvasLabel::routineStepImage(int index)
{
    Q_UNUSED(index);
    return QImage();
}

QImage TBActionCanvasLabel::actionWheelFace()
{
    return QImage();
}

QImage TBActionCanvasLabel::actionTriggerFace()
{
    return QImage();
}

QImage TBActionCanvasLabel::carouselFrameImage(int index)
{
    Q_UNUSED(index);
    return QImage();
}

void TBActionCanvasLabel::loadActionImage()
{
}

void TBActionCanvasLabel::stopAnimation()
{
}

void TBActionCanvasLabel::onUpdateMultiActionThisSendImage()
{
    loadActionImage();
}

// ---- Composition ----------------------------------------------------------------------

// The size a state picture is fitted into.
QSize TBActionCanvasLabel::pictureTargetSize() const
{
    // Small keys are tested first, then the large key; other cells use the size for their model
    // and controller.
    if (isSmallKey(deviceModel(), m_actionLocation))
        return QSize(80, 80);
    if (isLargeKey())
        return QSize(140, 140);
    return keyImageSize();
}

// Tries the sources in order of rank and returns at the first that gives a picture: unavailable
// notice, imageBytes, animation frame, pluginImageBytes, group or toggle face, wheel or trigger
// face, then the state image with its fallbacks. forDevice turns on the sources meant for the
// hardware key; the canvas goes without them. The result may be null.
QImage TBActionCanvasLabel::composeKeyImage(bool forDevice)
{
    const QString model = deviceModel();
    const QString uuid = m_actionData.UUID;
    const int n = m_actionData.Actions.size();

    if (TBPluginManager::isActionUnavailable(model, uuid))
        return imageFromDataWithTitle(unavailableImageBytes());
    if (!imageBytes.isEmpty())
        return imageFromDataWithTitle(imageBytes);
    // Frames go to the device alone; the canvas keeps a still picture. Fitting and the title are
    // applied to a copy, so the stored frame stays as the player gave it.
    if (forDevice && !animationFrame.isNull()) {
        QImage frame = animationFrame.copy();
        fitImageIntoSize(frame, keyImageSize());
        drawTitleOnImage(frame);
        return frame;
    }
    if (!pluginImageBytes.isEmpty())
        return imageFromDataWithTitle(pluginImageBytes);

    int current = state();
    if (current > m_actionData.States.size()) {
        setState(0);
        current = state();
    }

    if (forDevice) {
        if (uuid == QLatin1String("com.velmora.tessaboard.system.KnobOperatingGroup")) {
            const int index = m_actionData.Settings.value(QStringLiteral("Index")).toInt(0);
            QImage candidate;
            // Index counts from 0 here, unlike in a toggle. A missing Index reads as 0, and a
            // negative one falls back to the first sub-action if there is one.
            if (index >= 0) {
                subActionIndex = index;
                candidate = subActionImage(index);
            } else if (n >= 1) {
                subActionIndex = 0;
                candidate = subActionImage(0);
            }
            if (!candidate.isNull()) {
                stopAnimation();
                return candidate;
            }
        } else if (uuid == QLatin1String("com.velmora.tessaboard.multiactions.toggle") && n >= 1) {
            const int index = m_actionData.Settings.value(QStringLiteral("Index")).toInt(0);
            // Index counts from 1 and wraps around: with three actions, 4 gives (4 - 1) % 3 = 0,
            // the first. Index 0 gives -1, as C++ keeps the sign of the remainder, and the test
            // for r >= 0 then skips the lookup.
            const int r = (index - 1) % n;
            if (index > 0)
                subActionIndex = r;
            const QImage candidate = r >= 0 ? subActionImage(r) : QImage();
            if (!candidate.isNull())
                return candidate;
        }
    }

    if (uuid == QLatin1String("com.velmora.tessaboard.multiactions.ActionWheel") && forDevice) {
        const QImage face = actionWheelFace();
        if (!face.isNull())
            return face;
    } else if (uuid == QLatin1String("com.velmora.tessaboard.multiactions.ActionTrigger") && forDevice) {
        const QImage face = actionTriggerFace();
        if (!face.isNull())
            return face;
    } else if (uuid == QLatin1String("com.velmora.tessaboard.multiactions.ActionTrigger")) {
        // Composing a trigger for the canvas also tells the linked cells to renew their pictures.
        // The QPointer turns null when a cell is deleted, hence the test before the signal.
        for (const QPointer<TBActionCanvasLabel>& cell : qAsConst(linkedTriggerCells)) {
            if (cell)
                emit cell->sigActionTriggerImage();
        }
    }

    QString name = stateImage(current, false);
    QImage picture;
    // An ".mbg" file is read through its own reader and decoded as a GIF. If that gives nothing,
    // the steps below still run with the same name.
    if (name.endsWith(QLatin1String(".mbg")))
        picture = decode(Utilities::readMbgFile(imageFilePath(name)), "GIF");

    if (picture.isNull()) {
        bool final = false;
        // When final comes back true, the picture already has its own size and title; fitting it
        // or drawing the title again would spoil it.
        picture = faceFromStateImage(name, forDevice, current, final);
        if (final)
            return picture;
    }
    if (picture.isNull())
        return picture;

    // The order matters: the title and the level are drawn at the final size. Drawn before the
    // fitting, they would be scaled along with the picture, and the fixed positions of the level
    // bar would be wrong.
    fitImageIntoSize(picture, pictureTargetSize());
    drawTitleOnImage(picture);
    drawLevelOverlay(&picture, QString());
    return picture;
}

// Steps that turn the state image name (or, without one, the face of a
// built-in action, the plugin's default and the program's default) into a
// picture. A picture that is already final (own size, own title) sets final.
QImage TBActionCanvasLabel::faceFromStateImage(QString name, bool forDevice, int current, bool& final)
{
    final = false;
    const QString model = deviceModel();
    const QString uuid = m_actionData.UUID;
    const int n = m_actionData.Actions.size();
    const bool knob = m_controller == QLatin1String("Knob");
    // Marks the picture as finished while returning it, so the flag and the return cannot drift
    // apart.
    auto finalPicture = [&final](const QImage& image) {
        final = true;
        return image;
    };

    QImage picture;
    // Built-in faces are chosen only when the state names no image, so an image set by the user is
    // kept.
    if (name.isEmpty()) {
        if (uuid == QLatin1String("com.velmora.tessaboard.system.multimedia")) {
            const int operation = actionIdxSetting();
            name = multimediaImageName(operation);
            if ((operation == 0 || operation == 18) && !alternateImageBytes.isEmpty())
                return finalPicture(imageFromDataWithTitle(alternateImageBytes));
        } else if (uuid == QLatin1String("com.velmora.tessaboard.device.brightness")) {
            name = brightnessImageName(actionIdxSetting());
        } else if (uuid == QLatin1String("com.velmora.tessaboard.page.change")) {
            name = pageChangeImageName();
        } else if (uuid == QLatin1String("com.velmora.tessaboard.device.devsleep")) {
            name = QStringLiteral("Images/Sleep");
        } else if (uuid == QLatin1String("com.velmora.tessaboard.system.openApps")) {
            // While a sub-action is edited, the application list comes from its settings instead
            // of the cell's.
            const QJsonObject settings =
                editsSubAction() ? subActionSettingsObject(subActionIndex) : m_actionData.Settings;
            const int appId = settings.value(QStringLiteral("appId")).toInt(0);
            const QJsonArray applications = settings.value(QStringLiteral("applications")).toArray();
            name = QDir::toNativeSeparators(
                applications.at(appId).toObject().value(QStringLiteral("image")).toString());
            // This name is a path of its own, not one below the profile or plugin folder, so it is
            // loaded at once. An appId outside the list gives an empty name.
            picture = loadImage(name);
        } else if (uuid == QLatin1String("com.velmora.tessaboard.system.volume")) {
            name = volumeImageName();
        } else if (uuid == QLatin1String("com.velmora.tessaboard.profile.rotate")) {
            name = switchProfileImageName();
        }
    }
    // At this point a picture can only have come from the application list. It is returned without
    // final, so the caller still fits it and adds the title.
    if (!picture.isNull())
        return picture;

    // Unlike the multimedia case above, this applies even when the state names an image of its
    // own.
    if (uuid == QLatin1String("com.velmora.tessaboard.system.volume") && !alternateImageBytes.isEmpty())
        return finalPicture(imageFromDataWithTitle(alternateImageBytes));

    if (isW6(model) && knob) {
        if (uuid == QLatin1String("com.velmora.tessaboard.system.hotkey")) {
            // Names beginning with "Images/" are swapped for the knob's face; another name, such
            // as that of a file in the profile's folder, is left as it is.
            if (name.startsWith(QLatin1String("Images/")))
                name = QStringLiteral("Images/W6_btn_custom_trigger_hotkey");
        } else if (uuid == QLatin1String("com.velmora.tessaboard.quickcontrol.microphone")) {
            if (name.startsWith(QLatin1String("Images/")))
                name = QStringLiteral("Images/W6_micUnmuteDefaultAction");
            if (!alternateImageBytes.isEmpty())
                return finalPicture(imageFromDataWithTitle(alternateImageBytes));
            // The muted face ranks below alternateImageBytes, which has already returned if it was
            // set.
            if (VolumeController().isMicrophoneMute())
                return finalPicture(loadImage(QStringLiteral(":/images/W6_micUnmuteDefaultAction-off.png")));
        } else if (uuid == QLatin1String("com.velmora.tessaboard.system.volume")) {
            if (VolumeController().isLoudspeakerMute())
                return finalPicture(loadImage(QStringLiteral(":/images/W6_btn_media_off.png")));
        }
    }

    // Index wraps over the number of actions: with three, 4 gives step 1. The test for n >= 1
    // comes first and keeps the remainder from dividing by zero.
    if (uuid == QLatin1String("com.velmora.tessaboard.multiactions.routine")
        && m_actionData.Settings.value(QStringLiteral("Step")).toInt(0) == 1 && forDevice && n >= 1)
        picture = routineStepImage(m_actionData.Settings.value(QStringLiteral("Index")).toInt(0) % n);

    // An inline picture ends the search here, even if it cannot be decoded: no folder is tried and
    // the default image is not used, so the result can be null.
    if (startsWithDataImage(name)) {
        const QImage decoded = decode(Utilities::dataUrlToImageData(name));
        if (!decoded.isNull())
            picture = decoded;
        return picture;
    }

    TBPluginManager* manager = TBPluginManager::instance();
    const QJsonArray manifestStates =
        manager ? manager->actionManifest(uuid).value(QStringLiteral("States")).toArray() : QJsonArray();
    // The manifest's image fills in only when neither the state nor a built-in face gave a name.
    if (name.isEmpty() && current >= 0 && current < manifestStates.size())
        name = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();

    // Called even if a picture is already there, so its side effects, making the folder and moving
    // an old "state0.png", do not depend on the earlier steps.
    const QString inProfile = imageFilePath(name);
    if (picture.isNull() && !name.isEmpty())
        picture = loadImage(inProfile);

    const QString inPlugin = QDir::toNativeSeparators(pluginPath + QDir::separator() + name);
    // The search goes from the profile's folder to the plugin's: first an animation, on models
    // that support one, then the plain name, then the "@2x" name. Each step runs only while the
    // picture is still null.
    if (picture.isNull() && !name.isEmpty() && Utilities::isSupportAnimatedImage(model)) {
        const QString animation = Utilities::findAnimationFile(inPlugin);
        if (animation.endsWith(QLatin1String(".mbg")))
            picture = decode(Utilities::readMbgFile(animation), "GIF");
    }
    if (picture.isNull() && !name.isEmpty())
        picture = loadImage(inPlugin);
    // The mark goes after the whole name, which suits names without an ending:
    // "Images/btn_media_stop" becomes "Images/btn_media_stop@2x".
    if (picture.isNull() && !name.isEmpty())
        picture = loadImage(inPlugin + QStringLiteral("@2x"));

    // Reached when the named image was found nowhere, for instance because its file was deleted.
    // The state is then set back to the manifest's image, and this change is stored, not just
    // shown.
    if (picture.isNull() && !manifestStates.isEmpty()) {
        // Stored only when the name changes: an action whose plugin names no
        // image would otherwise rewrite the page at every display.
        QJsonArray own = states();
        const QString manifestImage =
            manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();
        if (current >= 0 && current < own.size()
            && own.at(current).toObject().value(QStringLiteral("Image")).toString() != manifestImage) {
            QJsonObject entry = own.at(current).toObject();
            entry.insert(QStringLiteral("Image"), manifestImage);
            own.replace(current, entry);
            setStates(own);
        }
        // Read back from the state instead of using manifestImage directly, so a state index
        // outside the cell's own list gives an empty name and nothing is loaded.
        const QString restored = stateImage(current, false);
        if (!restored.isEmpty())
            picture = loadImage(QDir::toNativeSeparators(pluginPath + QDir::separator() + restored));
    }
    // A cell without an action has no UUID and stays null, so an empty key does not get the
    // default picture.
    if (!uuid.isEmpty() && picture.isNull())
        picture = loadImage(QStringLiteral(":/images/defaultActionImage.png"));
    return picture;
}

// ---- Display ---------------------------------------------------------------------------

// The corner radius of the canvas picture of a composed key w pixels wide.
int TBActionCanvasLabel::canvasCornerRadius(int w) const
{
    // The general radius is two ninths of the width: 126 pixels give 28. The knob and round key
    // rules then replace it, matching the sheets updateStyle sets.
    const QString model = deviceModel();
    int radius = (2 * w) / 9;
    if (m_controller == QLatin1String("Knob")) {
        if (isW6(model))
            radius = 10;
        else
            radius = w / 2;
    }
    if (isRoundKey(model, m_actionLocation))
        radius = w / 2;
    return radius;
}

void TBActionCanvasLabel::updateDisplay()
{
    // The canvas version leaves out animation frames and the device faces. For an empty cell the
    // picture is null and its width 0.
    const QImage composed = composeKeyImage(false);
    const int radius = canvasCornerRadius(composed.width());
    // A "btn" cell gets no pixmap and sends no signal. The composition above has still run, so
    // what it stores in the states or moves on disk happens for these cells too.
    if (m_controller == QLatin1String("btn"))
        return;
    // The rounded copy of a kept picture is kept beside it.
    const QPixmap pixmap = QPixmap::fromImage(TBImageCache::instance()->rounded(composed, radius));
    setPixmap(pixmap);
    // Sent after the cell has its own pixmap, so a receiver that looks at the cell finds the same
    // picture it was given.
    emit sigUpdatePropertyInspectorPixmap(this, pixmap);
}
