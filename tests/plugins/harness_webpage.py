#!/usr/bin/env python3
"""Web-page plugins through tb_pluginhost_harness --browser, with the webecho
plugin installed: the page's connect function is called with the four connect
values (one row per kind of "APIVersion", and a version text that quotes,
escapes and breaks lines), a page that reloads itself registers again under
the same UUID and keeps its one record, a resume reloads the page and greets
its new registration with systemDidWakeUp, and the uninstall path's stop
removes it. The browser engine starts slowly: every wait is a generous guard."""
import glob
import json
import os
import queue
import sys
import time

import harnesskit

harness = sys.argv[1]
FOLDER = "com.test.webecho.sdPlugin"
WAIT = 90


class Host:
    """One harness run; every line it printed is kept, so a wait may find a
    line that came before another one it waited for."""

    def __init__(self, changes=None):
        self.process, self.queue, _, _ = harnesskit.start(harness, "--browser", plugin=FOLDER, changes=changes)
        self.lines = []

    def fail(self, what):
        self.process.kill()
        sys.exit("timed out waiting for %s; the last lines: %s" % (what, self.lines[-5:]))

    def wait(self, check, what, after=0):
        """The index and the first line from index `after` on that passes check."""
        deadline = time.monotonic() + WAIT
        index = after
        while True:
            while index < len(self.lines):
                if check(self.lines[index]):
                    return index, self.lines[index]
                index += 1
            try:
                self.lines.append(self.queue.get(timeout=max(0.01, deadline - time.monotonic())))
            except queue.Empty:
                self.fail(what)

    def event(self, name, after=0):
        return self.wait(lambda line: line.get("event") == name, name, after)

    def report(self, check, what, after=0):
        """A report of the page (a logMessage of webecho), parsed."""
        def matches(line):
            if line.get("event") != "sigPrintLog":
                return False
            try:
                entry = json.loads(line["message"])
            except ValueError:
                return False
            return isinstance(entry, dict) and "webecho" in entry and check(entry)
        index, line = self.wait(matches, what, after)
        return index, json.loads(line["message"])

    def command(self, text):
        harnesskit.command(self.process, text)

    def records(self):
        index, line = self.event("records", len(self.lines))
        return [r for r in line["records"] if r["pluginName"] == FOLDER]

    def quit(self):
        self.command("quit")
        self.event("quit")
        assert self.process.wait(timeout=WAIT) == 0


def program_log():
    text = ""
    for path in glob.glob(os.path.join(harnesskit.DATA_ROOT, "logs", "log-*.txt")):
        with open(path, encoding="utf-8") as f:
            text += f.read()
    return text


def server_connections(port):
    """The remote ports of the established connections to the server's port."""
    found = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            local, remote, state = fields[1], fields[2], fields[3]
            if state == "01" and int(local.rsplit(":", 1)[1], 16) == port:
                found.add(int(remote.rsplit(":", 1)[1], 16))
    return found


def connect(changes):
    """Starts a harness whose webecho manifest has changes; the host, its port,
    the page's connect report and the UUID that registered."""
    host = Host(changes)
    port = host.event("listening")[1]["port"]
    _, report = host.report(lambda e: e["webecho"] == "connect", "the page's connect call")
    _, registered = host.event("sigRegisterPlugin")
    uuid = registered["context"]
    assert report["values"][0] == str(port), report
    assert len(uuid) == 32 and report["values"][1] == uuid == report["uuid"], (report, uuid)
    assert report["values"][2] == "registerPlugin", report
    connected = "Plugin %s\u2026 %s is now connected" % (uuid[:8], FOLDER)
    deadline = time.monotonic() + WAIT
    while connected not in program_log():
        if time.monotonic() > deadline:
            host.fail("the connected line in the program log")
        time.sleep(0.05)
    return host, port, report, uuid


# Connect: which function runs, by "APIVersion" as the manifest record reads it.
ROWS = [
    ("APIVersion absent", {}, "connectElgatoStreamDeckSocket"),
    ("APIVersion empty", {"APIVersion": ""}, "connectElgatoStreamDeckSocket"),
    ("APIVersion text", {"APIVersion": "1"}, "connectQuorVexTBSocket"),
    ("APIVersion a number", {"APIVersion": 1}, "connectQuorVexTBSocket"),
]
for name, changes, function in ROWS:
    host, _, report, _ = connect(changes)
    assert report["function"] == function, (name, report)
    assert report["parseError"] is None and report["info"]["plugin"]["uuid"] == "com.test.webecho", (name, report)
    host.quit()

# A version that quotes, escapes and breaks lines reaches the page's JSON.parse
# unchanged; its apostrophe travels as the six characters \u0027.
version = "1.0 'a' \"b\" c\\d\ne"
host, _, report, _ = connect({"Version": version})
assert report["parseError"] is None, report
assert report["info"]["plugin"]["version"] == version, report
assert "\\u0027a\\u0027" in report["values"][3] and "'" not in report["values"][3], report
host.quit()

# Self-reload, resume, stop and exit in one run of the plain manifest.
host, port, first, uuid = connect({})
host.command("willAppear com.test.webecho.reload CONTEXT1 UnknownDevice")
host.command("keyDown com.test.webecho.reload CONTEXT1 UnknownDevice")
index, second = host.report(lambda e: e["webecho"] == "connect" and e["registration"] != first["registration"],
                            "the connect call after the page reloaded itself")
assert second["uuid"] == uuid and second["values"] == first["values"], (first, second)
host.wait(lambda line: line.get("event") == "sigRegisterPlugin" and line["context"] == uuid,
          "the second registration", host.event("sigRegisterPlugin")[0] + 1)
deadline = time.monotonic() + WAIT
while True:
    host.command("records")
    records = host.records()
    if len(records) == 1 and records[0]["registered"] and len(server_connections(port)) == 1:
        break
    if time.monotonic() > deadline:
        host.fail("one registered record after the reload: %s" % records)
    time.sleep(0.1)
record = records[0]
assert record["pluginUUID"] == uuid and record["webView"], record
assert record["processId"] == -1 and record["pid"] == -1 and record["restartCount"] == 0, record

# Resume: the old connection hears systemDidWakeUp and closes, the reloaded
# page registers under the same UUID and hears systemDidWakeUp first.
(old_connection,) = server_connections(port)
mark = len(host.lines)
host.command("resume")
index, third = host.report(lambda e: e["webecho"] == "connect" and e["registration"] not in
                           (first["registration"], second["registration"]), "the connect call after resume", mark)
assert third["uuid"] == uuid, third
# The page reloads at once, so it tells of the frame after it reconnected.
assert {"registration": second["registration"], "frame": '{"event":"systemDidWakeUp"}'} in third["earlierFrames"], third
deadline = time.monotonic() + WAIT
while old_connection in server_connections(port):
    if time.monotonic() > deadline:
        host.fail("the old connection to close")
    time.sleep(0.05)
_, greeting = host.report(lambda e: e["webecho"] == "frame" and e["registration"] == third["registration"],
                          "the first frame of the new registration", index)
assert json.loads(greeting["frame"]) == {"event": "systemDidWakeUp"}, greeting

# The uninstall path's stop takes the record and its view; the exit leaves no
# process of the engine (checked by the script this test runs under).
host.command("stop " + FOLDER)
host.command("records")
assert host.records() == [], "the stopped plugin still has a record"
host.quit()
print("web-page plugins: all checks passed")
