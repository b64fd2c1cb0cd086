#!/usr/bin/env python3
"""A plugin leads a process group of its own, and stopping it (as the
uninstall path does) ends the whole group: the child the forker plugin
started goes with it. What the plugin puts in a session of its own is not
its group's and is left alone."""
import os
import sys
import uuid

import harnesskit

harness = sys.argv[1]
marker = uuid.uuid4().hex
folder = harnesskit.install_forker()
with open(os.path.join(folder, "run.sh"), "w") as f:
    f.write('#!/bin/sh\nsleep 300 &\nsetsid sleep 301 &\nexec node plugin.js "$@"\n')
host, lines, _, _ = harnesskit.start(harness, TB_KILL_MARKER=marker)


wait_for = harnesskit.wait_for


def sleeps():
    """pid -> (command line, process group) of the marked sleeps."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("TB_KILL_MARKER=" + marker).encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode().strip()
            with open("/proc/%s/stat" % entry) as f:
                rest = f.read().rsplit(")", 1)[1].split()
            if command.startswith("sleep") and rest[0] != "Z":
                found[int(entry)] = (command, int(rest[2]))
        except (OSError, IndexError):
            pass
    return found


def fail(why):
    host.kill()
    for pid in sleeps():
        os.kill(pid, 9)
    sys.exit(why)


def registered():
    return harnesskit.registered(lines)


if not wait_for(registered) or not wait_for(lambda: len(sleeps()) == 2):
    fail("the forker plugin did not register, or its children are missing: %r" % sleeps())
records = None
harnesskit.command(host, "records")
while records is None:
    line = lines.get(timeout=20)
    if line.get("event") == "records":
        records = line["records"]
plugin = [r["pid"] for r in records if r["pluginName"] == "com.test.forker.sdPlugin"][0]
grouped = {pid: c for pid, (c, group) in sleeps().items() if group == plugin}
if [c for c in grouped.values()] != ["sleep 300"]:
    fail("the plugin's child is not in the plugin's own group %d: %r" % (plugin, sleeps()))

harnesskit.command(host, "stop com.test.forker.sdPlugin")
if not wait_for(lambda: [c for c, _ in sleeps().values()] == ["sleep 301"]):
    fail("after the stop: %r" % sleeps())
for pid in sleeps():
    os.kill(pid, 9)
harnesskit.command(host, "quit")
if host.wait(timeout=20) != 0:
    sys.exit("the host did not end cleanly")
print("ok")
