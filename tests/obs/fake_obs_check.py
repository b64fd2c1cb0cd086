#!/usr/bin/python3
"""Checks the stand-in OBS Studio server's order of checks and close codes
with a plain WebSocket client, one case a connection."""
import asyncio
import json
import subprocess
import sys

import websockets

HERE = sys.path[0]


def start(*args):
    proc = subprocess.Popen(["/usr/bin/python3", HERE + "/fake_obs.py", *args],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    port = int(proc.stdout.readline())
    return proc, port


async def closes_with(port, frames):
    async with websockets.connect("ws://127.0.0.1:%d" % port) as ws:
        hello = json.loads(await ws.recv())
        assert hello["op"] == 0, hello
        for frame in frames:
            await ws.send(frame if isinstance(frame, str) else json.dumps(frame))
        try:
            while True:
                answer = json.loads(await asyncio.wait_for(ws.recv(), 10))
                if answer["op"] == 2 and frames[-1] == "expect-identified":
                    return "identified"
        except websockets.ConnectionClosed:
            return ws.close_code


IDENTIFY = {"op": 1, "d": {"rpcVersion": 1}}
CASES = [
    ("d missing", [{"op": 1}], 4003),
    ("d not an object", [{"op": 1, "d": []}], 4004),
    ("request before identify", [{"op": 6, "d": {"requestType": "GetVersion", "requestId": "x"}}], 4007),
    ("second identify", [IDENTIFY, IDENTIFY], 4008),
    ("rpcVersion missing", [{"op": 1, "d": {}}], 4003),
    ("rpcVersion a string", [{"op": 1, "d": {"rpcVersion": "1"}}], 4004),
    ("rpcVersion unknown", [{"op": 1, "d": {"rpcVersion": 2}}], 4010),
    ("request without id", [IDENTIFY, {"op": 6, "d": {"requestType": "GetVersion"}}], 4003),
    ("request without type", [IDENTIFY, {"op": 6, "d": {"requestId": "x"}}], 4003),
]


async def main():
    failures = 0
    proc, port = start()
    for name, frames, code in CASES:
        got = await closes_with(port, frames)
        if got != code:
            print("FAIL %s: closed with %s, expected %s" % (name, got, code))
            failures += 1
    # Unknown request types answer 204; a batch answers op 9.
    async with websockets.connect("ws://127.0.0.1:%d" % port) as ws:
        await ws.recv()
        await ws.send(json.dumps(IDENTIFY))
        assert json.loads(await ws.recv())["op"] == 2
        await ws.send(json.dumps({"op": 6, "d": {"requestType": "NoSuch", "requestId": "n"}}))
        answer = json.loads(await ws.recv())
        if answer["op"] != 7 or answer["d"]["requestStatus"]["code"] != 204:
            print("FAIL unknown request: %s" % answer)
            failures += 1
        await ws.send(json.dumps({"op": 8, "d": {"requestId": "b", "requests": [
            {"requestType": "GetVersion", "requestId": "v"}]}}))
        answer = json.loads(await ws.recv())
        if answer["op"] != 9 or answer["d"]["results"][0]["requestStatus"]["code"] != 100:
            print("FAIL batch: %s" % answer)
            failures += 1
    proc.kill()
    # With a password the wrong authentication closes 4009 before any
    # look at rpcVersion.
    proc, port = start("--password", "pw")
    got = await closes_with(port, [{"op": 1, "d": {"rpcVersion": 2, "authentication": "nope"}}])
    if got != 4009:
        print("FAIL wrong authentication: closed with %s" % got)
        failures += 1
    proc.kill()
    print("%d failures" % failures)
    return 1 if failures else 0


sys.exit(asyncio.run(main()))
