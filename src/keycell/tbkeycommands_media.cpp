// Media and sound: the media keys with their long-press volume repeat, the
// volume and microphone knobs, and the soundboard's sounds.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include <QFileInfo>

#include <iterator>

#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"
#include "simulatedkeyboardevent.h"
#include "volumecontroller.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;
using Waits = TBMultiActionRunner::StepWaits;
using Step = TBMultiActionRunner::Step;

// Maps the saved actionIdx, 0 to 6, to a key code. An index outside the table gives 0, which
// callers read as "no key": 5 gives 175, while 7 and -1 give 0.
int KeyPressSteps::mediaKeyCode(int actionIdx)
{
    // Indexed by actionIdx from the settings, so a changed order would change what already
    // configured keys do.
    static const int codes[] = {177, 179, 176, 178, 173, 175, 174};
    return actionIdx >= 0 && actionIdx < int(std::size(codes)) ? codes[actionIdx] : 0;
}

// Judges the path alone, not the sound format. A folder passes the first test and fails the
// second; each failure logs its own message.
bool KeyPressSteps::isPlayableAudio(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        qCritical().noquote() << QStringLiteral("音频文件不存在");
        return false;
    }
    if (!file.isFile()) {
        qCritical().noquote() << QStringLiteral("无法识别当前音频文件路径！");
        return false;
    }
    return true;
}

void TBKeyCommands::addMediaAndSound(Table& t)
{
    // The media key of the edited action; operations 5 and 6 (volume up and
    // down) show the level, and from 4 (mute) on the knob's pressed face.
    // Returns the volume key to repeat, if any.
    static const auto pressMediaKey = [](const Press& p) {
        const int actionIdx = intOf(p.edited, QStringLiteral("actionIdx"), 0);
        const int code = mediaKeyCode(actionIdx);
        // An unknown index leaves before any key or signal, and the 0 also keeps key-down from
        // starting a loop.
        if (code == 0)
            return 0;
        SimulatedKeyboardEvent().sendKey(code, false);
        TBActionCanvasLabel& cell = p.cell;
        if (actionIdx == 5 || actionIdx == 6)
            emit cell.sigUpdateActionProgressDisplay(cell.device);
        if (actionIdx >= 4)
            emit cell.sigUpdateKnobPressedDisplay(cell.device);
        // Index 4 sends 173, updates only the pressed face and returns 0, since repeating mute
        // would keep flipping it. Index 5 sends 175, emits both signals and returns 175.
        return actionIdx == 5 || actionIdx == 6 ? code : 0;
    };

    // Held down, the volume keys repeat until the key comes up.
    Row& media = t.row(B::Multimedia);
    // The first key stroke has already gone out inside pressMediaKey; the loop only adds the
    // repeats.
    media.on[KeyDown] = [](const Press& p) {
        if (const int volumeKey = pressMediaKey(p))
            p.cell.runner->startVolumeLoop(volumeKey);
    };
    // The returned volume key is dropped on purpose: a loop is ended by the KeyUp handler, so a
    // full press sends one stroke only.
    media.on[FullPress] = [](const Press& p) { pressMediaKey(p); };
    // Runs for each media key, also one that started no loop; the flag belongs to the cell, not to
    // this row.
    media.on[KeyUp] = [](const Press& p) { p.cell.repeatRunning = false; };
    media.on[Knob] = [](const Press& p) { p.cell.mediaStep(p.kind); };
    media.on[GroupTurn] = [](const Press& p) {
        p.cell.groupMediaStep(p.kind, intOf(p.edited, QStringLiteral("actionIdx"), 0));
    };
    // Sends the key once through the runner's input service, with no repeat and no display
    // signals. An unknown index still waits both delays, so the timing of the run stays the same.
    media.step = [](TBMultiActionRunner& runner, const Step& step) {
        if (const int code = mediaKeyCode(intOf(step.settings, QStringLiteral("actionIdx"), 0)))
            runner.services().input->sendKey(code, false);
        return Waits::Both;
    };

    // Has knob handlers only. For a key press or a step the lookup goes on to the prefix families
    // and then to the row for any other id.
    Row& volume = t.row(B::Volume);
    volume.on[Knob] = [](const Press& p) { p.cell.volumeStep(p.kind); };
    volume.on[GroupTurn] = [](const Press& p) { p.cell.groupVolumeStep(p.kind); };

    Row& microphone = t.row(B::Microphone);
    microphone.on[KeyDown] = [](const Press& p) {
        VolumeController().toggleMicrophoneMute();
        emit p.cell.sigUpdateKnobPressedDisplay(p.cell.device);
        emit p.cell.sigUpdateActionProgressDisplay(p.cell.device);
    };
    microphone.on[FullPress] = [](const Press& p) {
        VolumeController().toggleMicrophoneMute();
        emit p.cell.sigUpdateActionProgressDisplay(p.cell.device);
        emit p.cell.sigUpdateKnobPressedDisplay(p.cell.device);
    };
    // The three signals go out after the step, whatever the kind, so the displays are asked to
    // update once the change has been requested.
    microphone.on[Knob] = [](const Press& p) {
        p.cell.microphoneStep(p.kind);
        emit p.cell.sigUpdateActionProgressDisplay(p.cell.device);
        emit p.cell.sigUpdateKnobPressedDisplay(p.cell.device);
        emit p.cell.sigUpdateActionMicrophoneDisplay(p.cell.device);
    };
    microphone.on[GroupTurn] = [](const Press& p) {
        p.cell.microphoneStep(p.kind);
        emit p.cell.sigUpdateKnobPressedDisplay(p.cell.device);
        emit p.cell.sigUpdateActionProgressDisplay(p.cell.device);
        emit p.cell.sigUpdateActionMicrophoneDisplay(p.cell.device);
    };
    microphone.step = [](TBMultiActionRunner& runner, const Step&) {
        runner.services().input->toggleMicrophoneMute();
        return Waits::Both;
    };

    Row& play = t.row(B::PlayAudio);
    // The -1 stands where a multi-action step passes its position, as a direct press belongs to no
    // step.
    play.set({KeyDown, FullPress}, [](const Press& p) {
        if (isPlayableAudio(stringOf(p.edited, QStringLiteral("path"))))
            emit p.cell.sigStartAudioPlay(&p.cell, -1);
    });
    // A missing file skips the sound but not the delays, so later steps keep their timing.
    play.step = [](TBMultiActionRunner& runner, const Step& step) {
        if (isPlayableAudio(stringOf(step.settings, QStringLiteral("path"))))
            runner.services().cell->emitStartAudio(step.position);
        return Waits::Both;
    };

    Row& stop = t.row(B::StopAudio);
    stop.set({KeyDown, FullPress}, [](const Press& p) { emit p.cell.sigStopAudioPlay(QString()); });
    stop.step = [](TBMultiActionRunner& runner, const Step&) {
        runner.services().cell->emitStopAudio();
        return Waits::Both;
    };
}
