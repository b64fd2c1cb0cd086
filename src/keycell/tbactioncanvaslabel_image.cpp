// The cell's look: its style sheet, the default faces of built-in actions, the
// composition of its picture from the action, and its display on the canvas.
#include "keycell/tbactioncanvaslabel.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "core/tbimagecache.h"
#include "core/tbkeyimagemodels.h"
#include "plugins/tbpluginmanager.h"
#include "profiles/tbprofilemanager.h"
#include "tbdevice.h"
#include "utilities.h"
#include "volumecontroller.h"

using namespace TBKeyImageModels;

namespace {

// %1 to %3 are the border colour and %4 the corner radius; framedStyle fills them in that order.
const QString framed3 = QStringLiteral(
    "QLabel {    border-width: 3px;   border-style: solid;   border-color: rgb(%1, %2, %3);   "
    "border-radius: %4px;   background-color: rgb(35, 35, 35);}");
const QString framed1 = QStringLiteral(
    "QLabel {    border-width: 1px;   border-style: solid;   border-color: rgb(%1, %2, %3);   "
    "border-radius: %4px;   background-color: rgb(35, 35, 35);}");

QString flatStyle(bool selected)
{
    return selected ? QStringLiteral("QLabel { border: none; background-color: rgb(0, 0, 0); }")
                    : QStringLiteral("QLabel { border: none; background-color: rgb(20, 20, 20); }");
}

QString roundedStyle(bool selected, int radius)
{
    return (selected ? QStringLiteral("QLabel { border: none; background-color: rgb(0, 0, 0); border-radius: %1px; }")
                     : QStringLiteral("QLabel { border: none; background-color: rgb(20, 20, 20); border-radius: %1px; }"))
        .arg(radius);
}

// States the same look as roundedStyle; the two texts differ only by a space.
QString roundedKeyStyle(bool selected, int radius)
{
    return (selected ? QStringLiteral("QLabel { border: none; background-color: rgb(0, 0, 0);border-radius: %1px; }")
                     : QStringLiteral("QLabel { border: none; background-color: rgb(20, 20, 20);border-radius: %1px; }"))
        .arg(radius);
}

// The first arg call fills the three colour places together, which leaves %4 as the lowest marker
// for the radius. Selected with radius 25 gives a border of rgb(0, 120, 255) and 25px corners;
// unselected the border is grey.
QString framedStyle(const QString& text, bool selected, int radius)
{
    return selected ? text.arg(QStringLiteral("0"), QStringLiteral("120"), QStringLiteral("255")).arg(radius)
                    : text.arg(QStringLiteral("71"), QStringLiteral("71"), QStringLiteral("71")).arg(radius);
}

} // namespace

QSize TBActionCanvasLabel::keyImageSize() const
{
    return Utilities::getKeyImageSize(deviceModel(), m_controller, size());
}

bool TBActionCanvasLabel::isLargeKey() const
{
    const QString model = deviceModel();
    // Only one position of such a model is the large key; pictureTargetSize gives it a size of its
    // own.
    return isW8LargeKey(model) && m_actionLocation == Utilities::getKeyIndex(model, 3, 0);
}

// ---- Style ----------------------------------------------------------------------

void TBActionCanvasLabel::updateStyle(bool isSelected)
{
    // The steps run from general to special. Each setStyleSheet call replaces the whole sheet, so
    // the last step that matches decides the look, and moving a special case up would let a
    // general one overwrite it.
    const QString model = deviceModel();
    const int w = width();
    if (m_controller == QLatin1String("Keypad")) {
        // The corners follow the cell's width by integer division: a cell 100 pixels wide gets a
        // radius of 25 here and 12 with the w / 8 of the W7 case.
        setStyleSheet(framedStyle(framed3, isSelected, w / 4));
        if (isW7(model))
            setStyleSheet(framedStyle(framed3, isSelected, w / 8));
        else if (hasThinKeyFrame(model))
            setStyleSheet(framedStyle(framed1, isSelected, w / 4));
    } else if (m_controller == QLatin1String("Information")) {
        setStyleSheet(flatStyle(isSelected));
    } else if (m_controller == QLatin1String("Knob") || m_controller == QLatin1String("btn")) {
        setStyleSheet(roundedStyle(isSelected, w / 2));
    } else if (m_controller == QLatin1String("SecondaryScreen")) {
        setStyleSheet(QStringLiteral("QLabel { border: none; background-color: transparent; }"));
    }

    // These two extra keys lose the frame they were given above and get the flat look.
    if (isW7(model) && m_controller == QLatin1String("Keypad")) {
        if (m_actionLocation == ImageStruct::FirstExtraKey || m_actionLocation == ImageStruct::MiddleExtraKey)
            setStyleSheet(flatStyle(isSelected));
    } else if (isW6(model) && m_controller == QLatin1String("Knob")) {
        setStyleSheet(roundedStyle(isSelected, 10));
    }

    // Half the width as radius makes a square cell a circle, without the frame set above.
    if (m_controller == QLatin1String("Keypad") && isRoundKey(model, m_actionLocation))
        setStyleSheet(roundedKeyStyle(isSelected, w / 2));

    // Scene keys show a fixed picture as their border image, so isSelected changes nothing on
    // them.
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
    // The result ends with a separator, so callers append a file name directly. With an empty
    // profile path it would point to the root.
    return QDir::toNativeSeparators(m_profilePath + QDir::separator() + QStringLiteral("Images") + QDir::separator());
}

// Gives the full path for an image name. The name state0.png has side effects: it can move an old
// file, rewrite the current state and redraw the cell, so the path returned may end in another
// name than the one asked for.
QString TBActionCanvasLabel::imageFilePath(const QString& name)
{
    const QString folder = imagesFolder();
    // A cell of no profile has no folder to make (it would land at the root).
    // Looked for once per folder: every composition asks for it.
    if (!m_profilePath.isEmpty() && folder != m_imagesFolder) {
        // The folder is remembered only once it exists, so a failed mkpath is tried again on the
        // next call.
        if (QDir(folder).exists() || QDir().mkpath(folder))
            m_imagesFolder = folder;
    }
    if (name != QLatin1String("state0.png"))
        return folder + name;

    // A key image left in the older per-key folder layout moves into Images.
    const QString fresh = carryLegacyImage(m_profilePath, m_column, m_row, m_profilePath);
    // Nothing was carried over, so the path is built from the name as given.
    if (fresh.isEmpty())
        return folder + name;
    QJsonArray all = states();
    const int current = state();
    // A state index outside the array leaves the states as they are; the moved file's path is
    // still returned.
    if (current >= 0 && current < all.size()) {
        QJsonObject entry = all.at(current).toObject();
        entry.insert(QStringLiteral("Image"), fresh);
        all.replace(current, entry);
        setStates(all);
    }
    // Comes after setStates so that the redraw composes from the new file name.
    updateDisplay();
    return folder + fresh;
}

// Moves a key's old picture into the Images folder of toProfile and returns its new file name.
// Column 2 and row 1 read 2,1/CustomImages/state0.png below fromProfile. An empty path, a folder
// that cannot be made or a failed copy gives a null string.
QString TBActionCanvasLabel::carryLegacyImage(const QString& fromProfile, int column, int row,
                                              const QString& toProfile)
{
    if (fromProfile.isEmpty() || toProfile.isEmpty())
        return QString();
    const QString folder =
        QDir::toNativeSeparators(toProfile + QDir::separator() + QStringLiteral("Images") + QDir::separator());
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return QString();
    const QString fresh = TBProfileManager::instance()->getNewImageFileName(toProfile, QStringLiteral("png"));
    const QString source = QDir::toNativeSeparators(
        fromProfile + QDir::separator() + QStringLiteral("%1,%2").arg(column).arg(row) + QDir::separator()
        + QStringLiteral("CustomImages") + QDir::separator() + QStringLiteral("state0.png"));
    // A missing source fails here as well, which is the normal result for a key without an old
    // picture. The source is deleted only after the copy succeeded, so a failure loses nothing.
    if (!QFile::copy(source, folder + fresh))
        return QString();
    Utilities::deleteFile(source);
    return fresh;
}

QString TBActionCanvasLabel::brightnessImageName(int which) const
{
    return TBKeyFace::brightnessFace(deviceModel(), m_controller, isGreyed(), which);
}

QString TBActionCanvasLabel::multimediaImageName(int index) const
{
    return TBKeyFace::multimediaFace(deviceModel(), m_controller, isGreyed(), index);
}

QString TBActionCanvasLabel::switchProfileImageName() const
{
    return TBKeyFace::switchProfileFace(deviceModel(), m_controller);
}

// Counts from 1, and 0 means that this cell's profile is not among the pages or that there is no
// store. With pages a, b, c and the key b the result is 2. If a key is listed twice, the later
// place counts.
int TBActionCanvasLabel::pagePosition() const
{
    TBProfileManager* store = TBProfileManager::instance();
    const QJsonArray pages =
        store ? store->getPages(currentProfileName, mainProfilePath).value(QStringLiteral("Pages")).toArray()
              : QJsonArray();
    int position = 0;
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i).toString() == m_profileKey)
            position = i + 1;
    }
    return position;
}

// ---- States, greying ----------------------------------------------------------------

QString TBActionCanvasLabel::stateImage(int stateIndex, bool followToggle) const
{
    return TBKeyFace::stateImage(m_actionData, subActionIndex, stateIndex, followToggle);
}

// Compares the image name in the current state with the one in the action's manifest; any
// difference counts as custom.
bool TBActionCanvasLabel::hasCustomStateImage() const
{
    TBPluginManager* manager = TBPluginManager::instance();
    const QJsonArray manifestStates =
        manager ? manager->actionManifest(m_actionData.UUID).value(QStringLiteral("States")).toArray() : QJsonArray();
    const int current = state();
    // A state the manifest does not describe counts as custom. That includes every state when
    // there is no manager or the manifest has no states.
    if (current >= manifestStates.size())
        return true;
    QString manifestImage = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();
    // A sub-action of a knob group is compared with this fixed default name instead of the group's
    // manifest image.
    if (m_actionData.UUID == TBBuiltInActions::KnobGroup && editsSubAction())
        manifestImage = QStringLiteral("Images/W6_Knob_btn_custom_trigger_hotkey");
    return manifestImage != stateImage(current, false);
}

bool TBActionCanvasLabel::isGreyed() const
{
    return isGreyed(m_actionData);
}

// A record is grey only if three things agree: the cell is not on the current profile, the
// record's coordinates are listed as greyed, and its own current state carries isGrey. The first
// test wins over a flag that is still set.
bool TBActionCanvasLabel::isGreyed(const ActionData& record) const
{
    if (m_profileKey == currentProfileName)
        return false;
    if (!greyedCoordinates.contains(record.coordinates))
        return false;
    return ownState(record, record.State).value(QStringLiteral("isGrey")).toBool(false);
}

// ---- Helpers of composition ------------------------------------------------------------

void TBActionCanvasLabel::fitImageIntoSize(QImage& image, const QSize& target) const
{
    // A picture of the shared cache keeps its fitted copies beside it.
    image = TBImageCache::instance()->fitted(image, target);
}

// The level a strip knob shows under its face.
void TBActionCanvasLabel::drawLevelOverlay(QPaintDevice* target, const TBKeyFace::Levels& levels)
{
    // The same conditions open shownLevels. Keep the two in step, or a level would be drawn that
    // was not asked for, or asked for and not drawn.
    const TBBuiltInActions::Traits* traits = TBBuiltInActions::traits(m_actionData.UUID);
    if (!target || !traits || !isW6(deviceModel()) || m_controller != QLatin1String("Knob"))
        return;
    int level = 0;
    switch (traits->knobLevel) {
    case TBBuiltInActions::Level::None:
        return;
    case TBBuiltInActions::Level::Loudspeaker: {
        // Only the operations 0 and 18 show a level. shownLevels fetches the loudspeaker volume
        // for just these two, so any other operation has no value to draw here.
        const int operation = actionIdxSetting();
        if (operation != 0 && operation != 18)
            return;
        level = levels.loudspeaker;
        break;
    }
    case TBBuiltInActions::Level::Microphone:
        level = levels.microphone;
        break;
    case TBBuiltInActions::Level::Brightness:
        level = levels.brightness;
        break;
    }
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    // The positions are fixed pixels, so they fit one face size only. The track is 5 pixels high
    // and the bar 3, set one pixel lower, which leaves a rim above and below it.
    track.addRoundedRect(QRectF(75, 83, 90, 5), 3, 3);
    painter.fillPath(track, QColor(132, 132, 132, 255));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A negative level stands for no reading: the face shows the mark in place of a number, and no
    // bar.
    if (level < 0) {
        painter.drawText(QPoint(100, 70), QStringLiteral("!%"));
        return;
    }
    painter.drawText(QPoint(100, 75), QString::number(level) + QLatin1Char('%'));
    QPainterPath bar;
    // Integer arithmetic scales 0 to 100 onto 0 to 88 pixels: a level of 50 gives 44, and 100
    // gives 88, just short of the track's 90.
    bar.addRoundedRect(QRectF(75, 84, level * 88 / 100, 3), 2, 2);
    painter.fillPath(bar, Qt::white);
}

void TBActionCanvasLabel::onUpdateMultiActionThisSendImage()
{
    loadActionImage();
}

// ---- Composition ----------------------------------------------------------------------

// The size a state picture is fitted into.
QSize TBActionCanvasLabel::pictureTargetSize() const
{
    if (isSmallKey(deviceModel(), m_actionLocation))
        return QSize(80, 80);
    if (isLargeKey())
        return QSize(140, 140);
    return keyImageSize();
}

// The sound levels a strip knob's face shows, asked of the sound server (and
// the stored brightness) only for the actions that show one.
TBKeyFace::Levels TBActionCanvasLabel::shownLevels(const ActionData& record) const
{
    TBKeyFace::Levels levels;
    const TBBuiltInActions::Traits* traits = TBBuiltInActions::traits(record.UUID);
    // Returning here leaves the levels at their defaults, without creating a VolumeController.
    if (!traits || !isW6(deviceModel()) || m_controller != QLatin1String("Knob"))
        return levels;
    switch (traits->knobLevel) {
    case TBBuiltInActions::Level::None:
        break;
    case TBBuiltInActions::Level::Loudspeaker: {
        VolumeController volume;
        // Read from the record passed in, which need not be the cell's own m_actionData.
        const int operation =
            TBKeyFace::settingsOf(record, subActionIndex).value(QStringLiteral("actionIdx")).toInt(0);
        if (operation == 0 || operation == 18)
            levels.loudspeaker = volume.getLoudspeakerVolume();
        // The mute state matters only to actions that have a muted face, and is asked for whatever
        // the operation is.
        if (traits->mutedKnobFace)
            levels.loudspeakerMuted = volume.isLoudspeakerMute();
        break;
    }
    case TBBuiltInActions::Level::Microphone: {
        VolumeController volume;
        levels.microphone = volume.getMicrophoneVolume();
        levels.microphoneMuted = volume.isMicrophoneMute();
        break;
    }
    case TBBuiltInActions::Level::Brightness:
        levels.brightness = Utilities::getDeviceBrightness(TBCoreConfiguration::getSoftwareUUID(), deviceModel());
        break;
    }
    return levels;
}

// Gathers the cell's state into one value that TBKeyFace::resolve can work from. Pass withLevels
// as false to leave out the volume and brightness queries.
TBKeyFace::Values TBActionCanvasLabel::faceValues(const ActionData& record, const QString& pluginFolder,
                                                  bool forDevice, bool withLevels) const
{
    TBKeyFace::Values values;
    values.record = record;
    values.subActionIndex = subActionIndex;
    values.model = deviceModel();
    values.controller = m_controller;
    values.pluginFolder = pluginFolder;
    values.imagesFolder = imagesFolder();
    TBPluginManager* manager = TBPluginManager::instance();
    if (manager)
        values.manifestStates = manager->actionManifest(record.UUID).value(QStringLiteral("States")).toArray();
    values.unavailable = TBPluginManager::isActionUnavailable(values.model, record.UUID);
    values.greyed = isGreyed(record);
    // Finding the position means reading the page list from the store, so it is done only where it
    // is used.
    if (record.UUID == TBBuiltInActions::PageChange && isW6(values.model))
        values.pagePosition = pagePosition();
    values.imageBytes = imageBytes;
    values.pluginImageBytes = pluginImageBytes;
    values.alternateImageBytes = alternateImageBytes;
    values.animationFrame = animationFrame;
    if (withLevels)
        values.levels = shownLevels(record);
    values.forDevice = forDevice;
    // Null except during redraw, which lends its local object to the compositions it starts.
    values.checked = redrawChecked;
    return values;
}

// The face brought to the key: fitted or stretched, titled, with its level.
QImage TBActionCanvasLabel::finishedFace(const TBKeyFace& face, const TBKeyFace::Levels& levels)
{
    return finishedFaceParts(face, levels).image();
}

// Joins the two layers. A null title means there is nothing to lay over, and the base is returned
// as it is.
QImage TBActionCanvasLabel::KeyPicture::image() const
{
    return title.isNull() ? base : TBImageCache::instance()->overlaid(base, title);
}

// Keeps picture and title apart where it can, so that a caller can use either layer; finishedFace
// and composeKeyImage join them at once.
TBActionCanvasLabel::KeyPicture TBActionCanvasLabel::finishedFaceParts(const TBKeyFace& face,
                                                                       const TBKeyFace::Levels& levels)
{
    KeyPicture parts;
    parts.base = face.picture;
    // None and Final are returned neither fitted nor titled. Unavailable and Data are built from
    // the face's data. Frame is fitted to the full key size, while Picture leaves the switch and
    // goes through the steps below.
    switch (face.kind) {
    case TBKeyFace::Kind::None:
    case TBKeyFace::Kind::Final:
        return parts;
    case TBKeyFace::Kind::Unavailable:
    case TBKeyFace::Kind::Data:
        return imageFromDataWithTitleParts(face.data);
    case TBKeyFace::Kind::Frame:
        fitImageIntoSize(parts.base, keyImageSize());
        parts.title = titleLayerOver(parts.base);
        return parts;
    case TBKeyFace::Kind::Picture:
        break;
    }
    fitImageIntoSize(parts.base, pictureTargetSize());
    // The title layer is made over the fitted base, so the fitting has to come first.
    parts.title = titleLayerOver(parts.base);
    // A knob's level is drawn over the title: one picture.
    if (m_controller == QLatin1String("Knob")) {
        // The layers are joined before the level is drawn; the returned title is null so that
        // image() does not lay it over the level again.
        QImage picture = parts.image();
        drawLevelOverlay(&picture, levels);
        return {picture, QImage()};
    }
    return parts;
}

QImage TBActionCanvasLabel::composeKeyImage(bool forDevice)
{
    return composeKeyParts(forDevice).image();
}

TBActionCanvasLabel::KeyPicture TBActionCanvasLabel::composeKeyParts(bool forDevice)
{
    TBKeyFace::Values values = faceValues(m_actionData, pluginPath, forDevice, true);
    // The step picture is for the device only. Testing that Actions is not empty also protects the
    // modulo below from dividing by zero; an index of 5 with 3 actions picks picture 2.
    if (forDevice && m_actionData.UUID == TBBuiltInActions::Routine && !m_actionData.Actions.isEmpty()
        && m_actionData.Settings.value(QStringLiteral("Step")).toInt(0) == 1)
        values.routineStepPicture =
            routineStepImage(stateIndexSetting() % m_actionData.Actions.size());
    const TBKeyFace face = TBKeyFace::resolve(values);
    // resolve can settle on another sub-action, and the cell takes it over here. updateDisplay
    // resolves a face too but does not write this back.
    subActionIndex = face.subActionIndex;
    // A multi-action picture is used as it is, with no title or level added here. If it is null,
    // the face resolved above is finished instead.
    if (face.multiActionFace) {
        const QImage candidate = multiActionFace();
        if (!candidate.isNull())
            return {candidate, QImage()};
    }
    return finishedFaceParts(face, values.levels);
}

// ---- Display ---------------------------------------------------------------------------

// The corner radius of the canvas picture of a composed key w pixels wide.
int TBActionCanvasLabel::canvasCornerRadius(int w) const
{
    const QString model = deviceModel();
    // Integer division again: a picture 90 pixels wide gets a radius of 20. The cases below
    // replace this, and the round key test comes last so that it wins over the knob's.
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

// Composes for the canvas and, if asked, for the device, with one Checked object shared between
// both passes through redrawChecked.
void TBActionCanvasLabel::redraw(bool toDevice)
{
    TBKeyFace::Checked checked;
    redrawChecked = &checked;
    updateDisplay();
    if (toDevice)
        refreshKeyOnDevice();
    // The object lives on this function's stack, so the pointer has to be cleared before returning
    // or a later faceValues would hand out a dangling one.
    redrawChecked = nullptr;
}

void TBActionCanvasLabel::updateDisplay()
{
    // The levels are read once here and used twice, to resolve the face and to draw the overlay,
    // so that both show the same reading.
    const TBKeyFace::Values values = faceValues(m_actionData, pluginPath, false, true);
    display(TBKeyFace::resolve(values), values.levels);
}

void TBActionCanvasLabel::display(const TBKeyFace& face, const TBKeyFace::Levels& levels)
{
    // Tells the linked cells before anything is drawn, and so also for a btn cell, which returns
    // early below. A destroyed cell reads as null in its QPointer and is skipped.
    if (face.showsLinkedTriggers) {
        for (const QPointer<TBActionCanvasLabel>& cell : qAsConst(linkedTriggerCells)) {
            if (cell)
                emit cell->sigActionTriggerImage();
        }
    }
    const QImage composed = finishedFace(face, levels);
    const int radius = canvasCornerRadius(composed.width());
    // A btn cell gets no pixmap and sends nothing to the property inspector, though its face has
    // been composed by then.
    if (m_controller == QLatin1String("btn"))
        return;
    // The rounded copy of a kept picture is kept beside it.
    const QPixmap pixmap = QPixmap::fromImage(TBImageCache::instance()->rounded(composed, radius));
    setPixmap(pixmap);
    // The inspector gets the same rounded pixmap as the canvas, not the square picture.
    emit sigUpdatePropertyInspectorPixmap(this, pixmap);
}
