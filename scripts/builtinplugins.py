#!/usr/bin/python3
"""The built-in plugin folders of the program folder: which folder declares
which action, with its names, tool tips, pictures, states, controllers and
preset settings. Run it to write every folder's manifest.json, en.json and
zh_CN.json into src/resources/programfolder/plugins/:

    /usr/bin/python3 scripts/builtinplugins.py

scripts/draw-key-images.py imports this table to draw the pictures it names.
"""
import json
import os

PREFIX = "com.velmora.tessaboard."
KEYS = ["Keypad", "Information"]
KNOB_TOO = ["Keypad", "Information", "Knob"]
KNOB = ["Knob"]

# The preset hotkeys: Windows virtual-key codes of slot 0, modifiers first.
MODIFIERS = {91: "KeyCmd", 92: "RKeyCmd", 162: "KeyCtrl", 163: "RKeyCtrl",
             164: "KeyOption", 165: "RKeyOption", 160: "KeyShift", 161: "RKeyShift"}


def hotkey_slot(codes=()):
    slot = {"KeyModifiers": 65536, "Caps": False, "NativeCode": -1, "QTKeyCode": -1, "VKeyCode": -1}
    for flag in MODIFIERS.values():
        slot[flag] = False
    for code in codes:
        if code in MODIFIERS:
            slot[MODIFIERS[code]] = True
        else:
            slot["VKeyCode"] = code
    return slot


KEY_NAMES = {91: "L-Win", 162: "L-Ctrl", 164: "L-Alt", 160: "L-Shift", 37: "Left", 39: "Right", 116: "F5",
             68: "D", 80: "P", 72: "H", 86: "V", 190: ".", 27: "Esc", 173: "Mute", 174: "Volume Down",
             175: "Volume Up"}


def preset(*codes):
    return {"Coalesce": True, "Hotkeys": [hotkey_slot(codes), hotkey_slot(), hotkey_slot()],
            "hotkeyRadioButtonIndex": 0}


def picture_name(uuid):
    short = uuid[len(PREFIX):] if uuid.startswith(PREFIX) else uuid.split(".", 2)[-1]
    return "Images/" + short.replace(".", "_")


class Action:
    """One "Actions" entry. `face` is what draw-key-images.py draws for it (a
    caption, or (glyph, caption)); `icon` names a picture drawn elsewhere.
    `states` lists the state pictures: a name, "" (the key cell picks the face
    from the settings) or (name, face) for a picture of its own."""

    def __init__(self, uuid, en, zh, tip_en, tip_zh, face=None, icon=None, states=None,
                 controllers=KEYS, settings=None, **flags):
        self.uuid = uuid if uuid.startswith("com.") else PREFIX + uuid
        self.en, self.zh, self.tip_en, self.tip_zh = en, zh, tip_en, tip_zh
        self.pictures = {}
        if face is not None:
            icon = picture_name(self.uuid)
            self.pictures[icon] = face
        self.icon = icon
        self.states = []
        for state in (states if states is not None else [icon]):
            if isinstance(state, tuple):
                self.pictures[state[0]] = state[1]
                state = state[0]
            self.states.append(state)
        self.controllers = controllers
        self.settings = settings
        self.flags = flags

    def manifest(self):
        entry = {"UUID": self.uuid, "Name": self.en, "Icon": self.icon, "Tooltip": self.tip_en,
                 "States": [{"Image": s} for s in self.states], "Controllers": self.controllers}
        for key, value in self.flags.items():
            entry[key] = value
        if self.settings is not None:
            entry["Settings"] = self.settings
        return entry


A = Action
HK = "Images/hotkey"
KNOB_GROUP_FACE = "Images/W6_Knob_btn_custom_trigger_hotkey"
HIDDEN = {"VisibleInActionsList": False}


# folder (after the prefix, or in full) -> (English category, Chinese category,
# actions, further pictures). The knob group's face is also kept beside the
# hotkeys, since the knob-group editor writes it into its hotkey steps' states.
FOLDERS = {
    "profile.backtoparent": ("Panel Conductor", "Panel Conductor", [
        A("profile.backtoparent", "Back", "返回", "Back to the parent profile", "返回上一级配置", face="BACK"),
    ], {}),
    "profile.openchild": ("Panel Conductor", "Panel Conductor", [
        A("profile.openchild", "Create Folder", "创建文件夹", "Open a folder of more keys", "打开一个包含更多按键的文件夹",
          face="DIR"),
    ], {}),
    "profile.rotate": ("Panel Conductor", "Panel Conductor", [
        A("profile.rotate", "Switch Profile", "切换配置", "Switch to another profile", "切换到另一个配置",
          icon="Images/btn_switchProfile", states=[""], controllers=KNOB_TOO,
          settings={"DeviceUUID": "", "ProfileUUID": ""}),
    ], {}),
    "page": ("Panel Conductor", "Panel Conductor", [
        A("page.previous", "Previous Page", "上一页", "Go to the previous page", "翻到上一页", face=("prev", "PAGE")),
        A("page.next", "Next Page", "下一页", "Go to the next page", "翻到下一页", face=("next", "PAGE")),
        A("page.change", "Change Page", "切换页面", "Turn the knob to change pages", "旋转旋钮切换页面",
          icon="Images/changePage", states=[""], controllers=KNOB),
        A("page.goto", "Go to Page", "跳转页面", "Go to a chosen page", "跳转到指定页面", face="GO",
          settings={"PageIndex": 1}),
        A("page.indicator", "Page Indicator", "页码指示", "Shows the current page number", "显示当前页码", face="#"),
    ], {}),
    "device.brightness": ("Panel Conductor", "Panel Conductor", [
        A("device.brightness", "Brightness", "亮度", "Adjust the brightness of the keys", "调节按键亮度",
          icon="Images/btn_keybrightness_increase", states=[""], controllers=KNOB_TOO, settings={"actionIdx": 0}),
        A("device.devsleep", "Sleep", "休眠", "Put the deck to sleep", "让设备休眠", icon="Images/Sleep",
          states=["Images/Sleep"]),
    ], {}),
    "system.website": ("Toolbox", "工具箱", [
        A("system.website", "Website", "网站", "Open a web address", "打开网址", face="WWW",
          settings={"openInBrowser": True, "path": ""}),
    ], {}),
    "system.hotkey": ("Toolbox", "工具箱", [
        A("system.hotkey", "Hotkey", "热键", "Press a key combination", "触发组合键", icon=HK, controllers=KNOB_TOO),
        A("hardware.system.hotkey", "Hardware Hotkey", "硬件热键", "Press a key combination as a keyboard",
          "以键盘方式触发组合键", icon=HK),
        A("hotkey", "Hotkey", "热键", "Press a key combination", "触发组合键", icon=HK, **HIDDEN),
        A("com.quorvex.tessaboard.knob.hotkey", "Knob Hotkey", "旋钮热键", "A key combination per knob turn",
          "旋钮每个动作触发组合键", icon=HK, controllers=KNOB, **HIDDEN),
        A("com.quorvex.tessaboard.knob.quick.hotkey", "Knob Quick Hotkey", "旋钮快捷热键",
          "A quick key combination per knob turn", "旋钮每个动作触发快捷组合键", icon=HK, controllers=KNOB, **HIDDEN),
    ], {HK: "HK", KNOB_GROUP_FACE: "KNOB"}),
    "system.hotkeySwitch": ("Toolbox", "工具箱", [
        A("system.hotkeySwitch", "Hotkey Switch", "热键切换", "Press two key combinations in turn", "交替触发两组组合键",
          icon="Images/hotkeySwitch_a", states=[("Images/hotkeySwitch_a", "HK A"), ("Images/hotkeySwitch_b", "HK B")]),
    ], {}),
    "system.KnobOperatingGroup": ("Toolbox", "工具箱", [
        A("system.KnobOperatingGroup", "Knob Group", "旋钮操作组", "Several knob operations, one after another",
          "多个旋钮操作依次切换", icon=KNOB_GROUP_FACE, controllers=KNOB, settings={"Index": -1},
          SupportedInMultiActions=False),
    ], {KNOB_GROUP_FACE: "KNOB"}),
    "system.super.hotkey": ("Toolbox", "工具箱", [
        A("system.super.hotkey", "Super Hotkey", "超级热键", "Press a key combination from the deck's keyboard",
          "由设备键盘触发组合键", face="SHK", controllers=KNOB_TOO),
        A("super.hotkey", "Super Hotkey", "超级热键", "Press a key combination from the deck's keyboard",
          "由设备键盘触发组合键", icon="Images/system_super_hotkey", **HIDDEN),
    ], {KNOB_GROUP_FACE: "KNOB"}),
    "mouse.event": ("Toolbox", "工具箱", [
        A("mouse.event", "Mouse", "鼠标", "Click, scroll or move the mouse", "点击、滚动或移动鼠标", face="MOUSE",
          controllers=KNOB_TOO),
    ], {}),
    "system.open": ("Toolbox", "工具箱", [
        A("system.open", "Open", "打开", "Open an app, file or folder", "打开应用、文件或文件夹",
          icon="Images/launch_white", states=["Images/btn_launch"], settings={"path": ""}),
        A("system.openApps", "Open App", "打开应用", "Open an installed application", "打开已安装的应用",
          face="APP", states=[""]),
    ], {"Images/btn_launch": ("launch", None), "Images/launch_white": ("launch", None)}),
    "system.close": ("Toolbox", "工具箱", [
        A("system.close", "Close", "关闭", "Close an application", "关闭应用", face="CLOSE", settings={"path": ""}),
    ], {}),
    "system.text": ("Toolbox", "工具箱", [
        A("system.text", "Text", "文本", "Type a text", "输入一段文本", face="TXT",
          settings={"isSendingEnter": False, "pastedText": ""}),
        A("hardware.system.text", "Hardware Text", "硬件文本", "Type a text as a keyboard", "以键盘方式输入文本",
          icon="Images/system_text", settings={"isSendingEnter": False, "pastedText": ""}),
    ], {}),
    "system.password": ("Toolbox", "工具箱", [
        A("system.password", "Password", "密码", "Type a password", "输入密码", face="***",
          settings={"isSendingEnter": False, "pastedText": ""}),
        A("hardware.system.password", "Hardware Password", "硬件密码", "Type a password as a keyboard",
          "以键盘方式输入密码", icon="Images/system_password",
          settings={"isSendingEnter": False, "pastedText": ""}),
    ], {}),
    "system.multimedia": ("Toolbox", "工具箱", [
        A("system.multimedia", "Multimedia", "多媒体", "Play, pause, skip and other media keys",
          "播放、暂停、切歌等媒体按键", icon="Images/btn_media_play_pause", states=[""], controllers=KNOB_TOO,
          settings={"actionIdx": 0}),
        A("system.volume", "Volume", "音量", "Turn the knob to change the volume", "旋转旋钮调节音量",
          icon="Images/btn_media_volume", states=[""], controllers=KNOB, settings={"actionIdx": 0}),
        A("quickcontrol.microphone", "Microphone", "麦克风", "Mute the microphone or change its level",
          "麦克风静音或调节音量", face="MIC", states=["Images/quickcontrol_microphone"], controllers=KNOB_TOO),
    ], {}),
    "soundboard": ("AudioPlayer", "音频播放器", [
        A("soundboard.playaudio", "Play Audio", "播放音频", "Play a sound file", "播放一个音频文件",
          face=("play_pause", "SOUND"),
          # State 1 is shown while the key's sound plays.
          states=["Images/soundboard_playaudio", ("Images/soundboard_playaudio_playing", ("stop", "PLAYING"))],
          settings={"actionType": 0, "outputType": "", "path": "", "volume": 50}),
        A("soundboard.stopaudioplay", "Stop Audio", "停止音频", "Stop every sound that is playing", "停止所有正在播放的音频",
          face=("stop", "SOUND")),
    ], {}),
    "system.monitor": ("System Monitor", "系统监控", [
        A("com.velmora.stream.cpu", "CPU Usage", "CPU 使用率", "The share of the processor in use", "处理器占用率", face="CPU"),
        A("com.velmora.stream.memory", "Memory Usage", "内存使用率", "The share of the memory in use", "内存占用率", face="RAM"),
        A("com.velmora.stream.cpu.temperature", "CPU Temperature", "CPU 温度", "The processor temperature",
          "处理器温度", face="CPU°"),
        A("com.velmora.stream.Cpu_Clock", "CPU Clock", "CPU 频率", "The mean processor clock", "处理器平均频率",
          face="CPU MHz"),
        A("com.velmora.stream.Cpu_Package_Power", "CPU Power", "CPU 功耗", "The processor package power",
          "处理器封装功耗", face="CPU W"),
        A("com.velmora.stream.NetWork", "Network", "网络", "Bytes received and sent per second", "每秒接收和发送的字节",
          face="NET"),
        A("com.velmora.stream.PhysicalDisk", "Disk", "磁盘", "Bytes read and written per second", "每秒读写的字节",
          face="DISK"),
        A("com.velmora.stream.Gpu_Temperature", "GPU Temperature", "GPU 温度", "The graphics processor temperature",
          "显卡温度", face="GPU°"),
        A("com.velmora.stream.Gpu_Core_Clock", "GPU Clock", "GPU 频率", "The graphics core clock", "显卡核心频率",
          face="GPU MHz"),
        A("com.velmora.stream.Gpu_Core_Usage", "GPU Usage", "GPU 使用率", "The share of the graphics core in use",
          "显卡核心占用率", face="GPU"),
        A("com.velmora.stream.Gpu_Memory_Clock", "GPU Memory Clock", "显存频率", "The graphics memory clock",
          "显存频率", face="VRAM MHz"),
        A("com.velmora.stream.Gpu_Memory_Usage", "GPU Memory Usage", "显存使用率", "The share of the graphics memory in use",
          "显存占用率", face="VRAM"),
    ], {}),
    "quickcontrol": ("Touchbar", "Touchbar", [
        A("quickcontrol.sleep", "Sleep", "睡眠", "Put the computer to sleep", "让电脑睡眠", face=("sleep", None)),
        A("quickcontrol.microphone", "Microphone", "麦克风", "Mute the microphone or change its level",
          "麦克风静音或调节音量", face="MIC", controllers=KNOB_TOO),
        A("hotkey.quickcontrol.switchscreen", "Switch Screen", "切换屏幕", "Choose how the screens are used",
          "选择屏幕的显示方式", face="SCR", settings=preset(91, 80)),
        A("hotkey.quickcontrol.speechrecognition", "Voice Typing", "语音输入", "Start voice typing", "开始语音输入",
          face="VOICE", settings=preset(91, 72)),
        A("hotkey.quickcontrol.displaydesktop", "Show Desktop", "显示桌面", "Show the desktop", "显示桌面",
          face="DESK", settings=preset(91, 68)),
        A("hotkey.quickcontrol.mute", "Mute", "静音", "Mute the loudspeaker", "扬声器静音", face=("mute", None),
          settings=preset(173)),
        A("hotkey.quickcontrol.volumedown", "Volume Down", "音量减", "Lower the volume", "降低音量",
          face=("volume_down", None), settings=preset(174)),
        A("hotkey.quickcontrol.volumeup", "Volume Up", "音量加", "Raise the volume", "提高音量",
          face=("volume_up", None), settings=preset(175)),
    ], {}),
    "quicktool": ("Touchbar", "Touchbar", [
        A("quicktool.calculator", "Calculator", "计算器", "Open the calculator", "打开计算器", face="CALC"),
        A("quicktool.controlpanel", "Settings", "设置", "Open the system settings", "打开系统设置", face="SET"),
        A("quicktool.mail", "Mail", "邮件", "Open the mail program", "打开邮件程序", face="MAIL"),
        A("quicktool.music", "Music", "音乐", "Open the music player", "打开音乐播放器", face="MUSIC"),
        A("quicktool.homepage", "Home Page", "主页", "Open the home page", "打开主页", face="HOME"),
        A("hotkey.quicktool.emoticons", "Emoji", "表情", "Open the emoji picker", "打开表情面板", face=":-)",
          settings=preset(91, 190)),
        A("hotkey.quicktool.notification", "Clipboard", "剪贴板", "Open the clipboard history", "打开剪贴板历史",
          face="CLIP", settings=preset(91, 86)),
        A("hotkey.quicktool.taskmanager", "Task Manager", "任务管理器", "Open the task manager", "打开任务管理器",
          face="TASK", settings=preset(162, 160, 27)),
        A("hotkey.browser.back", "Back", "后退", "Go back in the browser", "浏览器后退", face=("prev", "WEB"),
          settings=preset(164, 37)),
        A("hotkey.browser.forward", "Forward", "前进", "Go forward in the browser", "浏览器前进", face=("next", "WEB"),
          settings=preset(164, 39)),
        A("hotkey.browser.refresh", "Refresh", "刷新", "Reload the page", "刷新页面", face="F5", settings=preset(116)),
        A("hotkey.browser.collect", "Bookmark", "收藏", "Bookmark the page", "收藏页面", face="FAV",
          settings=preset(162, 68)),
    ], {}),
    "multiactions": ("Multiaction", "操作流", [
        A("multiactions.routine", "Multi Action", "操作流", "Run several actions in order", "按顺序执行多个操作",
          face="MULTI", SupportedInMultiActions=False,
          settings={"enablingCycle": 0, "cycleNumber": 1, "cycleDelay": 100, "cycleMode": 0}),
        A("multiactions.random", "Random Action", "随机操作", "Run one of several actions at random",
          "随机执行其中一个操作", face="RAND", SupportedInMultiActions=False),
        A("multiactions.delay", "Delay", "延时", "Wait inside a multi action", "在操作流中等待", face="WAIT",
          OnlySupportedInMultiActions=True),
        A("multiactions.LunBo", "Carousel", "轮播", "Show and run several actions in turn", "轮流显示并执行多个操作",
          face="LOOP"),
        A("multiactions.toggle", "Toggle Action", "切换操作", "Run the next action at each press", "每次按下执行下一个操作",
          face="TOGGLE", settings={"Index": -1}),
        A("multiactions.ActionWheel", "Action Wheel", "操作轮盘", "Choose an action by turning the knob",
          "旋转旋钮选择操作", face="WHEEL", controllers=KNOB, settings={"Index": -1}),
        A("multiactions.ActionTrigger", "Action Trigger", "操作触发器", "Actions for knob press and turns",
          "旋钮按下和旋转的操作", face="TRIG", controllers=KNOB),
    ], {}),
    "obsstudio": ("OBSStudio", "OBS Studio", [
        A("obsstudio.record", "Record", "录制", "Start or stop recording", "开始或停止录制",
          icon="Images/obsstudio_record_on",
          states=[("Images/obsstudio_record_on", ("text", "REC", "red")), ("Images/obsstudio_record_off", "REC")]),
        A("obsstudio.stream", "Stream", "直播", "Start or stop streaming", "开始或停止直播",
          icon="Images/obsstudio_stream_on",
          states=[("Images/obsstudio_stream_on", ("text", "LIVE", "red")), ("Images/obsstudio_stream_off", "LIVE")]),
        A("obsstudio.virtualcamera", "Virtual Camera", "虚拟摄像机", "Start or stop the virtual camera",
          "开启或关闭虚拟摄像机", icon="Images/obsstudio_virtualcamera_on",
          states=[("Images/obsstudio_virtualcamera_on", ("text", "CAM", "red")),
                  ("Images/obsstudio_virtualcamera_off", "CAM")]),
        A("obsstudio.scene", "Scene", "场景", "Show a scene", "切换到场景", face="SCENE",
          settings={"sceneCollection": "", "scene": ""}),
        A("obsstudio.source", "Source", "来源", "Show or hide a source", "显示或隐藏来源", face="SRC",
          settings={"sceneCollection": "", "sceneId": "", "sceneItemId": "", "sourceId": "", "groupSourceId": ""}),
        A("obsstudio.mixeraudio", "Audio Mixer", "混音器", "Mute or unmute an audio input", "静音或取消静音音频输入",
          face=("mute", "OBS"), settings={"sceneCollection": "", "mixerSourceId": ""}),
        A("obsstudio.studiomode", "Studio Mode", "工作室模式", "Turn studio mode on or off", "开启或关闭工作室模式",
          icon="Images/obsstudio_studiomode_on",
          states=[("Images/obsstudio_studiomode_on", ("text", "STUDIO", "red")),
                  ("Images/obsstudio_studiomode_off", "STUDIO")]),
        A("obsstudio.screenshot", "Screenshot", "截图", "Save a picture of the program scene", "保存节目场景截图",
          face="SHOT"),
        A("obsstudio.transition", "Transition", "转场", "Run the studio-mode transition", "执行工作室模式转场",
          face="TRANS"),
        A("obsstudio.shortcutup", "Shortcut Key Down", "快捷键按下", "A key combination on key down",
          "按下时触发组合键", face="OBS HK↓"),
        A("obsstudio.shortcutdn", "Shortcut Key Up", "快捷键抬起", "A key combination on key up",
          "抬起时触发组合键", face="OBS HK↑"),
    ], {}),
    "network": ("Network", "网络", [
        A("network.udp", "UDP Packet", "UDP 数据包", "Send a UDP packet", "发送一个 UDP 数据包", face="UDP"),
    ], {}),
    "plain.text": ("PlainText", "纯文本", [
        A("plain.text", "Plain Text", "纯文本", "Show a text on the screen", "在屏幕上显示文本", face="Aa",
          controllers=["SecondaryScreen"]),
    ], {}),
    "touchbar": ("Touchbar", "Touchbar", [
        A("touchbar." + suffix, en, zh, en, zh, face=face) for suffix, en, zh, face in [
            ("dispatchcenter", "Mission Control", "调度中心", "MC"),
            ("focusonsearch", "Search", "搜索", "FIND"),
            ("siri", "Voice Assistant", "语音助手", "VA"),
            ("notificationcenter", "Notifications", "通知中心", "NOTE"),
            ("dndmode", "Do Not Disturb", "勿扰模式", "DND"),
            ("screenshot", "Screenshot", "截屏", "SHOT"),
            ("dictation", "Dictation", "听写", "DICT"),
            ("inputmethod", "Input Method", "输入法", "IME"),
            ("launchpad", "Launcher", "启动台", "APPS"),
            ("showdesktop", "Show Desktop", "显示桌面", "DESK"),
            ("desktopsaver", "Screen Saver", "屏幕保护", "SAVER"),
            ("screenlock", "Lock Screen", "锁定屏幕", "LOCK"),
            ("sleep", "Sleep", "睡眠", ("sleep", None)),
            ("increasescreenbrightness", "Brightness Up", "增加屏幕亮度", ("bright_up", None)),
            ("decreasescreenbrightness", "Brightness Down", "降低屏幕亮度", ("bright_down", None)),
            ("previoustrack", "Previous Track", "上一曲", ("prev", None)),
            ("fastrewind", "Rewind", "快退", ("rewind", None)),
            ("playpause", "Play / Pause", "播放/暂停", ("play_pause", None)),
            ("fastforward", "Fast Forward", "快进", ("ff", None)),
            ("nexttrack", "Next Track", "下一曲", ("next", None)),
            ("volumeup", "Volume Up", "音量加", ("volume_up", None)),
            ("volumedown", "Volume Down", "音量减", ("volume_down", None)),
            ("mute", "Mute", "静音", ("mute", None)),
            ("volume", "Volume", "音量", ("volume", None)),
            ("screen.brightness", "Screen Brightness", "屏幕亮度", ("bright_up", "SCR")),
        ]
    ], {}),
    "vmix": ("vMix", "vMix", [
        A("vmix.shortcut", "vMix Shortcut", "vMix 快捷键", "Run a vMix shortcut", "执行 vMix 快捷键", face="vMix",
          settings={"shortcutIdx": 0}),
    ], {}),
    "youtube": ("YouTube", "YouTube", [
        A("youtube.chatmessage", "Chat Message", "聊天消息", "Send a chat message", "发送聊天消息", face="CHAT",
          settings={"chatmessage": ""}),
        A("youtube.viewers", "Viewers", "观众人数", "Shows the number of viewers", "显示观众人数", face="VIEW"),
    ], {}),
    "com.quorvex.tessaboard.discord.sdPlugin": ("Discord", "Discord", [
        A("discord." + suffix, en, zh, en, zh, face=face) for suffix, en, zh, face in [
            ("mute", "Mute", "静音", "D MIC"),
            ("deaf", "Deafen", "闭麦闭听", "D DEAF"),
            ("voicechannel", "Voice Channel", "语音频道", "D VC"),
            ("textchannel", "Text Channel", "文字频道", "D TXT"),
            ("notice", "Notifications", "通知", "D NOTE"),
            ("userVolumeControl", "User Volume", "用户音量", "D VOL"),
            ("action1", "Push to Talk", "按键说话", "D PTT"),
            ("setDevices", "Audio Devices", "音频设备", "D DEV"),
        ]
    ], {}),
}

def folder_name(key):
    return key if key.endswith(".sdPlugin") else PREFIX + key + ".sdPlugin"


# The one built-in plugin that carries code.
MONITOR = folder_name("system.monitor")
MONITOR_CODE = "SystemMonitorPlugin"


def pictures():
    """(folder name, picture name) -> what to draw, for every picture the
    manifests name that no earlier drawing made."""
    out = {}
    for key, (_, _, actions, extra) in FOLDERS.items():
        for name, face in extra.items():
            out[(folder_name(key), name)] = face
        for action in actions:
            for name, face in action.pictures.items():
                out[(folder_name(key), name)] = face
    return out


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=2)
        f.write("\n")


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    plugins = os.path.join(top, "src", "resources", "programfolder", "plugins")
    for key, (category_en, category_zh, actions, _) in FOLDERS.items():
        name = folder_name(key)
        folder = os.path.join(plugins, name)
        os.makedirs(folder, exist_ok=True)
        manifest = {"Name": category_en, "Version": "1.0.0", "PrivateAPI": True,
                    "Category": category_en, "Icon": actions[0].icon,
                    "Actions": [a.manifest() for a in actions]}
        if name == MONITOR:
            manifest["CodePath"] = MONITOR_CODE
        write_json(os.path.join(folder, "manifest.json"), manifest)
        for language, category, pick in (("en", category_en, lambda a: (a.en, a.tip_en)),
                                         ("zh_CN", category_zh, lambda a: (a.zh, a.tip_zh))):
            text = {"Category": category}
            for action in actions:
                action_name, tip = pick(action)
                text[action.uuid] = {"Name": action_name, "Tooltip": tip}
            write_json(os.path.join(folder, language + ".json"), text)
    with open(os.path.join(plugins, "README.md"), "w", encoding="utf-8") as f:
        f.write(readme())


README_HEAD = """# Built-in plugin folders

Every built-in action is declared by one of these folders (`manifest.json`
with `"PrivateAPI": true`, and `en.json` and `zh_CN.json` with the category
and each action's name and tool tip; other languages read `en.json`). The
microphone action is declared twice, in `quickcontrol` and in
`system.multimedia`, so that the knob decks' toolbox can offer it; its owner
is `quickcontrol`, the first folder in name order. Only `system.monitor`
carries code: `SystemMonitorPlugin`, built from `SystemMonitorPlugin/` at the
top of the repository into this folder of the program folder.

The manifests and language files are written by `scripts/builtinplugins.py`;
the pictures by `scripts/draw-key-images.py`, which draws every picture that
table names (with a `_grey` copy of each) beside the faces the key cells name.
Edit the table and run both:

    /usr/bin/python3 scripts/builtinplugins.py
    /usr/bin/python3 scripts/draw-key-images.py

This file is written by the first of them.

## Which folder declares which action

Folders are `com.velmora.tessaboard.<name>.sdPlugin` and actions
`com.velmora.tessaboard.<id>` unless written in full.

| folder | actions |
|---|---|
"""


def readme():
    rows = []
    for key, (_, _, actions, _) in FOLDERS.items():
        ids = ", ".join(a.uuid[len(PREFIX):] if a.uuid.startswith(PREFIX) else a.uuid for a in actions)
        rows.append("| %s | %s |" % (key, ids))
    presets = []
    for key, (_, _, actions, _) in FOLDERS.items():
        for a in actions:
            if a.settings and a.settings.get("Coalesce"):
                slot = a.settings["Hotkeys"][0]
                codes = [c for c, flag in MODIFIERS.items() if slot[flag]] + (
                    [slot["VKeyCode"]] if slot["VKeyCode"] != -1 else [])
                keys = " + ".join("%s (%d)" % (KEY_NAMES[c], c) for c in codes)
                presets.append("| %s | %s |" % (a.uuid[len(PREFIX):], keys))
    return (README_HEAD + "\n".join(rows)
            + "\n\n## Preset hotkeys\n\nSlot 0 of each preset, as Windows virtual-key codes:\n\n"
            + "| action | keys |\n|---|---|\n" + "\n".join(presets) + "\n")


if __name__ == "__main__":
    main()
