/*
 * Turns the values of a key into one face: bytes still to be decoded, a decoded picture, or
 * nothing. TBKeyFace::resolve tries its sources from top to bottom and returns at the first that
 * settles the matter, so the order of its blocks is their priority. Two results are carried down
 * through it: the sub-action whose states and settings count, and an image name that later blocks
 * may fill in or replace before it is looked up on disk. File lookups go through helpers that
 * share the redraw's Checked record when there is one.
 */
#include "keycell/tbkeyface.h"

#include <QDir>

#include "core/tbbuiltinactions.h"
#include "core/tbimagecache.h"
#include "core/tbkeyimagemodels.h"
#include "keycell/tbunavailableimage.h"
#include "utilities.h"

using namespace TBBuiltInActions;

namespace {

// Pictures come decoded from the shared cache: a page switch composes every
// key twice, and pages switched back and forth show the same pictures again.
QImage loadImage(const TBKeyFace::Values& v, const QString& path)
{
    if (!v.checked)
        return TBImageCache::instance()->picture(path);
    // The iterator tells a path already tried from a new one. Null pictures are stored too, so a
    // missing file is tried once per redraw and not once per face.
    const auto known = v.checked->pictures.constFind(path);
    if (known != v.checked->pictures.constEnd())
        return *known;
    const QImage picture = TBImageCache::instance()->picture(path);
    v.checked->pictures.insert(path, picture);
    return picture;
}

// Remembers answers as loadImage does, an empty one included, so the search for an animation
// beside a picture is not repeated within a redraw.
QString animationFileOf(const TBKeyFace::Values& v, const QString& path)
{
    if (!v.checked)
        return Utilities::findAnimationFile(path);
    const auto known = v.checked->animationFiles.constFind(path);
    if (known != v.checked->animationFiles.constEnd())
        return *known;
    return *v.checked->animationFiles.insert(path, Utilities::findAnimationFile(path));
}

QImage decode(const QByteArray& bytes, const char* format = nullptr)
{
    return TBImageCache::instance()->pictureFromData(bytes, format);
}

// An index outside the list gives an empty object, from which callers read their defaults: state
// 0, no states and no settings.
QJsonObject subAction(const ActionData& record, int index)
{
    if (index < 0 || index >= record.Actions.size())
        return {};
    return record.Actions.at(index).toObject();
}

// An empty result means that the state names no image. That is what lets resolve go on to the
// built-in faces.
QString imageOfState(const QJsonArray& states, int stateIndex)
{
    if (stateIndex < 0 || stateIndex >= states.size())
        return QString();
    const QJsonObject entry = states.at(stateIndex).toObject();
    return entry.contains(QStringLiteral("Image")) ? entry.value(QStringLiteral("Image")).toString() : QString();
}

// Appends at the very end, so it suits names without an extension: Images/changePage becomes
// Images/changePage_grey. Names ending in ".png" are handled in multimediaFace.
QString greyedFace(const QString& face, bool greyed)
{
    return greyed ? face + QStringLiteral("_grey") : face;
}

QString volumeFace(const QString& model)
{
    return TBKeyImageModels::isW6(model) ? QStringLiteral("Images/W6_btn_media_volume")
                                         : QStringLiteral("Images/btn_media_volume");
}

// Positions 1 to 10 have numbered faces on W6 models: position 3, greyed, gives
// Images/W6_changePage3_grey. An unknown position (0) or one from 11 up shares the general face.
QString pageChangeFace(const QString& model, bool greyed, int pagePosition)
{
    if (TBKeyImageModels::isW6(model) && pagePosition >= 1 && pagePosition <= 10)
        return greyedFace(QStringLiteral("Images/W6_changePage%1").arg(pagePosition), greyed);
    return greyedFace(QStringLiteral("Images/changePage"), greyed);
}

// Levels other than these two count as not muted.
bool isMuted(const TBKeyFace::Levels& levels, Level level)
{
    return (level == Level::Loudspeaker && levels.loudspeakerMuted)
           || (level == Level::Microphone && levels.microphoneMuted);
}

// The face is taken by value and returned, so what resolve has set so far, such as subActionIndex,
// stays in the result.
TBKeyFace withData(TBKeyFace face, TBKeyFace::Kind kind, const QByteArray& data)
{
    face.kind = kind;
    face.data = data;
    return face;
}

// A null picture turns the kind into None, so callers can pass on a failed load without testing
// it. Returning this result still ends the search.
TBKeyFace withPicture(TBKeyFace face, TBKeyFace::Kind kind, const QImage& picture)
{
    face.kind = picture.isNull() ? TBKeyFace::Kind::None : kind;
    face.picture = picture;
    return face;
}

} // namespace

// A negative sub-action index addresses the record itself; 0 and up address an entry of Actions.
// The same rule holds in statesOf and settingsOf.
int TBKeyFace::stateOf(const ActionData& record, int subActionIndex)
{
    if (subActionIndex >= 0)
        return subAction(record, subActionIndex).value(QStringLiteral("State")).toInt(0);
    return record.State;
}

QJsonArray TBKeyFace::statesOf(const ActionData& record, int subActionIndex)
{
    if (subActionIndex >= 0)
        return subAction(record, subActionIndex).value(QStringLiteral("States")).toArray();
    return record.States;
}

QJsonObject TBKeyFace::settingsOf(const ActionData& record, int subActionIndex)
{
    if (subActionIndex >= 0)
        return subAction(record, subActionIndex).value(QStringLiteral("Settings")).toObject();
    return record.Settings;
}

QString TBKeyFace::stateImage(const ActionData& record, int subActionIndex, int stateIndex, bool followToggle)
{
    if (followToggle && record.UUID == Toggle) {
        const int index = record.Settings.value(QStringLiteral("Index")).toInt(0);
        // A toggle's Index counts from 1, so Index 2 reads Actions[1], and 0 means that no step is
        // active. The size test keeps index - 1 inside the array.
        if (index > 0 && record.Actions.size() >= index) {
            const QJsonArray subStates =
                record.Actions.at(index - 1).toObject().value(QStringLiteral("States")).toArray();
            // An Image entry that is present wins even when it is empty. Without one, the search
            // falls through to the states addressed by subActionIndex.
            if (stateIndex >= 0 && stateIndex < subStates.size()
                && subStates.at(stateIndex).toObject().contains(QStringLiteral("Image")))
                return subStates.at(stateIndex).toObject().value(QStringLiteral("Image")).toString();
        }
    }
    return imageOfState(statesOf(record, subActionIndex), stateIndex);
}

// The result is a name without a folder path in front, which resolve still has to look up. An
// operation not handled below gives an empty name.
QString TBKeyFace::multimediaFace(const QString& model, const QString& controller, bool greyed, int operation)
{
    // Faces of operations 2 to 17; 0, 1, 18 and 22 depend on the control.
    static const char* const faces[] = {
        nullptr, nullptr, "btn_media_next_track", "btn_media_stop", "btn_media_mute",
        "btn_media_volume_up", "btn_media_volume_down", "btn_media_brightness_up",
        "btn_media_brightness_down", "btn_media_contrast_up", "btn_media_contrast_down",
        "btn_media_eject", "btn_media_video_mirror", "btn_media_fast_forward", "btn_media_rewind",
        "btn_media_kbdbrightness_up", "btn_media_kbdbrightness_down", "btn_media_kbdbacklight"};
    const bool stripKnob = controller == QLatin1String("Knob") && TBKeyImageModels::isW6(model);
    QString face;
    // The control decides what operation 0 shows: the volume face on a knob, the previous-track
    // face elsewhere. The W6 knob name carries ".png", so its greyed copy is
    // Images/W6_btn_media_volume_grey.png.
    if (operation == 0) {
        face = stripKnob                              ? QStringLiteral("Images/W6_btn_media_volume.png")
               : controller == QLatin1String("Knob") ? QStringLiteral("Images/btn_media_volume")
                                                      : QStringLiteral("Images/btn_media_prev_track");
    } else if (operation == 1 || operation == 22) {
        face = stripKnob ? QStringLiteral("Images/W6_btn_media_play_pause")
                         : QStringLiteral("Images/btn_media_play_pause");
    } else if (operation >= 2 && operation <= 17) {
        face = QStringLiteral("Images/") + QLatin1String(faces[operation]);
    } else if (operation == 18) {
        // This operation returns before the greying at the end. W6 models grey the name here, and
        // other models get the same face greyed or not.
        if (TBKeyImageModels::isW6(model))
            return greyedFace(QStringLiteral("Images/W6_btn_media_volume"), greyed);
        return QStringLiteral("Images/btn_media_volume");
    } else {
        return QString();
    }
    if (!greyed)
        return face;
    // The greyed copy carries "_grey" before a ".png" ending, else at the end.
    if (face.endsWith(QLatin1String(".png")))
        return face.left(face.size() - 4) + QStringLiteral("_grey.png");
    return face + QStringLiteral("_grey");
}

// Greying does not apply to the W8 knob face, which is returned as it is. A value of which other
// than 0 or 1 gives an empty name.
QString TBKeyFace::brightnessFace(const QString& model, const QString& controller, bool greyed, int which)
{
    const bool knob = controller == QLatin1String("Knob");
    if (which == 0) {
        if (TBKeyImageModels::isW6(model) && knob)
            return greyedFace(QStringLiteral("Images/W6_btn_keybrightness_increase"), greyed);
        if (TBKeyImageModels::isW8KnobBrightness(model) && knob)
            return QStringLiteral("Images/W8_btn_keybrightness_increase");
        return greyedFace(QStringLiteral("Images/btn_keybrightness_increase"), greyed);
    }
    if (which == 1)
        return greyedFace(QStringLiteral("Images/btn_keybrightness_decrease"), greyed);
    return QString();
}

QString TBKeyFace::switchProfileFace(const QString& model, const QString& controller)
{
    if (controller == QLatin1String("Knob"))
        return TBKeyImageModels::isW6ProfileKnob(model) ? QStringLiteral("Images/W6_btn_switchProfile_knob")
                                                        : QStringLiteral("Images/btn_switchProfile_knob");
    return QStringLiteral("Images/btn_switchProfile");
}

TBKeyFace TBKeyFace::resolve(const Values& v)
{
    // Decoded once, on first use. C++ makes the initialisation of a local static thread-safe,
    // which matters because faces can also be prepared on a worker thread.
    static const QByteArray unavailableBytes = QByteArray::fromBase64(QByteArray(tbUnavailableImageBase64));
    const ActionData& record = v.record;
    const QString& uuid = record.UUID;
    const int n = record.Actions.size();
    const Traits* traits = TBBuiltInActions::traits(uuid);

    TBKeyFace face;
    face.subActionIndex = v.subActionIndex;
    if (v.unavailable)
        return withData(face, Kind::Unavailable, unavailableBytes);
    if (!v.imageBytes.isEmpty())
        return withData(face, Kind::Data, v.imageBytes);
    // All three conditions must hold: a frame passed in for the canvas or for a still picture is
    // ignored, and the search goes on.
    if (v.forDevice && v.animations && !v.animationFrame.isNull())
        return withPicture(face, Kind::Frame, v.animationFrame);
    if (!v.pluginImageBytes.isEmpty())
        return withData(face, Kind::Data, v.pluginImageBytes);

    // Binding puts an index past the end back to 0; until it has, the face
    // is the one of state 0.
    int current = stateOf(record, v.subActionIndex);
    if (current > record.States.size())
        current = 0;

    // Knob groups and toggles on the deck show the face of the step they run.
    int& sub = face.subActionIndex;
    // sub is a reference into face, so setting it also tells the caller which step is shown. A
    // knob group's Index counts from 0, and a negative one picks the first step if there is one.
    if (v.forDevice && uuid == KnobGroup) {
        const int index = record.Settings.value(QStringLiteral("Index")).toInt(0);
        if (index >= 0)
            sub = index;
        else if (n >= 1)
            sub = 0;
    } else if (v.forDevice && uuid == Toggle && n >= 1) {
        const int index = record.Settings.value(QStringLiteral("Index")).toInt(0);
        // Index counts from 1 here and wraps round: with 3 steps, Index 3 gives sub 2 and Index 4
        // gives sub 0. Index 0 leaves the sub-action that the cell asked for.
        if (index > 0)
            sub = (index - 1) % n;
    }
    face.showsLinkedTriggers = !v.forDevice && uuid == ActionTrigger;
    face.multiActionFace = v.forDevice
                           && (uuid == KnobGroup || (uuid == Toggle && n >= 1) || uuid == ActionWheel
                               || uuid == ActionTrigger);

    const QJsonObject settings = settingsOf(record, sub);
    // followToggle is false because on the deck sub already addresses the toggle's step, while on
    // the canvas a toggle keeps its own state's image.
    QString name = stateImage(record, sub, current, false);
    if (v.animations && name.endsWith(QLatin1String(".mbg"))) {
        const QImage animation = decode(Utilities::readMbgFile(v.imagesFolder + name), "GIF");
        // An animation that cannot be decoded does not end the search. Its name is kept, so the
        // built-in faces are passed over and the file lookups below are tried.
        if (!animation.isNull())
            return withPicture(face, Kind::Picture, animation);
    }

    const bool stripKnob = TBKeyImageModels::isW6(v.model) && v.controller == QLatin1String("Knob");
    const int operation = settings.value(QStringLiteral("actionIdx")).toInt(0);
    // Built-in faces are used only when the state names no image, so a picture chosen for the key
    // wins over them. Most cases just set the name, and the file is loaded further down.
    if (name.isEmpty() && traits) {
        switch (traits->face) {
        case Face::None:
            break;
        case Face::Multimedia:
            name = multimediaFace(v.model, v.controller, v.greyed, operation);
            // Bytes supplied for the volume faces replace the named file, but only for operations
            // 0 and 18.
            if ((operation == 0 || operation == 18) && !v.alternateImageBytes.isEmpty())
                return withData(face, Kind::Data, v.alternateImageBytes);
            break;
        case Face::Brightness:
            name = brightnessFace(v.model, v.controller, v.greyed, operation);
            break;
        case Face::PageChange:
            name = pageChangeFace(v.model, v.greyed, v.pagePosition);
            break;
        case Face::Sleep:
            name = QStringLiteral("Images/Sleep");
            break;
        case Face::OpenApps: {
            const int appId = settings.value(QStringLiteral("appId")).toInt(0);
            const QJsonArray applications = settings.value(QStringLiteral("applications")).toArray();
            // The image is a path in its own right and is loaded without the profile's folder in
            // front. An appId outside the array reads as an undefined value and so gives an empty
            // name.
            name = QDir::toNativeSeparators(applications.at(appId).toObject().value(QStringLiteral("image")).toString());
            const QImage application = loadImage(v, name);
            if (!application.isNull())
                return withPicture(face, Kind::Picture, application);
            break;
        }
        case Face::Volume:
            name = volumeFace(v.model);
            break;
        case Face::SwitchProfile:
            name = switchProfileFace(v.model, v.controller);
            break;
        }
    }

    // Stands outside the block above on purpose of order: for the volume action these bytes win
    // even when the state names an image.
    if (uuid == Volume && !v.alternateImageBytes.isEmpty())
        return withData(face, Kind::Data, v.alternateImageBytes);

    if (stripKnob && traits) {
        // Only names under Images/ are exchanged for the knob face. A data URL or another name
        // from the state stays.
        if (traits->knobFace && name.startsWith(QLatin1String("Images/")))
            name = QLatin1String(traits->knobFace);
        if (uuid == Microphone && !v.alternateImageBytes.isEmpty())
            return withData(face, Kind::Data, v.alternateImageBytes);
        // A muted level ends the search here. If its picture cannot be loaded, the face becomes
        // None and no later source is tried.
        if (traits->mutedKnobFace && isMuted(v.levels, traits->knobLevel))
            return withPicture(face, Kind::Final, loadImage(v, QLatin1String(traits->mutedKnobFace)));
    }

    if (name.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive)) {
        const QImage decoded = decode(Utilities::dataUrlToImageData(name));
        // The routine's step picture steps in when the data URL cannot be decoded. If both are
        // null the face is None, without the default picture.
        return withPicture(face, Kind::Picture, decoded.isNull() ? v.routineStepPicture : decoded);
    }
    if (!v.routineStepPicture.isNull())
        return withPicture(face, Kind::Picture, v.routineStepPicture);

    const QJsonArray& manifestStates = v.manifestStates;
    // The manifest supplies a name only when neither the state nor a built-in face gave one, and
    // only for a state it has.
    if (name.isEmpty() && current >= 0 && current < manifestStates.size())
        name = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();

    QImage picture;
    const QString inPlugin = QDir::toNativeSeparators(v.pluginFolder + QDir::separator() + name);
    if (!name.isEmpty()) {
        picture = loadImage(v, v.imagesFolder + name);
        // The plugin's animation is tried only after the profile has no picture, and only for
        // models that can show one. A file found with an ending other than .mbg is left alone, and
        // the still pictures follow.
        if (picture.isNull() && v.animations && Utilities::isSupportAnimatedImage(v.model)) {
            const QString animation = animationFileOf(v, inPlugin);
            if (animation.endsWith(QLatin1String(".mbg")))
                picture = decode(Utilities::readMbgFile(animation), "GIF");
        }
        if (picture.isNull())
            picture = loadImage(v, inPlugin);
        // The suffix goes after the whole name, so Images/Sleep is tried as Images/Sleep@2x.
        if (picture.isNull())
            picture = loadImage(v, inPlugin + QStringLiteral("@2x"));
    }

    if (picture.isNull() && !manifestStates.isEmpty()) {
        // The manifest's image of the state stands in (binding stores it).
        QJsonArray own = statesOf(record, sub);
        const QString manifestImage = manifestStates.at(current).toObject().value(QStringLiteral("Image")).toString();
        if (current >= 0 && current < own.size()) {
            QJsonObject entry = own.at(current).toObject();
            // Works on a copy, since the record must not change here. If the state names a.png and
            // the manifest b.png, the copy gets b.png and is handed out in repairedStates for the
            // caller to store. Equal names leave repairedStates empty.
            if (entry.value(QStringLiteral("Image")).toString() != manifestImage) {
                entry.insert(QStringLiteral("Image"), manifestImage);
                own.replace(current, entry);
                face.repairedStates = own;
            }
            if (!manifestImage.isEmpty())
                picture = loadImage(v, QDir::toNativeSeparators(v.pluginFolder + QDir::separator() + manifestImage));
        }
    }
    // The default picture is only for keys that have an action. A key with an empty UUID and no
    // picture ends as None.
    if (!uuid.isEmpty() && picture.isNull())
        picture = loadImage(v, QStringLiteral(":/images/defaultActionImage.png"));
    return withPicture(face, Kind::Picture, picture);
}
