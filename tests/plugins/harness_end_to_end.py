#!/usr/bin/env python3
"""The plugin host as the program runs it, through tb_pluginhost_harness: the
installed echo plugin is found, started and registers, the program log records
it, a key event reaches it and its command comes back as a server signal, and
quitting closes its socket with code 1000 and leaves no process."""
import glob
import json
import os
import queue
import sys
import time

import harnesskit

harness = sys.argv[1]
data_root = harnesskit.DATA_ROOT
plugins = harnesskit.PLUGINS
host, lines, echo_log, echo_cmd = harnesskit.start(harness)


def expect(event, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            line = lines.get(timeout=max(0.01, deadline - time.monotonic()))
        except queue.Empty:
            break
        if line.get("event") == event:
            return line
    host.kill()
    sys.exit("no %s from the harness" % event)


def echo_entries(key):
    if not os.path.exists(echo_log):
        return []
    with open(echo_log) as f:
        return [e for e in map(json.loads, filter(None, f.read().splitlines())) if key in e]


def wait_for(check, what, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    host.kill()
    sys.exit("timed out waiting for " + what)


def command(text):
    harnesskit.command(host, text)


port = expect("listening")["port"]
assert "com.test.echo.sdPlugin" in expect("loaded")["plugins"]
context = expect("sigRegisterPlugin")["context"]
start = echo_entries("argv")[0]
assert start["uuid"] == context, start
assert start["argv"][:2] == ["-port", str(port)], start

logs = glob.glob(os.path.join(data_root, "logs", "log-*.txt"))
assert len(logs) == 1, logs
# The log names the plugin by the first characters of its UUID, never the whole.
connected = ("Info: TBPluginServer::onTextMessageReceived Plugin %s\u2026 com.test.echo.sdPlugin is now connected"
             % context[:8])
with open(logs[0], encoding="utf-8") as f:
    log = f.read()
    assert connected in log, "no connected line in the log"
    assert context not in log, "the whole UUID is in the log"

command("records")
records = expect("records")["records"]
assert [r["registered"] for r in records if r["pluginUUID"] == context] == [True], records

command("keyDown com.test.echo.act CONTEXT1 UnknownDevice")
wait_for(lambda: any(json.loads(e["frame"]).get("event") == "keyDown" for e in echo_entries("frame")),
         "the key event at the plugin")
key = [json.loads(e["frame"]) for e in echo_entries("frame") if json.loads(e["frame"]).get("event") == "keyDown"][0]
assert key["action"] == "com.test.echo.act" and key["context"] == "CONTEXT1", key


def open_fifo():
    # The plugin opens its FIFO once registered; until then the open fails.
    try:
        return os.open(echo_cmd, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        return None


fds = []
wait_for(lambda: fds.append(open_fifo()) or fds[-1] is not None, "the plugin's FIFO")
os.write(fds[-1], b'{"event":"logMessage","payload":{"message":"hello from the plugin"}}\n')
os.close(fds[-1])
assert expect("sigPrintLog")["message"] == "hello from the plugin"

command("quit")
expect("quit")
assert host.wait(timeout=10) == 0
wait_for(lambda: echo_entries("close"), "the plugin's close")
assert [e["close"] for e in echo_entries("close")] == [1000]
try:
    os.kill(start["pid"], 0)
    sys.exit("the plugin process is still there")
except ProcessLookupError:
    pass
for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
    try:
        with open(cmdline, "rb") as f:
            if plugins.encode() in f.read():
                sys.exit("a process still runs from the plugin folder: " + cmdline)
    except OSError:
        pass
print("ok")
