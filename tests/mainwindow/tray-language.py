#!/usr/bin/python3
"""The whole program speaks the stored language: its tray menu, read over D-Bus.

Runs inside tb-test-env.sh, on a session bus of its own that starts no
services (so no keyring comes up). The test stands in for the desktop's tray
host: it owns the status notifier watcher, so the program exports its tray
icon and menu on the bus, and reads the menu's labels from there.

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


def labels_of(layout):
    _, properties, children = layout
    found = [str(properties["label"])] if "label" in properties else []
    for child in children:
        found += labels_of(child)
    return found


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
            item = bus.get_object(owner, path, introspect=False)
            menu_path = item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=PROPERTIES)
            if menu_path == "/NO_DBUSMENU":
                # The menu is exported once the tray has been given it.
                GLib.timeout_add(100, on_item, sender, service)
                return False
            menu = bus.get_object(owner, menu_path, introspect=False)
            _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                       dbus_interface="com.canonical.dbusmenu")
            result["labels"] = labels_of(layout)
        except dbus.DBusException as error:
            result["error"] = str(error)
        loop.quit()
        return False

    Watcher(bus, on_item)
    root = pathlib.Path(os.environ["XDG_DATA_HOME"]) / "VelMora/TessaBoard"
    (root / "config").mkdir(parents=True, exist_ok=True)
    (root / "config/TessaBoardConfig.ini").write_text(f"[TessaBoardLanguage]\nlanguage={index}\n")
    env = dict(os.environ, TB_EDITION=edition, TB_PLUGIN_SERVER_PORT="0")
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

    if "labels" not in result:
        print("FAIL: the tray menu was never read:", result.get("error", "no tray item registered"))
        return 1
    labels = [label.replace("_", "") for label in result["labels"] if label]
    table = json.loads((built / "Common" / f"{code}.json").read_text(encoding="utf-8"))
    print("tray menu:", labels)
    failures = 0
    for key in ("ShowApp", "Exit"):
        if table[key] not in labels:
            print(f"FAIL: the tray has no {table[key]!r} ({key})")
            failures += 1
    allowed = {table[k] for k in ("ShowApp", "Store", "Setting", "Exit")}
    for label in labels:
        if label not in allowed or re.search(r"[\u4e00-\u9fff]", label):
            print(f"FAIL: the tray shows {label!r}, not a {code} text")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
