#!/usr/bin/env python3
"""The protocol through tb_pluginhost_harness, as the program runs it before any
deck window exists: a deck arrives ("connect"), a key press reaches the echo
plugin with the same device id, the plugin's answers come out as the server's
signals (for its own key only), the system's sleep holds capture requests back,
the wake-up reaches the plugin, and the deck leaves ("disconnect")."""
import json
import os
import queue
import sys
import time

import harnesskit

harness = sys.argv[1]

MODEL = "TessaBoard[428]"
ACTION = "com.test.echo.act"
KEY = "KEYCONTEXT000000000000000000000000"

host, lines, echo_log, fifo = harnesskit.start(harness, TB_AUDIOCAPTURE="none")


def fail(why):
    host.kill()
    sys.exit(why)


def expect(event, timeout=10, **values):
    """The next line of that event (and those values); the lines before it."""
    seen = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            line = lines.get(timeout=max(0.01, deadline - time.monotonic()))
        except queue.Empty:
            break
        if line.get("event") == event and all(line.get(k) == v for k, v in values.items()):
            return line, seen
        seen.append(line)
    fail("no %s %s from the harness" % (event, values))


def command(text):
    harnesskit.command(host, text)


commands = None


def plugin_sends(frame):
    # One writer for the whole run: closing it between lines could lose a
    # line while the plugin reopens its end of the FIFO.
    global commands
    if commands is None:
        commands = open(fifo, "w")
    commands.write(json.dumps(frame, separators=(",", ":")) + "\n")
    commands.flush()


def frames():
    if not os.path.exists(echo_log):
        return []
    with open(echo_log) as f:
        return [e["frame"] for e in map(json.loads, filter(None, f.read().splitlines())) if "frame" in e]


def wait_frame(test, what, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for i, frame in enumerate(frames()):
            if test(frame):
                return i, frame
        time.sleep(0.05)
    fail("the plugin never received " + what)


def mark(text):
    """A log message from the plugin; returns the signal lines before it."""
    plugin_sends({"event": "logMessage", "payload": {"message": text}})
    return expect("sigPrintLog", message=text)[1]


expect("listening")
plugin = expect("sigRegisterPlugin")[0]["context"]

command("connect " + MODEL)
command("keyDown %s %s %s 1 0" % (ACTION, KEY, MODEL))
_, connected = wait_frame(lambda f: '"deviceDidConnect"' in f, "deviceDidConnect")
device = json.loads(connected)["device"]
assert len(device) == 32 and device.isalnum() and device.upper() == device, device
assert sorted(json.loads(connected)["deviceInfo"]) == ["name", "size", "type"], connected
key_down = ('{"action":"%s","context":"%s","device":"%s","event":"keyDown","payload":{"controller":"Keypad",'
            '"coordinates":{"column":1,"row":0},"isInMultiAction":false,"settings":{},"state":0,'
            '"userDesiredState":0}}' % (ACTION, KEY, device))
wait_frame(lambda f: f == key_down, "the keyDown frame")

# The plugin answers for its key; a key it was never told about is not its own.
plugin_sends({"event": "setTitle", "context": KEY, "payload": {"title": "Hi"}})
plugin_sends({"event": "setTitle", "context": "SOMEONEELSE", "payload": {"title": "x"}})
before = mark("after titles")
titles = [l for l in before if l["event"] == "sigSetTitle"]
assert titles == [{"event": "sigSetTitle", "context": KEY, "title": "Hi", "target": 0, "state": -1}], before

# Asleep, the system's own capture commands get no answer; awake they do.
command("sleep")
plugin_sends({"event": "getSystemAudioVolume"})
mark("asleep")
command("resume")
wake_index, _ = wait_frame(lambda f: f == '{"event":"systemDidWakeUp"}', "systemDidWakeUp")
assert not any("getSystemAudioVolume" in f for f in frames()[:wake_index]), frames()
plugin_sends({"event": "getSystemAudioVolume"})
wait_frame(lambda f: f == '{"event":"getSystemAudioVolume","payload":{"leftChannel":{"volume":0},'
                          '"rightChannel":{"volume":0}}}', "the audio volume")

command("disconnect " + MODEL)
wait_frame(lambda f: f == '{"device":"%s","event":"deviceDidDisconnect"}' % device, "deviceDidDisconnect")

command("quit")
expect("quit")
assert host.wait(timeout=10) == 0
print("ok")
