// The soundboard: a key's sound played, overlapped, replayed or looped on its
// output, its volume changed while it plays, every sound stopped, and the key
// showing its playing face while its sound plays.
#include "canvas/tbactioncanvaswidget.h"

#include "FFmpegMediaPlayer/ffmpegmediaplayer.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "core/tbbuiltinactions.h"
#include "core/tbcoreconfiguration.h"
#include "editors/audiooutputdeviceselectbutton.h"
#include "keycell/tbactioncanvaslabel.h"
#include "media/ftwidget.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The play types as the key's settings store them ("actionType").
enum PlayMode { PlayOrStop = 0, PlayOrOverlap = 1, PlayOrReplay = 2, LoopOrStop = 3 };

// What one press asks to play.
struct SoundRequest
{
    QString actionID;
    QString path;
    // A percentage; 50 is also what a step without a stored volume gets.
    int volume = 50;
    QString outputName;
    // The mode as stored, before startAudioPlay applies the shift of the play modes.
    int storedMode = PlayOrStop;
};

// The cell's own sound action, or its step number index when its own action
// is a multi-action; nothing for any other key or step.
std::optional<SoundRequest> soundRequestOf(TBActionCanvasLabel* cell, int index)
{
    const QString own = cell->uuidOfOwnAction();
    SoundRequest request;
    // A key that is itself a sound action ignores index and answers from the cell's own settings.
    if (own == TBBuiltInActions::PlayAudio) {
        request.actionID = cell->actionData().ActionID;
        request.path = cell->path();
        request.volume = cell->volume();
        request.outputName = cell->outputType();
        request.storedMode = cell->actionType();
        return request;
    }
    if (!TBBuiltInActions::storesSubActions(own))
        return std::nullopt;
    const QJsonArray steps = cell->subActions();
    // The index comes from the caller and the steps from the stored settings, so an index outside
    // the list yields nothing instead of reading past it.
    if (index < 0 || index >= steps.size())
        return std::nullopt;
    const QJsonObject step = steps.at(index).toObject();
    // Steps of other kinds are no concern of the soundboard, and an empty result makes
    // startAudioPlay leave without touching the current sound.
    if (step.value(QStringLiteral("UUID")).toString() != TBBuiltInActions::PlayAudio)
        return std::nullopt;
    const QJsonObject settings = step.value(QStringLiteral("Settings")).toObject();
    request.actionID = step.value(QStringLiteral("ActionID")).toString();
    request.path = settings.value(QStringLiteral("path")).toString();
    // toInt falls back to 50 when the volume is missing or is not a number.
    request.volume = settings.value(QStringLiteral("volume")).toInt(50);
    request.outputName = settings.value(QStringLiteral("outputType")).toString();
    request.storedMode = settings.value(QStringLiteral("actionType")).toInt(PlayOrStop);
    return request;
}

bool playsAction(const FTWidget* player, const QString& actionID)
{
    return player && player->playing && player->actionID == actionID;
}

} // namespace

// Has to run before any sound is started, stopped or adjusted, since those methods use both
// players without a null check.
void TBActionCanvasWidget::createSoundboard()
{
    mediaPlayer = createMediaPlayer();
    soundboardWidget = createPlayer();
}

void TBActionCanvasWidget::destroySoundboard()
{
    // The players end before the canvas goes: their last signals would reach
    // a canvas half destroyed.
    if (soundboardWidget) {
        // Signals are blocked before the delete, so that whatever the player emits while it ends
        // does not reach the canvas.
        soundboardWidget->blockSignals(true);
        delete soundboardWidget;
        soundboardWidget = nullptr;
    }
    for (FTWidget* player : qAsConst(soundboardWidgets)) {
        player->blockSignals(true);
        delete player;
    }
    soundboardWidgets.clear();
    delete mediaPlayer;
    mediaPlayer = nullptr;
    // Players set aside by an overlapping press live only in this list, so they have to be deleted
    // here as well.
    while (!detachedPlayers.isEmpty())
        delete detachedPlayers.takeFirst();
}

// Used for the first player and for each replacement, so that every new one is wired to the same
// two slots. The canvas deletes these players itself, either in destroySoundboard or with
// deleteLater once they are stopped.
FFmpegMediaPlayer* TBActionCanvasWidget::createMediaPlayer()
{
    auto* player = new FFmpegMediaPlayer(nullptr);
    player->setVideoOutputEnabled(false);
    connect(player, &FFmpegMediaPlayer::sigStartPlaying, this, &TBActionCanvasWidget::startPlaying);
    connect(player, &FFmpegMediaPlayer::sigStopPlaying, this, &TBActionCanvasWidget::stopPlaying);
    return player;
}

FTWidget* TBActionCanvasWidget::createPlayer()
{
    auto* player = new FTWidget(this);
    // Queued from every thread alike, so that a replay's start never
    // overtakes the end of the playback before it.
    connect(player, &FTWidget::sigStart, this, &TBActionCanvasWidget::startPlaying, Qt::QueuedConnection);
    connect(player, &FTWidget::sigStop, this, &TBActionCanvasWidget::stopPlaying, Qt::QueuedConnection);
    player->mainWindow = mainWindow;
    player->show();
    return player;
}

void TBActionCanvasWidget::startAudioPlay(TBActionCanvasLabel* actionCanvasLabel, int index)
{
    // A queued press whose page went while it waited reaches no cell.
    if (!actionCanvasLabel || !getAllActionCanvasLabels().contains(actionCanvasLabel))
        return;
    const std::optional<SoundRequest> request = soundRequestOf(actionCanvasLabel, index);
    if (!request || request->actionID.isEmpty() || request->path.isEmpty())
        return;
    // The two kinds of player take different scales: a stored volume of 50 becomes 0.5 for the
    // media player and 50 for the FTWidget players.
    const double fraction = request->volume / 100.0;
    const int volume = int(fraction * 100);

    const QString current = mediaPlayer->currentActionID();
    // A media player that is idle or already carries this action is reused. One that carries
    // another action is stopped and replaced, so its sound does not run on under the new ID.
    if (current.isEmpty() || current == request->actionID) {
        if (current == request->actionID && request->storedMode == PlayOrOverlap) {
            // The old player is set aside for an overlapping press of the same key. It is
            // disconnected first, so that its end does not switch the key back while the newer
            // sound plays, and kept in detachedPlayers so that stopAudioPlay can still reach it.
            disconnect(mediaPlayer, nullptr, this, nullptr);
            mediaPlayer->setDetached(true);
            detachedPlayers.append(mediaPlayer);
            mediaPlayer = createMediaPlayer();
        }
    } else {
        mediaPlayer->stop();
        mediaPlayer->deleteLater();
        mediaPlayer = createMediaPlayer();
    }
    // This ID marks the current sound: stopAudioPlay and adjustAudioPlayVolume compare theirs with
    // it.
    mediaPlayer->setActionID(request->actionID);
    mediaPlayer->setPlayOnce(1);
    mediaPlayer->setFilePath(request->path);
    mediaPlayer->setVolume(fraction);
    mediaPlayer->setAudioOutputDevice(audioOutputDeviceByName(request->outputName));

    // With the shift on, a stored 1 is handled as PlayOrReplay (2) and a stored 2 as LoopOrStop
    // (3), while 0 stays PlayOrStop.
    int mode = request->storedMode;
    if (TBCoreConfiguration::isSoundPlayModeShifted() && mode > 0)
        ++mode;

    // Has to run before play, because updateSomeActionStatus recognises a sounding key by the
    // actionID of its player.
    auto prepare = [&](FTWidget* player, bool loop) {
        player->actionID = request->actionID;
        player->outputDeviceName = request->outputName;
        player->looping = loop;
    };
    switch (mode) {
    case PlayOrStop:
        stopSoundboardWidgets();
        // While the main player is sounding, a press only ends that sound; it takes another press
        // to start one.
        if (soundboardWidget->playing) {
            soundboardWidget->waitForStop();
        } else {
            prepare(soundboardWidget, false);
            soundboardWidget->play(request->path, volume);
        }
        break;
    // Each press gets a player of its own, so sounds from earlier presses run on. The players stay
    // in soundboardWidgets, even after their sound ends, until stopSoundboardWidgets or
    // destroySoundboard removes them.
    case PlayOrOverlap: {
        soundboardWidget->waitForStop();
        FTWidget* player = createPlayer();
        soundboardWidgets.append(player);
        prepare(player, false);
        player->play(request->path, volume);
        break;
    }
    // Unlike PlayOrStop, the running sound is ended and the new one starts in the same press.
    case PlayOrReplay:
        stopSoundboardWidgets();
        soundboardWidget->waitForStop();
        prepare(soundboardWidget, false);
        soundboardWidget->play(request->path, volume);
        break;
    case LoopOrStop:
        stopSoundboardWidgets();
        soundboardWidget->waitForStop();
        // A looping flag still set by an earlier press makes this press the stopping one: the flag
        // is cleared and nothing new starts. Otherwise the sound is prepared with the flag set and
        // the loop begins.
        if (soundboardWidget->playing || soundboardWidget->looping) {
            soundboardWidget->looping = false;
            soundboardWidget->waitForStop();
        } else {
            prepare(soundboardWidget, true);
            soundboardWidget->play(request->path, volume);
            soundboardWidget->startLoop(request->path, volume);
        }
        break;
    default:
        break;
    }
}

// Ends the overlapping players only; the main player is left to the caller. The loop flag is
// cleared before the wait, so that a player does not begin another round, and the list is emptied
// so that no later loop touches players awaiting deletion.
void TBActionCanvasWidget::stopSoundboardWidgets()
{
    for (FTWidget* player : qAsConst(soundboardWidgets)) {
        player->looping = false;
        player->waitForStop();
        player->deleteLater();
    }
    soundboardWidgets.clear();
}

// An empty ID stops whatever is playing. Any other ID has to be that of the current sound, and
// then the overlapping and detached players end along with it.
void TBActionCanvasWidget::stopAudioPlay(QString actionID)
{
    if (!actionID.isEmpty() && actionID != mediaPlayer->currentActionID())
        return;
    soundboardWidget->looping = false;
    soundboardWidget->waitForStop();
    stopSoundboardWidgets();
    mediaPlayer->stop();
    while (!detachedPlayers.isEmpty()) {
        FFmpegMediaPlayer* player = detachedPlayers.takeFirst();
        player->stop();
        player->deleteLater();
    }
}

// The volume is a fraction here, not the percentage stored in the settings: 0.5 goes to the media
// player as it is and to the FTWidget players as 50. An ID other than the current one changes
// nothing.
void TBActionCanvasWidget::adjustAudioPlayVolume(TBActionCanvasLabel* actionCanvasLabel, QString actionID,
                                                 double volume)
{
    if (!actionCanvasLabel || actionID != mediaPlayer->currentActionID())
        return;
    mediaPlayer->setVolume(volume);
    const int level = int(volume * 100);
    soundboardWidget->setOutputVolume(level);
    for (FTWidget* player : qAsConst(soundboardWidgets))
        player->setOutputVolume(level);
}

// Only the first cell whose own action is this sound is updated. A sound played as a step of a
// multi-action therefore finds no cell by its ID, and no key changes its face for it.
void TBActionCanvasWidget::showSoundState(const QString& actionID, int state)
{
    if (actionID.isEmpty())
        return;
    for (TBActionCanvasLabel* cell : getAllActionCanvasLabels()) {
        if (cell->uuidOfOwnAction() != TBBuiltInActions::PlayAudio || cell->actionData().ActionID != actionID)
            continue;
        // A cell already in this state is left alone, which spares a redraw and another transfer
        // to the deck when several players report the same start or stop.
        if (cell->state() == state)
            return;
        cell->setState(state);
        cell->updateDisplay();
        cell->loadActionImage();
        cell->refreshKeyOnDevice();
        emit cell->tryToUpdateChoosingLabelPixmap(cell);
        return;
    }
}

// State 1 is the playing face and state 0 the resting one, the same values that
// updateSomeActionStatus tests and sets.
void TBActionCanvasWidget::startPlaying(QString actionID)
{
    showSoundState(actionID, 1);
}

void TBActionCanvasWidget::stopPlaying(QString actionID)
{
    showSoundState(actionID, 0);
}

// A shown sound key keeps its playing face only while one of the players
// plays its sound: the state stored in the profile outlives the sound.
void TBActionCanvasWidget::updateSomeActionStatus(TBActionCanvasLabel* actionCanvasLabel)
{
    if (!actionCanvasLabel || actionCanvasLabel->uuidOfOwnAction() != TBBuiltInActions::PlayAudio
        || actionCanvasLabel->state() != 1)
        return;
    const QString actionID = actionCanvasLabel->actionData().ActionID;
    // The main player and the overlapping ones count alike: one of them sounding this action is
    // enough to keep the face.
    bool plays = playsAction(soundboardWidget, actionID);
    for (const FTWidget* player : qAsConst(soundboardWidgets))
        plays = plays || playsAction(player, actionID);
    if (plays)
        return;
    // Only the cell is redrawn here; unlike showSoundState, this does not send the key to the
    // deck.
    actionCanvasLabel->setState(0);
    actionCanvasLabel->updateDisplay();
}
