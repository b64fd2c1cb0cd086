#!/usr/bin/env python3
"""The system-monitor plugin under the real plugin server, through
tb_pluginhost_harness: loaded from the program folder it registers, gives a
processor key on show its reading as the title, and quitting the host leaves
no plugin process."""
import os
import queue
import re
import sys
import time

import harnesskit

harness = sys.argv[1]
folder = os.path.join(os.environ["TB_PROGRAM_DIR"], "plugins", "com.velmora.tessaboard.system.monitor.sdPlugin")
host, lines, echo_log, echo_cmd = harnesskit.start(harness)
seen = []


def expect(check, what, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            line = lines.get(timeout=max(0.01, deadline - time.monotonic()))
        except queue.Empty:
            break
        seen.append(line)
        if check(line):
            return line
    host.kill()
    sys.exit("no %s from the harness" % what)


expect(lambda l: l["event"] == "loaded", "start-up load")
harnesskit.command(host, "load " + folder)
expect(lambda l: l["event"] == "loaded" and l["plugins"] == [os.path.basename(folder)], "monitor load")
harnesskit.command(host, "records")
records = expect(lambda l: l["event"] == "records", "records")["records"]
monitor = [r for r in records if r["pluginName"] == os.path.basename(folder)]
assert len(monitor) == 1 and monitor[0]["codePath"].endswith("SystemMonitorPlugin"), records
uuid, pid = monitor[0]["pluginUUID"], monitor[0]["pid"]

if not any(l["event"] == "sigRegisterPlugin" and l["context"] == uuid for l in seen):
    expect(lambda l: l["event"] == "sigRegisterPlugin" and l["context"] == uuid, "monitor registration")
harnesskit.command(host, "willAppear com.velmora.stream.cpu CPUKEY TessaBoard[428V4]")
title = expect(lambda l: l["event"] == "sigSetTitle" and l["context"] == "CPUKEY", "processor title")["title"]
assert re.fullmatch(r"[0-9]+%", title), title

harnesskit.command(host, "quit")
expect(lambda l: l["event"] == "quit", "quit")
host.wait(timeout=30)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[-1].split()[0] != "Z"
    except OSError:
        return False


deadline = time.monotonic() + 30
while alive(pid) and time.monotonic() < deadline:
    time.sleep(0.05)
assert not alive(pid), "the plugin process %d is still there" % pid
