#pragma once

// The actions and plugin folders the program ships, and what the program does
// differently for each built-in action. Every id is spelled here and nowhere
// else in the program: a built-in action's face, or whether it may be a step
// of a multi-action, is corrected in its row.

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace TBBuiltInActions {

// The prefix of every built-in action id and of most built-in plugin folders.
constexpr QLatin1String Prefix("com.velmora.tessaboard.");

// ---- Action ids -------------------------------------------------------------

constexpr QLatin1String Routine("com.velmora.tessaboard.multiactions.routine");
constexpr QLatin1String Random("com.velmora.tessaboard.multiactions.random");
constexpr QLatin1String Toggle("com.velmora.tessaboard.multiactions.toggle");
constexpr QLatin1String ActionTrigger("com.velmora.tessaboard.multiactions.ActionTrigger");
constexpr QLatin1String ActionWheel("com.velmora.tessaboard.multiactions.ActionWheel");
constexpr QLatin1String Carousel("com.velmora.tessaboard.multiactions.LunBo");
constexpr QLatin1String KnobGroup("com.velmora.tessaboard.system.KnobOperatingGroup");
constexpr QLatin1String HotkeySwitch("com.velmora.tessaboard.system.hotkeySwitch");
constexpr QLatin1String Hotkey("com.velmora.tessaboard.system.hotkey");
constexpr QLatin1String Multimedia("com.velmora.tessaboard.system.multimedia");
constexpr QLatin1String Volume("com.velmora.tessaboard.system.volume");
constexpr QLatin1String OpenApps("com.velmora.tessaboard.system.openApps");
constexpr QLatin1String Brightness("com.velmora.tessaboard.device.brightness");
constexpr QLatin1String DeviceSleep("com.velmora.tessaboard.device.devsleep");
constexpr QLatin1String Microphone("com.velmora.tessaboard.quickcontrol.microphone");
constexpr QLatin1String PageChange("com.velmora.tessaboard.page.change");
constexpr QLatin1String PageGoto("com.velmora.tessaboard.page.goto");
constexpr QLatin1String PageIndicator("com.velmora.tessaboard.page.indicator");
constexpr QLatin1String ProfileRotate("com.velmora.tessaboard.profile.rotate");
constexpr QLatin1String OpenChild("com.velmora.tessaboard.profile.openchild");
constexpr QLatin1String BackToParent("com.velmora.tessaboard.profile.backtoparent");
constexpr QLatin1String YouTubeViewers("com.velmora.tessaboard.youtube.viewers");
constexpr QLatin1String YouTubeChatMessage("com.velmora.tessaboard.youtube.chatmessage");
constexpr QLatin1String PagePrevious("com.velmora.tessaboard.page.previous");
constexpr QLatin1String PageNext("com.velmora.tessaboard.page.next");
constexpr QLatin1String ComputerSleep("com.velmora.tessaboard.quickcontrol.sleep");
constexpr QLatin1String Calculator("com.velmora.tessaboard.quicktool.calculator");
constexpr QLatin1String Mail("com.velmora.tessaboard.quicktool.mail");
constexpr QLatin1String Music("com.velmora.tessaboard.quicktool.music");
constexpr QLatin1String HomePage("com.velmora.tessaboard.quicktool.homepage");
constexpr QLatin1String ControlPanel("com.velmora.tessaboard.quicktool.controlpanel");
constexpr QLatin1String Website("com.velmora.tessaboard.system.website");
constexpr QLatin1String HardwareHotkey("com.velmora.tessaboard.hardware.system.hotkey");
constexpr QLatin1String SuperHotkey("com.velmora.tessaboard.system.super.hotkey");
constexpr QLatin1String OpenProgram("com.velmora.tessaboard.system.open");
constexpr QLatin1String CloseProgram("com.velmora.tessaboard.system.close");
constexpr QLatin1String Text("com.velmora.tessaboard.system.text");
constexpr QLatin1String HardwareText("com.velmora.tessaboard.hardware.system.text");
constexpr QLatin1String Password("com.velmora.tessaboard.system.password");
constexpr QLatin1String HardwarePassword("com.velmora.tessaboard.hardware.system.password");
constexpr QLatin1String MouseEvent("com.velmora.tessaboard.mouse.event");
constexpr QLatin1String PlayAudio("com.velmora.tessaboard.soundboard.playaudio");
constexpr QLatin1String StopAudio("com.velmora.tessaboard.soundboard.stopaudioplay");
constexpr QLatin1String Delay("com.velmora.tessaboard.multiactions.delay");
constexpr QLatin1String VmixShortcut("com.velmora.tessaboard.vmix.shortcut");
constexpr QLatin1String ObsShortcutUp("com.velmora.tessaboard.obsstudio.shortcutup");
constexpr QLatin1String ObsShortcutDown("com.velmora.tessaboard.obsstudio.shortcutdn");
constexpr QLatin1String NetworkUdp("com.velmora.tessaboard.network.udp");
constexpr QLatin1String ObsRecord("com.velmora.tessaboard.obsstudio.record");
constexpr QLatin1String ObsStream("com.velmora.tessaboard.obsstudio.stream");
constexpr QLatin1String ObsVirtualCamera("com.velmora.tessaboard.obsstudio.virtualcamera");
constexpr QLatin1String ObsScene("com.velmora.tessaboard.obsstudio.scene");
constexpr QLatin1String ObsSource("com.velmora.tessaboard.obsstudio.source");
constexpr QLatin1String ObsMixerAudio("com.velmora.tessaboard.obsstudio.mixeraudio");
constexpr QLatin1String ObsStudioMode("com.velmora.tessaboard.obsstudio.studiomode");
constexpr QLatin1String ObsScreenshot("com.velmora.tessaboard.obsstudio.screenshot");
constexpr QLatin1String ObsTransition("com.velmora.tessaboard.obsstudio.transition");
// Not ours: the action of the vMix shortcuts plugin, whose inspector page
// defines a connect function of its own.
constexpr QLatin1String VMixPluginShortcut("com.vmix.shortcuts.shortcut");

// ---- Families of ids ----------------------------------------------------------

// Preset hotkeys (browser back ...) and the knob hotkeys share the hotkey's handling.
constexpr QLatin1String HotkeyPresetPrefix("com.velmora.tessaboard.hotkey");
constexpr QLatin1String KnobHotkeyPrefix("com.quorvex.tessaboard.knob.hotkey");
// Knob hotkeys that repeat their chord while the knob turns fast.
constexpr QLatin1String KnobQuickHotkeyPrefix("com.quorvex.tessaboard.knob.quick.hotkey");
constexpr QLatin1String SuperHotkeyPrefix("com.velmora.tessaboard.super.hotkey");
// The built-in OBS Studio integration handles these itself.
constexpr QLatin1String ObsPrefix("com.velmora.tessaboard.obsstudio.");
constexpr QLatin1String obsIntegrationActions[] = {
    QLatin1String("record"), QLatin1String("stream"),     QLatin1String("virtualcamera"),
    QLatin1String("scene"),  QLatin1String("source"),     QLatin1String("mixeraudio"),
    QLatin1String("studiomode"), QLatin1String("screenshot"), QLatin1String("transition"),
};

inline bool isHotkey(const QString& id)
{
    return id == Hotkey || id == HardwareHotkey || id.startsWith(HotkeyPresetPrefix)
           || id.startsWith(KnobHotkeyPrefix) || id == ObsShortcutUp || id == ObsShortcutDown;
}

inline bool isSuperHotkey(const QString& id)
{
    return id == SuperHotkey || id.startsWith(SuperHotkeyPrefix);
}

inline bool isPassword(const QString& id)
{
    return id == Password || id == HardwarePassword;
}

inline bool isText(const QString& id)
{
    return id == Text || id == HardwareText || isPassword(id);
}

inline bool isObsIntegration(const QString& id)
{
    if (!id.startsWith(ObsPrefix))
        return false;
    const QStringRef rest = id.midRef(ObsPrefix.size());
    return std::any_of(std::begin(obsIntegrationActions), std::end(obsIntegrationActions),
                       [&](QLatin1String name) { return rest == name; });
}

// ---- Traits -------------------------------------------------------------------

// The face a built-in action shows while its state names no image.
enum class Face { None, Multimedia, Brightness, PageChange, Sleep, OpenApps, Volume, SwitchProfile };

// The level a strip-knob face of the action shows (and whose muting it shows).
enum class Level { None, Loudspeaker, Microphone, Brightness };

struct Traits
{
    QLatin1String id;
    bool containerOnly;     // may not be a step of another multi-action
    bool hasPluginSteps;    // the plugins of its steps are told of them by name
    bool storesSubActions;  // its steps are stored in "Actions"
    Face face;
    Level knobLevel;
    const char* knobFace;       // replaces a plugin image on a strip knob
    const char* mutedKnobFace;  // on a strip knob while its level is muted
};

constexpr Traits rows[] = {
    // id             container plugin steps stored  face                 knob level
    {Routine,         true,  true,  true,  Face::None,          Level::None, nullptr, nullptr},
    {Random,          true,  true,  true,  Face::None,          Level::None, nullptr, nullptr},
    {KnobGroup,       true,  true,  true,  Face::None,          Level::None, nullptr, nullptr},
    {Toggle,          false, true,  true,  Face::None,          Level::None, nullptr, nullptr},
    {ActionTrigger,   false, true,  true,  Face::None,          Level::None, nullptr, nullptr},
    {ActionWheel,     false, true,  true,  Face::None,          Level::None, nullptr, nullptr},
    {Carousel,        false, false, true,  Face::None,          Level::None, nullptr, nullptr},
    {Hotkey,          false, false, false, Face::None,          Level::None,
     "Images/W6_btn_custom_trigger_hotkey", nullptr},
    {Multimedia,      false, false, false, Face::Multimedia,    Level::Loudspeaker, nullptr, nullptr},
    {Volume,          false, false, false, Face::Volume,        Level::Loudspeaker, nullptr,
     ":/images/W6_btn_media_off.png"},
    {OpenApps,        false, false, false, Face::OpenApps,      Level::None, nullptr, nullptr},
    {Brightness,      false, false, false, Face::Brightness,    Level::Brightness, nullptr, nullptr},
    {DeviceSleep,     false, false, false, Face::Sleep,         Level::None, nullptr, nullptr},
    {Microphone,      false, false, false, Face::None,          Level::Microphone,
     "Images/W6_micUnmuteDefaultAction", ":/images/W6_micUnmuteDefaultAction-off.png"},
    {PageChange,      false, false, false, Face::PageChange,    Level::None, nullptr, nullptr},
    {ProfileRotate,   false, false, false, Face::SwitchProfile, Level::None, nullptr, nullptr},
};

// The row of a built-in action; null for every other id.
inline const Traits* traits(const QString& id)
{
    const auto* row = std::find_if(std::begin(rows), std::end(rows), [&](const Traits& t) { return id == t.id; });
    return row == std::end(rows) ? nullptr : row;
}

inline bool isContainerOnly(const QString& id)
{
    const Traits* t = traits(id);
    return t && t->containerOnly;
}

inline bool hasPluginSteps(const QString& id)
{
    const Traits* t = traits(id);
    return t && t->hasPluginSteps;
}

inline bool storesSubActions(const QString& id)
{
    const Traits* t = traits(id);
    return t && t->storesSubActions;
}

// The multi-action containers whose key a plugin's title, image or state
// change neither redraws nor uploads: the change stays in the cell.
inline bool keepsFaceOnPluginChange(const QString& id)
{
    return id == Routine || id == Toggle || id == ActionWheel || id == ActionTrigger || id == Random;
}

// ---- Settings of an action dropped from the action list ------------------------

// How the Settings of a dropped action are made; Json replaces them by the
// row's text, the others are filled in by the key cell.
enum class DropSettings {
    Json,
    Hotkeys,        // {"Coalesce": true, "Hotkeys": three empty entries, "hotkeyRadioButtonIndex": -1}
    HotkeySwitch,   // {"Coalesce": true, "Index": 0, "Hotkeys": three empty entries}
    ChildProfile,   // {"ProfileUUID": the folder of a new child profile}
    InstalledApps,  // {"appId": 0, "applications": the installed applications}
    Carousel,       // kept; the cell gets its carousel timer
    TriggerSlots,   // kept; "Actions" becomes three empty slots
};

struct DropDefaults
{
    QLatin1String id;
    DropSettings kind;
    const char* json;
};

// One empty entry of a hotkey list.
constexpr const char* EmptyHotkey =
    R"({"KeyModifiers":65536,"KeyCmd":false,"RKeyCmd":false,"KeyCtrl":false,"RKeyCtrl":false,)"
    R"("KeyOption":false,"RKeyOption":false,"KeyShift":false,"RKeyShift":false,)"
    R"("NativeCode":-1,"QTKeyCode":-1,"VKeyCode":-1})";

// Actions not listed keep the Settings of their manifest.
constexpr DropDefaults dropDefaults[] = {
    {OpenChild, DropSettings::ChildProfile, nullptr},
    {ProfileRotate, DropSettings::Json, R"({"DeviceUUID":"","ProfileUUID":""})"},
    {PageGoto, DropSettings::Json, R"({"PageIndex":1})"},
    // Names a plugin folder rather than an action, so no dropped action matches it.
    {QLatin1String("com.velmora.tessaboard.device.brightness.sdPlugin"), DropSettings::Json, R"({"actionIdx":0})"},
    {QLatin1String("com.velmora.tessaboard.system.website"), DropSettings::Json,
     R"({"openInBrowser":true,"path":""})"},
    {Routine, DropSettings::Json, R"({"enablingCycle":0,"cycleNumber":1,"cycleDelay":100,"cycleMode":0})"},
    {Carousel, DropSettings::Carousel, nullptr},
    {Hotkey, DropSettings::Hotkeys, nullptr},
    {QLatin1String("com.velmora.tessaboard.system.super.hotkey"), DropSettings::Hotkeys, nullptr},
    {QLatin1String("com.velmora.tessaboard.hardware.system.hotkey"), DropSettings::Hotkeys, nullptr},
    {QLatin1String("com.velmora.tessaboard.system.hotkeySwitch"), DropSettings::HotkeySwitch, nullptr},
    {KnobGroup, DropSettings::Json, R"({"Index":-1})"},
    {Toggle, DropSettings::Json, R"({"Index":-1})"},
    {ActionWheel, DropSettings::Json, R"({"Index":-1})"},
    {ActionTrigger, DropSettings::TriggerSlots, nullptr},
    {OpenProgram, DropSettings::Json, R"({"path":""})"},
    {OpenApps, DropSettings::InstalledApps, nullptr},
    {QLatin1String("com.velmora.tessaboard.system.text"), DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {QLatin1String("com.velmora.tessaboard.hardware.system.text"), DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {QLatin1String("com.velmora.tessaboard.system.password"), DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {QLatin1String("com.velmora.tessaboard.hardware.system.password"), DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {Multimedia, DropSettings::Json, R"({"actionIdx":0})"},
    {Volume, DropSettings::Json, R"({"actionIdx":0})"},
    {QLatin1String("com.velmora.tessaboard.soundboard.playaudio"), DropSettings::Json,
     R"({"actionType":0,"outputType":"","path":"","volume":50})"},
    {QLatin1String("com.velmora.tessaboard.obsstudio.scene"), DropSettings::Json,
     R"({"sceneCollection":"","scene":""})"},
    {QLatin1String("com.velmora.tessaboard.obsstudio.source"), DropSettings::Json,
     R"({"sceneCollection":"","sceneId":"","sceneItemId":"","sourceId":"","groupSourceId":""})"},
    {QLatin1String("com.velmora.tessaboard.obsstudio.mixeraudio"), DropSettings::Json,
     R"({"sceneCollection":"","mixerSourceId":""})"},
    {QLatin1String("com.velmora.tessaboard.vmix.shortcut"), DropSettings::Json, R"({"shortcutIdx":0})"},
    {QLatin1String("com.velmora.tessaboard.youtube.chatmessage"), DropSettings::Json, R"({"chatmessage":""})"},
};

// The row of a dropped action; null when it keeps its manifest's Settings.
inline const DropDefaults* dropDefaultsOf(const QString& id)
{
    const auto* row = std::find_if(std::begin(dropDefaults), std::end(dropDefaults),
                                   [&](const DropDefaults& d) { return id == d.id; });
    return row == std::end(dropDefaults) ? nullptr : row;
}

// ---- Every id the rows name --------------------------------------------------

// The ids of every row above, once each: what the program's own checks treat
// as built-in besides the ids the built-in manifests declare.
inline QStringList declaredIds()
{
    QStringList ids;
    for (const Traits& t : rows)
        ids << t.id;
    for (const DropDefaults& d : dropDefaults) {
        if (!QString(d.id).endsWith(QLatin1String(".sdPlugin")))  // a folder, not an action
            ids << d.id;
    }
    ids.removeDuplicates();
    return ids;
}

// ---- Plugin folders -----------------------------------------------------------

constexpr QLatin1String BackToParentFolder("com.velmora.tessaboard.profile.backtoparent.sdPlugin");
constexpr QLatin1String ObsStudioFolder("com.velmora.tessaboard.obsstudio.sdPlugin");

// Built-in plugin folders are recognised by these names; anything else in the
// program's plugin folder is left alone.
constexpr QLatin1String pluginFolders[] = {
    BackToParentFolder,
    QLatin1String("com.velmora.tessaboard.profile.openchild.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.profile.rotate.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.page.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.device.brightness.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.quickcontrol.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.quicktool.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.browser.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.soundboard.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.hotkey.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.super.hotkey.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.KnobOperatingGroup.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.hotkeySwitch.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.multimedia.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.open.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.close.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.password.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.text.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.website.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.mouse.event.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.multiactions.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.touchbar.sdPlugin"),
    ObsStudioFolder,
    QLatin1String("com.velmora.tessaboard.vmix.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.youtube.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.network.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.system.monitor.sdPlugin"),
    QLatin1String("com.quorvex.tessaboard.discord.sdPlugin"),
    QLatin1String("com.velmora.tessaboard.plain.text.sdPlugin"),
};

} // namespace TBBuiltInActions
