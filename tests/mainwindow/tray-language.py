#!/usr/bin/python3
"""The whole program speaks the stored language: its tray's Exit asks in it.

Runs inside tb-test-env.sh, on a session bus of its own that starts no
services (so no keyring comes up). The test stands in for the desktop's tray
host: it owns the status notifier watcher, so the program puts its tray icon
on the bus; a right click reported over the bus opens the tray menu, the keys
Up and Return choose its last entry (Exit), and the exit question, logged by
the message box seam, must be the language's texts.

usage: tray-language.py EDITION INDEX CODE BUILT_TABLES
"""
import json
import os
import pathlib
import re
import subprocess
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"
# Qt reads the watcher's property through its introspection data.
WATCHER_XML = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
</node>"""
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, on_item):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.on_item = on_item
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.items.append((sender, service))
        GLib.idle_add(self.on_item, sender, service)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": dbus.Array([s for _, s in self.items], signature="s")}


def main():
    edition, index, code, built = sys.argv[1], sys.argv[2], sys.argv[3], pathlib.Path(sys.argv[4])
    scratch = pathlib.Path(os.environ["TB_TEST_TMP"])
    (scratch / "bus.conf").write_text(BUS_CONFIG.format(dir=scratch), encoding="utf-8")
    daemon = subprocess.Popen(["dbus-daemon", "--config-file", str(scratch / "bus.conf"), "--nofork",
                               "--print-address=1"], stdout=subprocess.PIPE, text=True)
    try:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()
        return run(edition, index, code, built)
    finally:
        daemon.terminate()
        daemon.wait(30)


def run(edition, index, code, built):
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(WATCHER, bus)  # noqa: F841 (held for the run)
    loop = GLib.MainLoop()
    result = {}

    def on_item(sender, service):
        # The item is named by its service, or by its path on the sender.
        owner, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        try:
            # A right click on the tray icon, as the desktop's tray reports it:
            # the program opens its menu; the last entry is Exit.
            item = bus.get_object(owner, path, introspect=False)
            # The program answers once its menu has closed: not waited for.
            item.ContextMenu(dbus.Int32(10), dbus.Int32(10), dbus_interface="org.kde.StatusNotifierItem",
                             reply_handler=lambda *args: None, error_handler=lambda *args: None)
            GLib.timeout_add(200, choose_last)
        except dbus.DBusException as error:
            result["error"] = str(error)
            loop.quit()
        return False

    def choose_last():
        # The open menu holds the keyboard; until it is open the keys go
        # nowhere, so they are sent again until the program asks.
        if not asked():
            subprocess.run(["xdotool", "key", "Up", "Return"], check=False)
            return True
        result["asked"] = True
        loop.quit()
        return False

    Watcher(bus, on_item)
    root = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "VelMora/TessaBoard"
    (root / "config").mkdir(parents=True, exist_ok=True)
    (root / "config/TessaBoardConfig.ini").write_text(f"[TessaBoardLanguage]\nlanguage={index}\n")
    env = dict(os.environ, TB_EDITION=edition, TB_PLUGIN_SERVER_PORT="0")
    log = pathlib.Path(os.environ["TB_MSGBOX_LOG"])

    def asked():
        return log.exists() and any(line.startswith("question|")
                                    for line in log.read_text(encoding="utf-8").splitlines())
    program = subprocess.Popen([os.path.join(os.environ["TB_PROGRAM_DIR"], "PanelConductor")], env=env)
    # A guard against a hang, not a timing.
    GLib.timeout_add_seconds(90, loop.quit)
    GLib.child_watch_add(program.pid, lambda *args: loop.quit())
    loop.run()
    program.terminate()
    try:
        program.wait(30)
    except subprocess.TimeoutExpired:
        program.kill()

    # The program may have quit (the question answered) before the last poll.
    if not asked():
        print("FAIL: the tray's Exit entry was never reached:", result.get("error", "no tray item or no question"))
        return 1
    table = json.loads((built / "Common" / f"{code}.json").read_text(encoding="utf-8"))
    lines = [line for line in log.read_text(encoding="utf-8").splitlines() if line.startswith("question|")]
    print("boxes:", lines)
    name = "Panel Conductor"
    wanted = {"question|" + "|".join(escaped(t) for t in pair) + "|Ok,Cancel" for pair in (
        (name, table["ExitAppInfo"].replace("%1", name)),
        (table["Warning"], table["ExitAppInfo_1"].replace("%1", name)))}
    if lines[0] not in wanted:
        print(f"FAIL: the exit question is not in the {code} texts: {lines[0]!r}, not one of {sorted(wanted)}")
        return 1
    if re.search(r"[\u4e00-\u9fff]", lines[0]):
        print("FAIL: the exit question shows Chinese")
        return 1
    return 0


def escaped(text):
    for a, b in (("\\", "\\\\"), ("|", "\\|"), ("\r", "\\r"), ("\n", "\\n")):
        text = text.replace(a, b)
    return text


if __name__ == "__main__":
    sys.exit(main())
