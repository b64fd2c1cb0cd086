#!/usr/bin/env python3
"""The plugin host killed with SIGKILL leaves none of its plugins running: a
Node.js plugin (the echo plugin) and an executable one. Both are stopped first
(SIGSTOP), so neither can notice the closed socket and leave on its own; only
the signal the kernel sends when the host is gone can end them. They are found
by a marker in their environment, which they inherit from the host; the
host's reaper carries it too, and ends with the host."""
import json
import os
import signal
import sys
import uuid

import harnesskit

harness = sys.argv[1]
marker = "TB_KILL_MARKER=" + uuid.uuid4().hex

executable = os.path.join(harnesskit.PLUGINS, "com.test.sleeper.sdPlugin")
os.makedirs(executable)
with open(os.path.join(executable, "manifest.json"), "w") as f:
    json.dump({"Name": "Sleeper", "CodePath": "run.sh", "Actions": [{"UUID": "com.test.sleeper.act"}]}, f)
with open(os.path.join(executable, "run.sh"), "w") as f:
    f.write("#!/bin/sh\nexec sleep 300\n")
os.chmod(os.path.join(executable, "run.sh"), 0o755)

key, value = marker.split("=")
host, lines, echo_log, echo_cmd = harnesskit.start(harness, **{key: value})


def marked():
    """The processes (other than the host) whose environment holds the marker,
    and the command line of each."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == host.pid:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if marker.encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                found[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            pass
    return found


wait_for = harnesskit.wait_for


def fail(why):
    host.kill()
    for pid in marked():
        os.kill(pid, signal.SIGKILL)
    sys.exit(why)


def registered():
    return harnesskit.registered(lines)


def plugin_processes():
    """The marked processes but the reaper, which the host forks first."""
    def comm(pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                return f.read().strip()
        except OSError:
            return ""
    return {pid: c for pid, c in marked().items() if comm(pid) != "tb-reaper"}


if not wait_for(registered, 20):
    fail("the echo plugin never registered")
if not wait_for(lambda: len(plugin_processes()) == 2, 20):
    fail("expected the two plugin processes: %r" % marked())
plugins = plugin_processes()
assert any("com.test.echo.sdPlugin/plugin.js" in c for c in plugins.values()), plugins
assert any(c.startswith("sleep ") for c in plugins.values()), plugins
for pid in plugins:
    os.kill(pid, signal.SIGSTOP)

host.kill()
host.wait()
if not wait_for(lambda: not marked(), 30):
    fail("plugin processes still running after the host was killed: %r" % marked())
print("ok")
