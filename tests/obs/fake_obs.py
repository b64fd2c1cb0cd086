#!/usr/bin/python3
"""A stand-in OBS Studio remote-control server for the tests.

Listens on 127.0.0.1 at a free port and prints that port as its first line;
everything after it on standard output is one JSON object per line: every
connection opened, every frame received (parsed when it is JSON), every frame
sent and every close, each with the connection's number.

Checks incoming frames in the server's order: JSON object, "d" present (4003)
and an object (4004), Identify before anything else (4007) and only once
(4008), the authentication (4009), then "rpcVersion" present (4003), a number
(4004) and one the server speaks (4010); a Request needs "requestType" and
"requestId" (4003). Requests are answered from a reply table (a type it does
not know gets code 204); a RequestBatch gets one op 9 answer.

Commands on standard input, one JSON object per line:
  {"send": {...}}          the object as a frame to every open connection
  {"raw": "text"}          the text as it stands to every open connection
  {"big": 17000000}        an event frame of about that many bytes
  {"close": 4011}          closes every open connection with that code
  {"reply": {"Type": {}}}  sets responseData of request types
  {"replyByScene": {"Type": {"A": {}}}}
                           sets responseData of a request type per the
                           request's "sceneName" (GetSceneItemList,
                           GetGroupSceneItemList); other names get the
                           type's reply
  {"silent": ["Type"]}     leaves requests of these types unanswered ([] ends it)
  {"identified": true}     sends the Identified held back by --hold-identified
"""
import argparse
import asyncio
import base64
import hashlib
import json
import os
import socket
import sys

import websockets

RPC_VERSION = 1

FIFTEEN_GETS = [
    "GetVersion", "GetRecordDirectory", "GetStreamStatus", "GetRecordStatus",
    "GetReplayBufferStatus", "GetVirtualCamStatus", "GetStudioModeEnabled",
    "GetSceneCollectionList", "GetSceneList", "GetInputList", "GetGroupList",
    "GetInputKindList", "GetTransitionKindList", "GetSceneTransitionList",
    "GetCurrentSceneTransition",
]

# Answered with empty data until a test scripts them.
OTHER_REQUESTS = [
    "GetSceneItemList", "GetGroupSceneItemList", "GetInputMute", "ToggleRecord",
    "ToggleStream", "ToggleVirtualCam", "SetStudioModeEnabled",
    "TriggerStudioModeTransition", "SetCurrentProgramScene", "SetSceneItemEnabled",
    "ToggleInputMute", "SaveSourceScreenshot",
]


def log(entry):
    sys.stdout.write(json.dumps(entry, ensure_ascii=False, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def secret_of(password, salt, challenge):
    secret = base64.b64encode(hashlib.sha256((password + salt).encode("utf-8")).digest()).decode()
    return base64.b64encode(hashlib.sha256((secret + challenge).encode("utf-8")).digest()).decode()


class Server:
    def __init__(self, args):
        self.args = args
        self.replies = {name: {} for name in FIFTEEN_GETS + OTHER_REQUESTS}
        self.replies["GetSceneItemList"] = {"sceneItems": []}
        self.replies["GetGroupSceneItemList"] = {"sceneItems": []}
        self.replies["GetInputMute"] = {"inputMuted": False}
        self.by_scene = {}
        self.silent = set()
        self.connections = {}
        self.held = []
        self.count = 0

    async def send(self, number, ws, text):
        if not self.args.quiet:
            log({"conn": number, "sent": text})
        await ws.send(text)

    async def close(self, number, ws, code, why):
        log({"conn": number, "close": code, "why": why})
        await ws.close(code, why)

    async def handle(self, ws, *unused):
        self.count += 1
        number = self.count
        self.connections[number] = ws
        log({"conn": number, "open": True})
        hello = {"obsWebSocketVersion": "5.0.0", "rpcVersion": self.args.hello_rpc}
        challenge = self.args.challenge or base64.b64encode(os.urandom(32)).decode()
        salt = self.args.salt or base64.b64encode(os.urandom(32)).decode()
        if self.args.password is not None:
            hello["authentication"] = {"challenge": challenge, "salt": salt}
        await self.send(number, ws, json.dumps({"op": 0, "d": hello}))
        identified = False
        try:
            async for text in ws:
                try:
                    message = json.loads(text)
                except ValueError:
                    log({"conn": number, "recvRaw": text})
                    await self.close(number, ws, 4002, "not json")
                    break
                if not self.args.quiet:
                    log({"conn": number, "recv": message})
                if not isinstance(message, dict):
                    await self.close(number, ws, 4002, "not an object")
                    break
                if "d" not in message:
                    await self.close(number, ws, 4003, "d missing")
                    break
                d = message["d"]
                if not isinstance(d, dict):
                    await self.close(number, ws, 4004, "d not an object")
                    break
                op = message.get("op")
                if op == 1:
                    if identified:
                        await self.close(number, ws, 4008, "already identified")
                        break
                    if self.args.password is not None:
                        if d.get("authentication") != secret_of(self.args.password, salt, challenge):
                            await self.close(number, ws, 4009, "authentication failed")
                            break
                    if "rpcVersion" not in d:
                        await self.close(number, ws, 4003, "rpcVersion missing")
                        break
                    if not isinstance(d["rpcVersion"], int) or isinstance(d["rpcVersion"], bool):
                        await self.close(number, ws, 4004, "rpcVersion not a number")
                        break
                    if d["rpcVersion"] != RPC_VERSION:
                        await self.close(number, ws, 4010, "rpcVersion unsupported")
                        break
                    identified = True
                    frame = json.dumps({"op": 2, "d": {"negotiatedRpcVersion": RPC_VERSION}})
                    if self.args.hold_identified:
                        self.held.append((number, ws, frame))
                    else:
                        await self.send(number, ws, frame)
                    continue
                if not identified:
                    await self.close(number, ws, 4007, "not identified")
                    break
                if op == 6:
                    if "requestType" not in d or "requestId" not in d:
                        await self.close(number, ws, 4003, "request field missing")
                        break
                    if d["requestType"] not in self.silent:
                        await self.send(number, ws, json.dumps({"op": 7, "d": self.answer(d)}))
                elif op == 8:
                    results = [self.answer(r) for r in d.get("requests", []) if isinstance(r, dict)]
                    await self.send(number, ws, json.dumps(
                        {"op": 9, "d": {"requestId": d.get("requestId", ""), "results": results}}))
        except websockets.ConnectionClosed:
            pass
        finally:
            log({"conn": number, "closed": ws.close_code})
            self.connections.pop(number, None)

    def answer(self, d):
        kind = d.get("requestType", "")
        known = kind in self.replies
        out = {"requestType": kind, "requestId": d.get("requestId", ""),
               "requestStatus": {"result": known, "code": 100 if known else 204}}
        if known:
            data = self.replies[kind]
            scene = d.get("requestData", {}).get("sceneName") if isinstance(d.get("requestData"), dict) else None
            if scene is not None and scene in self.by_scene.get(kind, {}):
                data = self.by_scene[kind][scene]
            out["responseData"] = data
        return out

    async def command(self, line):
        try:
            order = json.loads(line)
        except ValueError:
            log({"badCommand": line})
            return
        targets = list(self.connections.items())
        if "send" in order:
            for number, ws in targets:
                await self.send(number, ws, json.dumps(order["send"]))
        if "raw" in order:
            for number, ws in targets:
                await self.send(number, ws, order["raw"])
        if "big" in order:
            pad = "a" * int(order["big"])
            frame = json.dumps({"op": 5, "d": {"eventType": "ExitStarted", "eventData": {"pad": pad}}})
            for number, ws in targets:
                log({"conn": number, "sentBytes": len(frame)})
                try:
                    await ws.send(frame)
                except websockets.ConnectionClosed:
                    pass
        if "reply" in order:
            self.replies.update(order["reply"])
        if "replyByScene" in order:
            for kind, table in order["replyByScene"].items():
                self.by_scene.setdefault(kind, {}).update(table)
        if "silent" in order:
            self.silent = set(order["silent"])
        if order.get("identified"):
            held, self.held = self.held, []
            for number, ws, frame in held:
                await self.send(number, ws, frame)
        if "close" in order:
            for number, ws in targets:
                await self.close(number, ws, order["close"], "closed by the test")
        log({"done": order})


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--password")
    parser.add_argument("--challenge")
    parser.add_argument("--salt")
    parser.add_argument("--hello-rpc", type=int, default=RPC_VERSION)
    parser.add_argument("--hold-identified", action="store_true")
    # Frames are not logged: for benchmarks, whose answers are many and large.
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    server = Server(args)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    async with websockets.serve(server.handle, sock=sock, max_size=None):
        sys.stdout.write("%d\n" % sock.getsockname()[1])
        sys.stdout.flush()
        loop = asyncio.get_running_loop()
        # Scripted answers of a large OBS come as one long line.
        reader = asyncio.StreamReader(limit=1 << 26)
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = await reader.readline()
            if not line:
                break
            if line.strip():
                await server.command(line.decode("utf-8"))


if __name__ == "__main__":
    asyncio.run(main())
