// Streaming: the built-in OBS Studio and YouTube integrations, which get their
// actions by signal, and the vMix shortcut keys.
#include "keycell/tbkeycommands.h"
#include "keycell/tbkeycommands_p.h"

#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "keycell/tbactioncanvaslabel_p.h"
#include "simulatedkeyboardevent.h"

namespace B = TBBuiltInActions;
using namespace KeyPressSteps;
using Waits = TBMultiActionRunner::StepWaits;
using Step = TBMultiActionRunner::Step;

// Index 0 gives '1', 9 gives '0' and 12 gives 'H'. sizeof also counts the closing null, so the
// bound is 13 and not 14. A negative index, or one from 13 up, gives 0, which the callers take as
// no key to send.
int KeyPressSteps::vmixKeyCode(int shortcutIdx)
{
    static const char keys[] = "1234567890ABH";
    return shortcutIdx >= 0 && shortcutIdx < int(sizeof(keys)) - 1 ? keys[shortcutIdx] : 0;
}

void TBKeyCommands::addStreaming(Table& t)
{
    const QLatin1String obs("OBS family");
    // These nine actions share one pair of handlers, so the action's id has to travel with its
    // settings for the receiver to tell them apart.
    for (QLatin1String id : {B::ObsRecord, B::ObsStream, B::ObsVirtualCamera, B::ObsScene, B::ObsSource,
                             B::ObsMixerAudio, B::ObsStudioMode, B::ObsScreenshot, B::ObsTransition}) {
        Row& row = t.row(id, obs);
        row.set({KeyDown, FullPress}, [](const Press& p) { emit p.cell.sigKeyDownForPrivatePluginAction(p.id, p.edited, false); });
        row.step = [](TBMultiActionRunner& runner, const Step& step) {
            runner.services().cell->emitObsKeyDown(step.uuid, step.settings);
            return Waits::Both;
        };
    }

    Row& vmix = t.row(B::VmixShortcut);
    vmix.set({KeyDown, FullPress}, [](const Press& p) {
        // An index outside the key table sends nothing. The fallback passed to intOf is 0, which
        // is the '1' key.
        if (const int key = vmixKeyCode(intOf(p.edited, QStringLiteral("shortcutIdx"), 0)))
            SimulatedKeyboardEvent().sendKey(key, true);
    });
    vmix.step = [](TBMultiActionRunner& runner, const Step& step) {
        // A run sends through the runner's input service, not through a SimulatedKeyboardEvent
        // made here. The step returns Waits::Both even when no key was sent.
        if (const int key = vmixKeyCode(intOf(step.settings, QStringLiteral("shortcutIdx"), 0)))
            runner.services().input->sendKey(key, true);
        return Waits::Both;
    };

    Row& chat = t.row(B::YouTubeChatMessage);
    chat.set({KeyDown, FullPress}, [](const Press& p) {
        emit p.cell.sigSendYouTubeChatMessage(stringOf(p.edited, QStringLiteral("chatmessage")));
    });
    chat.step = [](TBMultiActionRunner& runner, const Step& step) {
        // A run has no Press, so the text comes from the step's settings and the request goes out
        // through the runner's cell service.
        runner.services().cell->emitYouTubeChatMessage(stringOf(step.settings, QStringLiteral("chatmessage")));
        return Waits::Both;
    };

    Row& viewers = t.row(B::YouTubeViewers);
    viewers.set({KeyDown, FullPress}, [](const Press& p) { emit p.cell.sigGetYouTubeViewersCounts(); });
    viewers.step = [](TBMultiActionRunner& runner, const Step&) {
        runner.services().cell->emitYouTubeViewersRequest();
        return Waits::Both;
    };
}
