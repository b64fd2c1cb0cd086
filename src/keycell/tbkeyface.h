#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "tbtypes.h"

// The face of a key: the picture its action shows before it is fitted to the
// key and titled. Everything it depends on comes in as values, and it changes
// nothing (it reads image files through the shared image cache), so a key cell,
// the pixmap of a profile stored on the deck and the preparation of a page on a
// worker thread find the same face. In the order it is searched:
//   the plugin's "unavailable" face, images the plugin or the deck set at run
//   time, an animation frame on the deck, the state's animation in the profile,
//   the face of a built-in action, a data URL, the state's image in the
//   profile, its animation in the plugin folder, its image in the plugin
//   folder, that image at twice the size (@2x), the manifest's image of the
//   state, and the program's default.
class TBKeyFace
{
public:
    // Levels the face or its overlay shows; -1 when unknown.
    struct Levels
    {
        int loudspeaker = -1;
        int microphone = -1;
        int brightness = -1;
        bool loudspeakerMuted = false;
        bool microphoneMuted = false;
    };

    // What one redraw found on disk (pictures by path, the animation beside a
    // picture), so that the window's picture and the deck's packet of one
    // redraw check each file once: an edited picture still shows at the next.
    struct Checked
    {
        QHash<QString, QImage> pictures;
        QHash<QString, QString> animationFiles;
    };

    struct Values
    {
        ActionData record;  // as binding made it
        int subActionIndex = -1;  // the sub-action the cell addresses
        QString model;
        QString controller;
        QString pluginFolder;
        QString imagesFolder;  // the profile's Images folder, ending in a separator
        QJsonArray manifestStates;
        bool unavailable = false;  // the action cannot run on this model
        bool greyed = false;
        int pagePosition = 0;  // of the cell's page in its profile, from 1; 0 unknown
        QByteArray imageBytes;
        QByteArray pluginImageBytes;
        QByteArray alternateImageBytes;
        QImage animationFrame;
        Levels levels;
        bool forDevice = false;
        // The canvas and the deck may show an animation; the pixmap of a
        // profile stored on the deck is one still picture per key.
        bool animations = true;
        // A routine in step mode on the deck: the picture of its step.
        QImage routineStepPicture;
        // The redraw's files checked already; null: each is checked.
        Checked* checked = nullptr;
    };

    enum class Kind {
        None,         // nothing to show
        Unavailable,  // data: the "unavailable" face
        Data,         // data: stretched to the key and titled
        Frame,        // picture: an animation frame, fitted to the key and titled
        Final,        // picture: shown as it is
        Picture,      // picture: fitted, titled, level overlay
    };

    Kind kind = Kind::None;
    QImage picture;
    QByteArray data;
    // The sub-action the cell addresses after this face (knob groups and
    // toggles shown on the deck address the step they show).
    int subActionIndex = -1;
    // A trigger shown on the canvas: the cells linked to it show it too.
    bool showsLinkedTriggers = false;
    // On the deck a knob group, toggle, wheel or trigger shows the live face
    // the cell draws from its sub-actions, when it draws one, before this one.
    bool multiActionFace = false;
    // Not empty when the addressed states name an image the face could not
    // find: the states with the manifest's image put back in the current one.
    QJsonArray repairedStates;

    static TBKeyFace resolve(const Values& values);

    // The addressed action's state index, states and settings: the own ones,
    // or those of sub-action subActionIndex (empty past the end).
    static int stateOf(const ActionData& record, int subActionIndex);
    static QJsonArray statesOf(const ActionData& record, int subActionIndex);
    static QJsonObject settingsOf(const ActionData& record, int subActionIndex);
    // The image the state names, or the one the active step of a toggle names.
    static QString stateImage(const ActionData& record, int subActionIndex, int stateIndex, bool followToggle);

    // Faces of built-in actions by model, control and greying.
    static QString multimediaFace(const QString& model, const QString& controller, bool greyed, int operation);
    static QString brightnessFace(const QString& model, const QString& controller, bool greyed, int which);
    static QString switchProfileFace(const QString& model, const QString& controller);
};
