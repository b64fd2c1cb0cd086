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

// An id as a constant. QLatin1String(const char*) takes its size from strlen,
// which GCC evaluates at compile time and clang does not: the size comes from
// the literal instead.
template <int N>
constexpr QLatin1String literal(const char (&text)[N])
{
    return QLatin1String(text, N - 1);
}

// The prefix of every built-in action id and of most built-in plugin folders.
constexpr QLatin1String Prefix = literal("com.velmora.tessaboard.");

// ---- Action ids -------------------------------------------------------------

constexpr QLatin1String Routine = literal("com.velmora.tessaboard.multiactions.routine");
constexpr QLatin1String Random = literal("com.velmora.tessaboard.multiactions.random");
constexpr QLatin1String Toggle = literal("com.velmora.tessaboard.multiactions.toggle");
constexpr QLatin1String ActionTrigger = literal("com.velmora.tessaboard.multiactions.ActionTrigger");
constexpr QLatin1String ActionWheel = literal("com.velmora.tessaboard.multiactions.ActionWheel");
constexpr QLatin1String Carousel = literal("com.velmora.tessaboard.multiactions.LunBo");
constexpr QLatin1String KnobGroup = literal("com.velmora.tessaboard.system.KnobOperatingGroup");
constexpr QLatin1String HotkeySwitch = literal("com.velmora.tessaboard.system.hotkeySwitch");
constexpr QLatin1String Hotkey = literal("com.velmora.tessaboard.system.hotkey");
constexpr QLatin1String Multimedia = literal("com.velmora.tessaboard.system.multimedia");
constexpr QLatin1String Volume = literal("com.velmora.tessaboard.system.volume");
constexpr QLatin1String OpenApps = literal("com.velmora.tessaboard.system.openApps");
constexpr QLatin1String Brightness = literal("com.velmora.tessaboard.device.brightness");
constexpr QLatin1String DeviceSleep = literal("com.velmora.tessaboard.device.devsleep");
constexpr QLatin1String Microphone = literal("com.velmora.tessaboard.quickcontrol.microphone");
constexpr QLatin1String PageChange = literal("com.velmora.tessaboard.page.change");
constexpr QLatin1String PageGoto = literal("com.velmora.tessaboard.page.goto");
constexpr QLatin1String PageIndicator = literal("com.velmora.tessaboard.page.indicator");
constexpr QLatin1String ProfileRotate = literal("com.velmora.tessaboard.profile.rotate");
constexpr QLatin1String OpenChild = literal("com.velmora.tessaboard.profile.openchild");
constexpr QLatin1String BackToParent = literal("com.velmora.tessaboard.profile.backtoparent");
constexpr QLatin1String YouTubeViewers = literal("com.velmora.tessaboard.youtube.viewers");
constexpr QLatin1String YouTubeChatMessage = literal("com.velmora.tessaboard.youtube.chatmessage");
constexpr QLatin1String PagePrevious = literal("com.velmora.tessaboard.page.previous");
constexpr QLatin1String PageNext = literal("com.velmora.tessaboard.page.next");
constexpr QLatin1String ComputerSleep = literal("com.velmora.tessaboard.quickcontrol.sleep");
constexpr QLatin1String Calculator = literal("com.velmora.tessaboard.quicktool.calculator");
constexpr QLatin1String Mail = literal("com.velmora.tessaboard.quicktool.mail");
constexpr QLatin1String Music = literal("com.velmora.tessaboard.quicktool.music");
constexpr QLatin1String HomePage = literal("com.velmora.tessaboard.quicktool.homepage");
constexpr QLatin1String ControlPanel = literal("com.velmora.tessaboard.quicktool.controlpanel");
constexpr QLatin1String Website = literal("com.velmora.tessaboard.system.website");
constexpr QLatin1String HardwareHotkey = literal("com.velmora.tessaboard.hardware.system.hotkey");
constexpr QLatin1String SuperHotkey = literal("com.velmora.tessaboard.system.super.hotkey");
constexpr QLatin1String OpenProgram = literal("com.velmora.tessaboard.system.open");
constexpr QLatin1String CloseProgram = literal("com.velmora.tessaboard.system.close");
constexpr QLatin1String Text = literal("com.velmora.tessaboard.system.text");
constexpr QLatin1String HardwareText = literal("com.velmora.tessaboard.hardware.system.text");
constexpr QLatin1String Password = literal("com.velmora.tessaboard.system.password");
constexpr QLatin1String HardwarePassword = literal("com.velmora.tessaboard.hardware.system.password");
constexpr QLatin1String MouseEvent = literal("com.velmora.tessaboard.mouse.event");
constexpr QLatin1String PlayAudio = literal("com.velmora.tessaboard.soundboard.playaudio");
constexpr QLatin1String StopAudio = literal("com.velmora.tessaboard.soundboard.stopaudioplay");
constexpr QLatin1String Delay = literal("com.velmora.tessaboard.multiactions.delay");
constexpr QLatin1String VmixShortcut = literal("com.velmora.tessaboard.vmix.shortcut");
constexpr QLatin1String ObsShortcutUp = literal("com.velmora.tessaboard.obsstudio.shortcutup");
constexpr QLatin1String ObsShortcutDown = literal("com.velmora.tessaboard.obsstudio.shortcutdn");
constexpr QLatin1String NetworkUdp = literal("com.velmora.tessaboard.network.udp");
constexpr QLatin1String ObsRecord = literal("com.velmora.tessaboard.obsstudio.record");
constexpr QLatin1String ObsStream = literal("com.velmora.tessaboard.obsstudio.stream");
constexpr QLatin1String ObsVirtualCamera = literal("com.velmora.tessaboard.obsstudio.virtualcamera");
constexpr QLatin1String ObsScene = literal("com.velmora.tessaboard.obsstudio.scene");
constexpr QLatin1String ObsSource = literal("com.velmora.tessaboard.obsstudio.source");
constexpr QLatin1String ObsMixerAudio = literal("com.velmora.tessaboard.obsstudio.mixeraudio");
constexpr QLatin1String ObsStudioMode = literal("com.velmora.tessaboard.obsstudio.studiomode");
constexpr QLatin1String ObsScreenshot = literal("com.velmora.tessaboard.obsstudio.screenshot");
constexpr QLatin1String ObsTransition = literal("com.velmora.tessaboard.obsstudio.transition");
constexpr QLatin1String TouchbarDispatchCenter = literal("com.velmora.tessaboard.touchbar.dispatchcenter");
constexpr QLatin1String TouchbarFocusOnSearch = literal("com.velmora.tessaboard.touchbar.focusonsearch");
constexpr QLatin1String TouchbarSiri = literal("com.velmora.tessaboard.touchbar.siri");
constexpr QLatin1String TouchbarNotificationCenter = literal("com.velmora.tessaboard.touchbar.notificationcenter");
constexpr QLatin1String TouchbarDoNotDisturb = literal("com.velmora.tessaboard.touchbar.dndmode");
constexpr QLatin1String TouchbarScreenshot = literal("com.velmora.tessaboard.touchbar.screenshot");
constexpr QLatin1String TouchbarDictation = literal("com.velmora.tessaboard.touchbar.dictation");
constexpr QLatin1String TouchbarInputMethod = literal("com.velmora.tessaboard.touchbar.inputmethod");
constexpr QLatin1String TouchbarLaunchpad = literal("com.velmora.tessaboard.touchbar.launchpad");
constexpr QLatin1String TouchbarShowDesktop = literal("com.velmora.tessaboard.touchbar.showdesktop");
constexpr QLatin1String TouchbarScreenSaver = literal("com.velmora.tessaboard.touchbar.desktopsaver");
constexpr QLatin1String TouchbarScreenLock = literal("com.velmora.tessaboard.touchbar.screenlock");
constexpr QLatin1String TouchbarSleep = literal("com.velmora.tessaboard.touchbar.sleep");
constexpr QLatin1String TouchbarBrightnessUp = literal("com.velmora.tessaboard.touchbar.increasescreenbrightness");
constexpr QLatin1String TouchbarBrightnessDown = literal("com.velmora.tessaboard.touchbar.decreasescreenbrightness");
constexpr QLatin1String TouchbarPreviousTrack = literal("com.velmora.tessaboard.touchbar.previoustrack");
constexpr QLatin1String TouchbarRewind = literal("com.velmora.tessaboard.touchbar.fastrewind");
constexpr QLatin1String TouchbarPlayPause = literal("com.velmora.tessaboard.touchbar.playpause");
constexpr QLatin1String TouchbarFastForward = literal("com.velmora.tessaboard.touchbar.fastforward");
constexpr QLatin1String TouchbarNextTrack = literal("com.velmora.tessaboard.touchbar.nexttrack");
constexpr QLatin1String TouchbarVolumeUp = literal("com.velmora.tessaboard.touchbar.volumeup");
constexpr QLatin1String TouchbarVolumeDown = literal("com.velmora.tessaboard.touchbar.volumedown");
constexpr QLatin1String TouchbarMute = literal("com.velmora.tessaboard.touchbar.mute");
constexpr QLatin1String TouchbarVolume = literal("com.velmora.tessaboard.touchbar.volume");
constexpr QLatin1String TouchbarScreenBrightness = literal("com.velmora.tessaboard.touchbar.screen.brightness");
constexpr QLatin1String PlainText = literal("com.velmora.tessaboard.plain.text");
constexpr QLatin1String SwitchScreen = literal("com.velmora.tessaboard.hotkey.quickcontrol.switchscreen");
constexpr QLatin1String SpeechRecognition = literal("com.velmora.tessaboard.hotkey.quickcontrol.speechrecognition");
constexpr QLatin1String DisplayDesktop = literal("com.velmora.tessaboard.hotkey.quickcontrol.displaydesktop");
constexpr QLatin1String QuickMute = literal("com.velmora.tessaboard.hotkey.quickcontrol.mute");
constexpr QLatin1String QuickVolumeDown = literal("com.velmora.tessaboard.hotkey.quickcontrol.volumedown");
constexpr QLatin1String QuickVolumeUp = literal("com.velmora.tessaboard.hotkey.quickcontrol.volumeup");
constexpr QLatin1String Emoticons = literal("com.velmora.tessaboard.hotkey.quicktool.emoticons");
constexpr QLatin1String Notifications = literal("com.velmora.tessaboard.hotkey.quicktool.notification");
constexpr QLatin1String TaskManager = literal("com.velmora.tessaboard.hotkey.quicktool.taskmanager");
constexpr QLatin1String BrowserBack = literal("com.velmora.tessaboard.hotkey.browser.back");
constexpr QLatin1String BrowserForward = literal("com.velmora.tessaboard.hotkey.browser.forward");
constexpr QLatin1String BrowserRefresh = literal("com.velmora.tessaboard.hotkey.browser.refresh");
constexpr QLatin1String BrowserBookmark = literal("com.velmora.tessaboard.hotkey.browser.collect");
constexpr QLatin1String DiscordMute = literal("com.velmora.tessaboard.discord.mute");
constexpr QLatin1String DiscordDeafen = literal("com.velmora.tessaboard.discord.deaf");
constexpr QLatin1String DiscordVoiceChannel = literal("com.velmora.tessaboard.discord.voicechannel");
constexpr QLatin1String DiscordTextChannel = literal("com.velmora.tessaboard.discord.textchannel");
constexpr QLatin1String DiscordNotice = literal("com.velmora.tessaboard.discord.notice");
constexpr QLatin1String DiscordUserVolume = literal("com.velmora.tessaboard.discord.userVolumeControl");
constexpr QLatin1String DiscordAction = literal("com.velmora.tessaboard.discord.action1");
constexpr QLatin1String DiscordDevices = literal("com.velmora.tessaboard.discord.setDevices");
// The system monitor's actions carry ids of their own.
constexpr QLatin1String MonitorMemory = literal("com.velmora.stream.memory");
constexpr QLatin1String MonitorCpu = literal("com.velmora.stream.cpu");
constexpr QLatin1String MonitorCpuTemperature = literal("com.velmora.stream.cpu.temperature");
constexpr QLatin1String MonitorCpuClock = literal("com.velmora.stream.Cpu_Clock");
constexpr QLatin1String MonitorCpuPower = literal("com.velmora.stream.Cpu_Package_Power");
constexpr QLatin1String MonitorNetwork = literal("com.velmora.stream.NetWork");
constexpr QLatin1String MonitorDisk = literal("com.velmora.stream.PhysicalDisk");
constexpr QLatin1String MonitorGpuTemperature = literal("com.velmora.stream.Gpu_Temperature");
constexpr QLatin1String MonitorGpuClock = literal("com.velmora.stream.Gpu_Core_Clock");
constexpr QLatin1String MonitorGpuUsage = literal("com.velmora.stream.Gpu_Core_Usage");
constexpr QLatin1String MonitorGpuMemoryClock = literal("com.velmora.stream.Gpu_Memory_Clock");
constexpr QLatin1String MonitorGpuMemoryUsage = literal("com.velmora.stream.Gpu_Memory_Usage");
// Not ours: the action of the vMix shortcuts plugin, whose inspector page
// defines a connect function of its own.
constexpr QLatin1String VMixPluginShortcut = literal("com.vmix.shortcuts.shortcut");

// ---- Families of ids ----------------------------------------------------------

// Preset hotkeys (browser back ...) and the knob hotkeys share the hotkey's handling.
constexpr QLatin1String HotkeyPresetPrefix = literal("com.velmora.tessaboard.hotkey");
constexpr QLatin1String KnobHotkeyPrefix = literal("com.quorvex.tessaboard.knob.hotkey");
// Knob hotkeys that repeat their chord while the knob turns fast.
constexpr QLatin1String KnobQuickHotkeyPrefix = literal("com.quorvex.tessaboard.knob.quick.hotkey");
constexpr QLatin1String SuperHotkeyPrefix = literal("com.velmora.tessaboard.super.hotkey");

inline bool isPassword(const QString& id)
{
    return id == Password || id == HardwarePassword;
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

// ---- Plugin folders -----------------------------------------------------------

// Every plugin folder's name ends in this; a built-in folder's name is the id
// of its group followed by it.
constexpr QLatin1String FolderSuffix = literal(".sdPlugin");

constexpr QLatin1String BackToParentFolder = literal("com.velmora.tessaboard.profile.backtoparent.sdPlugin");
constexpr QLatin1String OpenChildFolder = literal("com.velmora.tessaboard.profile.openchild.sdPlugin");
constexpr QLatin1String ProfileRotateFolder = literal("com.velmora.tessaboard.profile.rotate.sdPlugin");
constexpr QLatin1String PageFolder = literal("com.velmora.tessaboard.page.sdPlugin");
constexpr QLatin1String BrightnessFolder = literal("com.velmora.tessaboard.device.brightness.sdPlugin");
constexpr QLatin1String QuickControlFolder = literal("com.velmora.tessaboard.quickcontrol.sdPlugin");
constexpr QLatin1String QuickToolFolder = literal("com.velmora.tessaboard.quicktool.sdPlugin");
constexpr QLatin1String BrowserFolder = literal("com.velmora.tessaboard.browser.sdPlugin");
constexpr QLatin1String SoundboardFolder = literal("com.velmora.tessaboard.soundboard.sdPlugin");
constexpr QLatin1String HotkeyFolder = literal("com.velmora.tessaboard.system.hotkey.sdPlugin");
constexpr QLatin1String SuperHotkeyFolder = literal("com.velmora.tessaboard.system.super.hotkey.sdPlugin");
constexpr QLatin1String KnobGroupFolder = literal("com.velmora.tessaboard.system.KnobOperatingGroup.sdPlugin");
constexpr QLatin1String HotkeySwitchFolder = literal("com.velmora.tessaboard.system.hotkeySwitch.sdPlugin");
constexpr QLatin1String MultimediaFolder = literal("com.velmora.tessaboard.system.multimedia.sdPlugin");
constexpr QLatin1String OpenProgramFolder = literal("com.velmora.tessaboard.system.open.sdPlugin");
constexpr QLatin1String CloseProgramFolder = literal("com.velmora.tessaboard.system.close.sdPlugin");
constexpr QLatin1String PasswordFolder = literal("com.velmora.tessaboard.system.password.sdPlugin");
constexpr QLatin1String TextFolder = literal("com.velmora.tessaboard.system.text.sdPlugin");
constexpr QLatin1String WebsiteFolder = literal("com.velmora.tessaboard.system.website.sdPlugin");
constexpr QLatin1String MouseEventFolder = literal("com.velmora.tessaboard.mouse.event.sdPlugin");
constexpr QLatin1String MultiActionsFolder = literal("com.velmora.tessaboard.multiactions.sdPlugin");
constexpr QLatin1String TouchbarFolder = literal("com.velmora.tessaboard.touchbar.sdPlugin");
constexpr QLatin1String ObsStudioFolder = literal("com.velmora.tessaboard.obsstudio.sdPlugin");
constexpr QLatin1String VmixFolder = literal("com.velmora.tessaboard.vmix.sdPlugin");
constexpr QLatin1String YouTubeFolder = literal("com.velmora.tessaboard.youtube.sdPlugin");
constexpr QLatin1String NetworkFolder = literal("com.velmora.tessaboard.network.sdPlugin");
constexpr QLatin1String SystemMonitorFolder = literal("com.velmora.tessaboard.system.monitor.sdPlugin");
constexpr QLatin1String DiscordFolder = literal("com.quorvex.tessaboard.discord.sdPlugin");
constexpr QLatin1String PlainTextFolder = literal("com.velmora.tessaboard.plain.text.sdPlugin");

// Built-in plugin folders are recognised by these names; anything else in the
// program's plugin folder is left alone.
constexpr QLatin1String pluginFolders[] = {
    BackToParentFolder,
    OpenChildFolder,
    ProfileRotateFolder,
    PageFolder,
    BrightnessFolder,
    QuickControlFolder,
    QuickToolFolder,
    BrowserFolder,
    SoundboardFolder,
    HotkeyFolder,
    SuperHotkeyFolder,
    KnobGroupFolder,
    HotkeySwitchFolder,
    MultimediaFolder,
    OpenProgramFolder,
    CloseProgramFolder,
    PasswordFolder,
    TextFolder,
    WebsiteFolder,
    MouseEventFolder,
    MultiActionsFolder,
    TouchbarFolder,
    ObsStudioFolder,
    VmixFolder,
    YouTubeFolder,
    NetworkFolder,
    SystemMonitorFolder,
    DiscordFolder,
    PlainTextFolder,
};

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
    {BrightnessFolder, DropSettings::Json, R"({"actionIdx":0})"},
    {Website, DropSettings::Json,
     R"({"openInBrowser":true,"path":""})"},
    {Routine, DropSettings::Json, R"({"enablingCycle":0,"cycleNumber":1,"cycleDelay":100,"cycleMode":0})"},
    {Carousel, DropSettings::Carousel, nullptr},
    {Hotkey, DropSettings::Hotkeys, nullptr},
    {SuperHotkey, DropSettings::Hotkeys, nullptr},
    {HardwareHotkey, DropSettings::Hotkeys, nullptr},
    {HotkeySwitch, DropSettings::HotkeySwitch, nullptr},
    {KnobGroup, DropSettings::Json, R"({"Index":-1})"},
    {Toggle, DropSettings::Json, R"({"Index":-1})"},
    {ActionWheel, DropSettings::Json, R"({"Index":-1})"},
    {ActionTrigger, DropSettings::TriggerSlots, nullptr},
    {OpenProgram, DropSettings::Json, R"({"path":""})"},
    {OpenApps, DropSettings::InstalledApps, nullptr},
    {Text, DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {HardwareText, DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {Password, DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {HardwarePassword, DropSettings::Json,
     R"({"isSendingEnter":false,"pastedText":""})"},
    {Multimedia, DropSettings::Json, R"({"actionIdx":0})"},
    {Volume, DropSettings::Json, R"({"actionIdx":0})"},
    {PlayAudio, DropSettings::Json,
     R"({"actionType":0,"outputType":"","path":"","volume":50})"},
    {ObsScene, DropSettings::Json,
     R"({"sceneCollection":"","scene":""})"},
    {ObsSource, DropSettings::Json,
     R"({"sceneCollection":"","sceneId":"","sceneItemId":"","sourceId":"","groupSourceId":""})"},
    {ObsMixerAudio, DropSettings::Json,
     R"({"sceneCollection":"","mixerSourceId":""})"},
    {VmixShortcut, DropSettings::Json, R"({"shortcutIdx":0})"},
    {YouTubeChatMessage, DropSettings::Json, R"({"chatmessage":""})"},
};

// The row of a dropped action; null when it keeps its manifest's Settings.
inline const DropDefaults* dropDefaultsOf(const QString& id)
{
    const auto* row = std::find_if(std::begin(dropDefaults), std::end(dropDefaults),
                                   [&](const DropDefaults& d) { return id == d.id; });
    return row == std::end(dropDefaults) ? nullptr : row;
}

// ---- Settings of an action dropped into a multi-action's list --------------------

// The list of a multi-action keeps a table of its own: its hotkeys start on
// the first slot, and multi-actions never become its steps.
enum class StepSettings {
    Json,
    Hotkeys,        // {"Coalesce": true, "hotkeyRadioButtonIndex": 0, "Hotkeys": three empty entries}
    HotkeySwitch,   // {"Coalesce": true, "Index": 0, "Hotkeys": three empty entries}
    InstalledApps,  // {"appId": 0, "applications": the installed applications}
};

struct StepDefaults
{
    QLatin1String id;
    StepSettings kind;
    const char* json;
};

// Actions not listed start as a step with empty Settings.
constexpr StepDefaults stepDropDefaults[] = {
    {Website, StepSettings::Json, R"({"openInBrowser":true,"path":""})"},
    {Hotkey, StepSettings::Hotkeys, nullptr},
    {SuperHotkey, StepSettings::Hotkeys, nullptr},
    {HardwareHotkey, StepSettings::Hotkeys, nullptr},
    {HotkeySwitch, StepSettings::HotkeySwitch, nullptr},
    {OpenProgram, StepSettings::Json, R"({"path":""})"},
    {CloseProgram, StepSettings::Json, R"({"path":"","forceOut":false})"},
    {Text, StepSettings::Json, R"({"isSendingEnter":false,"pastedText":""})"},
    {HardwareText, StepSettings::Json, R"({"isSendingEnter":false,"pastedText":""})"},
    {Password, StepSettings::Json, R"({"isSendingEnter":false,"pastedText":""})"},
    {HardwarePassword, StepSettings::Json, R"({"isSendingEnter":false,"pastedText":""})"},
    {Multimedia, StepSettings::Json, R"({"actionIdx":0})"},
    {Volume, StepSettings::Json, R"({"actionIdx":0})"},
    {PlayAudio, StepSettings::Json, R"({"actionType":0,"outputType":"","path":"","volume":50})"},
    {ObsScene, StepSettings::Json, R"({"sceneCollection":"","scene":""})"},
    {ObsSource, StepSettings::Json,
     R"({"sceneCollection":"","sceneId":"","sceneItemId":"","sourceId":"","groupSourceId":""})"},
    {ObsMixerAudio, StepSettings::Json, R"({"sceneCollection":"","mixerSourceId":""})"},
    {VmixShortcut, StepSettings::Json, R"({"shortcutIdx":0})"},
    {YouTubeChatMessage, StepSettings::Json, R"({"chatmessage":""})"},
    {OpenApps, StepSettings::InstalledApps, nullptr},
};

// The row of an action dropped into a list; null when it starts with empty Settings.
inline const StepDefaults* stepDropDefaultsOf(const QString& id)
{
    const auto* row = std::find_if(std::begin(stepDropDefaults), std::end(stepDropDefaults),
                                   [&](const StepDefaults& d) { return id == d.id; });
    return row == std::end(stepDropDefaults) ? nullptr : row;
}

// The hotkeys that, as a step of a knob group on a W6 deck, show the group's
// hotkey face instead of their manifest's states.
inline bool takesKnobGroupHotkeyFace(const QString& id)
{
    return id == Hotkey || id == SuperHotkey || id == HardwareHotkey;
}
constexpr QLatin1String KnobGroupHotkeyImage = literal("Images/W6_Knob_btn_custom_trigger_hotkey");

// The multi-actions whose Settings "Index" names the step they are on.
inline bool indexesSteps(const QString& id)
{
    return id == KnobGroup || id == Toggle || id == ActionWheel;
}

// ---- Categories ---------------------------------------------------------------

// The category a built-in group is listed under; Edition: the edition's own.
enum class Category { Edition, Toolbox, AudioPlayer, Touchbar, Multiaction, ObsStudio, Vmix, YouTube, Network, PlainText };

struct GroupCategory
{
    QLatin1String folder;  // the group's folder; its actions' ids are the folder's id or begin with it and a dot
    Category category;
};

// Groups not listed take the category of their folder's files. Where two
// groups name an action, the longer wins (the super hotkey is not a hotkey).
constexpr GroupCategory groupCategories[] = {
    {BackToParentFolder, Category::Edition},   {OpenChildFolder, Category::Edition},
    {ProfileRotateFolder, Category::Edition},  {PageFolder, Category::Edition},
    {BrightnessFolder, Category::Edition},     {WebsiteFolder, Category::Toolbox},
    {HotkeyFolder, Category::Toolbox},         {SuperHotkeyFolder, Category::Toolbox},
    {HotkeySwitchFolder, Category::Toolbox},   {OpenProgramFolder, Category::Toolbox},
    {CloseProgramFolder, Category::Toolbox},   {TextFolder, Category::Toolbox},
    {PasswordFolder, Category::Toolbox},       {MultimediaFolder, Category::Toolbox},
    {MouseEventFolder, Category::Toolbox},     {SoundboardFolder, Category::AudioPlayer},
    {TouchbarFolder, Category::Touchbar},      {MultiActionsFolder, Category::Multiaction},
    {ObsStudioFolder, Category::ObsStudio},    {VmixFolder, Category::Vmix},
    {YouTubeFolder, Category::YouTube},        {NetworkFolder, Category::Network},
    {PlainTextFolder, Category::PlainText},
};

// ---- Where the action list offers an action ------------------------------------

// The models a built-in action is offered on: a model group of the list, less
// the models a column spares, or exactly the models of a column. The action
// list maps each to the model catalogue.
enum class Offer {
    AllDecks,
    AllButSoundboard,  // less the decks without the audio player
    AllButObs,         // less the decks without the OBS Studio actions
    AllButVmix,
    AllButYouTube,
    QuickControl,      // the 421 and 5751D series less the decks without quick control
    Series421,
    Knob,
    SecondaryScreen,
    Brightness,        // the decks whose brightness can be set
    SuperHotkey,       // exactly the decks that offer it
    Network,
    Volume,
};

struct OfferRow
{
    QLatin1String id;
    Offer offer;
};

// Built-in actions not listed are offered on no model. The hotkey, super
// hotkey and knob hotkey prefixes are also the ids of actions of their own.
constexpr OfferRow offers[] = {
    {OpenChild, Offer::AllDecks}, {ProfileRotate, Offer::AllDecks}, {Website, Offer::AllDecks},
    {Hotkey, Offer::AllDecks}, {SuperHotkeyPrefix, Offer::AllDecks}, {HotkeyPresetPrefix, Offer::AllDecks},
    {KnobHotkeyPrefix, Offer::AllDecks}, {OpenProgram, Offer::AllDecks}, {CloseProgram, Offer::AllDecks},
    {OpenApps, Offer::AllDecks}, {Text, Offer::AllDecks}, {Password, Offer::AllDecks},
    {Multimedia, Offer::AllDecks}, {MouseEvent, Offer::AllDecks}, {HardwareHotkey, Offer::AllDecks},
    {HardwareText, Offer::AllDecks}, {HardwarePassword, Offer::AllDecks},
    {TouchbarDispatchCenter, Offer::AllDecks}, {TouchbarFocusOnSearch, Offer::AllDecks},
    {TouchbarSiri, Offer::AllDecks}, {TouchbarNotificationCenter, Offer::AllDecks},
    {TouchbarDoNotDisturb, Offer::AllDecks}, {TouchbarScreenshot, Offer::AllDecks},
    {TouchbarDictation, Offer::AllDecks}, {TouchbarInputMethod, Offer::AllDecks},
    {TouchbarLaunchpad, Offer::AllDecks}, {TouchbarShowDesktop, Offer::AllDecks},
    {TouchbarScreenSaver, Offer::AllDecks}, {TouchbarScreenLock, Offer::AllDecks},
    {TouchbarSleep, Offer::AllDecks}, {TouchbarBrightnessUp, Offer::AllDecks},
    {TouchbarBrightnessDown, Offer::AllDecks}, {TouchbarPreviousTrack, Offer::AllDecks},
    {TouchbarRewind, Offer::AllDecks}, {TouchbarPlayPause, Offer::AllDecks},
    {TouchbarFastForward, Offer::AllDecks}, {TouchbarNextTrack, Offer::AllDecks},
    {TouchbarVolumeUp, Offer::AllDecks}, {TouchbarVolumeDown, Offer::AllDecks},
    {TouchbarMute, Offer::AllDecks}, {TouchbarVolume, Offer::AllDecks},
    {TouchbarScreenBrightness, Offer::AllDecks}, {Routine, Offer::AllDecks}, {Random, Offer::AllDecks},
    {Delay, Offer::AllDecks}, {Carousel, Offer::AllDecks}, {Toggle, Offer::AllDecks},
    {ActionWheel, Offer::AllDecks}, {ActionTrigger, Offer::AllDecks},

    {PlayAudio, Offer::AllButSoundboard}, {StopAudio, Offer::AllButSoundboard},

    {ObsRecord, Offer::AllButObs}, {ObsStream, Offer::AllButObs}, {ObsVirtualCamera, Offer::AllButObs},
    {ObsScene, Offer::AllButObs}, {ObsSource, Offer::AllButObs}, {ObsMixerAudio, Offer::AllButObs},
    {ObsStudioMode, Offer::AllButObs}, {ObsScreenshot, Offer::AllButObs}, {ObsTransition, Offer::AllButObs},
    {ObsShortcutUp, Offer::AllButObs}, {ObsShortcutDown, Offer::AllButObs},

    {VmixShortcut, Offer::AllButVmix},
    {YouTubeChatMessage, Offer::AllButYouTube}, {YouTubeViewers, Offer::AllButYouTube},
    {SuperHotkey, Offer::SuperHotkey},
    {NetworkUdp, Offer::Network},
    {PlainText, Offer::SecondaryScreen},

    {PagePrevious, Offer::AllDecks}, {PageNext, Offer::AllDecks}, {PageChange, Offer::AllDecks},
    {PageGoto, Offer::AllDecks}, {PageIndicator, Offer::AllDecks},

    {Brightness, Offer::Brightness}, {DeviceSleep, Offer::Brightness},

    {ComputerSleep, Offer::QuickControl}, {SwitchScreen, Offer::QuickControl},
    {SpeechRecognition, Offer::QuickControl}, {DisplayDesktop, Offer::QuickControl},
    {QuickMute, Offer::QuickControl}, {QuickVolumeDown, Offer::QuickControl},
    {QuickVolumeUp, Offer::QuickControl}, {Microphone, Offer::QuickControl},
    {Calculator, Offer::QuickControl}, {Emoticons, Offer::QuickControl},
    {Notifications, Offer::QuickControl}, {TaskManager, Offer::QuickControl},
    {ControlPanel, Offer::QuickControl},

    {BrowserBack, Offer::Series421}, {BrowserForward, Offer::Series421}, {BrowserRefresh, Offer::Series421},
    {BrowserBookmark, Offer::Series421},

    {HotkeySwitch, Offer::AllDecks},
    {KnobGroup, Offer::Knob},

    {DiscordMute, Offer::AllDecks}, {DiscordDeafen, Offer::AllDecks}, {DiscordVoiceChannel, Offer::AllDecks},
    {DiscordTextChannel, Offer::AllDecks}, {DiscordNotice, Offer::AllDecks},
    {DiscordUserVolume, Offer::AllDecks}, {DiscordAction, Offer::AllDecks}, {DiscordDevices, Offer::AllDecks},
    {MonitorMemory, Offer::AllDecks}, {MonitorCpu, Offer::AllDecks}, {MonitorCpuTemperature, Offer::AllDecks},
    {MonitorCpuClock, Offer::AllDecks}, {MonitorCpuPower, Offer::AllDecks}, {MonitorNetwork, Offer::AllDecks},
    {MonitorDisk, Offer::AllDecks}, {MonitorGpuTemperature, Offer::AllDecks},
    {MonitorGpuClock, Offer::AllDecks}, {MonitorGpuUsage, Offer::AllDecks},
    {MonitorGpuMemoryClock, Offer::AllDecks}, {MonitorGpuMemoryUsage, Offer::AllDecks},

    {Volume, Offer::Volume},
};

// The row of a built-in action the list offers; null for every other id.
inline const OfferRow* offerOf(const QString& id)
{
    const auto* row = std::find_if(std::begin(offers), std::end(offers), [&](const OfferRow& o) { return id == o.id; });
    return row == std::end(offers) ? nullptr : row;
}

// Actions a built-in manifest declares that the action list never shows.
constexpr QLatin1String unlistedActions[] = {Mail, Music, HomePage};

inline bool isUnlisted(const QString& id)
{
    return std::any_of(std::begin(unlistedActions), std::end(unlistedActions),
                       [&](QLatin1String unlisted) { return id == unlisted; });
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
        if (!QString(d.id).endsWith(FolderSuffix))  // a folder, not an action
            ids << d.id;
    }
    for (const OfferRow& o : offers)
        ids << o.id;
    for (QLatin1String id : unlistedActions)
        ids << id;
    ids.removeDuplicates();
    return ids;
}

} // namespace TBBuiltInActions
