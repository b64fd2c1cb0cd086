#!/usr/bin/env python3
"""The plugin host killed with SIGKILL, with a web-page plugin (webecho) and a
plugin that starts a child of its own (the echo plugin behind a shell script
that first starts a sleep): nothing of the host's process tree is left
running, the reaper included. The plugin and its child hold no descriptor of
the host's, only their standard streams. Every process is found by a marker
in its environment, or as a descendant of the host."""
import os
import queue
import signal
import sys
import uuid

import harnesskit

harness = sys.argv[1]
marker = "TB_KILL_MARKER=" + uuid.uuid4().hex
WAIT = 90

harnesskit.install_forker()

key, value = marker.split("=")
host, lines, _, _ = harnesskit.start(harness, "--browser", plugin="com.test.webecho.sdPlugin", **{key: value})


def stat_of(pid):
    """(state, ppid) of the process, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            rest = f.read().rsplit(")", 1)[1].split()
        return rest[0], int(rest[1])
    except (OSError, IndexError, ValueError):
        return None


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def marked():
    found = set()
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != host.pid:
            environ = read("/proc/%s/environ" % entry)
            if environ and marker.encode() in environ.split(b"\0"):
                found.add(int(entry))
    return found


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            s = stat_of(int(entry))
            if s:
                children.setdefault(s[1], []).append(int(entry))
    found, todo = set(), [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.add(child)
            todo.append(child)
    return found


def cmdline(pid):
    return (read("/proc/%d/cmdline" % pid) or b"").replace(b"\0", b" ").decode(errors="replace")


def comm(pid):
    return (read("/proc/%d/comm" % pid) or b"").decode(errors="replace").strip()


def descriptors(pid):
    """fd number -> what it refers to."""
    found = {}
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                found[int(fd)] = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                pass
    except OSError:
        pass
    return found


wait_for = harnesskit.wait_for


def fail(why):
    everything = marked() | descendants(host.pid)
    host.kill()
    for pid in everything:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    sys.exit(why)


registered = set()


def both_registered():
    try:
        line = lines.get(timeout=0.05)
    except queue.Empty:
        return False
    if line.get("event") == "sigRegisterPlugin":
        registered.add(line["context"])
    return len(registered) >= 2


def find(what):
    return [p for p in marked() if what(p)]


if not wait_for(both_registered, WAIT):
    fail("the two plugins did not both register: %r" % registered)
if not wait_for(lambda: find(lambda p: cmdline(p).startswith("sleep 300")) and find(lambda p: comm(p) == "tb-reaper"), WAIT):
    fail("no sleep of the forker plugin, or no reaper: %r" % {p: cmdline(p) for p in marked()})
sleeper = find(lambda p: cmdline(p).startswith("sleep 300"))[0]
plugin = find(lambda p: "plugin.js" in cmdline(p) and stat_of(p) and stat_of(p)[1] == host.pid)[0]

# Descriptors: the sleep has only its standard streams; the plugin (node opens
# its own files and sockets) shares nothing with the host.
if sorted(descriptors(sleeper)) != [0, 1, 2]:
    fail("the plugin's child inherited descriptors: %r" % descriptors(sleeper))
host_targets = {t for fd, t in descriptors(host.pid).items()
                if fd > 2 and not t.startswith("anon_inode:") and t != "/dev/null"}
shared = {fd: t for fd, t in descriptors(plugin).items() if fd > 2 and t in host_targets}
if shared:
    fail("the plugin holds descriptors of the host: %r" % shared)

everything = marked() | descendants(host.pid)
if not any(comm(p).startswith("QtWebEngine") for p in everything):
    fail("no browser process in the host's tree: %r" % {p: comm(p) for p in everything})
host.kill()
host.wait()


def gone():
    return all(stat_of(p) is None or stat_of(p)[0] == "Z" for p in everything)


if not wait_for(gone, 10):
    fail("still running after the host was killed: %r"
         % {p: cmdline(p) or comm(p) for p in everything if stat_of(p) and stat_of(p)[0] != "Z"})
print("ok")
